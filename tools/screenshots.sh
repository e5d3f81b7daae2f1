#!/usr/bin/env bash
# Renders the sample's four dialogs under Wine and Xvfb into PNG files for the README:
# samples/orvanta/screenshots/{welcome,replace,folder,progress}.png. Run ./build.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v convert >/dev/null || { echo "needs ImageMagick: apt-get install imagemagick" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/screenshots.XXXXXX")
xvfb_pid=""
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all LANG=ru_RU.UTF-8 HOME=$work/home
mkdir -p "$HOME" "$WINEPREFIX" "$work/shots"
cleanup() {
    set +e
    timeout 30 wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
for n in $(seq 191 290); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    [ -e "/tmp/.X11-unix/X$n" ] && export DISPLAY=":$n" && break
    kill "$xvfb_pid" 2>/dev/null; xvfb_pid=""
done
[ -n "${DISPLAY:-}" ] || { echo "no free X display" >&2; exit 1; }
wineserver -p >/dev/null 2>&1 </dev/null
timeout 300 wineboot -i >/dev/null 2>&1 </dev/null
winpath() { echo "Z:$1" | tr / '\\'; }
# Wine's own desktop window draws the title bars that a bare X server would leave out.
timeout 120 wine explorer /desktop=shots,1024x768 "$(winpath "$PWD/build/win32/tests/e2e/screenshots.exe")" \
    "$(winpath "$PWD/build/Setup.exe")" "$(winpath "$work/shots")" 'C:\shots' </dev/null
mkdir -p samples/orvanta/screenshots
for name in welcome replace folder progress; do
    convert "$work/shots/$name.bmp" "samples/orvanta/screenshots/$name.png"
done
echo "wrote samples/orvanta/screenshots/*.png"
