#!/bin/sh
# A fused multiply-add rounds once where the benchmark's arithmetic rounds
# twice, so a build that contracts a * b + c computes other numbers.  This
# looks for fused instructions in the objects of the benchmark units:
# fmadd, fmsub, fnmadd, fnmsub, fmla, fmls (and SVE's forms) on AArch64,
# vfma, vfms, vfnma, vfnms on 32-bit ARM, vfmadd... vfnmsub... on x86.
# The real build must have none.  A build of the same units with
# contraction forced on must agree with the known answers: where the check
# finds fused instructions in it, its cpubench must fail its known-answer
# check; where it finds none, it must pass.  On a target where the
# compiler is known to fuse them (<fuses> = yes), the check must find some.
# Usage: fused_ops_test.sh <objdump> <benchmark library> <contracted library>
#          <cpubench of the contracted library> <yes|maybe> [<emulator ...>]
set -eu
objdump=$1
lib=$2
contracted=$3
contracted_exe=$4
fuses=$5
shift 5
status=0

# Each fused instruction as "object function: instruction", one a line,
# from a disassembly that must show Whetstone's pa (an objdump that cannot
# read the objects would otherwise find nothing).
fused() {
  code=$("$objdump" -d --no-show-raw-insn "$1") ||
    { echo "FAIL $objdump cannot disassemble $1" >&2; return 1; }
  printf '%s\n' "$code" | grep -q '<_Z2paPddd>:$' ||
    { echo "FAIL no pa in the disassembly of $1" >&2; return 1; }
  printf '%s\n' "$code" | awk '
    /file format/ { obj = $1; sub(/:$/, "", obj) }
    /^[0-9a-f]+ <.*>:$/ { fn = $2; gsub(/[<>:]/, "", fn) }
    /^ *[0-9a-f]+:[ \t]/ {
      split($0, f, "\t"); op = f[2]; sub(/ .*/, "", op)
      if (op ~ /^fn?m(add|sub|ad|sb|la|ls)$/ || op ~ /^vfn?m[as]([.]|$)/ ||
          op ~ /^vfn?m(add|sub)/)
        print obj " " fn ": " op
    }'
}

found=$(fused "$lib") || exit 1
n=$(printf '%s' "$found" | grep -c . || true)
if [ "$n" = 0 ]; then
  echo "ok   $(basename "$lib"): no fused multiply-add instruction"
else
  echo "FAIL $(basename "$lib"): $n fused multiply-add instructions:"
  printf '%s\n' "$found" | sort | uniq -c
  status=1
fi

found=$(fused "$contracted") || exit 1
n=$(printf '%s' "$found" | grep -c . || true)
echo "     $(basename "$contracted"), contraction forced on: $n fused instructions"
[ "$n" = 0 ] || printf '%s\n' "$found" | sort | uniq -c | head -n 5
if [ "$fuses" = yes ] && [ "$n" = 0 ]; then
  echo "FAIL this compiler fuses the benchmarks' arithmetic when asked, but no fused instruction was found"
  status=1
fi
err=$("$@" "$contracted_exe" 2>&1 >/dev/null) && rc=0 || rc=$?
wrong='^cpubench: Whetstone benchmark gave a wrong result: '
if [ "$n" -gt 0 ]; then
  if [ "$rc" = 1 ] && printf '%s\n' "$err" | grep -q "$wrong"; then
    echo "ok   the contracted build fails its known answers: $err"
  else
    echo "FAIL the contracted build has fused instructions, yet: status $rc, '$err'"
    status=1
  fi
elif [ "$rc" = 0 ] && [ -z "$err" ]; then
  echo "ok   the contracted build has no fused instruction and its known answers hold"
else
  echo "FAIL the contracted build has no fused instruction, yet: status $rc, '$err'"
  status=1
fi
exit $status
