#!/usr/bin/env bash
# deb.install: the .deb made by CPack, twice the same bytes, clean under lintian, unpacked with
# dpkg-deb into an empty folder, builds the sample with no program on PATH, byte for byte as
# the build tree's mkinstaller built it.
# usage: deb_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
. "$build/paths.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "deb.install: $*" >&2; exit 1; }

# Packs into $work/NAME and names the .deb in $deb; SOURCE_DATE_EPOCH left to its default.
pack() {
    env -u SOURCE_DATE_EPOCH cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/$1" >"$work/$1.log" 2>&1 ||
        { cat "$work/$1.log" >&2; fail "cpack failed"; }
    local debs=("$work/$1"/*.deb)
    [ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
    deb=${debs[0]}
}
pack second
second=$deb
# The clock moves on between the two: every time in the .deb must come from the commit instead.
sleep 1.1
pack cpack
field() { dpkg-deb -f "$deb" "$1"; }
cmp "$deb" "$second" || fail "two .debs of one commit differ"
commit_time=$(git -C "$source" log -1 --format=%ct) || fail "the source is no git checkout: the .deb's times have no default"
dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time | awk '{ print $4 "T" $5 }' | sort -u >"$work/times.txt"
[ "$(cat "$work/times.txt")" = "$(date -u -d "@$commit_time" +%FT%T)" ] ||
    fail "the .deb's times are not the last commit's ($(date -u -d "@$commit_time" +%FT%T)): $(tr '\n' ' ' <"$work/times.txt")"

# What it holds, nothing more: the documents are the README and every docs/*.md of the tree.
docs=(README.md)
for doc in "$source"/docs/*.md; do docs+=("docs/$(basename "$doc")"); done
[ ${#docs[@]} -gt 1 ] || fail "no docs/*.md in $source"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files.txt"
{
    printf '%s\n' ./usr/bin/mkinstaller ./usr/lib/cmake/Mkinstaller/MkinstallerConfig.cmake \
        ./usr/lib/cmake/Mkinstaller/MkinstallerConfigVersion.cmake ./usr/share/man/man1/mkinstaller.1.gz \
        ./usr/share/mkinstaller/common-resources.res ./usr/share/mkinstaller/common-resources-en.res \
        ./usr/share/mkinstaller/stub.exe ./usr/share/mkinstaller/stub-basic.exe ./usr/share/mkinstaller/stub-unicode.exe \
        ./usr/share/mkinstaller/stub-lzma.exe ./usr/share/mkinstaller/stub-unicode-lzma.exe \
        ./usr/share/mkinstaller/uninstall.exe ./usr/share/mkinstaller/uninstall-unicode.exe \
        ./usr/share/mkinstaller/uninstall-resources.res ./usr/share/mkinstaller/uninstall-resources-en.res
    printf './usr/share/doc/mkinstaller/%s\n' "${docs[@]}" copyright changelog.gz
} | sort >"$work/want.txt"
diff -u "$work/want.txt" "$work/files.txt" || fail "the .deb's files are not the expected ones"

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin/mkinstaller
for doc in "${docs[@]}"; do
    cmp "$work/root/usr/share/doc/mkinstaller/$doc" "$source/$doc" || fail "the installed $doc differs"
done
for f in stub.exe stub-basic.exe stub-unicode.exe stub-lzma.exe stub-unicode-lzma.exe common-resources.res common-resources-en.res uninstall.exe uninstall-unicode.exe \
    uninstall-resources.res uninstall-resources-en.res; do
    cmp "$work/root/usr/share/mkinstaller/$f" "$SETUP_KIT/$f" || fail "the kit's $f differs"
done

# Debian's files: the licence as LICENSE says it, in the machine-readable form; a changelog
# whose entry is this version's. The maintainer is the configured one, no placeholder.
copyright=$work/root/usr/share/doc/mkinstaller/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
holder=$(sed -n '1s/^Copyright (c) //p' "$source/LICENSE")
grep -qx "Copyright: $holder" "$copyright" || fail "the copyright file lacks \"Copyright: $holder\""
# The last paragraph's text, its leading blanks and " ." lines undone, is LICENSE but its first two lines.
awk '/^License: Zlib$/ { n++ } n == 2 && !/^License:/' "$copyright" | sed 's/^ //; s/^\.$//' >"$work/licence.txt"
tail -n +3 "$source/LICENSE" | diff -u - "$work/licence.txt" || fail "the copyright file's licence is not LICENSE"
zcat "$work/root/usr/share/doc/mkinstaller/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$(field Version)" ] ||
    fail "the changelog's entry is not version $(field Version)"
maintainer=$(sed -n 's/^MKINSTALLER_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer: $(field Maintainer), configured: $maintainer"
case $maintainer in *.invalid\> | "") fail "Maintainer is a placeholder: $maintainer" ;; esac

# lintian, Debian's own checks: an error fails; the warnings are named in the last line.
lintian_status=0
lintian --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" || lintian_status=$?
[ $lintian_status = 0 ] || { cat "$work/lintian.txt" "$work/lintian.err" >&2; fail "lintian: exit $lintian_status"; }
lintian_warnings=$(sed -n 's/^W: mkinstaller: //p' "$work/lintian.txt" | tr '\n' ';')

# The control fields: the version the program reports, Depends exactly the packages of the
# libraries it links (each with a version from dpkg-shlibdeps), osslsigncode recommended, the
# pkcs11 engine suggested.
[ "$(field Package)" = mkinstaller ] || fail "Package: $(field Package)"
[ "mkinstaller $(field Version)" = "$(PATH=/nonexistent "$bin" --version)" ] ||
    fail "Version $(field Version) is not what mkinstaller --version says"
[ "$(field Recommends)" = osslsigncode ] || fail "Recommends: $(field Recommends)"
[ "$(field Suggests)" = libengine-pkcs11-openssl ] || fail "Suggests: $(field Suggests)"
owners=$(for lib in $(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldd "$bin" | awk -v lib="$lib" '$1 == lib { print $3 }')
    { dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")"; } | sed -n '1s/:.*//p'
done | sort -u)
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u)
[ -n "$owners" ] && [ "$depends" = "$owners" ] ||
    fail "Depends: $(field Depends); the linked libraries are in: $(echo $owners)"
field Depends | tr ',' '\n' | grep -qv '(>= ' && fail "a dependency without a version: $(field Depends)"

# The manual page renders without a warning (doc.options compares its options with --help).
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/mkinstaller.1.gz" \
    >"$work/man.txt" 2>"$work/man.err" || fail "man failed: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "the manual page has warnings: $(cat "$work/man.err")"
[ -s "$work/man.txt" ] || fail "the manual page renders empty"
# Its Russian survives: its first line tells man-db it is UTF-8, where man-db would otherwise
# guess, and may guess Latin-1.
zcat "$work/root/usr/share/man/man1/mkinstaller.1.gz" | head -1 | grep -q -- '-\*- coding: UTF-8 -\*-$' ||
    fail "the manual page's first line names no coding"
for word in Добро пожаловать Установка согласитесь; do
    grep -q "$word" "$work/man.txt" || fail "the rendered manual page lacks \"$word\""
done

# The sample from the unpacked tree alone: its kit beside it in ../share, no cross tool on PATH.
PATH=/nonexistent "$bin" "$SETUP_SAMPLE_STAGE/package.ini" -o "$work/Setup.exe" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "the unpacked mkinstaller could not build the sample"; }
cmp "$work/Setup.exe" "$SETUP_SAMPLE_SETUP" || fail "the sample differs from $SETUP_SAMPLE_SETUP"
echo "deb.install: $(basename "$deb"): Depends: $(field Depends); Recommends: $(field Recommends); the sample is byte-identical; two packings identical; lintian: no error, warnings: ${lintian_warnings:-none}"
