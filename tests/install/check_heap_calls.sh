#!/usr/bin/env bash
# Checks that the libraries take heap memory only through the C library's functions, which the
# tests' heap watch sees: neither calls operator new or delete.
#
#   check_heap_calls.sh LIBRARY...
set -euo pipefail

failed=0
for lib in "$@"; do
  calls=$(nm -D --undefined-only "$lib" | awk '{ print $2 }' | grep -E '^_Z(nw|na|dl|da)' || true)
  if [[ -n $calls ]]; then
    printf '%s calls operator new or delete:\n%s\n' "$(basename "$lib")" "$calls" >&2
    failed=1
  fi
done

((failed == 0)) && echo "The libraries take heap memory through the C library alone"
exit "$failed"
