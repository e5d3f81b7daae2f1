#!/usr/bin/env bash
# Builds everything and runs every test, host and Wine, through CTest, in a Wine prefix and
# X display of its own that it stops again.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
. .ci/wine.sh
ensure_packages test
./build.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-test.XXXXXX")
cleanup() {
    set +e
    wine_session_stop
    rm -rf "$work"
}
trap cleanup EXIT
wine_session_start "$work"
ctest --test-dir build --output-on-failure --timeout 900
