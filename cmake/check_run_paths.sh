#!/usr/bin/env bash
# Checks the run paths of every ELF file of the build tree and of an installed copy: an empty or
# relative entry is searched from the current folder, so a program started from a folder that
# holds a planted library would load it. Entries must be absolute or start at $ORIGIN.
# Usage: check_run_paths.sh <build folder>
set -u
build=$1
status=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

check_folder() {
  local file dynamic line
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = '7f454c46' ] || continue
    dynamic=$(readelf -d "$file" 2>/dev/null) || continue
    while IFS= read -r line; do
      [ -n "$line" ] || continue
      local rest=$line entry
      while :; do
        entry=${rest%%:*}
        case "$entry" in
          /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
          '') echo "$file: empty run-path entry in [$line]"; status=1; break ;;
          *) echo "$file: relative run-path entry '$entry' in [$line]"; status=1; break ;;
        esac
        [ "$rest" = "$entry" ] && break
        rest=${rest#*:}
      done
    done < <(sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p' <<<"$dynamic")
  done < <(find "$@" -type f -print0 2>/dev/null)
}

checked_libraries() {
  # The program resolves Engine from the folder its run path names.
  local program=$1 folder=$2 resolved
  resolved=$(ldd "$program" 2>/dev/null | sed -n 's/^[[:space:]]*libengine\.so => \([^ ]*\).*/\1/p')
  if [ -z "$resolved" ] || [ "$(realpath "$(dirname "$resolved")")" != "$(realpath "$folder")" ]; then
    echo "$program: libengine.so resolves to '${resolved:-nothing}', not from $folder"
    status=1
  fi
}

check_folder "$build/bin" "$build/lib"
[ -x "$build/bin/tovrin" ] && checked_libraries "$build/bin/tovrin" "$build/lib"

if cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1; then
  check_folder "$scratch/prefix"
  installed=$(find "$scratch/prefix" -name tovrin -type f -print -quit)
  engine=$(find "$scratch/prefix" -name libengine.so -type f -print -quit)
  [ -n "$installed" ] && [ -n "$engine" ] && checked_libraries "$installed" "$(dirname "$engine")"
else
  cat "$scratch/install.log"
  status=1
fi
[ $status -eq 0 ] && echo "every run path is absolute or \$ORIGIN-based"
exit $status
