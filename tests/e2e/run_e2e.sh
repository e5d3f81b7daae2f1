#!/usr/bin/env bash
# Runs one group of the Windows-side tests under Wine, inside the session and with the fixtures CTest started.
# usage: run_e2e.sh E2E_EXE GROUP   (run through tests/wine/run.sh)
# E2E_KIT names the kit (ansi, unicode, ansi-lzma or unicode-lzma) whose test packages the group installs. GTEST_FILTER
# in the environment, when set, picks the tests in place of GROUP.*: GoogleTest reads it inside
# Wine, which passes the environment on.
set -u
exe=$1 group=$2
: "${E2E_BUILD:?}" "${E2E_SOURCE:?}" "${E2E_KIT:?}" "${WINEPREFIX:?}" "${SETUP_WINE_SESSION_DIR:?}"
# The locale the session runs under, which the test program holds against what Wine gives it.
export E2E_LOCALE=${SETUP_WINE_LOCALE:?}
fixtures=$SETUP_WINE_SESSION_DIR/e2e-fixtures.env
[ -f "$fixtures" ] || { echo "run_e2e.sh: no $fixtures: the e2e fixture did not run" >&2; exit 1; }
. "$fixtures"
. "$E2E_BUILD/paths.sh"
case $E2E_KIT in
    ansi) packages=$SETUP_TEST_PACKAGES built=$SETUP_BUILT_PACKAGES sample=$SETUP_SAMPLE_SETUP ;;
    unicode)
        packages=$SETUP_TEST_PACKAGES_UNICODE built=$SETUP_BUILT_PACKAGES_UNICODE
        sample=$SETUP_BUILT_PACKAGES_UNICODE/sample/Setup.exe
        ;;
    ansi-lzma)
        packages=$SETUP_TEST_PACKAGES_LZMA built=$SETUP_BUILT_PACKAGES_LZMA
        sample=$SETUP_BUILT_PACKAGES_LZMA/sample/Setup.exe
        ;;
    unicode-lzma)
        packages=$SETUP_TEST_PACKAGES_UNICODE_LZMA built=$SETUP_BUILT_PACKAGES_UNICODE_LZMA
        sample=$SETUP_BUILT_PACKAGES_UNICODE_LZMA/sample/Setup.exe
        ;;
    *) echo "run_e2e.sh: no test packages of the kit $E2E_KIT" >&2; exit 1 ;;
esac
export E2E_PACKAGES=$packages
export E2E_PROBE=$SETUP_PROBE_EXE
export E2E_PACKAGE_FILES=$E2E_SOURCE/tests/packages/files
export E2E_SAMPLE_SETUP=$sample
export E2E_SAMPLE_NOTICE=$E2E_SOURCE/samples/orvanta/notice.txt
export E2E_SAMPLE_FILES=$E2E_SOURCE/samples/orvanta/files
export E2E_ORVANTA=$SETUP_ORVANTA_EXE
export E2E_BUILT_PACKAGES=$built
export E2E_PLANTED_DLL=$SETUP_PLANTED_DLL
export E2E_TEXT_RECORDER=$SETUP_TEXT_RECORDER_DLL
# Wine writes the debug trace of every process the tests start (RelayTrace) to the Unix
# standard error they inherit, whatever hStdError says: the group's goes to this file, which
# is shown once the group has ended, without the relay trace the tests read.
export E2E_WINE_STDERR=$SETUP_WINE_SESSION_DIR/e2e-$group-$E2E_KIT.stderr

filter=()
[ -n "${GTEST_FILTER:-}" ] || filter=("--gtest_filter=$group.*")
timeout --kill-after=10 540 wine "$exe" "${filter[@]}" 2>"$E2E_WINE_STDERR"
status=$?
grep -v -E '^[0-9a-f]{4}:[0-9a-f]{4}:(Call |Ret  |Starting |trace:relay:)' "$E2E_WINE_STDERR" >&2
exit $status
