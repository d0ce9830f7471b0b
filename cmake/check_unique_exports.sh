#!/usr/bin/env bash
# No function or object is exported by two of the program's shared libraries: the loader binds
# every caller of such a name to whichever library it finds first, so one library's class would
# run the other's code (a constructor from one and a destructor from the other).
#   check_unique_exports.sh <build folder>
set -euo pipefail
build=$1
mapfile -t libraries < <(find "$build/lib" -name '*.so' ! -name '*test*' | sort)
[ "${#libraries[@]}" -gt 0 ] || { echo "no shared libraries under $build/lib"; exit 1; }
# The linker's own section markers stand in every library.
twice=$(for library in "${libraries[@]}"; do
          nm -D --defined-only "$library" | awk -v lib="${library##*/}" '$2 ~ /^[TDBR]$/ {print $3, lib}'
        done | grep -Ev '^(_init|_fini|__bss_start|_edata|_end) ' |
        awk '{libs[$1] = libs[$1] " " $2; count[$1]++} END {for (s in count) if (count[s] > 1) print s ":" libs[s]}')
if [ -n "$twice" ]; then
  echo "exported by more than one library:"
  echo "$twice" | c++filt
  exit 1
fi
echo "${#libraries[@]} libraries, no name exported twice"
