#!/usr/bin/env bash
# deb.install: the .deb made by CPack, unpacked with dpkg-deb into an empty folder, builds the
# sample with no program on PATH, byte for byte as the build tree's mkinstaller built it.
# usage: deb_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
. "$build/paths.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "deb.install: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/cpack/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }

# What it holds, nothing more: the documents are the README and every docs/*.md of the tree.
docs=(README.md)
for doc in "$source"/docs/*.md; do docs+=("docs/$(basename "$doc")"); done
[ ${#docs[@]} -gt 1 ] || fail "no docs/*.md in $source"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files.txt"
{
    printf '%s\n' ./usr/bin/mkinstaller ./usr/lib/cmake/Mkinstaller/MkinstallerConfig.cmake \
        ./usr/lib/cmake/Mkinstaller/MkinstallerConfigVersion.cmake ./usr/share/man/man1/mkinstaller.1.gz \
        ./usr/share/mkinstaller/common-resources.res ./usr/share/mkinstaller/stub.exe
    printf './usr/share/doc/mkinstaller/%s\n' "${docs[@]}"
} | sort >"$work/want.txt"
diff -u "$work/want.txt" "$work/files.txt" || fail "the .deb's files are not the expected ones"

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin/mkinstaller
for doc in "${docs[@]}"; do
    cmp "$work/root/usr/share/doc/mkinstaller/$doc" "$source/$doc" || fail "the installed $doc differs"
done
for f in stub.exe common-resources.res; do
    cmp "$work/root/usr/share/mkinstaller/$f" "$SETUP_KIT/$f" || fail "the kit's $f differs"
done

# The control fields: the version the program reports, Depends exactly the packages of the
# libraries it links (each with a version from dpkg-shlibdeps), osslsigncode recommended.
[ "$(field Package)" = mkinstaller ] || fail "Package: $(field Package)"
[ "mkinstaller $(field Version)" = "$(PATH=/nonexistent "$bin" --version)" ] ||
    fail "Version $(field Version) is not what mkinstaller --version says"
[ "$(field Recommends)" = osslsigncode ] || fail "Recommends: $(field Recommends)"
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

# The sample from the unpacked tree alone: its kit beside it in ../share, no cross tool on PATH.
PATH=/nonexistent "$bin" "$SETUP_SAMPLE_STAGE/package.ini" -o "$work/Setup.exe" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "the unpacked mkinstaller could not build the sample"; }
cmp "$work/Setup.exe" "$SETUP_SAMPLE_SETUP" || fail "the sample differs from $SETUP_SAMPLE_SETUP"
echo "deb.install: $(basename "$deb"): Depends: $(field Depends); Recommends: $(field Recommends); the sample is byte-identical"
