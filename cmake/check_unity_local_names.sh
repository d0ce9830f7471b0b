#!/usr/bin/env bash
# Checks that no file-local name repeats within one library that may compile in unity batches
# (cmake/VeltrimUnityBuild.cmake; a build without batches lists the same libraries): a name that two files of a library each keep to themselves
# (an anonymous namespace's members, a static function or variable, the constants of an unnamed
# enum, a macro) clashes as soon as the two files land in one batch, which a file added or
# removed anywhere in the library can bring about.
#   check_unity_local_names.sh <build folder>
set -u
build="$1"
batches=$(find "$build" -type f -path '*_unity/members.txt' -printf '%h\n' | sort)
[ -n "$batches" ] || { echo "Skipped: $build lists no library that may compile in batches."; exit 77; }
command -v ctags >/dev/null || { echo "ctags is missing: scripts/setup installs it"; exit 1; }
status=0
for dir in $batches; do
  library=$(basename "$dir" _unity)
  members=$(sed '/^$/d' "$dir/members.txt")
  [ -n "$members" ] || continue
  # One line a tag: name, file, kind, scope, the line's text.
  clashes=$(ctags --language-force=C++ --kinds-C++=+p -o - --fields=+KsZ --pattern-length-limit=0 \
              --extras=-q $members 2>/dev/null | awk -F'\t' '
    {
      name = $1; file = $2; text = $3; kind = ""; scope = ""
      for (i = 4; i <= NF; i++) {
        if ($i ~ /^scope:/) scope = substr($i, 7)
        else if (kind == "" && $i !~ /:/) kind = $i
      }
      scopekind = scope; sub(/:.*/, "", scopekind); sub(/^[a-z]+:/, "", scope)
      if (name ~ /^__anon/ || kind == "member" || kind == "parameter" || kind == "local") next
      n = split(scope, part, "::")
      last = n > 0 ? part[n] : ""
      local = 0
      if (last ~ /^__anon/ && kind != "enumerator") local = scopekind == "namespace"
      else if (kind == "enumerator" && last ~ /^__anon/) {
        parent = n > 1 ? part[n - 1] : ""
        if (parent == "" || parent ~ /^__anon/) local = 1
        else pending[file SUBSEP name] = parent
      }
      else if ((kind == "function" || kind == "variable") && text ~ /^\/\^[ \t]*(static|inline static|static inline|static constexpr|constexpr static)[ \t]/ && (n == 0 || last !~ /^[A-Z]/)) local = 1
      else if (kind == "macro") local = 1
      if (kind == "class" || kind == "struct" || kind == "union" || kind == "function") classes[file SUBSEP name] = 1
      if (local) seen[name] = seen[name] (index(seen[name], file "|") ? "" : file "|")
    }
    END {
      for (key in pending) {
        split(key, k, SUBSEP)
        if (!((k[1] SUBSEP pending[key]) in classes)) seen[k[2]] = seen[k[2]] (index(seen[k[2]], k[1] "|") ? "" : k[1] "|")
      }
      for (name in seen) {
        count = split(seen[name], files, "|") - 1
        if (count > 1) { line = name ":"; for (i = 1; i <= count; i++) line = line " " files[i]; print line }
      }
    }' | sort)
  if [ -n "$clashes" ]; then
    echo "File-local names that repeat within $library:"
    sed "s|$PWD/||g" <<<"$clashes"
    status=1
  fi
done
[ $status -eq 0 ] && echo "No file-local name repeats within a library compiled in batches."
exit $status
