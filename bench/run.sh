#!/usr/bin/env bash
# Reruns the comparisons with NSIS and the machine's limit: stub overhead, install time under
# Wine, build time, peak memory. Cases interleaved, several rounds, medians and ratios, written
# to bench/results/ (results.md, results.csv, install.png). Nothing here is a test of timing.
# usage: bench/run.sh [--small]   (--small: tiny sizes, one round, only the correctness checks)
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/wine.sh
small=""
[ "${1:-}" = "--small" ] && small=yes
rounds=${ROUNDS:-5}
[ -n "$small" ] && rounds=1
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

wine_session_begin bench
wine_session_use_desktop
work=$WINE_SESSION_WORK
# A small run's figures are not worth keeping: they stay in the scratch folder.
[ -n "$small" ] && out=$work/results
mkdir -p "$out"
winpath() { echo "Z:$1" | tr / '\\'; }
# Numbers with a decimal point, whatever the locale Wine needs.
awk() { LC_ALL=C command awk "$@"; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else printf "%.1f\n", (a[NR/2]+a[NR/2+1])/2}'; }

# --- The packages: a main program that exits at once, and the payloads. ----------------------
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

mkdir -p "$data/sample/files" "$data/five/files" "$data/big/files" "$data/many/files"
cp -r "$SETUP_SAMPLE_STAGE/." "$data/sample/"
# Five files of 256,000 bytes in all, the main program among them.
probe_size=$(stat -c %s "$probe")
cp "$probe" "$data/five/files/Probe.exe"
rest=$(( (256000 - probe_size) / 4 ))
for i in 1 2 3; do random_file "$data/five/files/part$i.bin" $rest; done
random_file "$data/five/files/part4.bin" $(( 256000 - probe_size - 3 * rest ))
big_bytes=$(( 200 * 1024 * 1024 )); many_count=2000
[ -n "$small" ] && big_bytes=$(( 2 * 1024 * 1024 )) && many_count=50
cp "$probe" "$data/big/files/Probe.exe"
random_file "$data/big/files/big.bin" $big_bytes
cp "$probe" "$data/many/files/Probe.exe"
for i in $(seq -w 1 $many_count); do random_file "$data/many/files/f$i.bin" 4096; done
for p in five big many; do make_package $p; done
for p in big many; do
    for f in "$data/$p/files"/*; do winpath "$f"; done >"$data/$p/list.txt"
done

# --- Build time and stub overhead. --------------------------------------------------------------
csv=$out/results.csv
echo "measure,case,variant,round,value" >"$csv"
for round in $(seq $rounds); do
    for p in sample five big many; do
        t0=$(now_ms); "$SETUP_MKINSTALLER" "$data/$p/package.ini" -o "$data/$p/Setup.exe" >/dev/null; t1=$(now_ms)
        echo "build_ms,$p,ours,$round,$((t1 - t0))" >>"$csv"
        [ $p = sample ] && continue
        t0=$(now_ms); makensis -V1 "$data/$p/nsis-crc-off.nsi" >/dev/null; t1=$(now_ms)
        echo "build_ms,$p,nsis,$round,$((t1 - t0))" >>"$csv"
        makensis -V1 "$data/$p/nsis-crc-on.nsi" >/dev/null
    done
done
for p in sample five; do
    files_bytes=$(find "$data/$p/files" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
    echo "overhead_bytes,$p,ours,1,$(( $(stat -c %s "$data/$p/Setup.exe") - files_bytes ))" >>"$csv"
    [ $p = five ] && echo "overhead_bytes,$p,nsis,1,$(( $(stat -c %s "$data/$p/nsis-crc-off.exe") - files_bytes ))" >>"$csv"
done

# --- Install time under Wine, page cache and wineserver warm. ------------------------------------
drive=$WINEPREFIX/drive_c
mkdir -p "$drive/e2e"
check_bytes() {  # check_bytes CASE FOLDER: every file installed, byte for byte
    if ! diff -r -q "$data/$1/files" "$2" >/dev/null; then
        echo "bench: $1 installed wrong bytes in $2" >&2
        exit 1
    fi
}
run_driver() { wine "$programs/bench_driver.exe" "$@" 2>>"$work/driver.log" </dev/null; }
cat "$data/big/files/"* "$data/many/files/"* >/dev/null  # warm the page cache
# Round 0 warms up (Wine's desktop window, fonts, the DLLs in the page cache) and is not kept.
for round in $(seq 0 $rounds); do
    read -r ms _ _ <<<"$(run_driver run "$(winpath "$programs/start_floor.exe")")"
    echo "install_ms,start,wine_start_floor,$round,$ms" >>"$csv"
    for p in big many; do
        for variant in ours nsis_crc_on nsis_crc_off cp wine_floor ui_floor; do
            target=$drive/bench/$variant
            rm -rf "$drive/bench"; mkdir -p "$drive/bench"
            # The last run's writes go to disk now, not in the background of this one.
            sync
            case $variant in
                ours)
                    read -r ms kib code <<<"$(run_driver ours "$(winpath "$data/$p/Setup.exe")" "C:\\bench\\$variant")"
                    echo "peak_kib,$p,ours,$round,$kib" >>"$csv"
                    # Where the time went, from the driver's log line for this run.
                    # (ms: welcome T folder T progress T to T exit T first_file T; 0 when missed)
                    tail -n 1 "$work/driver.log" | awk -v p="$p" -v r="$round" '$1 == "ms:" && $7 > 0 && $9 > 0 {
                        printf "phase_ms,%s,welcome_seen,%s,%s\n", p, r, $3
                        printf "phase_ms,%s,progress_open,%s,%.1f\n", p, r, $9 - $7
                        if ($13 > 0) printf "phase_ms,%s,payload_check,%s,%.1f\n", p, r, $13 - $7
                        printf "phase_ms,%s,after_pause,%s,%.1f\n", p, r, $11 - $9 - 600 }' >>"$csv"
                    # The fixed pause before the launch is reported apart.
                    ms=$(awk -v m="$ms" 'BEGIN {printf "%.1f", m - 600}')
                    ;;
                nsis_crc_on|nsis_crc_off)
                    exe=$data/$p/nsis-crc-${variant#nsis_crc_}.exe
                    read -r ms kib code <<<"$(run_driver run "$(winpath "$exe")" /S "/D=C:\\bench\\$variant")"
                    echo "peak_kib,$p,$variant,$round,$kib" >>"$csv"
                    ;;
                cp)
                    t0=$(date +%s%N); cp -r "$data/$p/files" "$target"; t1=$(date +%s%N)
                    ms=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f", (b - a) / 1e6}')
                    ;;
                wine_floor)
                    mkdir -p "$target"
                    read -r ms _ code <<<"$(run_driver run "$(winpath "$programs/write_floor.exe")" \
                        "$(winpath "$data/$p/list.txt")" "C:\\bench\\$variant")"
                    cp "$data/$p/files/Probe.exe" "$target/" 2>/dev/null || true
                    ;;
                ui_floor)
                    # Installs nothing: the stub's dialogs and the launch of the main program.
                    read -r ms _ code <<<"$(run_driver run "$(winpath "$programs/ui_floor.exe")" \
                        "$(winpath "$data/$p/Setup.exe")" "$(winpath "$data/$p/files/Probe.exe")")"
                    [ "${code%$'\r'}" = 0 ] || { echo "bench: ui_floor failed ($code)" >&2; exit 1; }
                    echo "install_ms,$p,$variant,$round,$ms" >>"$csv"
                    continue
                    ;;
            esac
            check_bytes "$p" "$target"
            echo "install_ms,$p,$variant,$round,$ms" >>"$csv"
        done
    done
done

# --- Report. ------------------------------------------------------------------------------------
med() { awk -F, -v m="$1" -v c="$2" -v v="$3" '$1==m && $2==c && $3==v && $4>0 {print $5}' "$csv" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
verdict() { awk -v ok="$1" 'BEGIN {print (ok ? "met" : "NOT met")}'; }
start_floor=$(med install_ms start wine_start_floor)
ours_overhead=$(med overhead_bytes sample ours)
five_ours=$(med overhead_bytes five ours)
five_nsis=$(med overhead_bytes five nsis)
{
    echo "# Benchmarks ($(date -u +%Y-%m-%d), $rounds rounds, medians; Wine $(wine --version))"
    echo
    [ -n "$small" ] && echo "A --small run: tiny sizes, so the figures and verdicts below mean nothing." && echo
    echo "## Stub overhead (Setup.exe size minus payload bytes)"
    echo
    echo "| package | ours | NSIS 3 (SetCompress off) | NSIS / ours |"
    echo "|---|---|---|---|"
    echo "| sample | $ours_overhead | | |"
    echo "| five files, 256,000 bytes | $five_ours | $five_nsis | $(ratio "$five_nsis" "$five_ours") |"
    echo
    echo "## Install time under Wine (ms; ours without its fixed 600 ms pause)"
    echo
    echo "| case | ours | NSIS, CRC on | NSIS, CRC off | cp | Wine floor | limit (cp + Wine start) | UI floor | ours - UI floor |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for p in big many; do
        echo "| $p | $(med install_ms $p ours) | $(med install_ms $p nsis_crc_on) | $(med install_ms $p nsis_crc_off) | $(med install_ms $p cp) | $(med install_ms $p wine_floor) | $(awk -v a="$(med install_ms $p cp)" -v b="$start_floor" 'BEGIN {printf "%.1f", a + b}') | $(med install_ms $p ui_floor) | $(awk -v a="$(med install_ms $p ours)" -v b="$(med install_ms $p ui_floor)" 'BEGIN {printf "%.1f", a - b}') |"
    done
    echo
    echo "Wine's start floor (a program with the stub's static imports that exits): $start_floor ms."
    for p in big many; do
        echo "Ours, $p: welcome dialog seen at $(med phase_ms $p welcome_seen) ms, progress dialog (the writing)"
        echo "open $(med phase_ms $p progress_open) ms, launch and exit after the pause $(med phase_ms $p after_pause) ms;"
        echo "the payload check, from the progress dialog seen to its first file there: $(med phase_ms $p payload_check) ms."
    done
    echo "UI floor: a program with the same imports that shows the stub's welcome, folder and"
    echo "progress dialogs from its templates, each closed as it opens, and starts the main program"
    echo "with WinExec (which waits until that program is idle or gone): everything the installer"
    echo "does but writing the files and its pause. NSIS with /S shows no dialog."
    echo
    echo "## Build time of the 200 MiB package (ms)"
    echo
    echo "| mkinstaller | makensis |"
    echo "|---|---|"
    echo "| $(med build_ms big ours) | $(med build_ms big nsis) |"
    echo
    echo "## Peak working set of the installer process (KiB)"
    echo
    echo "| case | ours | NSIS, CRC on | NSIS, CRC off |"
    echo "|---|---|---|---|"
    for p in big many; do
        echo "| $p | $(med peak_kib $p ours) | $(med peak_kib $p nsis_crc_on) | $(med peak_kib $p nsis_crc_off) |"
    done
    echo
    heap=$(i686-w64-mingw32-objdump -p "$data/sample/Setup.exe" | sed -n '/DLL Name/,$p' |
        grep -cE '(Heap|LocalAlloc|GlobalAlloc|VirtualAlloc|malloc)' || true)
    echo "Heap functions imported by Setup.exe: $heap."
    echo
    echo "## Targets"
    echo
    big_ours=$(med install_ms big ours); big_limit=$(awk -v a="$(med install_ms big cp)" -v b="$start_floor" 'BEGIN {print a + b}')
    many_ours=$(med install_ms many ours); many_floor=$(med install_ms many wine_floor)
    big_nsis=$(med install_ms big nsis_crc_off); big_nsis_crc=$(med install_ms big nsis_crc_on)
    big_ui=$(med install_ms big ui_floor); big_cp=$(med install_ms big cp); build_ours=$(med build_ms big ours); build_nsis=$(med build_ms big nsis)
    big_check=$(med phase_ms big payload_check)
    echo "- stub overhead of the sample <= 16 KiB: $ours_overhead bytes: $(verdict "$(( ours_overhead <= 16384 ))")"
    echo "- 200 MiB: ours <= 1.5 x limit: $(ratio "$big_ours" "$big_limit") x: $(verdict "$(awk -v a="$big_ours" -v b="$big_limit" 'BEGIN {print (a <= 1.5 * b)}')")"
    echo "  (the UI floor alone is $(ratio "$big_ui" "$big_limit") x the limit; ours beyond it, $(awk -v a="$big_ours" -v b="$big_ui" 'BEGIN {printf "%.1f", a - b}') ms, against cp's $big_cp ms)"
    echo "- 200 MiB: >= 2.5 x faster than NSIS (SetCompress off, CRC check on as by default): $(ratio "$big_nsis_crc" "$big_ours") x: $(verdict "$(awk -v a="$big_nsis_crc" -v b="$big_ours" 'BEGIN {print (a >= 2.5 * b)}')")"
    echo "- 200 MiB: >= 2.5 x faster than NSIS (SetCompress off, CRCCheck off): $(ratio "$big_nsis" "$big_ours") x: $(verdict "$(awk -v a="$big_nsis" -v b="$big_ours" 'BEGIN {print (a >= 2.5 * b)}')")"
    echo "- 200 MiB: the payload check <= 10% of the install: $big_check ms of $big_ours ms, $(awk -v a="$big_check" -v b="$big_ours" 'BEGIN {printf "%.1f", 100 * a / b}')%: $(verdict "$(awk -v a="$big_check" -v b="$big_ours" 'BEGIN {print (a <= 0.1 * b)}')")"
    echo "- 2,000 small files: <= 1.2 x Wine's floor: $(ratio "$many_ours" "$many_floor") x: $(verdict "$(awk -v a="$many_ours" -v b="$many_floor" 'BEGIN {print (a <= 1.2 * b)}')")"
    echo "- build of the 200 MiB package no slower than makensis: $(ratio "$build_ours" "$build_nsis") x: $(verdict "$(awk -v a="$build_ours" -v b="$build_nsis" 'BEGIN {print (a <= b)}')")"
    echo "- zero heap imports: $(verdict "$(( heap == 0 ))")"
} >"$out/results.md"
awk -F, '$1=="install_ms" && $2!="start"' "$csv" >"$work/install.csv"
gnuplot <<PLOT
set terminal pngcairo size 900,450 noenhanced
set output "$out/install.png"
set datafile separator ","
set style data histograms
set style fill solid 0.8
set ylabel "ms (median)"
set title "Install under Wine: ours (pause excluded), NSIS, cp, Wine floor, UI floor"
set xtics rotate by -20
\$data << EOD
$(for p in big many; do for v in ours nsis_crc_on nsis_crc_off cp wine_floor ui_floor; do echo "$p $v,$(med install_ms $p $v)"; done; done)
EOD
plot \$data using 2:xtic(1) notitle
PLOT
cat "$out/results.md"
echo "bench: every install was checked byte for byte"
