#!/bin/sh
# The reports only format: the report library calls nothing of analysis or
# measurement but the names of their codes, which those libraries word
# for their own messages too.  Every symbol that the report library leaves
# undefined and the analysis or measure library defines is a computation
# made at print time, unless it is one of those names; a figure that a
# report needs belongs in Results, made once by analyse().
# Usage: report_reach_test.sh <nm> <report library> <library>...
set -eu
nm=$1
report=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The names of codes, as a free function's mangled name starts: _Z, the
# length of its name, and the name.
allowed=""
for name in run_status_name clock_status_name event_name event_text \
    current_unit_option current_unit_symbol; do
  allowed="$allowed${allowed:+|}^_Z${#name}$name"
done

"$nm" -P -u "$report" | awk '{print $1}' | sort -u >"$tmp/undefined"
"$nm" -P -g --defined-only "$@" |
  awk '$2 ~ /^[TWDBRV]$/ {print $1}' | sort -u >"$tmp/defined"
[ -s "$tmp/undefined" ] || { echo "FAIL $report: no undefined symbol read"; exit 1; }
[ -s "$tmp/defined" ] || { echo "FAIL $*: no defined symbol read"; exit 1; }
comm -12 "$tmp/undefined" "$tmp/defined" |
  grep -Ev "$allowed" >"$tmp/reached" || true
if [ -s "$tmp/reached" ]; then
  echo "FAIL the report library calls analysis or measurement code:"
  if command -v c++filt >/dev/null; then c++filt <"$tmp/reached"; else cat "$tmp/reached"; fi
  exit 1
fi
echo "ok   the report library calls only the names of codes below it"
