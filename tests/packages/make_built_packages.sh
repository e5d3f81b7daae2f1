#!/usr/bin/env bash
# Builds the packages that mkinstaller itself makes for the tests: the Cyrillic package, and
# the same package signed with a throwaway self-signed certificate.
# usage: make_built_packages.sh MKINSTALLER SOURCE_DIR BUILD_DIR
set -euo pipefail
mkinstaller=$1 source=$2 build=$3
out=$build/built-packages
rm -rf "$out"
mkdir -p "$out/cyrillic" "$out/signed"
cp -r "$source/tests/packages/cyrillic/." "$out/stage"
. "$build/paths.sh"
cp "$SETUP_PROBE_EXE" "$out/stage/files/Проба.exe"
# -q: the package is Cyrillic on purpose, its warning about names outside ASCII is expected.
"$mkinstaller" "$out/stage/package.ini" -o "$out/cyrillic/Setup.exe" -q

# The password lives only in this script's environment; it is never on a command line.
export SIGN_PASSWORD=throwaway-$$-$RANDOM
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvanta Labs test signing" \
    -keyout "$out/key.pem" -out "$out/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$out/key.pem" -in "$out/cert.pem" -out "$out/test.p12" \
    -passout env:SIGN_PASSWORD
"$mkinstaller" "$out/stage/package.ini" -o "$out/signed/Setup.exe" \
    --sign-pkcs12 "$out/test.p12" --sign-password-env SIGN_PASSWORD >"$out/signing.log" 2>&1 ||
    { cat "$out/signing.log" >&2; exit 1; }
rm -f "$out/key.pem"
