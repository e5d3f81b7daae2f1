#!/usr/bin/env bash
# One Wine session of the tests as a CTest fixture: start makes a fresh win32 prefix, Xvfb on a free display and a persistent wineserver; stop ends them by what start recorded.
# usage: session.sh start BASE NAME LOCALE | session.sh stop BASE NAME
# The session lives in BASE/NAME (SETUP_WINE_SESSIONS in the environment replaces BASE, so a
# test of the suite can run sessions of its own beside those of the run that holds it); every
# program in it runs under the Unix locale LOCALE (e.g. ru_RU.UTF-8), which start refuses
# where it is not generated.
# Where this machine runs no 32-bit code both steps are skipped (status 77): nothing was started.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/.ci/probe32.sh"
. "$root/.ci/wine.sh"
usage="usage: session.sh start BASE NAME LOCALE | session.sh stop BASE NAME"
case ${1:-}:$# in start:4 | stop:3) ;; *) echo "$usage" >&2; exit 2 ;; esac
action=$1 dir=${SETUP_WINE_SESSIONS:-$2}/$3 locale=${4:-}

runs_32bit_code
case $? in
    1) echo "skipped: $NO_32BIT_REASON"; exit 77 ;;
    2) exit 1 ;;
esac

# Ends an X server by its PID, within five seconds or by force. One this script started is
# reaped here; one an earlier step started is not its child, and is polled.
stop_xvfb() {
    [ -n "$1" ] && kill "$1" 2>/dev/null || return 0
    wait "$1" 2>/dev/null
    local _
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$1" 2>/dev/null
}

# Ends the session recorded in $dir, if any: the wineserver of its prefix (and with it every
# Wine process there), then its Xvfb.
stop_session() {
    [ -f "$dir/session.env" ] || return 0
    (
        . "$dir/session.env"
        timeout 30 wineserver -k 2>/dev/null
        stop_xvfb "${SETUP_XVFB_PID:-}"
    )
    rm -rf "$dir"
}

case $action in
    start)
        # A session left by a run that was cut off goes first: every run starts from a fresh prefix.
        stop_session
        rm -rf "$dir"
        mkdir -p "$dir"
        if ! wine_session_start "$dir" "$locale"; then
            echo "the Wine session $3 did not start (logs in $dir)" >&2
            timeout 30 wineserver -k 2>/dev/null
            stop_xvfb "${_wine_xvfb_pid:-}"
            exit 1
        fi
        {
            printf 'export WINEPREFIX=%q WINEARCH=%q WINEDEBUG=%q\n' "$WINEPREFIX" "$WINEARCH" "$WINEDEBUG"
            printf 'export LANG=%q LC_ALL=%q HOME=%q DISPLAY=%q\n' "$LANG" "$LC_ALL" "$HOME" "$DISPLAY"
            printf 'export SETUP_WINE_SESSION_DIR=%q SETUP_WINE_LOCALE=%q\n' "$dir" "$locale"
            printf 'SETUP_XVFB_PID=%q\n' "$_wine_xvfb_pid"
        } >"$dir/session.env"
        echo "Wine session $3: locale $locale, prefix $WINEPREFIX, display $DISPLAY, Xvfb $_wine_xvfb_pid"
        ;;
    stop)
        stop_session
        ;;
esac
