#!/bin/sh
# Progress lines appear when standard error is a terminal: script(1) gives
# cpubench-timed one, while its standard output goes elsewhere.
# Usage: timed_progress_test.sh <script> --emulator=COMMAND <cpubench-timed>
set -eu
script=$1
program="${2#--emulator=} $3"
out=$("$script" -qec "$program --seconds 0.01 --repeat 1 --only dhrystone >/dev/null" /dev/null)
printf '%s\n' "$out" | grep -q '^\[1/1\] dhrystone run 1 of 1, 0.01 CPU seconds' || {
  echo "FAIL no progress line on the terminal: $out"
  exit 1
}
echo "ok   progress line on the terminal"
