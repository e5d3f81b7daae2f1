#!/usr/bin/env bash
# Runs a command of the tests inside the Wine session a CTest fixture started; skipped (status 77) where this machine runs no 32-bit code.
# usage: run.sh BASE NAME COMMAND [ARGUMENT ...]   (BASE/NAME as for session.sh)
# Where the probe says 32-bit code runs, a session that is not there is a failure: a Wine
# group that cannot start has failed, it is never a skip.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/.ci/probe32.sh"
[ $# -ge 3 ] || { echo "usage: run.sh BASE NAME COMMAND [ARGUMENT ...]" >&2; exit 2; }
dir=${SETUP_WINE_SESSIONS:-$1}/$2
shift 2

runs_32bit_code
case $? in
    1) echo "skipped: $NO_32BIT_REASON"; exit 77 ;;
    2) exit 1 ;;
esac
if [ ! -f "$dir/session.env" ]; then
    echo "no Wine session in $dir: its fixture (wine.${dir##*/}.start) failed or did not run" >&2
    exit 1
fi
. "$dir/session.env"
if ! kill -0 "$SETUP_XVFB_PID" 2>/dev/null; then
    echo "the Wine session's X server ($SETUP_XVFB_PID) is gone; see $dir/xvfb.log" >&2
    exit 1
fi
exec "$@"
