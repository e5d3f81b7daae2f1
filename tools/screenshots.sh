#!/usr/bin/env bash
# Renders the sample's four dialogs under Wine and Xvfb into PNG files for the README:
# samples/orvanta/screenshots/{welcome,replace,folder,progress}.png. Run ./build.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/probe32.sh
probe=0
runs_32bit_code || probe=$?
case $probe in
    1) echo "screenshots: $NO_32BIT_REASON" >&2; exit 1 ;;
    2) exit 1 ;;
esac
command -v convert >/dev/null || { echo "needs ImageMagick: apt-get install imagemagick" >&2; exit 1; }
. .ci/wine.sh
wine_session_begin screenshots
work=$WINE_SESSION_WORK
mkdir -p "$work/shots"
. build/paths.sh
winpath() { echo "Z:$1" | tr / '\\'; }
# Wine's own desktop window draws the title bars that a bare X server would leave out.
timeout 120 wine explorer /desktop=shots,1024x768 "$(winpath "$SETUP_SCREENSHOTS_EXE")" \
    "$(winpath "$SETUP_SAMPLE_SETUP")" "$(winpath "$work/shots")" 'C:\shots' </dev/null
mkdir -p samples/orvanta/screenshots
for name in welcome replace folder progress; do
    convert "$work/shots/$name.bmp" "samples/orvanta/screenshots/$name.png"
done
echo "wrote samples/orvanta/screenshots/*.png"
