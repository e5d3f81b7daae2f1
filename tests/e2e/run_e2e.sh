#!/usr/bin/env bash
# Runs one group of the Windows-side tests under Wine, inside the session and with the fixtures CTest started.
# usage: run_e2e.sh E2E_EXE GROUP   (run through tests/wine/run.sh)
# GTEST_FILTER in the environment, when set, picks the tests in place of GROUP.*: GoogleTest
# reads it inside Wine, which passes the environment on.
set -u
exe=$1 group=$2
: "${E2E_BUILD:?}" "${E2E_SOURCE:?}" "${WINEPREFIX:?}" "${SETUP_WINE_SESSION_DIR:?}"
fixtures=$SETUP_WINE_SESSION_DIR/e2e-fixtures.env
[ -f "$fixtures" ] || { echo "run_e2e.sh: no $fixtures: the e2e fixture did not run" >&2; exit 1; }
. "$fixtures"
. "$E2E_BUILD/paths.sh"
export E2E_PACKAGES=$SETUP_TEST_PACKAGES
export E2E_PROBE=$SETUP_PROBE_EXE
export E2E_PACKAGE_FILES=$E2E_SOURCE/tests/packages/files
export E2E_SAMPLE_SETUP=$SETUP_SAMPLE_SETUP
export E2E_SAMPLE_NOTICE=$E2E_SOURCE/samples/orvanta/notice.txt
export E2E_SAMPLE_FILES=$E2E_SOURCE/samples/orvanta/files
export E2E_ORVANTA=$SETUP_ORVANTA_EXE
export E2E_BUILT_PACKAGES=$SETUP_BUILT_PACKAGES
export E2E_PLANTED_DLL=$SETUP_PLANTED_DLL

filter=()
[ -n "${GTEST_FILTER:-}" ] || filter=("--gtest_filter=$group.*")
timeout --kill-after=10 540 wine "$exe" "${filter[@]}"
