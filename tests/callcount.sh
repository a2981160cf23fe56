#!/bin/sh
# Counts, with callgrind, how often each measured procedure is called in one
# run of the optimised cpubench, and compares with what one Whetstone pass
# and one Dhrystone pass of 16000 runs prescribe.  A procedure that was
# inlined, cloned or folded away shows up as a wrong count.
# Usage: callcount.sh <valgrind> <cpubench>
set -eu
valgrind=$1
exe=$2
out=$(mktemp)
trap 'rm -f "$out" "$out.log"' EXIT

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
rm -f "$out.counts"
exit $status
