#!/usr/bin/env bash
# Checks that every file of the libraries that share the precompiled headers includes
# the shared precompiled header first (cmake/VeltrimPrecompiledHeaders.cmake): the build puts
# the precompiled copy first in each of them, so one that began with another include would compile
# in the build and fail on its own.
#   check_precompiled_first.sh <build folder> <header, as the files name it>
set -u
list="$1/precompiled_sources.txt"
[ -s "$list" ] || { echo "no files listed in $list"; exit 1; }
wanted="#include \"$2\""
status=0
count=0
while IFS= read -r file; do
  count=$((count + 1))
  first=$(grep -m1 -E '^[[:space:]]*#[[:space:]]*include' "$file")
  if [ "$first" != "$wanted" ]; then
    echo "$file: the first include is '${first:-none}', not '$wanted'"
    status=1
  fi
done <"$list"
[ "$status" = 0 ] && echo "$count files: each starts with $wanted"
exit "$status"
