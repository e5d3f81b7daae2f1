#!/usr/bin/env bash
# Builds the packages that mkinstaller itself makes for the tests: the Cyrillic package, and
# the same package signed with a throwaway self-signed certificate; for the Unicode kit also the
# sample (the ANSI kit's is the build's own Setup.exe).
# usage: make_built_packages.sh MKINSTALLER SOURCE_DIR BUILD_DIR OUT FORM
# FORM is ansi or unicode: the kit the packages are for, the Unicode one through
# Package.Unicode=yes on every description.
set -euo pipefail
mkinstaller=$1 source=$2 build=$3 out=$4 form=$5
case $form in
    ansi) set_form=() ;;
    unicode) set_form=(--set Package.Unicode=yes) ;;
    *) echo "make_built_packages.sh: FORM is ansi or unicode, not $form" >&2; exit 2 ;;
esac
rm -rf "$out"
mkdir -p "$out/cyrillic" "$out/signed"
cp -r "$source/tests/packages/cyrillic/." "$out/stage"
. "$build/paths.sh"
cp "$SETUP_PROBE_EXE" "$out/stage/files/Проба.exe"
# -q: the package is Cyrillic on purpose, its warning about names outside ASCII is expected.
"$mkinstaller" "$out/stage/package.ini" "${set_form[@]}" -o "$out/cyrillic/Setup.exe" -q

# The password lives only in this script's environment; it is never on a command line.
export SIGN_PASSWORD=throwaway-$$-$RANDOM
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvanta Labs test signing" \
    -keyout "$out/key.pem" -out "$out/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$out/key.pem" -in "$out/cert.pem" -out "$out/test.p12" \
    -passout env:SIGN_PASSWORD
"$mkinstaller" "$out/stage/package.ini" "${set_form[@]}" -o "$out/signed/Setup.exe" \
    --sign-pkcs12 "$out/test.p12" --sign-password-env SIGN_PASSWORD >"$out/signing.log" 2>&1 ||
    { cat "$out/signing.log" >&2; exit 1; }
rm -f "$out/key.pem"

if [ "$form" = unicode ]; then
    # The sample's description names its code page, which the Unicode kit refuses: the Unicode
    # installer reads every text as UTF-16.
    mkdir -p "$out/sample"
    cp -r "$SETUP_SAMPLE_STAGE/." "$out/sample/stage"
    grep -v -i '^ *CodePage *=' "$SETUP_SAMPLE_STAGE/package.ini" >"$out/sample/stage/package.ini"
    "$mkinstaller" "$out/sample/stage/package.ini" "${set_form[@]}" -o "$out/sample/Setup.exe" >/dev/null
fi
