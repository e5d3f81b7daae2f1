#!/usr/bin/env bash
# The benchmarks: our installer against NSIS on equal work and against Wine's honest limit.
# On disk, on a RAM drive and cold; build time, stub overhead, peak memory; report and charts.
# And the uninstallers: ours against NSIS's (WriteUninstaller), their sizes and a silent uninstall;
# and Compression = lzma against makensis's zlib and solid LZMA (bench/compression.sh).
# usage: bench/run.sh [--small | --uninstall | --compression | --size]   (--small: tiny sizes, one
# round, only the byte checks matter, the compression rows among them; --uninstall: the uninstall
# rows alone, into bench/results/uninstall/; --compression: the compression rows alone, ROUNDS=3
# by default, into bench/results/compression/; --size: where the bytes go and the two size
# targets, no install run and no Windows program started, into bench/results/size/)
# Results go to bench/results/ (results.md, results.csv, *.png). Nothing here fails on a timing.
set -euo pipefail
cd "$(dirname "$0")/.."
# === Targets: each run prints every one of them with its verdict ================================
TARGET_BIG_OVER_LIMIT=1.2         # the 200 MiB install: at most this times the honest limit
TARGET_MANY_OVER_LIMIT=1.2        # 2,000 small files: at most this times the honest limit
TARGET_NSIS_CLICKED_SPEEDUP=1.5   # NSIS clicked through, CRC on: takes at least this times ours
TARGET_NSIS_SILENT_SPEEDUP=1.0    # NSIS /S, CRC off: takes at least this times ours (ours no slower)
TARGET_OURS_SILENT_OVER_NSIS=1.0  # ours /S: at most this times NSIS /S, CRC off (ours no slower)
TARGET_VERIFICATION_SHARE=0.10    # the payload's verification: at most this share of the 200 MiB install
TARGET_BUILD_OVER_COPY=2.0        # building 200 MiB: at most this times cp plus sha256sum of the files
TARGET_OVERHEAD_BYTES=16384       # the sample's Setup.exe minus its payload
TARGET_FULL_OVERHEAD_BYTES=24576  # the full-options package's Setup.exe minus its files
TARGET_PACKED_OVER_NSIS_LZMA=1.15 # a packed Setup.exe: at most this times makensis's solid LZMA
TARGET_PACKED_OVER_NSIS_CLICKED=1.0  # a packed install clicked through: at most this times NSIS's default (zlib, CRC on)
TARGET_DECODER_BYTES=6144         # the packing stub minus the plain stub

# === Settings ===================================================================================
rounds_asked=${ROUNDS:-}
ROUNDS=${ROUNDS:-5}       # timed rounds, after one warm-up round that is not kept
PAUSE_MS=600              # the stub's fixed pause before it starts the main program, reported apart
BIG_BYTES=$(( 200 * 1024 * 1024 ))
MANY_COUNT=2000 MANY_BYTES=4096
# Before each timed run, this much memory is written and freed again, so every run finds page
# frames the host backs: on this VM a frame the host has taken back (free page reporting) costs
# about 11 us at its first touch, which for 200 MiB is half a second (see bench/README.md).
WARM_MIB=${WARM_MIB:-512}
RAM_DRIVE_MIB=1024
RAM_DRIVE_LETTER=r:
INSTALL_VARIANTS="ours ours_unicode ours_silent ours_progress ours_unicode_silent ours_reinstall nsis_clicked_crc_on nsis_clicked_crc_off nsis_silent_crc_on nsis_silent_crc_off cp ui_floor write_map write_chunks write_buffer write_new write_unnamed"
COLD_VARIANTS="ours ours_unicode ours_silent ours_progress ours_unicode_silent nsis_clicked_crc_on nsis_clicked_crc_off nsis_silent_crc_off cp ui_floor write_map write_chunks write_buffer write_new write_unnamed"
small="" only_uninstall="" only_compression="" only_size=""
case ${1:-} in
    --small) small=yes ROUNDS=1 BIG_BYTES=$(( 2 * 1024 * 1024 )) MANY_COUNT=50 WARM_MIB=0 RAM_DRIVE_MIB=64 ;;
    # Without the 200 MiB file, which only the installs need.
    --uninstall) only_uninstall=yes BIG_BYTES=1024 ;;
    # Its 200 MiB case takes most of a round (NSIS decoding 200 MiB of LZMA): three rounds keep
    # the mode within about a quarter of an hour.
    --compression) only_compression=yes ROUNDS=${rounds_asked:-3} ;;
    # The sizes need no timed run and no large file.
    --size) only_size=yes ROUNDS=1 BIG_BYTES=1024 MANY_COUNT=50 ;;
esac
. .ci/probe32.sh
# Every other run starts Windows programs: where none can start, say so before starting
# anything (status 77 is CTest's skip for bench.smoke). The sizes need none.
probe=0
[ -n "$only_size" ] || runs_32bit_code || probe=$?
case $probe in
    1) echo "bench: skipped: $NO_32BIT_REASON"; exit 77 ;;
    2) exit 1 ;;
esac
UNINSTALL_VARIANTS="ours ours_unicode nsis_in_place nsis_from_temp"
SAMPLE_VARIANTS="ours_silent full_silent full_lzma_silent"
# The install rows of the report and the charts, in their order (limit is derived).
INSTALL_ROWS="ours ours_unicode ours_silent ours_progress ours_unicode_silent ours_reinstall nsis_clicked_crc_on nsis_clicked_crc_off nsis_silent_crc_on nsis_silent_crc_off cp limit ui_floor"

# === Tools, build, session ======================================================================
. .ci/wine.sh
for tool in makensis gnuplot; do
    if ! command -v $tool >/dev/null; then
        [ "$(id -u)" = 0 ] || { echo "needs nsis and gnuplot-nox: apt-get install nsis gnuplot-nox" >&2; exit 1; }
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q nsis gnuplot-nox </dev/null >&2
    fi
done
[ -f build/paths.sh ] && [ -x build/mkinstaller ] || ./build.sh
. build/paths.sh
programs=$SETUP_BENCH_PROGRAMS
out=$PWD/bench/results

if [ -n "$only_size" ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/bench.XXXXXX") ram_link=""
else
    wine_session_begin bench
    work=$WINE_SESSION_WORK ram_link=$WINEPREFIX/dosdevices/$RAM_DRIVE_LETTER
fi
ram_mount=$work/ramdrive
ram_skip="" cold_skip=""
bench_end() {
    set +e
    [ -n "$only_size" ] || wine_session_stop
    [ -n "$ram_link" ] && [ -L "$ram_link" ] && rm -f "$ram_link"
    if mountpoint -q "$ram_mount" 2>/dev/null; then umount "$ram_mount" || umount -l "$ram_mount"; fi
    rm -rf "$work"
}
trap bench_end EXIT
trap 'exit 130' INT TERM
[ -n "$only_size" ] || wine_session_use_desktop
# A small run's figures are not worth keeping: they stay in the scratch folder.
[ -n "$small" ] && out=$work/results
[ -n "$only_uninstall" ] && out=$out/uninstall
[ -n "$only_compression" ] && out=$out/compression
[ -n "$only_size" ] && out=$out/size
mkdir -p "$out"

# The RAM drive: a tmpfs as a Wine drive letter, where the disk plays no part in a run.
mkdir -p "$ram_mount"
if [ -n "$only_size" ]; then
    ram_skip="a --size run"
elif [ "$(id -u)" != 0 ]; then
    ram_skip="not root: cannot mount a tmpfs"
elif reason=$(mount -t tmpfs -o size=${RAM_DRIVE_MIB}m tmpfs "$ram_mount" 2>&1); then
    ln -sfn "$ram_mount" "$ram_link"
else
    ram_skip="mount of a tmpfs failed: $reason"
fi
# Cold runs: the page cache dropped before each, so the installer is read from the disk.
if [ -n "$small" ]; then
    cold_skip="a --small run"
elif [ "$(id -u)" != 0 ] || ! [ -w /proc/sys/vm/drop_caches ]; then
    cold_skip="not root: cannot drop the page cache"
fi
places="disk"
[ -z "$ram_skip" ] && places="disk ram"

winpath() { echo "Z:$1" | tr / '\\'; }
# Numbers with a decimal point, whatever the locale Wine needs.
awk() { LC_ALL=C command awk "$@"; }
now_ns() { date +%s%N; }
ms_since() { awk -v a="$1" -v b="$(now_ns)" 'BEGIN {printf "%.1f", (b - a) / 1e6}'; }
csv=$out/results.csv
echo "measure,case,variant,place,round,value" >"$csv"
record() { echo "$1,$2,$3,$4,$5,$6" >>"$csv"; }  # record MEASURE CASE VARIANT PLACE ROUND VALUE
# stats MEASURE CASE VARIANT PLACE: "min median max" over the kept rounds (nothing when none).
stats() {
    awk -F, -v m="$1" -v c="$2" -v v="$3" -v p="$4" '$1==m && $2==c && $3==v && $4==p && $5>0 {print $6}' "$csv" |
        sort -g | awk '{a[NR]=$1} END {if (NR) printf "%s %s %s\n", a[1], (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2), a[NR]}'
}
med() { stats "$@" | awk '{print $2}'; }
cell() { stats "$@" | awk '{lo = $1; m = $2; hi = $3} END {if (NR) printf "%.0f (%.0f–%.0f)", m, lo, hi; else printf "–"}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "" || b == "" || b == 0) print "–"; else printf "%.2f", a / b}'; }
# verdict OK_EXPRESSION A B: "met" or "NOT met", the expression in a and b (awk)
verdict() { awk -v a="$2" -v b="$3" "BEGIN {if (a == \"\" || b == \"\") print \"not measured\"; else print (($1) ? \"met\" : \"NOT met\")}"; }

# === Packages: a main program that exits at once, and the payloads ===============================
data=$work/data
probe=$SETUP_PROBE_EXE
make_package() {  # make_package NAME: data/NAME/files holds the files, Probe.exe first
    local name=$1 dir=$data/$1
    {
        printf '[Package]\nProductName = Bench\nMainProgram = Probe.exe\nNotice = notice.txt\nSource = files\n[Files]\n'
        (cd "$dir/files" && ls | grep -v '^Probe.exe$' | sed '1i Probe.exe')
    } >"$dir/package.ini"
    printf 'Bench licence.\nAccept it to go on.\n' >"$dir/notice.txt"
    # The same job for NSIS: licence, directory and instfiles pages, the files, the main program.
    for crc in on off; do
        {
            printf 'Unicode true\nSetCompress off\nCRCCheck %s\nName "Bench"\n' "$crc"
            printf 'OutFile "%s"\nInstallDir "C:\\bench\\nsis"\nRequestExecutionLevel user\n' "$dir/nsis-crc-$crc.exe"
            printf 'LicenseData "%s"\nPage license\nPage directory\nPage instfiles\nSection\nSetOutPath "$INSTDIR"\n' "$dir/notice.txt"
            printf 'File "%s/files/*"\nExec '"'"'"$INSTDIR\\Probe.exe"'"'"'\nSectionEnd\n' "$dir"
        } >"$dir/nsis-crc-$crc.nsi"
    done
}
random_file() { head -c "$2" /dev/urandom >"$1"; }

# The compression mode makes packages of its own (bench/compression.sh).
if [ -z "$only_compression" ]; then
mkdir -p "$data/sample/files" "$data/five/files" "$data/big/files" "$data/many/files"
cp -r "$SETUP_SAMPLE_STAGE/." "$data/sample/"
# Five files of 256,000 bytes in all, the main program among them.
probe_size=$(stat -c %s "$probe")
cp "$probe" "$data/five/files/Probe.exe"
rest=$(( (256000 - probe_size) / 4 ))
for i in 1 2 3; do random_file "$data/five/files/part$i.bin" $rest; done
random_file "$data/five/files/part4.bin" $(( 256000 - probe_size - 3 * rest ))
cp "$probe" "$data/big/files/Probe.exe"
random_file "$data/big/files/big.bin" $BIG_BYTES
cp "$probe" "$data/many/files/Probe.exe"
for i in $(seq -w 1 $MANY_COUNT); do random_file "$data/many/files/f$i.bin" $MANY_BYTES; done
for p in five big many; do make_package $p; done
for p in big many; do
    for f in "$data/$p/files"/*; do winpath "$f"; done >"$data/$p/list.txt"
done
fi

# === Build time and stub overhead ================================================================
[ -n "$only_uninstall$only_compression" ] || for round in $(seq $ROUNDS); do
    for p in sample five big many; do
        t0=$(now_ns); "$SETUP_MKINSTALLER" "$data/$p/package.ini" -o "$data/$p/Setup.exe" >/dev/null
        record build_ms $p ours disk $round "$(ms_since $t0)"
        # The same package in the Unicode kit, for its cost beside the ANSI kit's: its texts
        # are UTF-16, so the description loses its code page.
        grep -v -i '^ *CodePage *=' "$data/$p/package.ini" >"$data/$p/package-unicode.ini"
        "$SETUP_MKINSTALLER" "$data/$p/package-unicode.ini" --set Package.Unicode=yes \
            -o "$data/$p/Setup-unicode.exe" >/dev/null
        [ $p = sample ] && continue
        t0=$(now_ns); makensis -V1 "$data/$p/nsis-crc-off.nsi" >/dev/null
        record build_ms $p nsis disk $round "$(ms_since $t0)"
        makensis -V1 "$data/$p/nsis-crc-on.nsi" >/dev/null
    done
    # What a build must at least do: copy the files and hash them.
    rm -rf "$work/copy"
    t0=$(now_ns); cp -r "$data/big/files" "$work/copy"; sha256sum "$data/big/files"/* >/dev/null
    record build_ms big cp_sha256sum disk $round "$(ms_since $t0)"
    rm -rf "$work/copy"
done
# The same packages unattended, for the /S and /P rows, so the clicked rows keep installers
# without options, written from the basic stub as every such package is (Unattended = yes
# writes the installer from stub.exe, which reads its command line).
[ -n "$only_uninstall$only_compression" ] || for p in sample big many; do
    "$SETUP_MKINSTALLER" "$data/$p/package.ini" --set Package.Unattended=yes -o "$data/$p/Setup-silent.exe" >/dev/null
    [ $p = sample ] && continue
    "$SETUP_MKINSTALLER" "$data/$p/package-unicode.ini" --set Package.Unicode=yes --set Package.Unattended=yes \
        -o "$data/$p/Setup-unicode-silent.exe" >/dev/null
done
# The sample's files with every option a package can take: the Unicode kit, two languages,
# unattended, registered (its own product code, so a run can remove its entries), the MSI exit
# codes, the launch as the desktop's user, the uninstaller; once stored and once packed.
full_entry='Software\Microsoft\Windows\CurrentVersion\Uninstall\{BENCH-FULL}'
full_app_path='Software\Microsoft\Windows\CurrentVersion\App Paths\Orvanta.exe'
if [ -z "$only_uninstall$only_compression" ]; then
    printf 'Bench licence, in English.\nAccept it to go on.\n' >"$data/sample/notice-en.txt"
    {
        grep -v -i '^ *CodePage *=' "$data/sample/package.ini" |
            sed '/^\[Package\]$/a Unicode = yes\nLanguages = ru, en\nUnattended = yes\nRegister = yes\nPublisher = Orvanta Labs\nProductCode = {BENCH-FULL}\nExitCodes = msi\nLaunch = user\nUninstaller = yes'
        printf '\n[Texts.en]\nProductName = Orvanta\nNotice = notice-en.txt\nIntro = Before you install the Orvanta image viewer, please agree to the following:\n'
    } >"$data/sample/package-full.ini"
    "$SETUP_MKINSTALLER" "$data/sample/package-full.ini" -o "$data/sample/Setup-full.exe" >/dev/null
    "$SETUP_MKINSTALLER" "$data/sample/package-full.ini" --set Package.Compression=lzma \
        -o "$data/sample/Setup-full-lzma.exe" >/dev/null
    files_bytes=$(find "$data/sample/files" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
    # Its uninstaller is one of the files it installs, yet no file of the package: it counts
    # as overhead. Packed, the figure is the installer less the files as they are, not packed.
    record overhead_bytes sample full disk 1 $(( $(stat -c %s "$data/sample/Setup-full.exe") - files_bytes ))
    record overhead_bytes sample full_lzma disk 1 $(( $(stat -c %s "$data/sample/Setup-full-lzma.exe") - files_bytes ))
    "$SETUP_IMAGE_BYTES" "$data/sample/Setup-full.exe" >"$data/sample/bytes-full.txt"
    "$SETUP_IMAGE_BYTES" "$data/sample/Setup-full-lzma.exe" >"$data/sample/bytes-full-lzma.txt"
fi
[ -n "$only_uninstall$only_compression" ] || for p in sample five; do
    files_bytes=$(find "$data/$p/files" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
    record overhead_bytes $p ours disk 1 $(( $(stat -c %s "$data/$p/Setup.exe") - files_bytes ))
    record overhead_bytes $p ours_unicode disk 1 $(( $(stat -c %s "$data/$p/Setup-unicode.exe") - files_bytes ))
    "$SETUP_IMAGE_BYTES" "$data/$p/Setup.exe" >"$data/$p/bytes.txt"
    "$SETUP_IMAGE_BYTES" "$data/$p/Setup-unicode.exe" >"$data/$p/bytes-unicode.txt"
    [ $p = five ] && record overhead_bytes $p nsis disk 1 $(( $(stat -c %s "$data/$p/nsis-crc-off.exe") - files_bytes ))
done

# === Install runs: one function per variant ======================================================
# Each run: its install folder emptied, the last run's writes on disk (sync), the page cache
# dropped for a cold run, memory warmed, then the run, its bytes checked and its figures kept.
check_bytes() {  # check_bytes CASE FOLDER: every file installed, byte for byte
    if ! diff -r -q "$data/$1/files" "$2" >/dev/null; then
        echo "bench: $1 installed wrong bytes in $2" >&2
        exit 1
    fi
}
driver_log=$work/driver.log
run_driver() { timeout 600 wine "$programs/bench_driver.exe" "$@" 2>>"$driver_log" </dev/null; }
warm_memory() {
    [ "$WARM_MIB" -gt 0 ] || return 0
    dd if=/dev/zero of="$work/warm" bs=4M count=$(( WARM_MIB / 4 )) status=none
    rm -f "$work/warm"
}
# The phases of a clicked run, from the driver's last log line ("phases MODE name=ms ...").
phase() { grep '^phases ' "$driver_log" | tail -n 1 | tr ' ' '\n' | awk -F= -v k="$1" '$1 == k {print $2}'; }
record_ours_phases() {  # CASE PLACE ROUND [VARIANT]: start, welcome, folder, verification, writing, pause, launch
    local welcome folder progress named gone exit v=${4:-ours}
    welcome=$(phase welcome) folder=$(phase folder) progress=$(phase progress)
    named=$(phase named) gone=$(phase gone) exit=$(phase exit)
    # A step the driver did not see (0) leaves its phases out rather than counting them wrong.
    awk -v w="$welcome" -v f="$folder" -v p="$progress" -v n="$named" -v g="$gone" -v e="$exit" \
        -v pause=$PAUSE_MS -v c="$1" -v pl="$2" -v r="$3" -v v="$v" 'BEGIN {
        if (w > 0) printf "phase_ms,%s,%s.start,%s,%s,%s\n", c, v, pl, r, w
        if (w > 0 && f > 0) printf "phase_ms,%s,%s.welcome,%s,%s,%.1f\n", c, v, pl, r, f - w
        if (f > 0 && p > 0) printf "phase_ms,%s,%s.folder,%s,%s,%.1f\n", c, v, pl, r, p - f
        if (p > 0 && n > 0) printf "phase_ms,%s,%s.verification,%s,%s,%.1f\n", c, v, pl, r, n - p
        if (n > 0 && g > 0) printf "phase_ms,%s,%s.writing,%s,%s,%.1f\n", c, v, pl, r, g - n
        if (g > 0) printf "phase_ms,%s,%s.pause,%s,%s,%s\n", c, v, pl, r, pause
        if (g > 0) printf "phase_ms,%s,%s.launch,%s,%s,%.1f\n", c, v, pl, r, e - g - pause }' >>"$csv"
}
record_nsis_phases() {  # CASE VARIANT PLACE ROUND: start (with its CRC check), licence, directory, files, close
    local licence directory instfiles done exit
    licence=$(phase licence) directory=$(phase directory) instfiles=$(phase instfiles)
    done=$(phase done) exit=$(phase exit)
    awk -v l="$licence" -v d="$directory" -v i="$instfiles" -v n="$done" -v e="$exit" \
        -v c="$1" -v v="$2" -v pl="$3" -v r="$4" 'BEGIN {
        if (l > 0) printf "phase_ms,%s,%s.start,%s,%s,%s\n", c, v, pl, r, l
        if (l > 0 && d > 0) printf "phase_ms,%s,%s.licence,%s,%s,%.1f\n", c, v, pl, r, d - l
        if (d > 0 && i > 0) printf "phase_ms,%s,%s.directory,%s,%s,%.1f\n", c, v, pl, r, i - d
        if (i > 0 && n > 0) printf "phase_ms,%s,%s.files,%s,%s,%.1f\n", c, v, pl, r, n - i
        if (n > 0) printf "phase_ms,%s,%s.close,%s,%s,%.1f\n", c, v, pl, r, e - n }' >>"$csv"
}

run_ours() {  # CASE PLACE ROUND WINDOWS_FOLDER [unicode]
    local ms kib code exe=Setup.exe variant=ours
    [ "${5:-}" = unicode ] && exe=Setup-unicode.exe variant=ours_unicode
    read -r ms kib code <<<"$(run_driver ours "$(winpath "$data/$1/$exe")" "$4")"
    record peak_kib $1 $variant $2 $3 $kib
    [ $variant = ours ] && record_ours_phases $1 $2 $3
    awk -v m="$ms" -v pause=$PAUSE_MS 'BEGIN {printf "%.1f", m - pause}'
}
run_ours_unattended() {  # CASE PLACE ROUND WINDOWS_FOLDER VARIANT EXE SWITCH: /S or /P, no pause
    local ms kib code
    read -r ms kib code <<<"$(run_driver run "$(winpath "$data/$1/$6")" $7 "/D=$4")"
    [ "${code%$'\r'}" = 0 ] || { echo "bench: $5 ($6 $7) ended with $code" >&2; exit 1; }
    record peak_kib $1 $5 $2 $3 $kib
    echo "$ms"
}
# The full-options package's entries, under both roots, so that every run registers anew.
forget_full_entries() {
    local root key
    for root in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
        for key in "$full_entry" "$full_app_path"; do printf '[-%s\\%s]\r\n' $root "$key"; done
    done | { printf 'REGEDIT4\r\n\r\n'; cat; } >"$work/forget.reg"
    timeout 60 wine regedit /s "$(winpath "$work/forget.reg")" </dev/null >/dev/null 2>&1 ||
        { echo "bench: regedit could not remove the full package's entries" >&2; exit 1; }
}
run_nsis_clicked() {  # CASE PLACE ROUND WINDOWS_FOLDER CRC
    local ms kib code
    read -r ms kib code <<<"$(run_driver nsis "$(winpath "$data/$1/nsis-crc-$5.exe")" "$4")"
    record peak_kib $1 nsis_clicked_crc_$5 $2 $3 $kib
    record_nsis_phases $1 nsis_clicked_crc_$5 $2 $3
    echo "$ms"
}
run_nsis_silent() {  # CASE PLACE ROUND WINDOWS_FOLDER CRC
    local ms kib code
    read -r ms kib code <<<"$(run_driver run "$(winpath "$data/$1/nsis-crc-$5.exe")" /S "/D=$4")"
    record peak_kib $1 nsis_silent_crc_$5 $2 $3 $kib
    echo "$ms"
}
run_cp() {  # CASE UNIX_FOLDER
    local t0
    t0=$(now_ns); cp -r "$data/$1/files" "$2"; ms_since $t0
}
run_ui_floor() {  # CASE: installs nothing; the stub's dialogs and the launch of the main program
    local ms kib code
    read -r ms kib code <<<"$(run_driver run "$(winpath "$programs/ui_floor.exe")" \
        "$(winpath "$data/$1/Setup.exe")" "$(winpath "$data/$1/files/Probe.exe")")"
    [ "${code%$'\r'}" = 0 ] || { echo "bench: ui_floor failed ($code)" >&2; exit 1; }
    echo "$ms"
}
run_write_floor() {  # CASE PLACE ROUND WINDOWS_FOLDER UNIX_FOLDER STRATEGY: the writes timed inside
    local writes loop files bytes t0 strategy=$6 setup
    mkdir -p "$5"
    # Each strategy names every file on the stub's progress line first, as the stub does; the
    # one "unnamed" writes as "new" does without it, for the naming's cost.
    setup=$(winpath "$data/$1/Setup.exe")
    [ $strategy = unnamed ] && strategy=new setup=""
    t0=$(now_ns)
    read -r writes loop files bytes <<<"$(timeout 600 wine "$programs/write_floor.exe" $strategy \
        "$(winpath "$data/$1/list.txt")" "$4" $setup 2>>"$driver_log" </dev/null)"
    [ -n "$writes" ] || { echo "bench: write_floor $6 failed for $1" >&2; exit 1; }
    record write_process_ms $1 write_$6 $2 $3 "$(ms_since $t0)"
    record write_loop_ms $1 write_$6 $2 $3 "$loop"
    echo "$writes"
}

run_variant() {  # CASE VARIANT PLACE ROUND: one timed run of one variant
    local p=$1 variant=$2 place=$3 round=$4 win_root unix_root ms
    case $place in
        ram) win_root="${RAM_DRIVE_LETTER^^}\\bench" unix_root=$ram_mount/bench ;;
        *) win_root='C:\bench' unix_root=$WINEPREFIX/drive_c/bench ;;
    esac
    local win=$win_root\\$variant unix=$unix_root/$variant
    # The last run's files go, wherever they were: every run finds the same free memory.
    rm -rf "$ram_mount/bench" "$WINEPREFIX/drive_c/bench"; mkdir -p "$unix_root"
    case $variant in
        # Every file in the way: each is replaced through a fresh file, flushed and renamed.
        ours_reinstall)
            run_ours_unattended $p $place 0 "$win" ours_first_install Setup-silent.exe /S >/dev/null
            check_bytes $p "$unix" ;;
        full_*) forget_full_entries ;;
    esac
    sync
    [ $place = cold ] && echo 3 >/proc/sys/vm/drop_caches
    warm_memory
    case $variant in
        ours) ms=$(run_ours $p $place $round "$win") ;;
        ours_unicode) ms=$(run_ours $p $place $round "$win" unicode) ;;
        ours_silent | ours_reinstall) ms=$(run_ours_unattended $p $place $round "$win" $variant Setup-silent.exe /S) ;;
        ours_progress) ms=$(run_ours_unattended $p $place $round "$win" $variant Setup-silent.exe /P) ;;
        ours_unicode_silent) ms=$(run_ours_unattended $p $place $round "$win" $variant Setup-unicode-silent.exe /S) ;;
        full_silent) ms=$(run_ours_unattended $p $place $round "$win" $variant Setup-full.exe /S) ;;
        full_lzma_silent) ms=$(run_ours_unattended $p $place $round "$win" $variant Setup-full-lzma.exe /S) ;;
        nsis_clicked_crc_*) ms=$(run_nsis_clicked $p $place $round "$win" ${variant#nsis_clicked_crc_}) ;;
        nsis_silent_crc_*) ms=$(run_nsis_silent $p $place $round "$win" ${variant#nsis_silent_crc_}) ;;
        cp) ms=$(run_cp $p "$unix") ;;
        ui_floor) ms=$(run_ui_floor $p) ;;
        write_*)
            ms=$(run_write_floor $p $place $round "$win" "$unix" ${variant#write_})
            record write_ms $p $variant $place $round "$ms"
            check_bytes $p "$unix"
            return
            ;;
    esac
    case $variant in
        ui_floor) ;;
        full_*)
            # Its uninstaller is installed beside the package's files.
            diff -r -q -x Uninstall.exe "$data/$p/files" "$unix" >/dev/null &&
                [ -f "$unix/Uninstall.exe" ] || { echo "bench: $variant installed wrong files in $unix" >&2; exit 1; } ;;
        *) check_bytes $p "$unix" ;;
    esac
    record install_ms $p $variant $place $round "$ms"
}
# Rotated each round, so no variant always comes right after the same other one.
rotate() {  # rotate N WORDS...: the words, starting at the N-th (mod their count)
    local n=$1; shift
    local words=("$@") i
    for i in $(seq 0 $(( ${#words[@]} - 1 ))); do echo "${words[$(( (i + n) % ${#words[@]} ))]}"; done
}
first_round=0
[ -n "$small" ] && first_round=1  # a small run has no warm-up round: its figures are not kept anyway
if [ -n "$only_compression" ]; then
    . bench/compression.sh
    exit 0
fi
cat "$data/big/files/"* "$data/many/files/"* "$data/sample/files/"* >/dev/null  # the page cache warm for the warm runs
# Round 0 warms up (Wine's desktop window, fonts, the DLLs in the page cache) and is not kept.
[ -n "$only_uninstall$only_size" ] || for round in $(seq $first_round $ROUNDS); do
    read -r ms _ _ <<<"$(run_driver run "$(winpath "$programs/start_floor.exe")")"
    record install_ms start start_floor disk $round "$ms"
    for place in $places; do
        for p in big many; do
            for variant in $(rotate $round $INSTALL_VARIANTS); do
                # A reinstall of 200 MiB replaces one file: the flush per file shows in the many.
                [ $variant = ours_reinstall ] && [ $p != many ] && continue
                run_variant $p $variant $place $round
            done
        done
    done
    # The sample and the full-options package built from its files, /S, on disk.
    for variant in $(rotate $round $SAMPLE_VARIANTS); do run_variant sample $variant disk $round; done
done

# === Cold runs: the installer (and for the floors, the files) read from the disk =================
if [ -z "$cold_skip" ] && [ -z "$only_uninstall$only_size" ]; then
    for round in $(seq 1 $ROUNDS); do
        for p in big many; do
            for variant in $(rotate $round $COLD_VARIANTS); do run_variant $p $variant cold $round; done
        done
    done
fi

# === Uninstall runs: ours against NSIS's uninstaller ==============================================
# The same package with its uninstaller: ours with Uninstaller = yes (and the registration it
# needs), NSIS's written by WriteUninstaller, its Uninstall section deleting each file by name,
# the same two registry keys and the folder, as ours does.
bench_entry='Software\Microsoft\Windows\CurrentVersion\Uninstall\{BENCH-UNINSTALL}'
bench_app_path='Software\Microsoft\Windows\CurrentVersion\App Paths\Probe.exe'
make_uninstall_package() {  # make_uninstall_package NAME
    local dir=$data/$1
    sed '/^\[Package\]$/a Unattended = yes\nRegister = yes\nProductCode = {BENCH-UNINSTALL}\nUninstaller = yes' \
        "$dir/package.ini" >"$dir/package-uninstall.ini"
    "$SETUP_MKINSTALLER" "$dir/package-uninstall.ini" -o "$dir/Setup-uninstall.exe" >/dev/null
    grep -v -i '^ *CodePage *=' "$dir/package-uninstall.ini" >"$dir/package-uninstall-unicode.ini"
    "$SETUP_MKINSTALLER" "$dir/package-uninstall-unicode.ini" --set Package.Unicode=yes \
        -o "$dir/Setup-uninstall-unicode.exe" >/dev/null
    {
        printf 'Unicode true\nSetCompress off\nCRCCheck off\nName "Bench"\n'
        printf 'OutFile "%s"\nInstallDir "C:\\bench\\nsis"\nRequestExecutionLevel user\n' "$dir/nsis-uninstall.exe"
        printf 'Section\nSetOutPath "$INSTDIR"\nFile "%s/files/*"\nWriteUninstaller "$INSTDIR\\uninst.exe"\n' "$dir"
        printf 'WriteRegStr HKLM "%s" "DisplayName" "Bench"\n' "$bench_entry"
        printf 'WriteRegStr HKLM "%s" "InstallLocation" "$INSTDIR\\"\n' "$bench_entry"
        printf 'WriteRegStr HKLM "%s" "UninstallString" '"'"'"$INSTDIR\\uninst.exe"'"'"'\n' "$bench_entry"
        printf 'WriteRegStr HKLM "%s" "" "$INSTDIR\\Probe.exe"\nWriteRegStr HKLM "%s" "Path" "$INSTDIR\\"\n' \
            "$bench_app_path" "$bench_app_path"
        printf 'SectionEnd\nSection "Uninstall"\n'
        (cd "$dir/files" && ls) | sed 's/.*/Delete "$INSTDIR\\&"/'
        printf 'Delete "$INSTDIR\\uninst.exe"\nDeleteRegKey HKLM "%s"\nDeleteRegKey HKLM "%s"\nRMDir "$INSTDIR"\nSectionEnd\n' \
            "$bench_app_path" "$bench_entry"
    } >"$dir/nsis-uninstall.nsi"
    makensis -V1 "$dir/nsis-uninstall.nsi" >/dev/null
}
uninstall_setup() {  # VARIANT: its installer and the uninstaller it installs
    case $1 in
        ours) echo "Setup-uninstall.exe Uninstall.exe" ;;
        ours_unicode) echo "Setup-uninstall-unicode.exe Uninstall.exe" ;;
        *) echo "nsis-uninstall.exe uninst.exe" ;;
    esac
}
install_for_uninstall() {  # CASE VARIANT WINDOWS_FOLDER UNIX_FOLDER: a silent install, untimed, checked
    local setup self code
    read -r setup self <<<"$(uninstall_setup $2)"
    rm -rf "$WINEPREFIX/drive_c/bench"; mkdir -p "$WINEPREFIX/drive_c/bench"
    read -r _ _ code <<<"$(run_driver run "$(winpath "$data/$1/$setup")" /S "/D=$3")"
    local f
    for f in "$data/$1/files"/*; do
        cmp -s "$f" "$4/${f##*/}" || { echo "bench: $2 installed wrong bytes in $4 ($code)" >&2; exit 1; }
    done
    [ -f "$4/$self" ] || { echo "bench: $2 installed no $self in $4" >&2; exit 1; }
}
run_uninstall() {  # CASE VARIANT ROUND: one timed silent uninstall, what it left checked
    local p=$1 variant=$2 round=$3 win="C:\\bench\\$2" unix=$WINEPREFIX/drive_c/bench/$2 ms kib code gone self f
    read -r _ self <<<"$(uninstall_setup $variant)"
    install_for_uninstall $p $variant "$win" "$unix"
    record uninstaller_bytes $p $variant disk $round "$(stat -c %s "$unix/$self")"
    sync
    warm_memory
    case $variant in
        # Ours and NSIS's from its temporary copy: until the command returns, and until the folder
        # has gone, which the copy of each does last.
        ours | ours_unicode | nsis_from_temp)
            read -r ms kib code gone <<<"$(run_driver uninstall "$win\\$self" "$win" /S)" ;;
        # NSIS's in place (_?=, which its documentation gives for a run to wait for): a running
        # program cannot delete its own file on Windows, so its folder is not waited for.
        nsis_in_place)
            gone=""
            read -r ms kib code <<<"$(run_driver run "$win\\$self" /S "_?=$win")" ;;
    esac
    [ "${code%$'\r'}" = 0 ] || { echo "bench: $variant uninstall ended with $code" >&2; exit 1; }
    for f in "$data/$p/files"/*; do
        [ ! -e "$unix/${f##*/}" ] || { echo "bench: $variant left ${f##*/} in $unix" >&2; exit 1; }
    done
    if [ $variant != nsis_in_place ] && [ -e "$unix" ]; then echo "bench: $variant left $unix" >&2; exit 1; fi
    record uninstall_ms $p $variant disk $round "$ms"
    # What the command leaves once it and any copy of it have ended.
    record left_entries $p $variant disk $round "$(ls -A "$unix" 2>/dev/null | wc -l)"
    [ -n "$gone" ] && record uninstall_gone_ms $p $variant disk $round "$gone"
    record peak_kib $p uninstall_$variant disk $round "$kib"
}
[ -n "$only_size" ] || for p in five many; do make_uninstall_package $p; done
# The five files' uninstallers, for their size alone.
[ -n "$only_size" ] || for variant in $UNINSTALL_VARIANTS; do
    [ $variant = nsis_from_temp ] && continue
    read -r _ self <<<"$(uninstall_setup $variant)"
    install_for_uninstall five $variant "C:\\bench\\$variant" "$WINEPREFIX/drive_c/bench/$variant"
    record uninstaller_bytes five $variant disk 1 "$(stat -c %s "$WINEPREFIX/drive_c/bench/$variant/$self")"
done
[ -n "$only_size" ] || for round in $(seq $first_round $ROUNDS); do
    for variant in $(rotate $round $UNINSTALL_VARIANTS); do run_uninstall many $variant $round; done
done
[ -n "$only_size" ] || rm -rf "$WINEPREFIX/drive_c/bench"

# === Derived figures: the honest limit of each round ==============================================
# The limit of an install: the UI floor plus the fastest way Wine writes the same files, both of
# the same round and place.
awk -F, '$1 == "install_ms" && $3 == "ui_floor" {ui[$2","$4","$5] = $6}
    $1 == "write_ms" && $3 != "write_unnamed" {k = $2","$4","$5; if (!(k in best) || $6 < best[k]) best[k] = $6}
    END {for (k in best) if (k in ui) {split(k, f, ","); printf "install_ms,%s,limit,%s,%s,%.1f\n", f[1], f[2], f[3], ui[k] + best[k]
                                                         printf "write_ms,%s,write_best,%s,%s,%.1f\n", f[1], f[2], f[3], best[k]}}' \
    "$csv" >>"$csv"

# === Report =======================================================================================
label() {
    case $1 in
        ours) echo "ours (pause excluded)" ;;
        ours_unicode) echo "ours, Unicode kit (pause excluded)" ;;
        ours_silent) echo "ours /S" ;;
        ours_progress) echo "ours /P (progress dialog only)" ;;
        ours_unicode_silent) echo "ours /S, Unicode kit" ;;
        ours_reinstall) echo "ours /S over an earlier install (every file replaced, flushed)" ;;
        full_silent) echo "full-options package /S (Unicode kit, registered, uninstaller)" ;;
        full_lzma_silent) echo "full-options package /S, Compression = lzma" ;;
        nsis_clicked_crc_on) echo "NSIS clicked, CRC on" ;;
        nsis_clicked_crc_off) echo "NSIS clicked, CRC off" ;;
        nsis_silent_crc_on) echo "NSIS /S, CRC on" ;;
        nsis_silent_crc_off) echo "NSIS /S, CRC off" ;;
        cp) echo "cp" ;;
        limit) echo "honest limit (UI floor + fastest write)" ;;
        ui_floor) echo "UI floor" ;;
        write_map) echo "write: one WriteFile from a mapping" ;;
        write_chunks) echo "write: 1 MiB WriteFiles from a mapping" ;;
        write_buffer) echo "write: ReadFile/WriteFile, 1 MiB buffer" ;;
        write_new) echo "write: one WriteFile, CREATE_NEW" ;;
        write_unnamed) echo "write: one WriteFile, CREATE_NEW, no file named (not in the limit)" ;;
        *) echo "$1" ;;
    esac
}
case_title() { [ $1 = big ] && echo "one file of $(( BIG_BYTES / 1024 / 1024 )) MiB" || echo "$MANY_COUNT files of $MANY_BYTES bytes"; }
all_places="disk ram cold"
place_title() { case $1 in disk) echo "on disk" ;; ram) echo "RAM drive" ;; cold) echo "cold, on disk" ;; esac; }

uninstall_label() {
    case $1 in
        ours) echo "ours" ;;
        ours_unicode) echo "ours, Unicode kit" ;;
        nsis_in_place) echo "NSIS uninst.exe /S _?=DIR (in place)" ;;
        nsis_from_temp) echo "NSIS uninst.exe /S (from its temporary copy)" ;;
    esac
}
uninstall_report() {
    echo "## Uninstall: $MANY_COUNT files of $MANY_BYTES bytes, silent, on disk"
    echo
    echo "| uninstaller | command returned | folder gone | entries left in the folder | peak working set (KiB) |"
    echo "|---|---|---|---|---|"
    for v in $UNINSTALL_VARIANTS; do
        echo "| $(uninstall_label $v) | $(cell uninstall_ms many $v disk) | $(cell uninstall_gone_ms many $v disk) | $(med left_entries many $v disk) | $(cell peak_kib many uninstall_$v disk) |"
    done
    echo
    echo "Command returned: until the process started ends, what a deployment tool waits for. Folder"
    echo "gone: until the install folder no longer exists, which ours and NSIS's temporary copy reach"
    echo "after that, in the copy each leaves the last step to. NSIS in place is not waited for: on"
    echo "Windows it cannot delete its own file, so its folder stays (the entries it left are counted)."
    echo "Peak working set: of the process started (of NSIS's temporary copy, the first process alone)."
    echo
    echo "| uninstaller size (bytes) | ours | ours, Unicode kit | NSIS 3 (SetCompress off) |"
    echo "|---|---|---|---|"
    for p in five many; do
        echo "| $([ $p = five ] && echo "five files" || echo "$MANY_COUNT files") | $(med uninstaller_bytes $p ours disk) | $(med uninstaller_bytes $p ours_unicode disk) | $(med uninstaller_bytes $p nsis_in_place disk) |"
    done
}
if [ -n "$only_uninstall" ]; then
    {
        echo "# Uninstall benchmarks ($(date -u +%Y-%m-%d), $ROUNDS round(s) after a warm-up round; Wine $(wine --version))"
        echo
        echo "Each figure: median (min–max) over the rounds, in ms unless named otherwise."
        echo "Memory written and freed before each run: $WARM_MIB MiB."
        echo
        uninstall_report
    } >"$out/results.md"
    cat "$out/results.md"
    echo "bench: every uninstall was checked for what it left"
    exit 0
fi

size_report() {
    echo "## Stub overhead (Setup.exe size minus payload bytes)"
    echo
    echo "| package | ours | ours, Unicode kit | NSIS 3 (SetCompress off) | NSIS / ours |"
    echo "|---|---|---|---|---|"
    echo "| sample | $ours_overhead | $ours_unicode_overhead | | |"
    echo "| the sample's files, every option (Unicode kit), its uninstaller counted | | $full_overhead | | |"
    echo "| the same, Compression = lzma (size less the files' unpacked bytes) | | $full_lzma_overhead | | |"
    echo "| five files, 256,000 bytes | $five_ours | $five_ours_unicode | $five_nsis | $(ratio "$five_nsis" "$five_ours") |"
    echo
    echo "Where the sample's bytes go (image_bytes), by kit, and the full-options package's:"
    echo
    echo "| part | ANSI kit | Unicode kit | every option | every option, lzma |"
    echo "|---|---|---|---|---|"
    # In the order the files first show them, a part a file does not have shown as –.
    awk '{ k = $0; sub(/ [0-9]+$/, "", k); if (FNR == 1) f++; v[f, k] = $NF; if (!(k in seen)) { seen[k]; order[++n] = k } }
         END { for (i = 1; i <= n; i++) { printf "| %s |", order[i]
                   for (j = 1; j <= f; j++) printf " %s |", ((j, order[i]) in v) ? v[j, order[i]] : "–"
                   printf "\n" } }' \
        "$data/sample/bytes.txt" "$data/sample/bytes-unicode.txt" "$data/sample/bytes-full.txt" "$data/sample/bytes-full-lzma.txt"
    echo
    echo "image_bytes counts the full-options package's uninstaller among its payloads; the overhead"
    echo "above counts it as overhead, since the package's files do not hold it."
    echo
}
size_targets() {
    echo "- stub overhead of the sample <= $TARGET_OVERHEAD_BYTES bytes: $ours_overhead bytes: $(verdict "a <= b" "$ours_overhead" $TARGET_OVERHEAD_BYTES)"
    echo "- overhead of the full-options package (stored) <= $TARGET_FULL_OVERHEAD_BYTES bytes: $full_overhead bytes: $(verdict "a <= b" "$full_overhead" $TARGET_FULL_OVERHEAD_BYTES)"
}
start_floor=$(cell install_ms start start_floor disk)
ours_overhead=$(med overhead_bytes sample ours disk)
five_ours=$(med overhead_bytes five ours disk)
ours_unicode_overhead=$(med overhead_bytes sample ours_unicode disk)
full_overhead=$(med overhead_bytes sample full disk)
full_lzma_overhead=$(med overhead_bytes sample full_lzma disk)
five_ours_unicode=$(med overhead_bytes five ours_unicode disk)
five_nsis=$(med overhead_bytes five nsis disk)
if [ -n "$only_size" ]; then
    {
        echo "# Sizes ($(date -u +%Y-%m-%d))"
        echo
        size_report
        echo "The kit's stubs (bytes): $(for f in stub-basic stub stub-unicode stub-lzma stub-unicode-lzma uninstall uninstall-unicode; do printf '%s %s; ' $f.exe "$(stat -c %s "$SETUP_KIT/$f.exe")"; done | sed 's/; $/./')"
        echo
        echo "## Targets"
        echo
        size_targets
    } >"$out/results.md"
    cat "$out/results.md"
    exit 0
fi
{
    echo "# Benchmarks ($(date -u +%Y-%m-%d), $ROUNDS round(s)$([ -z "$small" ] && echo " after a warm-up round"); Wine $(wine --version))"
    echo
    [ -n "$small" ] && echo "A --small run: tiny sizes, so the figures and verdicts below mean nothing." && echo
    echo "Each figure: median (min–max) over the rounds, in ms unless named otherwise."
    if [ -n "$ram_skip" ]; then echo "RAM drive: skipped ($ram_skip)."
    else echo "RAM drive: a $RAM_DRIVE_MIB MiB tmpfs as drive ${RAM_DRIVE_LETTER^^}, the install folder on it."; fi
    if [ -n "$cold_skip" ]; then echo "Cold runs: skipped ($cold_skip)."
    else echo "Cold runs: the page cache dropped (drop_caches) before each run, the install folder on disk."; fi
    echo "Memory written and freed before each run: $WARM_MIB MiB."
    echo
    size_report
    echo "## Install time /S: the sample and the full-options package built from its files, on disk"
    echo
    echo "| installer | on disk | peak working set (KiB) |"
    echo "|---|---|---|"
    for v in $SAMPLE_VARIANTS; do
        echo "| $([ $v = ours_silent ] && echo "the sample /S (ANSI kit, Unattended = yes alone)" || label $v) | $(cell install_ms sample $v disk) | $(cell peak_kib sample $v disk) |"
    done
    echo
    echo "Every option: Unicode = yes, Languages = ru, en, Unattended, Register (with Publisher),"
    echo "ExitCodes = msi, Launch = user, Uninstaller = yes. Its registry entries are removed before"
    echo "each run, so every run registers anew; /S starts no program."
    for p in big many; do
        echo
        echo "## Install time: $(case_title $p)"
        echo
        echo "| program | $(for pl in $all_places; do printf '%s | ' "$(place_title $pl)"; done)"
        echo "|---|$(for pl in $all_places; do printf -- '---|'; done)"
        for v in $INSTALL_ROWS; do
            [ $v = ours_reinstall ] && [ $p != many ] && continue
            echo "| $(label $v) | $(for pl in $all_places; do printf '%s | ' "$(cell install_ms $p $v $pl)"; done)"
        done
        echo
        echo "Ours /S and /P start no program at the end; NSIS /S runs its script's Exec of the main"
        echo "program. CRC on and off is NSIS's alone: ours always verifies its payloads, one row each."
        if [ $p = many ]; then
            r=$(med install_ms many ours_reinstall disk) f=$(med install_ms many ours_silent disk)
            echo "A reinstall /S over an earlier install, on disk: $(ratio "$r" "$f") x the first install /S."
        fi
        echo
        echo "The writes alone, timed inside write_floor, each file named on the stub's progress line"
        echo "first (the fastest named one is the limit's write):"
        echo
        echo "| strategy | $(for pl in $all_places; do printf '%s | ' "$(place_title $pl)"; done)"
        echo "|---|$(for pl in $all_places; do printf -- '---|'; done)"
        for v in write_map write_chunks write_buffer write_new write_best write_unnamed; do
            echo "| $([ $v = write_best ] && echo "fastest of each round" || label $v) | $(for pl in $all_places; do printf '%s | ' "$(cell write_ms $p $v $pl)"; done)"
        done
        echo
        echo "Ours, phase by phase:"
        echo
        echo "| phase | $(for pl in $all_places; do printf '%s | ' "$(place_title $pl)"; done)"
        echo "|---|$(for pl in $all_places; do printf -- '---|'; done)"
        for ph in start welcome folder verification writing pause launch; do
            echo "| $ph | $(for pl in $all_places; do printf '%s | ' "$(cell phase_ms $p ours.$ph $pl)"; done)"
        done
        echo
        echo "NSIS clicked through, phase by phase (start includes its CRC check when on):"
        echo
        echo "| phase | $(for pl in $all_places; do printf 'CRC on, %s | CRC off, %s | ' "$(place_title $pl)" "$(place_title $pl)"; done)"
        echo "|---|$(for pl in $all_places; do printf -- '---|---|'; done)"
        for ph in start licence directory files close; do
            echo "| $ph | $(for pl in $all_places; do printf '%s | %s | ' "$(cell phase_ms $p nsis_clicked_crc_on.$ph $pl)" "$(cell phase_ms $p nsis_clicked_crc_off.$ph $pl)"; done)"
        done
    done
    echo
    echo "Wine's start floor (a program with the stub's static imports that exits): $start_floor."
    echo "Phases of ours: start = until the welcome dialog shows; welcome, folder = until the next"
    echo "dialog shows after the driver's click; verification = the progress dialog until its text"
    echo "first names a file; writing = from then until it closes; pause = the fixed $PAUSE_MS ms;"
    echo "launch = the rest, WinExec of the main program (which waits until it is idle or gone; the"
    echo "Unicode kit's CreateProcess and WaitForInputIdle wait the same way)."
    echo "UI floor: a program with the stub's imports that shows the stub's welcome, folder and progress"
    echo "dialogs from their templates, each closed as it opens, and starts the main program with"
    echo "WinExec: everything the installer does but writing the files and its pause."
    echo
    echo "## Build time of the $(( BIG_BYTES / 1024 / 1024 )) MiB package"
    echo
    echo "| mkinstaller | makensis | cp + sha256sum of the files |"
    echo "|---|---|---|"
    echo "| $(cell build_ms big ours disk) | $(cell build_ms big nsis disk) | $(cell build_ms big cp_sha256sum disk) |"
    echo
    echo "## Peak working set of the installer process (KiB, on disk)"
    echo
    echo "| case | ours | ours, Unicode kit | ours /S | ours /P | ours /S, Unicode kit | NSIS clicked, CRC on | NSIS clicked, CRC off | NSIS /S, CRC on | NSIS /S, CRC off |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    for p in big many; do
        echo "| $p | $(for v in ours ours_unicode ours_silent ours_progress ours_unicode_silent nsis_clicked_crc_on nsis_clicked_crc_off nsis_silent_crc_on nsis_silent_crc_off; do printf '%s | ' "$(cell peak_kib $p $v disk)"; done)"
    done
    echo
    heap=$(i686-w64-mingw32-objdump -p "$data/sample/Setup.exe" | sed -n '/DLL Name/,$p' |
        grep -cE '(Heap|LocalAlloc|GlobalAlloc|VirtualAlloc|malloc)' || true)
    echo "Heap functions imported by Setup.exe: $heap."
    echo
    uninstall_report
    echo
    echo "## Targets (medians)"
    echo
    size_targets
    for pl in $places; do
        for p in big many; do
            t=$TARGET_BIG_OVER_LIMIT; [ $p = many ] && t=$TARGET_MANY_OVER_LIMIT
            o=$(med install_ms $p ours $pl) l=$(med install_ms $p limit $pl)
            echo "- $(case_title $p), $(place_title $pl): ours <= $t x the honest limit: $(ratio "$o" "$l") x: $(verdict "a <= $t * b" "$o" "$l")"
            n=$(med install_ms $p nsis_clicked_crc_on $pl)
            echo "- $(case_title $p), $(place_title $pl): >= $TARGET_NSIS_CLICKED_SPEEDUP x faster than NSIS clicked, CRC on: $(ratio "$n" "$o") x: $(verdict "b >= $TARGET_NSIS_CLICKED_SPEEDUP * a" "$o" "$n")"
            n=$(med install_ms $p nsis_silent_crc_off $pl)
            echo "- $(case_title $p), $(place_title $pl): >= $TARGET_NSIS_SILENT_SPEEDUP x faster than NSIS /S, CRC off: $(ratio "$n" "$o") x: $(verdict "b >= $TARGET_NSIS_SILENT_SPEEDUP * a" "$o" "$n")"
            s=$(med install_ms $p ours_silent $pl)
            echo "- $(case_title $p), $(place_title $pl): ours /S <= $TARGET_OURS_SILENT_OVER_NSIS x NSIS /S, CRC off: $(ratio "$s" "$n") x: $(verdict "a <= $TARGET_OURS_SILENT_OVER_NSIS * b" "$s" "$n")"
        done
    done
    # The stub checks every payload between showing the progress dialog and naming the first
    # file, so that phase is the check plus the dialog's first paint.
    v=$(med phase_ms big ours.verification disk) o=$(med install_ms big ours disk)
    share=$(awk -v a="$v" -v b="$o" 'BEGIN {if (a == "" || b == "" || b == 0) print "–"; else printf "%.1f %% (%.0f of %.0f ms)", 100 * a / b, a, b}')
    echo "- verification <= $TARGET_VERIFICATION_SHARE of the 200 MiB install (on disk; the progress dialog's opening to its first file name): $share: $(verdict "a <= $TARGET_VERIFICATION_SHARE * b" "$v" "$o")"
    b=$(med build_ms big ours disk) c=$(med build_ms big cp_sha256sum disk)
    echo "- building 200 MiB <= $TARGET_BUILD_OVER_COPY x cp plus sha256sum: $(ratio "$b" "$c") x: $(verdict "a <= $TARGET_BUILD_OVER_COPY * b" "$b" "$c")"
} >"$out/results.md"

# === Charts =======================================================================================
chart_programs=$INSTALL_ROWS
colour() {
    case $1 in
        ours) echo "#1f77b4" ;; ours_unicode) echo "#17becf" ;; ours_silent) echo "#9467bd" ;; ours_progress) echo "#c5b0d5" ;;
        ours_unicode_silent) echo "#e377c2" ;; ours_reinstall) echo "#bcbd22" ;; nsis_clicked_crc_on) echo "#d62728" ;; nsis_clicked_crc_off) echo "#ff9896" ;;
        nsis_silent_crc_on) echo "#8c564b" ;; nsis_silent_crc_off) echo "#c49c94" ;; cp) echo "#7f7f7f" ;;
        limit) echo "#2ca02c" ;; ui_floor) echo "#98df8a" ;;
    esac
}
plot_case() {  # plot_case CASE: one bar per program and place, the median on it, min-max whiskers
    local p=$1 n i=0 g v x s blocks="" plots="" tics=""
    n=$(echo $chart_programs | wc -w)
    for v in $chart_programs; do
        blocks+="\$d$i << EOD"$'\n'
        g=0
        for pl in $all_places; do
            s=$(stats install_ms $p $v $pl)
            x=$(awk -v g=$g -v i=$i -v n=$n 'BEGIN {print g * (n + 2) + i}')
            [ -n "$s" ] && blocks+="$x $(echo $s | awk '{print $2, $1, $3}')"$'\n'
            g=$((g + 1))
        done
        blocks+="EOD"$'\n'
        plots+="\$d$i using 1:2 with boxes lc rgb \"$(colour $v)\" title \"$(label $v)\", "
        plots+="\$d$i using 1:2:3:4 with yerrorbars lc rgb \"#333333\" pt 7 ps 0 notitle, "
        plots+="\$d$i using 1:4:(sprintf(\"%.0f\", \$2)) with labels rotate by 90 left offset 0,0.5 font \",9\" notitle, "
        i=$((i + 1))
    done
    g=0
    for pl in $all_places; do
        tics+="\"$(place_title $pl)\" $(awk -v g=$g -v n=$n 'BEGIN {print g * (n + 2) + (n - 1) / 2}'), "
        g=$((g + 1))
    done
    gnuplot <<PLOT
set terminal pngcairo size 1100,640 noenhanced font ",11"
set output "$out/install_$p.png"
set title "Install under Wine, $(case_title $p): median (bar), min-max (whiskers), ms"
set style fill solid 0.85 noborder
set boxwidth 0.85 absolute
set errorbars lw 1.2
set key outside bottom center horizontal maxcols 4 font ",10"
set ylabel "ms"
set yrange [0:*]
set offsets 0, 0, graph 0.12, 0
set xtics (${tics%, }) nomirror
set xrange [-1:*]
set grid ytics
$blocks
plot ${plots%, }
PLOT
}
plot_phases() {  # our install's phases, stacked (medians), a panel per case, a bar per place
    local p pl ph rows labels totals x y m v panels=""
    for p in big many; do
        rows="place start welcome folder verification writing pause launch"$'\n' labels="" totals="" x=0
        for pl in $all_places; do
            [ -n "$(stats phase_ms $p ours.start $pl)" ] || continue
            rows+="\"$(place_title $pl)\"" y=0
            for ph in start welcome folder verification writing pause launch; do
                v=$(med phase_ms $p ours.$ph $pl | awk '{print ($1 == "" ? 0 : $1)}')
                rows+=" $v"
                # The figure inside its segment, where the segment is tall enough to hold it.
                labels+="$x $(awk -v y=$y -v v=$v 'BEGIN {print y + v / 2}') $v"$'\n'
                y=$(awk -v y=$y -v v=$v 'BEGIN {print y + v}')
            done
            totals+="$x $y"$'\n'
            rows+=$'\n' x=$((x + 1))
        done
        m=$(echo "$totals" | awk '$2 > m {m = $2} END {print m + 0}')
        panels+="
set title \"$(case_title $p)\"
\$rows$p << EOD
$rows
EOD
\$labels$p << EOD
$labels
EOD
\$totals$p << EOD
$totals
EOD
set yrange [0:$m * 1.12]
plot for [c=2:8] \$rows$p using c:xtic(1) title columnhead(c) lc rgb word(colours, c - 1), \\
     \$labels$p using 1:2:(\$3 >= $m * 0.04 ? sprintf(\"%.0f\", \$3) : \"\") with labels font \",9\" notitle, \\
     \$totals$p using 1:2:(sprintf(\"%.0f\", \$2)) with labels offset 0,0.7 font \",9\" notitle
"
    done
    gnuplot <<PLOT
set terminal pngcairo size 1100,620 noenhanced font ",11"
set output "$out/phases.png"
colours = "#2ca02c #9edae5 #ff7f0e #ffd92f #1f77b4 #d62728 #7f7f7f"
set multiplot layout 1,2 title "Our install, phase by phase (medians, ms; the pause is the stub's fixed $PAUSE_MS ms)"
set style data histograms
set style histogram rowstacked
set style fill solid 0.85 noborder
set boxwidth 0.6
set key outside bottom center horizontal maxcols 4 font ",10"
set ylabel "ms"
set grid ytics
set xtics nomirror
$panels
unset multiplot
PLOT
}
plot_case big
plot_case many
plot_phases
cat "$out/results.md"
echo "bench: every install was checked byte for byte, every uninstall for what it left"
[ -z "$small" ] || . bench/compression.sh
