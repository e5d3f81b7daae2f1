#!/usr/bin/env bash
# Builds the end-to-end tests' small packages, each into OUT/<name>/Setup.exe: the valid ones
# from their descriptions with mkinstaller, the deliberately broken ones with mkbroken.
# usage: make_test_packages.sh MKINSTALLER MKBROKEN KIT SOURCE_DIR PROBE_EXE OUT LONGEST_NAME LONGEST_NOTICE ROW_CHARS FORM
# LONGEST_NAME, LONGEST_NOTICE and ROW_CHARS are the installer's capacities as the package
# contract gives them (CMake reads them from it): the longest name and notice it holds, the
# characters of a notice row. FORM is ansi, unicode, ansi-lzma or unicode-lzma: the kit the
# packages are for, the Unicode one through Package.Unicode=yes on every description; an lzma
# form packs every package's payloads on top (Package.Compression=lzma, mkbroken --pack), for
# the packing stub.
set -euo pipefail
mkinstaller=$1 mkbroken=$2 kit=$3 source=$4 probe=$5 out=$6 longest_name=$7 longest_notice=$8 row_chars=$9 form=${10}
case $form in
    ansi | ansi-lzma) set_form=() broken_form=() ;;
    unicode | unicode-lzma) set_form=(--set Package.Unicode=yes) broken_form=(--unicode) ;;
    *) echo "make_test_packages.sh: FORM is ansi, unicode, ansi-lzma or unicode-lzma, not $form" >&2; exit 2 ;;
esac
packed=false
case $form in
    *-lzma) packed=true set_form+=(--set Package.Compression=lzma) broken_form+=(--pack) ;;
esac
packages=$source/tests/packages
rm -rf "$out"
stage=$out/stage
mkdir -p "$stage"
cp -r "$packages/files" "$packages/notices" "$packages"/*.ini "$stage/"
cp "$probe" "$stage/files/Probe.exe"

repeat() { local i; for (( i = 0; i < $2; ++i )); do printf '%s' "$1"; done; }
# A notice of $1 characters, line ends included, in rows the welcome list shows whole, so
# mkinstaller stores it as it is.
notice_rows() {
    local left=$1
    while (( left > row_chars )); do repeat a "$row_chars"; printf '\n'; left=$(( left - row_chars - 1 )); done
    repeat a "$left"
}

# Generated payloads: one file larger than the full-disk test's drive, an empty one, names
# at the limit, a notice at the limit, two hundred files.
head -c 524288 /dev/zero | tr '\0' 'b' >"$stage/files/big.bin"
: >"$stage/files/empty.dat"
longest=$(repeat n "$longest_name")
cp "$stage/files/data.bin" "$stage/files/$longest"
cp "$stage/files/data.bin" "$stage/files/x.exe"
printf '; Product, main program and file names as long as the installer holds.\n[Package]\nProductName = %s\nMainProgram = %s\nSource = files\n\n[Files]\n%s\n' \
    "$longest" "$longest" "$longest" >"$stage/names_47.ini"
notice_rows "$longest_notice" >"$stage/notice_3332.txt"
{ notice_rows "$longest_notice"; printf 'Z'; } >"$stage/notice_3333.txt"
{
    printf '; Two hundred files.\n[Package]\nProductName = Many\nMainProgram = f000.txt\nSource = many\n\n[Files]\n'
    mkdir -p "$stage/many"
    for i in $(seq 0 199); do
        name=$(printf 'f%03d.txt' "$i")
        printf 'file %03d\n' "$i" >"$stage/many/$name"
        echo "$name"
    done
} >"$stage/many_files.ini"

# Packages whose main program is a data file, which mkinstaller refuses (every install of
# them ends in a launch that fails): the tests install them for what else they hold, so
# mkbroken writes what mkinstaller would, that check skipped.
no_program=" big zero_byte notice_3332 names_47 many_files "
for ini in "$stage"/*.ini; do
    name=$(basename "$ini" .ini)
    mkdir -p "$out/$name"
    case $no_program in
    *" $name "*) "$mkbroken" --kit "$kit" --description "$ini" "${broken_form[@]}" -o "$out/$name/Setup.exe" ;;
    *) "$mkinstaller" "$ini" "${set_form[@]}" -o "$out/$name/Setup.exe" --kit "$kit" >/dev/null 2>"$out/$name.log" ||
        { cat "$out/$name.log" >&2; exit 1; } ;;
    esac
done

broken() {
    local name=$1
    shift
    mkdir -p "$out/$name"
    "$mkbroken" --kit "$kit" --source "$stage/files" "${broken_form[@]}" -o "$out/$name/Setup.exe" "$@"
}
broken no_product --main Probe.exe --file data.bin
broken no_main --product NoMain --file data.bin
broken empty --product Empty --main Empty.exe
broken no_payload --product NoPayload --main first.txt \
    --file first.txt --file missing.txt --file third.txt --no-payload missing.txt
broken notice_gap --product Gap --main x.exe --notice "$stage/notices/notice_gap.txt"
broken notice_leading --product Leading --main x.exe --notice "$stage/notices/notice_leading.txt"
broken notice_nofinal --product NoFinal --main x.exe --notice "$stage/notices/notice_nofinal.txt"
broken notice_none --product NoNotice --main x.exe
broken notice_3333 --product N3333 --main x.exe --notice "$stage/notice_3333.txt"
broken names_48 --product "${longest}N" --main "${longest}N" --file data.bin
# A product name one character longer than the installer holds, which it cuts, and a short main program.
broken product_48 --product "${longest}N" --main x.exe --file x.exe
# The probe package damaged: its last file's payload (in an lzma form the packed one) with one
# byte changed, a file name with one bit changed, a payload said to reach past the image, its
# checksum list missing, one entry short or one too many (a whole list has an entry for each
# of the 4 files and one for the manifest).
probe_files=(--product Probe --main Probe.exe --folder Sub --folder 'Sub\Deep' --file Probe.exe
    --file data.bin --file 'Sub/Data File-1.txt' --file 'Sub/Deep/note.txt')
broken flipped_byte "${probe_files[@]}" --flip-byte 'Sub/Deep/note.txt'
broken flipped_name "${probe_files[@]}" --flip-name 'data.bin'
broken payload_outside "${probe_files[@]}" --payload-outside 'Sub/Deep/note.txt'
broken no_checksums "${probe_files[@]}" --no-checksums
broken checksums_short "${probe_files[@]}" --checksum-count 4
broken checksums_long "${probe_files[@]}" --checksum-count 6
# The shared resources without the progress dialog (RT_DIALOG 13), so DialogBoxParamA fails there.
broken no_progress_dialog --product Probe --main Probe.exe --folder Sub --folder 'Sub\Deep' \
    --file Probe.exe --file data.bin --drop 5:13
# The probe package without its welcome, replace or folder dialog (RT_DIALOG 10, 11, 12).
broken no_welcome_dialog "${probe_files[@]}" --drop 5:10
broken no_replace_dialog "${probe_files[@]}" --drop 5:11
broken no_folder_dialog "${probe_files[@]}" --drop 5:12
# A second subfolder of 285 characters, more than any install folder the system can make
# leaves room for behind it in the installer's 512 bytes.
broken long_subfolder --product Probe --main Probe.exe --folder Sub \
    --folder "Sub\\$(repeat l 200)\\$(repeat m 80)" --file Probe.exe --file data.bin
# The probe package packed, with data.bin's part of the stream damaged where its checksum
# cannot see it (the checksums are taken of the damaged payload): cut by its last byte, and
# with a header that gives one byte more or one less than the stream decodes to.
if $packed; then
    broken stream_cut "${probe_files[@]}" --cut-stream data.bin
    broken size_over "${probe_files[@]}" --lie-size data.bin=1
    broken size_under "${probe_files[@]}" --lie-size data.bin=-1
    # The same cut in a data.bin of 12 MiB, more than the decoder's window: most of it is
    # written before the damage is found, and must not be left.
    seq -f 'row %g of a data.bin larger than the window' 1 270000 >"$stage/rows.bin"
    broken stream_cut_big "${probe_files[@]/#data.bin/data.bin=$stage/rows.bin}" --cut-stream data.bin
fi
