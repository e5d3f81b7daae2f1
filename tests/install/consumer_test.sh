#!/usr/bin/env bash
# cmake.consumer: a project configured against an installed prefix (cmake --install) builds its
# installers with find_package(Mkinstaller), with nothing but osslsigncode on PATH, passes ARGS
# on as given, and rebuilds them exactly when a file they were made of changes.
# usage: consumer_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
. "$build/paths.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/consumer-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "cmake.consumer: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "install failed"; }
cmake=$(command -v cmake) signer=$(command -v osslsigncode)
mkdir "$work/bin"
ln -s "$signer" "$work/bin/osslsigncode"
export CONSUMER_P12_PASSWORD=throwaway-$$-$RANDOM
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Consumer test signing" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/test.p12" \
    -passout env:CONSUMER_P12_PASSWORD
bare() { PATH=$work/bin "$@"; }

# A wrong call stops the configuration and says why.
wrong_call() {
    local call=$1 reason=$2
    rm -rf "$work/wrong"
    mkdir "$work/wrong"
    printf 'cmake_minimum_required(VERSION 3.20)\nproject(Wrong LANGUAGES NONE)\nfind_package(Mkinstaller REQUIRED)\n%s\n' \
        "$call" >"$work/wrong/CMakeLists.txt"
    if bare "$cmake" -S "$work/wrong" -B "$work/wrong/build" -G Ninja -DCMAKE_MAKE_PROGRAM="$(command -v ninja)" \
        -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/wrong.log" 2>&1; then
        fail "accepted: $call"
    fi
    grep -qF "$reason" "$work/wrong.log" || { cat "$work/wrong.log" >&2; fail "no reason given for $call"; }
}
wrong_call 'mkinstaller_add_installer(x DESCRIPTION a.ini OUTPUT S.exe SIGN_PKCS12 k.p12)' \
    "SIGN_PKCS12 and SIGN_PASSWORD_ENV go together"
wrong_call 'mkinstaller_add_installer(x DESCRIPTION a.ini OUTPUT S.exe ARGS -Werror -o other.exe)' \
    "ARGS must not hold -o:"

# ACTION, then one build; CHANGED names the installers that must have been rebuilt.
build_after() {
    local action=$1 changed=$2 before_plain before_signed before_args
    step=$((step + 1))
    # mkinstaller renames a new file over the old one: a rebuilt installer has a new inode.
    before_plain=$(stat -c %i "$out/Setup.exe" 2>/dev/null || echo none)
    before_signed=$(stat -c %i "$out/signed/Setup.exe" 2>/dev/null || echo none)
    before_args=$(stat -c %i "$out/args/Setup.exe" 2>/dev/null || echo none)
    bare "$cmake" --build "$out" >"$out.build-$step.log" 2>&1 ||
        { cat "$out.build-$step.log" >&2; fail "$generator: $action: the build failed"; }
    local plain=same signed=same
    [ "$(stat -c %i "$out/Setup.exe")" = "$before_plain" ] || plain=rebuilt
    [ "$(stat -c %i "$out/signed/Setup.exe")" = "$before_signed" ] || signed=rebuilt
    [ "$plain $signed" = "$changed" ] || fail "$generator: $action: want '$changed', got '$plain $signed'"
    # The installer with ARGS is made of the same files as the plain one.
    local args=same
    [ "$(stat -c %i "$out/args/Setup.exe")" = "$before_args" ] || args=rebuilt
    [ "$args" = "$plain" ] || fail "$generator: $action: the installer with ARGS was $args, the plain one $plain"
    # What the build made is what mkinstaller makes of the same description and options.
    "$SETUP_MKINSTALLER" "$src/package/package.ini" -o "$work/direct.exe" >/dev/null
    cmp "$out/Setup.exe" "$work/direct.exe" || fail "$generator: $action: the installer is not mkinstaller's own"
    "$SETUP_MKINSTALLER" "$src/package/package.ini" -o "$work/direct-args.exe" \
        --set "Version.Description=Установка Consumer; ARGS" --set Version.Version=1.3 >/dev/null
    cmp "$out/args/Setup.exe" "$work/direct-args.exe" || fail "$generator: $action: ARGS did not reach mkinstaller as given"
    cmp -s "$out/args/Setup.exe" "$out/Setup.exe" && fail "$generator: $action: ARGS changed nothing"
    osslsigncode verify -CAfile "$work/cert.pem" -in "$out/signed/Setup.exe" >"$work/verify.log" 2>&1 ||
        { cat "$work/verify.log" >&2; fail "$generator: $action: the signed installer does not verify"; }
}

for generator in Ninja "Unix Makefiles"; do
    case $generator in Ninja) tool=$(command -v ninja) ;; *) tool=$(command -v make) ;; esac
    # The project is changed below, so each generator builds a copy of its own.
    src=$work/src-${generator// /-} out=$work/build-${generator// /-} step=0
    cp -r "$source/tests/install/consumer" "$src"
    # The main program must be one Windows starts: the end-to-end tests' probe.
    cp "$SETUP_PROBE_EXE" "$src/package/App.exe"
    bare "$cmake" -S "$src" -B "$out" -G "$generator" -DCMAKE_MAKE_PROGRAM="$tool" \
        -DCMAKE_PREFIX_PATH="$work/prefix" -DCONSUMER_PKCS12="$work/test.p12" >"$out.configure.log" 2>&1 ||
        { cat "$out.configure.log" >&2; fail "$generator: configure failed"; }
    grep -q "^Mkinstaller_DIR:PATH=$work/prefix/lib/cmake/Mkinstaller$" "$out/CMakeCache.txt" ||
        fail "the package was not found in the installed prefix: $(grep Mkinstaller_DIR "$out/CMakeCache.txt")"

    build_after "the first build" "rebuilt rebuilt"
    build_after "nothing changed" "same same"
    printf 'read me again\n' >"$src/package/Read Me.txt"
    build_after "a payload with a blank in its name changed" "rebuilt same"
    printf 'новый отчёт\n' >"$src/package/Данные/Отчёт.txt"
    build_after "a payload in a Cyrillic folder changed" "rebuilt same"
    printf 'Consumer licence, second edition.\n' >"$src/package/notice.txt"
    build_after "the notice changed" "rebuilt same"
    # What docs/** matches changes with the entries of the folders it walks.
    mkdir "$src/package/docs/more"
    printf 'added\n' >"$src/package/docs/more/added.txt"
    build_after "a file added where a pattern matches it" "rebuilt same"
    build_after "nothing changed after the pattern's new file" "same same"
    mv "$src/package/docs/guide.txt" "$work/guide.txt"
    build_after "a file the pattern matched deleted" "rebuilt same"
    build_after "nothing changed after the deletion" "same same"
    mv "$work/guide.txt" "$src/package/docs/guide.txt"
    build_after "the deleted file put back" "rebuilt same"
    build_after "nothing changed after it came back" "same same"
    printf 'new.txt\n' >>"$src/package/package.ini"
    printf 'new\n' >"$src/package/new.txt"
    build_after "the description lists one file more" "rebuilt same"
    printf 'newer\n' >"$src/package/new.txt"
    build_after "the newly listed file changed" "rebuilt same"
    printf 'made again\n' >"$src/built.txt.in"
    build_after "a payload this build makes changed" "same rebuilt"
    printf 'second build\n' >>"$src/package/App.exe"
    build_after "the main program, in both installers, changed" "rebuilt rebuilt"
    build_after "nothing changed again" "same same"
    grep -qa "made again" "$out/signed/Setup.exe" || fail "$generator: the signed installer lacks the remade payload"
    echo "cmake.consumer: $generator: $step builds, each rebuilt exactly the installers whose inputs changed"
done
