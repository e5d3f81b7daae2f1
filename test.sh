#!/usr/bin/env bash
# Builds everything and runs every test, host and Wine, through CTest, in a Wine prefix and
# X display of its own that it stops again.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
. .ci/wine.sh
ensure_packages test
./build.sh

wine_session_begin orvanta-test
ctest --test-dir build --output-on-failure --timeout 900
