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

# One readelf reads every ELF file of the folders: a few processes per file cost a minute over a
# build tree's hundreds of test programs.
check_folder() {
  local file magic line current
  local elves=()
  while IFS= read -r -d '' file; do
    magic=''
    LC_ALL=C IFS= read -r -n 4 magic <"$file" 2>/dev/null
    [ "$magic" = $'\x7fELF' ] && elves+=("$file")
  done < <(find "$@" -type f -print0 2>/dev/null)
  [ ${#elves[@]} -gt 0 ] || return 0
  # readelf names each file before its entries when it reads more than one.
  current=${elves[0]}
  while IFS= read -r line; do
    case "$line" in
      'File: '*) current=${line#File: }; continue ;;
      '') continue ;;
    esac
    local rest=$line entry
    while :; do
      entry=${rest%%:*}
      case "$entry" in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        '') echo "$current: empty run-path entry in [$line]"; status=1; break ;;
        *) echo "$current: relative run-path entry '$entry' in [$line]"; status=1; break ;;
      esac
      [ "$rest" = "$entry" ] && break
      rest=${rest#*:}
    done
  done < <(readelf -d "${elves[@]}" 2>/dev/null | sed -n -e '/^File: /p' -e 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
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
