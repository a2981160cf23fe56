#!/bin/sh
# The shipped executable asks the dynamic linker to bind every symbol at
# load, so that no first call inside a timed pass resolves one.
# Usage: bind_now_test.sh <readelf> <cpubench>
set -eu
"$1" -d "$2" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || {
  echo "FAIL $2 does not bind every symbol at load"
  exit 1
}
echo "ok   binds every symbol at load"
