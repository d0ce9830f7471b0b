#!/usr/bin/env bash
# Checks that each binary given carries the release hardening: immediate binding with read-only
# relocations, the stack protector and the fortified library calls.
set -u
status=0
for binary in "$@"; do
  dynamic=$(readelf -d "$binary" 2>/dev/null)
  symbols=$(readelf --dyn-syms -W "$binary" 2>/dev/null)
  headers=$(readelf -l -W "$binary" 2>/dev/null)
  problems=()
  grep -qE 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || problems+=("no BIND_NOW")
  grep -q 'GNU_RELRO' <<<"$headers" || problems+=("no RELRO")
  grep -q '__stack_chk_fail' <<<"$symbols" || problems+=("no stack protector")
  grep -qE '__[a-z0-9_]+_chk' <<<"$symbols" || problems+=("no fortified calls")
  if [ ${#problems[@]} -gt 0 ]; then
    echo "$(basename "$binary"): ${problems[*]}"
    status=1
  else
    echo "$(basename "$binary"): hardened"
  fi
done
exit $status
