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

# With the sensors on, the sampler redraws one line during the run: the
# run, its CPU seconds so far and left, then the last run's rate; it is
# cleared before anything else is written.  With them off there is none.
out=$("$script" -qec "$program --seconds 1.2 --repeat 2 --only dhrystone --sensors 0.2 >/dev/null" /dev/null)
esc=$(printf '\033')
cr=$(printf '\r')
printf '%s\n' "$out" | grep -q "${cr}Dhrystone run 1 of 2: [0-9.]* of 1.2 CPU s, [0-9.]* s left${esc}\[J" || {
  echo "FAIL no progress line drawn during the run: $out"
  exit 1
}
printf '%s\n' "$out" | grep -q "${cr}Dhrystone run 2 of 2: .*; last run [0-9.]* VAX MIPS${esc}\[J" || {
  echo "FAIL no last rate on the second run's line: $out"
  exit 1
}
printf '%s\n' "$out" | grep -q "${esc}\[2K${cr}\[2/2\]" || {
  echo "FAIL the line is not cleared before the next output: $out"
  exit 1
}
out=$("$script" -qec "$program --seconds 1.2 --repeat 1 --only dhrystone --sensors off >/dev/null" /dev/null)
if printf '%s\n' "$out" | grep -q "CPU s, "; then
  echo "FAIL a progress line with the sensors off: $out"
  exit 1
fi
echo "ok   the sampler's progress line, its last rate, cleared; none with the sensors off"
