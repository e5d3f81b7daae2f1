# Sourced by build.sh and test.sh: installs the Debian packages a step needs, or names them.
# ensure_packages build|test
. "$(dirname "${BASH_SOURCE[0]}")/probe32.sh"
ensure_packages() {
    local wanted="cmake ninja-build g++ libgtest-dev libssl-dev mingw-w64"
    if [ "$1" = test ]; then wanted="$wanted wine wine32:i386 xvfb locales e2fsprogs util-linux openssl osslsigncode softhsm2 libengine-pkcs11-openssl gnutls-bin dpkg-dev file man-db lintian make clang libclang-rt-14-dev nsis gnuplot-nox"; fi
    local missing=""
    for p in $wanted; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
    done
    local need_locale=""
    if [ "$1" = test ] && ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then need_locale=yes; fi
    [ -z "$missing$need_locale" ] && return 0
    if [ "$(id -u)" != 0 ]; then
        echo "Missing:${missing:- the ru_RU.UTF-8 locale}. As root run:" >&2
        echo "  dpkg --add-architecture i386 && apt-get update && apt-get install -y$missing" >&2
        echo "  and enable ru_RU.UTF-8 in /etc/locale.gen, then run locale-gen" >&2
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
    if [ "$1" = test ] && ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
        sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
        grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
        locale-gen >&2 || exit 1
    fi
}
