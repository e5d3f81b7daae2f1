#!/usr/bin/env bash
# doc.options: the usage text (mkinstaller --help) and the manual page's OPTIONS name the same options, and its SYNOPSIS names every one of them.
# usage: options_test.sh MKINSTALLER MAN_PAGE
set -euo pipefail
mkinstaller=$1 page=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/options-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "doc.options: $*" >&2; exit 1; }
command -v man >/dev/null || fail "man is missing: apt-get install man-db"
[ -f "$page" ] || fail "no manual page at $page"

option='-{1,2}[A-Za-z][A-Za-z0-9-]*'
# Every option a text names: a dash word at the start of a line or after a blank, "[" or "|".
options_in() { grep -oE "(^|[[:space:][|])$option" | sed 's/^[^-]*//' | sort -u; }

"$mkinstaller" --help >"$work/usage.txt" || fail "mkinstaller --help failed"
options_in <"$work/usage.txt" >"$work/usage.opts"
[ -s "$work/usage.opts" ] || fail "mkinstaller --help names no option"

# Rendered as its reader sees it, on lines wide enough that groff never breaks or hyphenates
# an option.
LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$page" >"$work/man.txt" 2>"$work/man.err" ||
    fail "man failed: $(cat "$work/man.err")"
section() { awk -v name="$1" '/^[^ ]/ { inside = ($0 == name); next } inside' "$work/man.txt"; }
section SYNOPSIS | options_in >"$work/synopsis.opts"
# An entry of OPTIONS is a tag at the section's indent (7), its text at 14; a tag may list
# several spellings ("-x, --long").
section OPTIONS | grep -E "^ {7}-" | sed -E 's/^ +//' | grep -oE "^$option(, $option)*" |
    tr ',' '\n' | sed 's/^ *//' | sort -u >"$work/options.opts"
[ -s "$work/synopsis.opts" ] || fail "the manual page has no SYNOPSIS naming an option"
[ -s "$work/options.opts" ] || fail "the manual page has no OPTIONS entries"

problems=""
only() { comm "$1" "$2" "$3" | tr '\n' ' '; }
missing=$(only -23 "$work/usage.opts" "$work/options.opts")
[ -z "$missing" ] || problems+="OPTIONS lacks what --help names: $missing; "
extra=$(only -13 "$work/usage.opts" "$work/options.opts")
[ -z "$extra" ] || problems+="OPTIONS names what --help does not: $extra; "
missing=$(only -23 "$work/usage.opts" "$work/synopsis.opts")
[ -z "$missing" ] || problems+="SYNOPSIS lacks: $missing; "
extra=$(only -13 "$work/usage.opts" "$work/synopsis.opts")
[ -z "$extra" ] || problems+="SYNOPSIS names what --help does not: $extra; "
[ -z "$problems" ] || fail "${problems%; }"
echo "doc.options: --help, SYNOPSIS and OPTIONS name the same $(wc -l <"$work/usage.opts") options: $(tr '\n' ' ' <"$work/usage.opts")"
