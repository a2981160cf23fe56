#!/bin/sh
# Both programs check their known answers after a run's last clock
# reading: the watching fixture sees every check, and none inside a timed
# region.
# Usage: check_order_test.sh --emulator=COMMAND <cpubench> <cpubench-timed>
set -eu
emulator=${1#--emulator=}
status=0
expect() {
  want=$1
  shift
  # shellcheck disable=SC2086  # the emulator is a command and its arguments
  got=$($emulator "$@" 2>&1 >/dev/null) || { echo "FAIL $*: exit $?"; status=1; return; }
  if [ "$got" = "$want" ]; then
    echo "ok   $*: $got"
  else
    echo "FAIL $*: $got, want $want"
    status=1
  fi
}
expect "order: 2 checks, 0 inside a timed region" "$2"
expect "order: 4 checks, 0 inside a timed region" "$3" --seconds 0.05 --repeat 2
exit $status
