#!/usr/bin/env bash
# Checks that the build types beside Release (whose binaries build_hardening reads) compile and
# link the tree hardened: configures the checkout (engine alone) for each in a scratch folder and
# reads the commands it would run. Debug has no checked calls (they need the optimiser).
#   check_hardening_flags.sh <checkout>
set -u
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for type in RelWithDebInfo Debug; do
  build=$scratch/$type
  if ! cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=$type -DVELTRIM_WITH_DESKTOP=OFF \
       -DVELTRIM_TEST_SCOPE=none >"$scratch/$type.log" 2>&1; then
    echo "$type: cannot configure"; cat "$scratch/$type.log"; status=1; continue
  fi
  command=$(grep -m1 -o '"command": "[^"]*engine/core/[^"]*' "$build/compile_commands.json")
  wanted=(-fstack-protector-strong -fstack-clash-protection -Werror=format-security)
  [ "$type" != Debug ] && wanted+=(-D_FORTIFY_SOURCE=2)
  problems=()
  for flag in "${wanted[@]}"; do
    grep -q -- " $flag " <<<"$command " || problems+=("no $flag")
  done
  grep -q -- '-z,relro,-z,now' "$build/build.ninja" || problems+=("no -z relro,now")
  if [ ${#problems[@]} -gt 0 ]; then
    echo "$type: ${problems[*]}"; status=1
  else
    echo "$type: hardened"
  fi
done
exit $status
