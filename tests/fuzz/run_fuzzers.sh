#!/usr/bin/env bash
# Runs one fuzzer for a bounded time on a copy of its corpus (so the repository's stays small);
# a crash input and the whole log are kept in FINDINGS.
# usage: run_fuzzers.sh FUZZER CORPUS SECONDS [FINDINGS]
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=$3 findings=${4:-$PWD/fuzz-findings}
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings"
cp -r "$corpus/." "$work/"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/crash-" "$work" >"$findings/log.txt" 2>&1 || status=$?
tail -n 12 "$findings/log.txt"
[ "$status" = 0 ] || echo "fuzzer failed ($status): the input and the whole log are in $findings" >&2
exit "$status"
