#!/usr/bin/env bash
# Names in one line what a CTest run skipped, and why, from its JUnit report (ctest --output-junit).
# usage: skipped.sh RESULTS.xml
# A skip is a test that ended with CTest's skip status and said why in a line "skipped: WHY";
# a test not run because a fixture failed is a failure, which CTest itself reports.
set -u
results=${1:?usage: skipped.sh RESULTS.xml}
[ -s "$results" ] || { echo "skipped: unknown: CTest wrote no results to $results" >&2; exit 1; }
LC_ALL=C awk '
    function unescape(s) {
        gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
        gsub(/&amp;/, "\\&", s)
        return s
    }
    /<testcase / {
        name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
        skip = 0; why = ""
    }
    /<skipped message="SKIP_RETURN_CODE=/ { skip = 1 }
    /skipped: / && why == "" { why = $0; sub(/.*skipped: /, "", why); sub(/<\/system-out>.*/, "", why) }
    /<\/testcase>/ && skip {
        why = unescape(why == "" ? "no reason given" : why)
        if (!(why in names)) order[++reasons] = why
        names[why] = names[why] (names[why] == "" ? "" : ", ") unescape(name)
        ++count
    }
    END {
        if (count == 0) { print "skipped: none"; exit }
        line = "skipped " count ":"
        for (i = 1; i <= reasons; ++i) line = line (i > 1 ? ";" : "") " " names[order[i]] " (" order[i] ")"
        print line
    }
' "$results"
