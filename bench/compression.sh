# The compression rows of the bench, sourced by run.sh: Compression = lzma against makensis's zlib and solid LZMA.
# On the same packages for both tools: the download size, the install time clicked through (and
# /S), the build time, and the decoder's share of the packing stub. Uses run.sh's session, its
# data folder, its helpers (record, stats, run_driver, warm_memory...) and its targets.
# In a --small run it writes tiny packages, one round, and only its byte checks matter.

comp_out=$out
if [ -n "$small" ]; then
    comp_out=$out/compression
    mkdir -p "$comp_out"
fi
csv=$comp_out/results.csv
echo "measure,case,variant,place,round,value" >"$csv"

COMP_PACKAGES="sample headers binaries big"
COMP_BIG_BYTES=$(( 200 * 1024 * 1024 ))
COMP_HEADERS=/usr/include/linux
comp_header_count=""                # every header
# The binaries: DLLs Debian ships for the 32-bit cross compiler (the same bytes on every run of
# one machine) and programs of this build (which change as the project does).
comp_system_dlls=/usr/i686-w64-mingw32/lib/libwinpthread-1.dll
for name in libatomic-1.dll libssp-0.dll; do
    found=(/usr/lib/gcc/i686-w64-mingw32/*/$name)
    [ -f "${found[0]}" ] || { echo "bench: the 32-bit cross compiler has no $name" >&2; exit 1; }
    comp_system_dlls+=" ${found[0]}"
done
comp_own_binaries="$SETUP_KIT/stub.exe $SETUP_KIT/stub-unicode.exe $SETUP_KIT/uninstall.exe"
comp_own_binaries+=" $SETUP_KIT/uninstall-unicode.exe $SETUP_ORVANTA_EXE $SETUP_PLANTED_DLL $SETUP_TEXT_RECORDER_DLL"
comp_own_binaries+=" $programs/ui_floor.exe $programs/start_floor.exe"
if [ -n "$small" ]; then
    COMP_BIG_BYTES=$(( 2 * 1024 * 1024 ))
    comp_header_count=20
fi
COMP_VARIANTS="ours_packed ours_packed_silent ours_raw nsis_zlib nsis_lzma"
COMP_SIZE_VARIANTS="ours_raw ours_packed nsis_zlib nsis_lzma"

comp_label() {
    case $1 in
        ours_packed) echo "ours, Compression = lzma, clicked (pause excluded)" ;;
        ours_packed_silent) echo "ours, Compression = lzma, /S" ;;
        ours_raw) echo "ours, not packed, clicked (pause excluded)" ;;
        nsis_zlib) echo "NSIS zlib (its default), clicked, CRC on" ;;
        nsis_lzma) echo "NSIS solid LZMA, clicked, CRC on" ;;
    esac
}
comp_size_label() { comp_label $1 | sed -e 's/, clicked.*//' -e 's/, CRC on//'; }
comp_title() {
    case $1 in
        sample) echo "the sample" ;;
        headers) echo "headers" ;;
        binaries) echo "binaries" ;;
        big) echo "$(( COMP_BIG_BYTES / 1024 / 1024 )) MiB random" ;;
    esac
}
# Thousands separated, for the byte columns.
thousands() { [ -n "$1" ] && echo "$1" | sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta' || echo "–"; }

# === The packages ================================================================================
# Each in data/packed-NAME: files/ (Probe.exe, which exits at once, the main program), the
# description twice (not packed and packed) and NSIS's script twice (zlib and solid LZMA), the
# same pages, files and main program in each.
comp_nsis_script() {  # DIR COMPRESSOR OUTPUT
    printf 'Unicode true\nSetCompressor %s\nName "Bench"\n' "$2"
    printf 'OutFile "%s"\nInstallDir "C:\\bench\\nsis"\nRequestExecutionLevel user\n' "$3"
    printf 'LicenseData "%s"\nPage license\nPage directory\nPage instfiles\nSection\nSetOutPath "$INSTDIR"\n' "$1/notice.txt"
    printf 'File "%s/files/*"\nExec '"'"'"$INSTDIR\\Probe.exe"'"'"'\nSectionEnd\n' "$1"
}
comp_descriptions() {  # DIR: package-raw.ini from package.ini, package-packed.ini beside it, NSIS's scripts
    local dir=$1
    cp "$dir/package.ini" "$dir/package-raw.ini"
    sed '/^\[Package\]/a Compression = lzma' "$dir/package.ini" >"$dir/package-packed.ini"
    comp_nsis_script "$dir" zlib "$dir/nsis-zlib.exe" >"$dir/nsis-zlib.nsi"
    comp_nsis_script "$dir" "/SOLID lzma" "$dir/nsis-lzma.exe" >"$dir/nsis-lzma.nsi"
}
comp_bench_package() {  # NAME: a package of the bench's own, accepting /S
    local dir=$data/packed-$1
    {
        printf '[Package]\nProductName = Bench\nMainProgram = Probe.exe\nNotice = notice.txt\nSource = files\nUnattended = yes\n[Files]\n'
        (cd "$dir/files" && ls | grep -v '^Probe.exe$' | sed '1i Probe.exe')
    } >"$dir/package.ini"
    printf 'Bench licence.\nAccept it to go on.\n' >"$dir/notice.txt"
    comp_descriptions "$dir"
}
for p in $COMP_PACKAGES; do mkdir -p "$data/packed-$p/files"; cp "$probe" "$data/packed-$p/files/Probe.exe"; done
# The sample as it is described, but for its main program: Probe.exe instead of the viewer,
# which would stay open after every run.
cp -r "$SETUP_SAMPLE_STAGE/." "$data/packed-sample/"
sed -i -e 's/^MainProgram *=.*/MainProgram = Probe.exe/' -e '/^\[Files\]/a Probe.exe' "$data/packed-sample/package.ini"
comp_descriptions "$data/packed-sample"
headers=("$COMP_HEADERS"/*.h)
cp "${headers[@]:0:${comp_header_count:-${#headers[@]}}}" "$data/packed-headers/files/"
for f in $comp_system_dlls $comp_own_binaries; do cp "$f" "$data/packed-binaries/files/"; done
random_file "$data/packed-big/files/big.bin" $COMP_BIG_BYTES
for p in headers binaries big; do comp_bench_package $p; done

# === Builds: each timed, its size kept ===========================================================
# makensis's solid LZMA of 200 MiB of random bytes takes minutes (one core, nothing to find), so
# the big package is built once; the others once a round.
json_number() { sed -n "s/.*\"$1\": \\([0-9.]*\\).*/\\1/p" "$2"; }
comp_build() {  # NAME VARIANT ROUND
    local dir=$data/packed-$1 t0 ms
    t0=$(now_ns)
    case $2 in
        ours_raw) "$SETUP_MKINSTALLER" "$dir/package-raw.ini" -o "$dir/Setup-raw.exe" --json >"$dir/raw.json" ;;
        ours_packed) "$SETUP_MKINSTALLER" "$dir/package-packed.ini" -o "$dir/Setup-packed.exe" --json >"$dir/packed.json" ;;
        nsis_zlib) makensis -V1 "$dir/nsis-zlib.nsi" >/dev/null ;;
        nsis_lzma) makensis -V1 "$dir/nsis-lzma.nsi" >/dev/null ;;
    esac
    ms=$(ms_since $t0)
    record build_ms $1 $2 disk $3 "$ms"
}
comp_exe() {  # NAME VARIANT: the installer a variant runs
    case $2 in
        ours_raw) echo "$data/packed-$1/Setup-raw.exe" ;;
        ours_packed*) echo "$data/packed-$1/Setup-packed.exe" ;;
        nsis_zlib) echo "$data/packed-$1/nsis-zlib.exe" ;;
        nsis_lzma) echo "$data/packed-$1/nsis-lzma.exe" ;;
    esac
}
for p in $COMP_PACKAGES; do
    build_rounds=$ROUNDS
    [ $p = big ] && build_rounds=1
    for round in $(seq $build_rounds); do
        for v in $(rotate $round $COMP_SIZE_VARIANTS); do comp_build $p $v $round; done
    done
    dir=$data/packed-$p
    for v in $COMP_SIZE_VARIANTS; do record download_bytes $p $v disk 1 "$(stat -c %s "$(comp_exe $p $v)")"; done
    record payload_bytes $p files disk 1 "$(json_number payload_bytes "$dir/raw.json")"
    record payload_files $p files disk 1 "$(json_number files "$dir/raw.json")"
    record packed_bytes $p ours_packed disk 1 "$(json_number packed_bytes "$dir/packed.json")"
    # The payloads stored outside the stream, as their headers say (image_bytes reads them).
    record stored_bytes $p ours_packed disk 1 \
        "$("$SETUP_IMAGE_BYTES" "$dir/Setup-packed.exe" | awk '/^resources: payloads, stored / {print $NF}')"
    record packed_ratio $p ours_packed disk 1 "$(json_number packed_ratio "$dir/packed.json")"
done

# === The decoder's size ==========================================================================
# The packing stub against the plain stub of the same kit: the file (what every packed download
# pays) and its code section. LTO objects hold no machine code, so the decoder alone is compiled
# once more with the stub's own command, only without LTO, for its sections.
text_size() { printf '%d' "0x$(i686-w64-mingw32-objdump -h "$1" | awk '$2 == ".text" {print $3}')"; }
for kit in "" -unicode; do
    plain=$SETUP_KIT/stub$kit.exe packing=$SETUP_KIT/stub$kit-lzma.exe name=ansi
    [ -n "$kit" ] && name=unicode
    record stub_bytes $name plain disk 1 "$(stat -c %s "$plain")"
    record stub_bytes $name packing disk 1 "$(stat -c %s "$packing")"
    record stub_text_bytes $name plain disk 1 "$(text_size "$plain")"
    record stub_text_bytes $name packing disk 1 "$(text_size "$packing")"
done
decoder_object=CMakeFiles/setup_rules_lzma.dir/rules/unpack.cpp.obj
decoder_note=""
if compile=$(cd "$SETUP_WIN32" && ninja -t commands "$decoder_object" 2>/dev/null | tail -n 1) && [ -n "$compile" ]; then
    # The same command, its dependency file and LTO left out, into the scratch folder.
    compile=$(echo "$compile" | sed -e 's/ -MD -MT [^ ]* -MF [^ ]*//' -e 's/ -flto / -fno-lto /' -e "s# -o [^ ]*# -o $work/unpack.o#")
    if (cd "$SETUP_WIN32" && eval "$compile") 2>>"$driver_log"; then
        for section in .text .rdata .data .bss; do
            bytes=$(i686-w64-mingw32-size -A "$work/unpack.o" | awk -v s=$section '$1 == s || index($1, s "$") == 1 {n += $2} END {print n + 0}')
            record decoder_object_bytes ansi "$section" disk 1 "$bytes"
        done
    else
        decoder_note="the decoder did not compile without LTO (see $driver_log)"
    fi
else
    decoder_note="ninja names no $decoder_object in $SETUP_WIN32"
fi

# === Install runs ================================================================================
comp_check() {  # NAME VARIANT FOLDER: every file installed, byte for byte
    if ! diff -r -q "$data/packed-$1/files" "$3" >/dev/null; then
        echo "bench: $2 installed wrong bytes of the $1 package in $3" >&2
        grep '^message: ' "$driver_log" | tail -n 1 >&2 || true
        exit 1
    fi
}
comp_run() {  # NAME VARIANT ROUND: one timed install on disk, its bytes checked
    local p=$1 v=$2 round=$3 win="C:\\bench\\$2" unix=$WINEPREFIX/drive_c/bench/$2 exe ms kib code
    exe=$(winpath "$(comp_exe $p $v)")
    rm -rf "$WINEPREFIX/drive_c/bench"; mkdir -p "$WINEPREFIX/drive_c/bench"
    sync
    warm_memory
    case $v in
        ours_packed | ours_raw)
            read -r ms kib code <<<"$(run_driver ours "$exe" "$win")"
            record_ours_phases $p disk $round $v
            ms=$(awk -v m="$ms" -v pause=$PAUSE_MS 'BEGIN {printf "%.1f", m - pause}') ;;
        # Unattended: no pause and nothing started.
        ours_packed_silent) read -r ms kib code <<<"$(run_driver run "$exe" /S "/D=$win")" ;;
        nsis_*)
            read -r ms kib code <<<"$(run_driver nsis "$exe" "$win")"
            record_nsis_phases $p $v disk $round ;;
    esac
    comp_check $p $v "$unix"
    record install_ms $p $v disk $round "$ms"
    record peak_kib $p $v disk $round "$kib"
}
comp_variants() {  # NAME ROUND: the variants its package runs (the sample accepts no /S)
    local v
    for v in $COMP_VARIANTS; do
        [ $1 = sample ] && [ $v = ours_packed_silent ] && continue
        # NSIS decodes the random file's solid LZMA for a minute and more, and has nothing of
        # Wine's left to warm by then: it sits out the warm-up round.
        [ $1 = big ] && [ $v = nsis_lzma ] && [ $2 = 0 ] && continue
        echo $v
    done
}
for p in $COMP_PACKAGES; do cat "$data/packed-$p/"*.exe >/dev/null; done  # the installers in the page cache
for round in $(seq $first_round $ROUNDS); do
    for p in $COMP_PACKAGES; do
        for v in $(rotate $round $(comp_variants $p $round)); do comp_run $p $v $round; done
    done
done
rm -rf "$WINEPREFIX/drive_c/bench"

# === Report ======================================================================================
bytes_of() { med download_bytes $1 $2 disk; }
{
    echo "# Compression benchmarks ($(date -u +%Y-%m-%d), $ROUNDS round(s)$([ -n "$small" ] || echo " after a warm-up round"); Wine $(wine --version); $(makensis -VERSION))"
    echo
    [ -n "$small" ] && echo "A --small run: tiny packages, so the figures and verdicts below mean nothing." && echo
    echo "Ours with \`[Package] Compression = lzma\` (and not packed, for reference) against makensis with"
    echo "\`SetCompressor zlib\` (its default) and \`SetCompressor /SOLID lzma\`, on the same files, pages and"
    echo "main program. Times: median (min–max) over the rounds in ms, on disk; ours without its fixed"
    echo "$PAUSE_MS ms pause. Memory written and freed before each run: $WARM_MIB MiB."
    echo
    echo "## Download size (bytes)"
    echo
    echo "| package | files | payload | ours, not packed | ours, packed | packed payloads (share) | NSIS zlib | NSIS solid LZMA | ours packed / NSIS solid LZMA | <= $TARGET_PACKED_OVER_NSIS_LZMA |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    for p in $COMP_PACKAGES; do
        ours=$(bytes_of $p ours_packed) nsis=$(bytes_of $p nsis_lzma)
        echo "| $(comp_title $p) | $(med payload_files $p files disk) | $(thousands "$(med payload_bytes $p files disk)") | $(thousands "$(bytes_of $p ours_raw)") | $(thousands "$ours") | $(thousands "$(med packed_bytes $p ours_packed disk)") ($(med packed_ratio $p ours_packed disk)) | $(thousands "$(bytes_of $p nsis_zlib)") | $(thousands "$nsis") | $(ratio "$ours" "$nsis") | $(verdict "a <= $TARGET_PACKED_OVER_NSIS_LZMA * b" "$ours" "$nsis") |"
    done
    echo
    echo "Packed payloads (share): what mkinstaller's --json reports as packed_bytes, every payload with"
    echo "its 8-byte header, and packed_ratio, those bytes per byte of the files."
    echo
    echo "## Install time, clicked through (ms)"
    echo
    echo "| package | $(for v in $COMP_VARIANTS; do printf '%s | ' "$(comp_label $v)"; done)ours packed / NSIS default | ours no slower |"
    echo "|---|$(for v in $COMP_VARIANTS; do printf -- '---|'; done)---|---|"
    for p in $COMP_PACKAGES; do
        o=$(med install_ms $p ours_packed disk) n=$(med install_ms $p nsis_zlib disk)
        echo "| $(comp_title $p) | $(for v in $COMP_VARIANTS; do printf '%s | ' "$(cell install_ms $p $v disk)"; done)$(ratio "$o" "$n") | $(verdict "a <= $TARGET_PACKED_OVER_NSIS_CLICKED * b" "$o" "$n") |"
    done
    echo
    echo "NSIS default: zlib, its CRC check on, clicked through its licence, directory and instfiles"
    echo "pages. The sample accepts no /S (it is not unattended)."
    echo
    echo "Where the time goes, ours (clicked: verification = the progress dialog until it names a file,"
    echo "writing = from then until it closes) and NSIS (files = its instfiles page until Close):"
    echo
    echo "| package | ours packed: verification | ours packed: writing | ours not packed: verification | ours not packed: writing | NSIS zlib: start | NSIS zlib: files | NSIS solid LZMA: start | NSIS solid LZMA: files |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for p in $COMP_PACKAGES; do
        echo "| $(comp_title $p) | $(cell phase_ms $p ours_packed.verification disk) | $(cell phase_ms $p ours_packed.writing disk) | $(cell phase_ms $p ours_raw.verification disk) | $(cell phase_ms $p ours_raw.writing disk) | $(cell phase_ms $p nsis_zlib.start disk) | $(cell phase_ms $p nsis_zlib.files disk) | $(cell phase_ms $p nsis_lzma.start disk) | $(cell phase_ms $p nsis_lzma.files disk) |"
    done
    echo
    echo "## The $(comp_title big) file: packed against not packed"
    echo
    wp=$(med phase_ms big ours_packed.writing disk) wr=$(med phase_ms big ours_raw.writing disk)
    packed=$(med packed_bytes big ours_packed disk)
    # Stored, the random file is one of the payloads whose header says so, and they hold at
    # least its bytes.
    how="packed it into the stream"
    [ "$(med stored_bytes big ours_packed disk)" -ge $COMP_BIG_BYTES ] 2>/dev/null && how="stored it (a sample of it did not compress)"
    echo "mkinstaller $how: $(thousands "$packed") bytes of payloads for $(thousands "$(med payload_bytes big files disk)") in the files, the random file $(thousands $COMP_BIG_BYTES) of them."
    echo "Whole install, packed $(cell install_ms big ours_packed disk), not packed $(cell install_ms big ours_raw disk);"
    echo "the progress dialog's writing phase, packed $(cell phase_ms big ours_packed.writing disk), not packed $(cell phase_ms big ours_raw.writing disk):"
    echo "packed / not packed $(ratio "$wp" "$wr")."
    echo
    echo "## Peak working set of the installer (KiB)"
    echo
    echo "| package | $(for v in $COMP_VARIANTS; do printf '%s | ' "$(comp_label $v | sed 's/ (pause excluded)//')"; done)"
    echo "|---|$(for v in $COMP_VARIANTS; do printf -- '---|'; done)"
    for p in $COMP_PACKAGES; do
        echo "| $(comp_title $p) | $(for v in $COMP_VARIANTS; do printf '%s | ' "$(cell peak_kib $p $v disk)"; done)"
    done
    echo
    echo "## The decoder's size (bytes)"
    echo
    echo "| kit | plain stub | packing stub | difference | .text, plain | .text, packing | .text difference | <= $TARGET_DECODER_BYTES |"
    echo "|---|---|---|---|---|---|---|---|"
    for kit in ansi unicode; do
        a=$(med stub_bytes $kit plain disk) b=$(med stub_bytes $kit packing disk)
        ta=$(med stub_text_bytes $kit plain disk) tb=$(med stub_text_bytes $kit packing disk)
        d=$(( b - a ))
        echo "| $kit | $(thousands $a) | $(thousands $b) | $(thousands $d) | $(thousands $ta) | $(thousands $tb) | $(thousands $(( tb - ta ))) | $(verdict "a <= b" "$d" $TARGET_DECODER_BYTES) |"
    done
    echo
    if [ -n "$decoder_note" ]; then
        echo "The decoder's object alone: not measured ($decoder_note)."
    else
        echo "The decoder's object alone (rules/unpack.cpp, the ANSI kit's command without LTO): .text $(thousands "$(med decoder_object_bytes ansi .text disk)"), .rdata $(thousands "$(med decoder_object_bytes ansi .rdata disk)"), .data $(thousands "$(med decoder_object_bytes ansi .data disk)"), .bss $(thousands "$(med decoder_object_bytes ansi .bss disk)")."
    fi
    echo "The difference holds the decoder and the engine's packed writing (engine/packed.cpp); the files"
    echo "are 512-byte aligned, so a few bytes of code more can cost 512."
    echo
    echo "## Build time (ms, not a target)"
    echo
    echo "| package | mkinstaller, not packed | mkinstaller, packed | makensis zlib | makensis solid LZMA |"
    echo "|---|---|---|---|---|"
    for p in $COMP_PACKAGES; do
        echo "| $(comp_title $p) | $(for v in $COMP_SIZE_VARIANTS; do printf '%s | ' "$(cell build_ms $p $v disk)"; done)"
    done
    echo
    echo "The $(comp_title big) package is built once (makensis's solid LZMA of it takes minutes), the others once a round."
    echo
    echo "## Targets (medians)"
    echo
    for p in $COMP_PACKAGES; do
        ours=$(bytes_of $p ours_packed) nsis=$(bytes_of $p nsis_lzma)
        echo "- $(comp_title $p): download size <= $TARGET_PACKED_OVER_NSIS_LZMA x NSIS solid LZMA: $(ratio "$ours" "$nsis") x: $(verdict "a <= $TARGET_PACKED_OVER_NSIS_LZMA * b" "$ours" "$nsis")"
    done
    for p in $COMP_PACKAGES; do
        o=$(med install_ms $p ours_packed disk) n=$(med install_ms $p nsis_zlib disk)
        echo "- $(comp_title $p): install, packed and clicked, no slower than NSIS clicked through by default: $(awk -v a="$o" -v b="$n" 'BEGIN {if (a != "" && b != "") printf "%.0f against %.0f ms", a, b}'): $(verdict "a <= $TARGET_PACKED_OVER_NSIS_CLICKED * b" "$o" "$n")"
    done
    for kit in ansi unicode; do
        d=$(( $(med stub_bytes $kit packing disk) - $(med stub_bytes $kit plain disk) ))
        echo "- the decoder, $kit kit: the packing stub minus the plain stub <= $TARGET_DECODER_BYTES bytes: $d bytes: $(verdict "a <= b" "$d" $TARGET_DECODER_BYTES)"
    done
} >"$comp_out/results.md"

# === Charts =====================================================================================
comp_colour() {
    case $1 in
        ours_packed) echo "#1f77b4" ;; ours_packed_silent) echo "#aec7e8" ;; ours_raw) echo "#7f7f7f" ;;
        nsis_zlib) echo "#ff9896" ;; nsis_lzma) echo "#d62728" ;;
    esac
}
comp_plot() {  # OUTPUT TITLE MEASURE REFERENCE TARGET LABEL_FUNCTION SCALE VARIANTS...: bars against the reference variant, the figure on each
    local png=$1 title=$2 measure=$3 reference=$4 target=$5 label=$6 scale=$7 p v x i n g blocks="" plots="" tics="" r s base
    shift 7
    n=$#
    i=0
    for v in "$@"; do
        blocks+="\$d$i << EOD"$'\n'
        g=0
        for p in $COMP_PACKAGES; do
            s=$(med $measure $p $v disk) base=$(med $measure $p $reference disk)
            x=$(( g * (n + 2) + i ))
            if [ -n "$s" ] && [ -n "$base" ]; then
                r=$(awk -v a="$s" -v b="$base" 'BEGIN {printf "%.3f", a / b}')
                blocks+="$x $r \"$(awk -v a="$s" 'BEGIN {printf "%.0f", a}')\""$'\n'
            fi
            g=$((g + 1))
        done
        blocks+="EOD"$'\n'
        plots+="\$d$i using 1:2 with boxes lc rgb \"$(comp_colour $v)\" title \"$($label $v)\", "
        plots+="\$d$i using 1:2:3 with labels rotate by 90 left offset 0,0.4 font \",8\" notitle, "
        i=$((i + 1))
    done
    g=0
    for p in $COMP_PACKAGES; do
        tics+="\"$(comp_title $p)\" $(awk -v g=$g -v n=$n 'BEGIN {print g * (n + 2) + (n - 1) / 2}'), "
        g=$((g + 1))
    done
    gnuplot <<PLOT
set terminal pngcairo size 1100,560 noenhanced font ",11"
set output "$png"
set title "$title"
set style fill solid 0.85 noborder
set boxwidth 0.85 absolute
set key outside bottom center horizontal maxcols 3 font ",10"
$scale
set arrow from graph 0, first $target to graph 1, first $target nohead dt 2 lw 1.5 lc rgb "#2ca02c"
set label "target" at graph 0.005, first $target offset 0,0.6 font ",9" tc rgb "#2ca02c"
set xtics (${tics%, }) nomirror
set xrange [-1:*]
set grid ytics
$blocks
plot ${plots%, }
PLOT
}
comp_plot "$comp_out/sizes.png" "Download size against NSIS solid LZMA (= 1); the bytes on each bar" \
    download_bytes nsis_lzma $TARGET_PACKED_OVER_NSIS_LZMA comp_size_label \
    "set yrange [0:*]; set offsets 0, 0, graph 0.25, 0" $COMP_SIZE_VARIANTS
# NSIS's solid LZMA of the random file takes some fifty times its zlib: on a linear scale every
# other bar would be a line.
comp_plot "$comp_out/install.png" "Install time against NSIS clicked through, zlib, CRC on (= 1), log scale; median ms on each bar" \
    install_ms nsis_zlib $TARGET_PACKED_OVER_NSIS_CLICKED comp_label \
    "set logscale y; set yrange [0.05:300]" $COMP_VARIANTS
cat "$comp_out/results.md"
echo "bench: every packed and unpacked install was checked byte for byte"
