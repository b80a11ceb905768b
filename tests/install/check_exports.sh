#!/usr/bin/env bash
# Checks that each library exports what its installed headers declare and nothing else: every
# exported symbol is declared there, and every declaration, but for the platform's optional (weak)
# services, is exported.
#
#   check_exports.sh SOURCE_DIR C_COMPILER LIBMCNR LIBMCNR_PLATFORM
set -euo pipefail
export LC_ALL=C # The order that sort and comm agree on.
source=$1 cc=$2 libmcnr=$3 libplatform=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The names that the headers below ROOT declare with default visibility, one a line, each followed
# by " weak" where it may be missing. The preprocessor expands the visibility macros, so that every
# declaration is one statement marked visibility("default").
declared() {
  local root=$1
  (cd "$root" && find mcnr -name '*.h' | sort | sed 's/.*/#include <&>/') >"$work/all.c"
  "$cc" -E -P -I"$source/include" -I"$source/platform/include" "$work/all.c" | tr '\n' ' ' |
    perl -ne '
      while (/([^;{}]*visibility\("default"\)[^;{}]*)/g) {
        my $decl = $1;
        my $weak = $decl =~ /__attribute__\s*\(\(\s*weak\s*\)\)/ ? " weak" : "";
        # Attributes hold parentheses of their own; what is left is a plain declaration.
        1 while $decl =~ s/__attribute__\s*\(\((?:[^()]|\((?:[^()]|\([^()]*\))*\))*\)\)//g;
        if ($decl =~ /(\w+)\s*\(/ or $decl =~ /(\w+)\s*(?:\[[^\]]*\])?\s*$/) { print "$1$weak\n" }
      }' | sort -u
}

exported() { nm -D --defined-only "$1" | awk '{ print $3 }' | sort -u; }

# The platform's headers are included by the engine's, so the engine's own are what is left.
declared "$source/platform/include" >"$work/platform.decl"
declared "$source/include" | comm -23 - "$work/platform.decl" >"$work/mcnr.decl"

# libmcnr's vector kernels ask the platform which of their builds to run. The answer's type is
# C++, so no installed header can declare it, yet it must cross between the two libraries.
echo zsu_get_backend | sort -u -o "$work/platform.decl" - "$work/platform.decl"

failed=0
# Prints LABEL and the lines of the list, and marks the check failed, unless the list is empty.
report() {
  [[ -z $2 ]] && return
  printf '%s:\n%s\n' "$1" "$2" >&2
  failed=1
}

for lib in mcnr platform; do
  file=$libmcnr
  [[ $lib == mcnr ]] || file=$libplatform
  exported "$file" >"$work/$lib.sym"
  sed 's/ weak$//' "$work/$lib.decl" | sort -u >"$work/$lib.names"
  report "$(basename "$file") exports what no installed header declares" \
    "$(comm -23 "$work/$lib.sym" "$work/$lib.names")"
  report "$(basename "$file") does not export what its headers declare" \
    "$(grep -v ' weak$' "$work/$lib.decl" | comm -23 - "$work/$lib.sym")"
done

((failed == 0)) && echo "Each library exports its installed interface and nothing else"
exit "$failed"
