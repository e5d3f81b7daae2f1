#!/usr/bin/env bash
# Builds everything and runs every test through CTest: the host tests side by side, each Wine
# group inside a Wine session that CTest starts and stops. Ends with one line that names what
# was skipped; exits 0 only if everything that could run passed.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
ensure_packages test
./build.sh

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
results=build/Testing/results.xml
rm -f "$results"
status=0
ctest --test-dir build --output-on-failure --timeout 900 -j "$jobs" --output-junit "$PWD/$results" || status=$?
tests/skipped.sh "$results" || status=1
exit $status
