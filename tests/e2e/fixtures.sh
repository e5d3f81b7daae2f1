#!/usr/bin/env bash
# The Unix-side fixtures of the end-to-end groups, as a CTest fixture in a Wine session: a file that cannot be written and a full drive.
# usage: fixtures.sh start|stop   (run through tests/wine/run.sh, inside the session)
# start writes what it made, or why it could not, to the session's e2e-fixtures.env, which
# run_e2e.sh reads; a fixture that needs root and cannot be made here becomes a skip with its
# reason in the tests that use it. stop undoes what start made.
set -u
: "${WINEPREFIX:?}" "${SETUP_WINE_SESSION_DIR:?}"
dir=$SETUP_WINE_SESSION_DIR
env_file=$dir/e2e-fixtures.env
readonly_file=$WINEPREFIX/drive_c/e2e_fixtures/readonly/data.bin
full_mount=$dir/full-drive
full_link=$WINEPREFIX/dosdevices/t:

stop_fixtures() {
    chattr -i "$readonly_file" 2>/dev/null
    rm -rf "$WINEPREFIX/drive_c/e2e_fixtures"
    [ -L "$full_link" ] && rm -f "$full_link"
    if mountpoint -q "$full_mount" 2>/dev/null; then umount "$full_mount" || umount -l "$full_mount"; fi
    rm -rf "$full_mount" "$env_file"
}

case ${1:-} in
    start)
        stop_fixtures
        : >"$env_file"
        # A target that is truly unwritable: as root, Wine writes through a file that is only
        # read-only.
        mkdir -p "$(dirname "$readonly_file")"
        printf 'locked' >"$readonly_file"
        if reason=$(chattr +i "$readonly_file" 2>&1); then
            echo "export E2E_READONLY_DIR='C:\\e2e_fixtures\\readonly'" >>"$env_file"
        else
            printf 'export E2E_READONLY_SKIP=%q\n' "cannot make a file immutable here (chattr +i: $reason)" >>"$env_file"
        fi
        # A full disk: a small tmpfs as drive T:.
        mkdir -p "$full_mount"
        if reason=$(mount -t tmpfs -o size=256k tmpfs "$full_mount" 2>&1); then
            rm -f "$full_link"
            ln -s "$full_mount" "$full_link"
            echo "export E2E_FULL_DRIVE='T:'" >>"$env_file"
        else
            printf 'export E2E_FULL_DRIVE_SKIP=%q\n' "cannot mount a small tmpfs here (mount: $reason)" >>"$env_file"
        fi
        cat "$env_file"
        ;;
    stop)
        stop_fixtures
        ;;
    *)
        echo "usage: fixtures.sh start|stop" >&2
        exit 2
        ;;
esac
