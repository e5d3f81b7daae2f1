#!/usr/bin/env bash
# Builds everything and runs every test, host and Wine, through CTest, in a Wine prefix and
# X display of its own that it stops again.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
ensure_packages test
./build.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-test.XXXXXX")
xvfb_pid=""
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
# The folder browser's desktop is $HOME under Wine: keep what the tests install there in $work.
export HOME=$work/home
mkdir -p "$HOME"

cleanup() {
    set +e
    timeout 30 wineserver -k 2>/dev/null
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT

for n in $(seq 91 190); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -nolisten tcp -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        export DISPLAY=":$n"
        break
    fi
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
done
[ -n "${DISPLAY:-}" ] && [ -n "$xvfb_pid" ] || { echo "no free X display for Xvfb" >&2; exit 1; }

# A persistent wineserver keeps every test's Wine start short; cleanup stops it. Its output
# goes to a file, so it holds no pipe of whoever runs this script.
mkdir -p "$WINEPREFIX"
wineserver -p >"$work/wineserver.log" 2>&1 </dev/null || { cat "$work/wineserver.log" >&2; exit 1; }
timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 </dev/null || { cat "$work/wineboot.log" >&2; exit 1; }
ctest --test-dir build --output-on-failure --timeout 900
