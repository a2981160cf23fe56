#!/bin/sh
# Runs a 64-bit ARM cpubench under qemu-aarch64 as every core model it
# knows, from the in-order ARMv8.0 Cortex-A35 and A53 of small phones to
# the Cortex-A76 and Neoverse-N1 (ARMv8.2) and the largest ("max"): it must
# run, with its known answers, on each.  An arm64-v8a build must run on
# ARMv8.0 cores; one that uses a later instruction (say, the atomics of
# ARMv8.1) stops there with SIGILL.
# Usage: aarch64_cores_test.sh <emulator ...> <cpubench>
set -eu
status=0
for cpu in cortex-a35 cortex-a53 cortex-a57 cortex-a72 cortex-a76 \
    neoverse-n1 max; do
  if err=$(QEMU_CPU=$cpu "$@" 2>&1 >/dev/null); then rc=0; else rc=$?; fi
  if [ "$rc" = 0 ] && [ -z "$err" ]; then
    echo "ok   $cpu: runs, known answers hold"
  else
    echo "FAIL $cpu: status $rc${err:+, $err}"
    status=1
  fi
done
exit $status
