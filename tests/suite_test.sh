#!/usr/bin/env bash
# suite.machine: what the suite does on a machine that runs no 32-bit code and on one that does, with the probe's answer forced (SETUP_RUNS_32BIT).
# usage: suite_test.sh BUILD_DIR SOURCE_DIR
# The runs below use a copy of the build's CTest files, so they keep their own logs and Wine
# sessions apart from the run that holds this test, and run only tests that start nothing slow.
set -u
build=$1 source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/suite-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "suite.machine: $*" >&2; failed=1; }
(cd "$build" && find . -name CTestTestfile.cmake -exec cp --parents {} "$work/" \;) ||
    { echo "suite.machine: cannot copy the CTest files of $build" >&2; exit 1; }
junit_status() {  # junit_status FILE TEST: the status and skip message CTest gave TEST
    awk -v name="$2" '
        $0 ~ "<testcase name=\"" name "\"" { found = 1; s = $0; sub(/.*status="/, "", s); sub(/".*/, "", s); status = s }
        found && /<skipped message=/ { m = $0; sub(/.*<skipped message="/, "", m); sub(/".*/, "", m); message = m }
        found && /<\/testcase>/ { print status " " message; exit }
    ' "$1"
}

# Without 32-bit code: the host test runs and passes, every Wine group is skipped with the
# reason, nothing starts (no session folder appears), and the run succeeds.
SETUP_RUNS_32BIT=no SETUP_WINE_SESSIONS=$work/wine-no \
    ctest --test-dir "$work" -R '^(unit\.rules|e2e\.Hardening\.ansi\.ru_RU|bench\.smoke)$' \
    --output-junit "$work/no.xml" >"$work/no.log" 2>&1 || fail "without 32-bit code, ctest failed: $(cat "$work/no.log")"
[ "$(junit_status "$work/no.xml" unit.rules)" = "run " ] || fail "unit.rules did not run and pass: $(junit_status "$work/no.xml" unit.rules)"
for t in e2e.Hardening.ansi.ru_RU bench.smoke wine.a.start; do
    [ "$(junit_status "$work/no.xml" $t)" = "notrun SKIP_RETURN_CODE=77" ] ||
        fail "$t was not skipped: $(junit_status "$work/no.xml" $t)"
done
[ ! -e "$work/wine-no" ] || fail "a Wine session was started without 32-bit code: $(ls "$work/wine-no")"
line=$("$source/tests/skipped.sh" "$work/no.xml")
case $line in
    "skipped "*e2e.Hardening.ansi.ru_RU*"(this machine runs no 32-bit code: Wine cannot start PE32 programs)"*) ;;
    *) fail "the closing line does not name the skipped group and why: $line" ;;
esac
case $line in *bench.smoke*) ;; *) fail "the closing line does not name bench.smoke: $line" ;; esac
case $line in *unit.rules*) fail "the closing line names a test that ran: $line" ;; esac

# With 32-bit code but a Wine that cannot start (it fails as it does where IA-32 emulation is
# off): the group fails, it is never a skip.
mkdir -p "$work/bin"
for tool in wine wineserver wineboot; do
    printf '#!/bin/sh\necho "/usr/lib/wine/%s32: Exec format error" >&2\nexit 126\n' "$tool" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done
if PATH=$work/bin:$PATH SETUP_RUNS_32BIT=yes SETUP_WINE_SESSIONS=$work/wine-yes \
    ctest --test-dir "$work" -R '^e2e\.Hardening\.ansi\.ru_RU$' --output-junit "$work/yes.xml" >"$work/yes.log" 2>&1; then
    fail "with a Wine that cannot start, ctest passed: $(cat "$work/yes.log")"
fi
[ "$(junit_status "$work/yes.xml" wine.a.start)" = "fail " ] ||
    fail "the session's start did not fail: $(junit_status "$work/yes.xml" wine.a.start)"
case $(junit_status "$work/yes.xml" e2e.Hardening.ansi.ru_RU) in
    "notrun Fixture dependency failed" | "fail "*) ;;
    *) fail "e2e.Hardening.ansi.ru_RU was not a failure: $(junit_status "$work/yes.xml" e2e.Hardening.ansi.ru_RU)" ;;
esac
[ "$("$source/tests/skipped.sh" "$work/yes.xml")" = "skipped: none" ] ||
    fail "a failed group was reported as skipped: $("$source/tests/skipped.sh" "$work/yes.xml")"
[ -f "$work/wine-yes/a/xvfb.pid" ] || fail "the session did not get as far as its X server"
if [ -f "$work/wine-yes/a/xvfb.pid" ] && kill -0 "$(cat "$work/wine-yes/a/xvfb.pid")" 2>/dev/null; then
    fail "the failed session left its X server running"
fi

# .ci/packages.sh with apt-get failing in a 32-bit package's set-up, through stand-ins for the
# package tools: where 32-bit code does not run it goes on once every other package is in place,
# anywhere else (or with another package missing) it stops.
shims=$work/apt
mkdir -p "$shims"
cat >"$shims/apt-get" <<'SHIM'
#!/bin/sh
[ "$1" = install ] || exit 0
touch "$SHIM_STATE"
echo "Setting up libwine:i386 ... /usr/lib/wine/wineserver32: Exec format error" >&2
exit 100
SHIM
cat >"$shims/dpkg-query" <<'SHIM'
#!/bin/sh
for p; do :; done
case $p in *:i386) exit 1 ;; esac
[ -e "$SHIM_STATE" ] && [ "$p" != "${SHIM_NEVER:-}" ] && { printf 'install ok installed'; exit 0; }
exit 1
SHIM
printf '#!/bin/sh
[ "$1" = --configure ] && exit 1
exit 0
' >"$shims/dpkg"
# Every locale the suite needs is there, as locale -a names them.
{ echo '#!/bin/sh'; grep -v '^#' "$source/.ci/locales" | sed 's/\.UTF-8$/.utf8/; s/^/echo /'; } >"$shims/locale"
printf '#!/bin/sh
echo 0
' >"$shims/id"
chmod +x "$shims"/*
ensure() {  # ensure ANSWER [NEVER]: ensure_packages test's status with the stand-ins
    rm -f "$work/apt-state"
    PATH=$shims:$PATH SHIM_STATE=$work/apt-state SHIM_NEVER=${2:-} SETUP_RUNS_32BIT=$1 \
        bash -c '. "$1/.ci/packages.sh"; ensure_packages test' _ "$source" >"$work/apt.log" 2>&1
}
ensure no || fail "without 32-bit code, a failed 32-bit set-up stopped the run: $(cat "$work/apt.log")"
ensure yes && fail "with 32-bit code, a failed apt-get did not stop the run: $(cat "$work/apt.log")"
ensure no xvfb && fail "a package that did not install went unnoticed: $(cat "$work/apt.log")"

exit $failed
