#!/usr/bin/env bash
# Where the 200 MiB install spends its time, traced under Wine with strace and perf.
# The memory effect that orders runs, the one write and the close of the big file under strace,
# and the kernel's share under perf.
# usage: bench/trace.sh   (root for perf; writes a summary to standard output, keeps nothing)
set -euo pipefail
cd "$(dirname "$0")/.."

IDLE_S=5          # long enough for the host to take freed memory back (free page reporting)
WARM_MIB=512      # what bench/run.sh writes and frees before each run
RUNS=3

. .ci/wine.sh
for tool in strace perf; do
    command -v $tool >/dev/null || { echo "needs $tool (apt-get install strace linux-perf)" >&2; exit 1; }
done
[ -f build/paths.sh ] && [ -x build/mkinstaller ] || ./build.sh
. build/paths.sh
programs=$SETUP_BENCH_PROGRAMS
wine_session_begin bench-trace
wine_session_use_desktop
work=$WINE_SESSION_WORK
winpath() { echo "Z:$1" | tr / '\\'; }
awk() { LC_ALL=C command awk "$@"; }

# --- The package: the main program and one file of 200 MiB. -------------------------------------
data=$work/big
mkdir -p "$data/files"
cp "$SETUP_PROBE_EXE" "$data/files/Probe.exe"
head -c $(( 200 * 1024 * 1024 )) /dev/urandom >"$data/files/big.bin"
printf '[Package]\nProductName = Bench\nMainProgram = Probe.exe\nNotice = notice.txt\nSource = files\n[Files]\nProbe.exe\nbig.bin\n' >"$data/package.ini"
printf 'Bench licence.\n' >"$data/notice.txt"
"$SETUP_MKINSTALLER" "$data/package.ini" -o "$data/Setup.exe" >/dev/null
for f in "$data/files"/*; do winpath "$f"; done >"$data/list.txt"
# Wine's services start with the first program of the session; started here, they are not
# children of the traced runs (a trace that follows them would never end).
wine "$programs/start_floor.exe" </dev/null >/dev/null 2>&1
target=$WINEPREFIX/drive_c/bench
fresh_target() { rm -rf "$target"; mkdir -p "$target/map"; sync; }
warm() { dd if=/dev/zero of="$work/warm" bs=4M count=$(( WARM_MIB / 4 )) status=none; rm -f "$work/warm"; }
write_map() { wine "$programs/write_floor.exe" map "$(winpath "$data/list.txt")" 'C:\bench\map' </dev/null 2>/dev/null | awk '{print $1}'; }

# --- 1. Memory: the same write after the host took free memory back, and after a warm-up. -------
echo "== one WriteFile of 200 MiB from a mapping (write_floor map, ms of the writes)"
for i in $(seq $RUNS); do
    fresh_target; sleep $IDLE_S; idle=$(write_map)
    fresh_target; sleep $IDLE_S; warm; warmed=$(write_map)
    fresh_target; right_after=$(write_map)
    echo "after ${IDLE_S} s idle: $idle; after $WARM_MIB MiB written and freed: $warmed; right after the last run's files were freed: $right_after"
done

# --- 2. strace: the write and the close of big.bin in our installer. ---------------------------
echo "== our install under strace -f -T (write, close, mmap)"
for i in $(seq $RUNS); do
    fresh_target; warm
    strace -f --seccomp-bpf -T -e trace=write,close,mmap,mmap2 -o "$work/strace.$i" \
        wine "$programs/bench_driver.exe" ours "$(winpath "$data/Setup.exe")" 'C:\bench\ours' \
        </dev/null >/dev/null 2>"$work/driver.$i"
    # The write that returned 200 MiB, then the next close in the same process (the file's).
    awk '/write/ && / = 209715200 </ {pid = $1; t = $NF; gsub(/[<>]/, "", t); w = t; print pid >"'"$work/writer.$i"'"; next}
         pid != "" && $1 == pid && /close(\(| resumed)/ && /<[0-9.]+>$/ {t = $NF; gsub(/[<>]/, "", t); printf "write %.1f ms, its close %.1f ms; ", w * 1000, t * 1000; pid = ""}' "$work/strace.$i"
    grep '^phases' "$work/driver.$i" | tail -n 1
done
echo "the installer's mapping of its payload (from the file, or a copy in anonymous memory):"
awk -v pid="$(cat "$work/writer.1")" '$1 == pid && /mmap2?\(/ && !/MAP_ANONYMOUS/ && match($0, /, [0-9]+, PROT/) {
    n = substr($0, RSTART + 2, RLENGTH - 8) + 0; if (n > 100000000) print "  " substr($0, 1, 160)}' "$work/strace.1"

# --- 3. perf: where the installer's CPU time goes. ----------------------------------------------
echo "== perf record -g of our install: the installer process's top symbols (% of its samples)"
fresh_target; warm
perf record -q -g -o "$work/perf.data" -- wine "$programs/bench_driver.exe" ours "$(winpath "$data/Setup.exe")" \
    'C:\bench\ours' </dev/null >/dev/null 2>"$work/driver.perf" || true
perf report -i "$work/perf.data" --stdio --no-children --comm Setup.exe --percentage relative --sort sym -g none 2>/dev/null |
    awk '/^ +[0-9.]+%/ && ++n <= 8' 
echo "with what they call (children): the copy into the page cache, the flush at close, page faults:"
perf report -i "$work/perf.data" --stdio --children --comm Setup.exe --percentage relative --sort sym -g none 2>/dev/null |
    awk '/ext4_release_file|copy_folio_from_iter_atomic|exc_page_fault/ && ++n <= 3' 
