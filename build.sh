#!/usr/bin/env bash
# Builds build/Setup.exe for the sample package (and the tests, which ./test.sh runs).
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
ensure_packages build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
echo "built $(pwd)/build/Setup.exe"
