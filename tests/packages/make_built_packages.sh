#!/usr/bin/env bash
# Builds the packages that mkinstaller itself makes for the tests: the Cyrillic package, and
# the same package signed with a throwaway self-signed certificate; for every form but ansi also
# the sample (the ANSI kit's is the build's own Setup.exe).
# usage: make_built_packages.sh MKINSTALLER SOURCE_DIR BUILD_DIR OUT FORM
# FORM is ansi, unicode, ansi-lzma or unicode-lzma: the kit the packages are for, the Unicode
# one through Package.Unicode=yes on every description, an lzma form with
# Package.Compression=lzma on top.
set -euo pipefail
mkinstaller=$1 source=$2 build=$3 out=$4 form=$5
case $form in
    ansi | ansi-lzma) set_form=() ;;
    unicode | unicode-lzma) set_form=(--set Package.Unicode=yes) ;;
    *) echo "make_built_packages.sh: FORM is ansi, unicode, ansi-lzma or unicode-lzma, not $form" >&2; exit 2 ;;
esac
case $form in
    *-lzma) set_form+=(--set Package.Compression=lzma) ;;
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

if [ "$form" != ansi ]; then
    mkdir -p "$out/sample"
    cp -r "$SETUP_SAMPLE_STAGE/." "$out/sample/stage"
    case $form in
    unicode*)
        # The sample's description names its code page, which the Unicode kit refuses: the
        # Unicode installer reads every text as UTF-16.
        grep -v -i '^ *CodePage *=' "$SETUP_SAMPLE_STAGE/package.ini" >"$out/sample/stage/package.ini"
        ;;
    esac
    "$mkinstaller" "$out/sample/stage/package.ini" "${set_form[@]}" -o "$out/sample/Setup.exe" >/dev/null
fi
