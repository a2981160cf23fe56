#!/bin/sh
# A static build is what a phone without the NDK's libraries runs: each
# executable is statically linked, with no program interpreter, no dynamic
# section and so no NEEDED library, as both readelf and file(1) say;
# stripped of its symbol table where the build strips it; and it starts
# nothing through a shell (Android has no /bin/sh, and a static C library
# has no name service), so neither the name of one nor the C library's
# shell-starting calls are in it.  Both run, with their known answers,
# under the bare emulator (qemu-arm or qemu-aarch64 with no -L and no
# QEMU_LD_PREFIX: no sysroot to find anything in), as on a phone.
# Usage: static_test.sh <readelf> <file> <stripped: yes|no> <cpubench>
#          <cpubench-timed> [<emulator>]
set -eu
readelf=$1
file_cmd=$2
stripped=$3
cpubench=$4
timed=$5
emulator=${6:-}
status=0
fail() { echo "FAIL $*"; status=1; }
for exe in "$cpubench" "$timed"; do
  name=$(basename "$exe")
  what=$("$file_cmd" -b "$exe")
  echo "$name: $what"
  case $what in
    *"statically linked"*) ;;
    *) fail "$name: file(1) does not call it statically linked" ;;
  esac
  case $what in
    *interpreter*) fail "$name: file(1) names an interpreter" ;;
  esac
  "$readelf" -lW "$exe" | grep -q 'INTERP' && fail "$name: has a program interpreter"
  dynamic=$("$readelf" -dW "$exe")
  echo "$dynamic" | grep -q 'no dynamic section' || fail "$name: has a dynamic section"
  echo "$dynamic" | grep -q 'NEEDED' && fail "$name: names a NEEDED library"
  if "$readelf" -SW "$exe" | grep -q ' \.symtab '; then
    [ "$stripped" = no ] || fail "$name: keeps its symbol table"
  else
    [ "$stripped" = yes ] || fail "$name: has no symbol table, yet is not stripped"
  fi
  # Its strings: the C library's system(), popen() and execvp() name
  # /bin/sh, and its name service reads /etc/nsswitch.conf, so neither is
  # linked in where neither path is there.
  strings -a "$exe" | grep -qx '/bin/sh' && fail "$name: names /bin/sh"
  strings -a "$exe" | grep -q '/etc/nsswitch.conf' &&
    fail "$name: links the name service (/etc/nsswitch.conf)"
  [ "$status" = 0 ] && echo "ok   $name: static, no interpreter, no NEEDED, stripped: $stripped"
done

# shellcheck disable=SC2086
if out=$(env -u QEMU_LD_PREFIX $emulator "$cpubench" 2>&1); then
  echo "$out" | grep -q '^VAX  MIPS rating = ' || fail "cpubench gave no Dhrystone rating: $out"
  echo "ok   cpubench runs under '${emulator:-the host}' alone, known answers hold"
else
  fail "cpubench under '${emulator:-the host}' alone: status $?: $out"
fi
# shellcheck disable=SC2086
if out=$(env -u QEMU_LD_PREFIX $emulator "$timed" --seconds 0.05 --repeat 1 2>&1); then
  echo "$out" | grep -q ', statically linked$' || fail "cpubench-timed does not say it is static: $out"
  echo "ok   cpubench-timed runs under '${emulator:-the host}' alone and says it is static"
else
  fail "cpubench-timed under '${emulator:-the host}' alone: status $?: $out"
fi
exit $status
