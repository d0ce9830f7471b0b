#!/usr/bin/env bash
# Checks that the build's compile commands name the checkout only where the compiler cache makes
# the path relative (CCACHE_BASEDIR): include folders, the source, the object and its dependency
# file. A path anywhere else, such as a macro holding a folder, differs in every clone and
# misses the cache there; a program finds such folders when it runs (testing/checkout_paths.h).
#   check_relative_commands.sh <build folder> <checkout>...
set -u
build="$1"
commands="$build/compile_commands.json"
shift
# The compiler cache makes paths relative to the checkout only; a build folder elsewhere is named
# by its own absolute path in every command (and the build's way back to the checkout with it),
# so such a build cannot share the cache with another clone whatever its commands say.
case "$(realpath "$build")/" in
  "$(realpath "$1")"/*) ;;
  *) echo "Skipped: the build folder $build is outside the checkout $1, so the compiler cache cannot make its paths relative."
     exit 77 ;;
esac
[ -f "$commands" ] || { echo "no $commands"; exit 1; }
status=0
for root in "$@"; do
  found=$(grep '"command":' "$commands" | awk -v root="$root" '
    {
      n = split($0, word, " ")
      for (i = 2; i <= n; i++) {
        if (index(word[i], root) == 0) continue
        if (word[i] ~ /^-I/) continue
        if (word[i - 1] ~ /^(-o|-c|-MF|-MT|-MQ|-isystem|-iquote|-idirafter|-include)$/) continue
        print word[i]
      }
    }' | sort | uniq -c | sort -rn)
  if [ -n "$found" ]; then
    echo "Compile commands name $root outside the paths the compiler cache makes relative:"
    head -n 20 <<<"$found"
    status=1
  fi
done
[ $status -eq 0 ] && echo "Every compile command names the checkout only in relative-made paths."
exit $status
