# Sourced by build.sh and test.sh: installs the Debian packages a step needs, or names them.
# ensure_packages build|test
. "$(dirname "${BASH_SOURCE[0]}")/probe32.sh"
. "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
# The locales of .ci/locales that are not generated here, on one line.
missing_locales() {
    local l
    for l in $(grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/locales"); do
        wine_locale_available "$l" || printf ' %s' "$l"
    done
}
ensure_packages() {
    local wanted="cmake ninja-build g++ libgtest-dev libyaml-cpp-dev liblzma-dev libssl-dev mingw-w64"
    if [ "$1" = test ]; then wanted="$wanted wine wine32:i386 xvfb locales e2fsprogs util-linux openssl osslsigncode softhsm2 libengine-pkcs11-openssl gnutls-bin dpkg-dev file man-db lintian make clang libclang-rt-14-dev nsis gnuplot-nox"; fi
    local missing=""
    for p in $wanted; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
    done
    local locales=""
    if [ "$1" = test ]; then locales=$(missing_locales); fi
    [ -z "$missing$locales" ] && return 0
    if [ "$(id -u)" != 0 ]; then
        echo "Missing:$missing${locales:+ the locales$locales}. As root run:" >&2
        [ -z "$missing" ] || echo "  dpkg --add-architecture i386 && apt-get update && apt-get install -y$missing" >&2
        [ -z "$locales" ] || echo "  and enable$locales in /etc/locale.gen, then run locale-gen" >&2
        exit 1
    fi
    if [ -n "$missing" ]; then
        echo "Installing:$missing" >&2
        case "$missing" in *i386*) dpkg --add-architecture i386 ;; esac
        DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null >&2 || exit 1
        if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing </dev/null >&2; then
            # Where the kernel runs no 32-bit code, a 32-bit package's own set-up script may
            # fail (Exec format error); the Wine groups are skipped there, so only the other
            # packages must be in place.
            local probe=0
            runs_32bit_code || probe=$?
            [ "$probe" = 1 ] || exit 1
            echo "apt-get failed; $NO_32BIT_REASON, so a 32-bit package may not set up: going on" >&2
            DEBIAN_FRONTEND=noninteractive dpkg --configure -a </dev/null >&2 || true
            local p
            for p in $missing; do
                case $p in *:i386) continue ;; esac
                dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
                    { echo "$p did not install" >&2; exit 1; }
            done
        fi
    fi
    if [ -n "$locales" ]; then
        local l
        for l in $locales; do
            sed -i "s/^# *$l UTF-8\$/$l UTF-8/" /etc/locale.gen
            grep -qx "$l UTF-8" /etc/locale.gen || echo "$l UTF-8" >>/etc/locale.gen
        done
        locale-gen >&2 || exit 1
        locales=$(missing_locales)
        [ -z "$locales" ] || { echo "locale-gen did not make$locales" >&2; exit 1; }
    fi
}
