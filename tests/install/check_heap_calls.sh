#!/usr/bin/env bash
# Checks that the libraries take heap memory only through the C library's functions, which the
# tests' heap watch sees: neither calls operator new or delete.
#
#   check_heap_calls.sh LIBRARY...
set -euo pipefail
(($# > 0)) || { echo "No library to check" >&2; exit 1; }

failed=0
for lib in "$@"; do
  symbols=$(nm -D --undefined-only "$lib" | awk '{ print $2 }')
  calls=$(grep -E '^_Z(nw|na|dl|da)' <<<"$symbols" || true)
  if [[ -n $calls ]]; then
    printf '%s calls operator new or delete:\n%s\n' "$(basename "$lib")" "$calls" >&2
    failed=1
  fi
done

((failed == 0)) && echo "The libraries take heap memory through the C library alone"
exit "$failed"
