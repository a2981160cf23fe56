#!/bin/sh
# Runs a 64-bit ARM cpubench, and a short cpubench-timed with its sampler
# and two copies, under qemu-aarch64 as every core model it knows, from the
# in-order ARMv8.0 Cortex-A35 and A53 of small phones to the Cortex-A76
# and Neoverse-N1 (ARMv8.2) and the largest ("max"): both must run, with
# their known answers, on each.  An arm64-v8a build must run on ARMv8.0
# cores; one that uses a later instruction (the atomics of ARMv8.1, say,
# which the sampler's and the copies' shared memory compile to) stops
# there with SIGILL (status 132).
# Usage: aarch64_cores_test.sh <cpubench> <cpubench-timed> <emulator ...>
set -eu
cpubench=$1
timed=$2
shift 2
# The emulator's words (qemu-aarch64 -L <sysroot>), split where they are
# used.
emulator=$*
status=0
# run <cpu> <program> [<arguments>...]: under the emulator as that core.
run() {
  cpu=$1
  shift
  # shellcheck disable=SC2086
  if err=$(QEMU_CPU=$cpu $emulator "$@" 2>&1 >/dev/null); then rc=0; else rc=$?; fi
  if [ "$rc" = 0 ] && [ -z "$err" ]; then
    echo "ok   $cpu: $(basename "$1") runs, known answers hold"
  else
    echo "FAIL $cpu: $(basename "$1"), status $rc${err:+, $err}"
    status=1
  fi
}
for cpu in cortex-a35 cortex-a53 cortex-a57 cortex-a72 cortex-a76 \
    neoverse-n1 max; do
  run "$cpu" "$cpubench"
  run "$cpu" "$timed" --seconds 0.1 --repeat 1 --sensors 0.1 --copies 2
done
exit $status
