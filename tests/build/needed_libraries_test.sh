#!/bin/sh
# The executables load no library that nothing of theirs uses: every
# library they name as NEEDED defines at least one of the symbols they
# import.  A library loaded for nothing costs its mapping and relocation at
# every start, and its pages are there to be touched.
# Usage: needed_libraries_test.sh <readelf> <library folders, :-separated>
#          <executable>...
set -eu
readelf=$1
dirs=$2
shift 2
status=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The dynamic symbols of a file, without their versions: undefined ones
# (U) or defined ones (D).
symbols() {
  "$readelf" -W --dyn-syms "$2" | awk -v want="$1" '
    $1 ~ /^[0-9]+:$/ && NF >= 8 && ($5 == "GLOBAL" || $5 == "WEAK") {
      name = $8; sub(/@.*/, "", name)
      if ((want == "U") == ($7 == "UND")) print name
    }' | sort -u
}

for exe in "$@"; do
  symbols U "$exe" >"$tmp/imports"
  needed=$("$readelf" -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || { echo "FAIL $exe names no library"; status=1; }
  for lib in $needed; do
    path=
    old_ifs=$IFS
    IFS=:
    for d in $dirs; do
      if [ -z "$path" ] && [ -e "$d/$lib" ]; then path=$d/$lib; fi
    done
    IFS=$old_ifs
    if [ -z "$path" ]; then
      echo "FAIL $(basename "$exe"): $lib is not in $dirs"
      status=1
      continue
    fi
    symbols D "$path" >"$tmp/defined"
    used=$(comm -12 "$tmp/imports" "$tmp/defined" | wc -l)
    if [ "$used" -gt 0 ]; then
      echo "ok   $(basename "$exe"): $lib, $used symbols used"
    else
      echo "FAIL $(basename "$exe"): $lib is loaded, but nothing of it is used"
      status=1
    fi
  done
done
exit $status
