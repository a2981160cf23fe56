#!/bin/sh
# Counts, with callgrind, how often each measured procedure is called in one
# run of the optimised cpubench, and compares with what one Whetstone pass
# and one Dhrystone pass of 16000 runs prescribe.  A procedure that was
# inlined, cloned or folded away shows up as a wrong count.
# It also counts the instructions of each Whetstone module and of the
# Dhrystone run, and holds them within a band of instructions per iteration
# wide enough for any optimising compiler: work that a build folded away
# or did before the timed region (say, module 3 with its seed known at
# build time) falls below it.
# Usage: callcount_test.sh <valgrind> <cpubench>
set -eu
valgrind=$1
exe=$2
out=$(mktemp)
trap 'rm -f "$out" "$out.log" "$out.counts" "$out.work"' EXIT

"$valgrind" --tool=callgrind --callgrind-out-file="$out" \
  --compress-strings=no --compress-pos=no "$exe" >"$out.log" 2>&1 ||
  { cat "$out.log"; exit 1; }

# Sum the calls= lines under each cfn= (callee) name, cut at its '('.
awk '
  /^cfn=/ { name = substr($0, 5); sub(/\(.*/, "", name); next }
  /^calls=/ { split(substr($0, 7), a, " "); calls[name] += a[1] }
  END { for (n in calls) print n, calls[n] }
' "$out" | sort >"$out.counts"

status=0
while read -r name want; do
  got=$(awk -v n="$name" '$1 == n { print $2 }' "$out.counts")
  if [ "${got:-0}" != "$want" ]; then
    echo "FAIL $name: $want calls expected, ${got:-0} counted"
    status=1
  else
    echo "ok   $name: $got"
  fi
done <<'COUNTS'
pa 14000
p3 899000
po 616000
Proc_1 16000
Proc_2 16000
Proc_3 16000
Proc_4 16000
Proc_5 16000
Proc_6 16000
Proc_7 48000
Proc_8 16000
Func_1 48000
Func_2 16000
Func_3 16000
COUNTS
# The maths functions of Whetstone's module 5 are the C library's, so their
# names vary (sin, __sin_fma, ...) and a few calls come from elsewhere:
# count at least what one pass makes.  This catches a compiler that merges
# sin(x) and cos(x) into one sincos call, which does less work.
while read -r family least; do
  got=$(awk -v re="^(__)?${family}(_[a-z0-9]+)?(@.*)?\$" \
    '$1 ~ re { n += $2 } END { print n + 0 }' "$out.counts")
  if [ "$got" -lt "$least" ]; then
    echo "FAIL $family: at least $least calls expected, $got counted"
    status=1
  else
    echo "ok   $family: $got (at least $least)"
  fi
done <<'LEAST'
sin 63998
cos 191994
atan 63998
LEAST
# Clones such as pa.constprop.0 or Proc_7.isra.0 must not exist.
if grep -E '^(pa|po|p3|Proc_[1-8]|Func_[1-3])[.]' "$out.counts"; then
  echo "FAIL: a measured procedure was cloned"
  status=1
fi
# Inclusive instructions of each module, from callgrind's own annotation.
annotate=$(dirname "$valgrind")/callgrind_annotate
[ -x "$annotate" ] || annotate=callgrind_annotate
"$annotate" --inclusive=yes --threshold=100 "$out" 2>/dev/null |
  sed -nE 's/^ *([0-9,]+) .*[ :](module_[1-8]|dhrystone)\(.*/\2 \1/p' |
  tr -d , >"$out.work"
while read -r fn iterations low high; do
  got=$(awk -v n="$fn" '$1 == n { print $2 }' "$out.work")
  if [ -z "$got" ]; then
    echo "FAIL $fn: no instruction count"
    status=1
    continue
  fi
  per=$(awk -v g="$got" -v i="$iterations" 'BEGIN { printf "%.1f", g / i }')
  if awk -v p="$per" -v lo="$low" -v hi="$high" 'BEGIN { exit !(p >= lo && p <= hi) }'; then
    echo "ok   $fn: $got instructions, $per per iteration (band $low to $high)"
  else
    echo "FAIL $fn: $got instructions, $per per iteration, outside $low to $high"
    status=1
  fi
done <<'WORK'
module_1 120000 12 60
module_2 14000 60 400
module_3 345000 3 40
module_4 210000 8 80
module_5 31999 150 4000
module_6 899000 8 80
module_7 616000 5 60
module_8 93000 30 600
dhrystone 16000 80 800
WORK
rm -f "$out.counts" "$out.work"
exit $status
