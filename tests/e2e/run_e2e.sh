#!/usr/bin/env bash
# Runs one group of the Windows-side tests under Wine, with the Unix-side fixtures they need.
# Expects the Wine prefix and the display of ./test.sh (WINEPREFIX, DISPLAY).
set -u
exe=$1
shift
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
    echo "run_e2e.sh: WINEPREFIX and DISPLAY are not set; run the tests through ./test.sh" >&2
    exit 2
fi
: "${E2E_BUILD:?}" "${E2E_SOURCE:?}"
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 WINEDEBUG=${WINEDEBUG:--all}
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

fixtures=$(mktemp -d "${TMPDIR:-/tmp}/e2e-fixtures.XXXXXX")
readonly_file=$WINEPREFIX/drive_c/e2e_fixtures/readonly/data.bin
full_mount=$fixtures/full
full_link=$WINEPREFIX/dosdevices/t:
cleanup() {
    chattr -i "$readonly_file" 2>/dev/null
    rm -rf "$WINEPREFIX/drive_c/e2e_fixtures"
    [ -L "$full_link" ] && rm -f "$full_link"
    mountpoint -q "$full_mount" 2>/dev/null && umount "$full_mount"
    rm -rf "$fixtures"
}
trap cleanup EXIT

# A target that is truly unwritable: as root, Wine writes through a file that is only read-only.
mkdir -p "$(dirname "$readonly_file")"
printf 'locked' > "$readonly_file"
if reason=$(chattr +i "$readonly_file" 2>&1); then
    export E2E_READONLY_DIR='C:\e2e_fixtures\readonly'
else
    export E2E_READONLY_SKIP="cannot make a file immutable here (chattr +i: $reason)"
fi

# A full disk: a small tmpfs as drive T:.
mkdir -p "$full_mount"
if reason=$(mount -t tmpfs -o size=256k tmpfs "$full_mount" 2>&1); then
    rm -f "$full_link"
    ln -s "$full_mount" "$full_link"
    export E2E_FULL_DRIVE='T:'
else
    export E2E_FULL_DRIVE_SKIP="cannot mount a small tmpfs here (mount: $reason)"
fi

timeout --kill-after=10 540 wine "$exe" "$@"
