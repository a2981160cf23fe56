#!/bin/sh
# The reports only format: the report library calls nothing of analysis or
# measurement, and words every code itself.  Every symbol that the report
# library leaves undefined and the analysis or measure library defines is a
# computation made at print time; a figure that a report needs belongs in
# Results, made once by analyse(), and the words of a code in report/.
# Usage: report_reach_test.sh <nm> <report library> <library>...
set -eu
nm=$1
report=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$nm" -P -u "$report" | awk '{print $1}' | sort -u >"$tmp/undefined"
"$nm" -P -g --defined-only "$@" |
  awk '$2 ~ /^[TWDBRV]$/ {print $1}' | sort -u >"$tmp/defined"
[ -s "$tmp/undefined" ] || { echo "FAIL $report: no undefined symbol read"; exit 1; }
[ -s "$tmp/defined" ] || { echo "FAIL $*: no defined symbol read"; exit 1; }
comm -12 "$tmp/undefined" "$tmp/defined" >"$tmp/reached"
if [ -s "$tmp/reached" ]; then
  echo "FAIL the report library calls analysis or measurement code:"
  if command -v c++filt >/dev/null; then c++filt <"$tmp/reached"; else cat "$tmp/reached"; fi
  exit 1
fi
echo "ok   the report library calls no analysis or measurement code"
