#!/usr/bin/env bash
# Installs the build into a scratch prefix as a user would, then checks what a user gets: every
# installed header compiles alone as C11 and as C++, and programs find and link the libraries
# through the CMake package and through pkg-config. One of them is the engine example of the
# documentation, which must build without a warning and run to success.
#
#   check_install.sh BUILD_DIR SOURCE_DIR C_COMPILER CXX_COMPILER LIBDIR
#
# LIBDIR is where the build installs the libraries, below the prefix.
set -euo pipefail
build=$1 consumer=$2/tests/install/consumer example=$2/examples/denoise.c cc=$3 cxx=$4 install_libdir=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

cd "$prefix/include"
headers=$(find mcnr -name '*.h' | sort)
[[ -n $headers ]] || { echo "No headers were installed" >&2; exit 1; }
for header in $headers; do
  printf "#include <%s>\ntypedef int nothing_else;\n" "$header" >"$work/alone.c"
  "$cc" -std=c11 -pedantic -Wall -Wextra -Werror -I. -fsyntax-only "$work/alone.c" ||
    { echo "$header does not compile alone as C11" >&2; exit 1; }
  "$cxx" -std=c++17 -pedantic -Wall -Wextra -Werror -I. -fsyntax-only -x c++ "$work/alone.c" ||
    { echo "$header does not compile alone as C++" >&2; exit 1; }
done

cmake -S "$consumer" -B "$work/package" -DCMAKE_PREFIX_PATH="$prefix" -DMCNR_EXAMPLE="$example" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="-Wall -Wextra -pedantic -Werror" \
  --log-level=WARNING >/dev/null
cmake --build "$work/package" >/dev/null
"$work/package/consumer"
"$work/package/example"

PKG_CONFIG_PATH=$prefix/$install_libdir/pkgconfig
export PKG_CONFIG_PATH
libdir=$(pkg-config --variable=libdir mcnr)
# shellcheck disable=SC2046 # The flags are words.
"$cc" -std=c11 "$consumer/consumer.c" $(pkg-config --cflags --libs mcnr) -o "$work/pkg-consumer"
LD_LIBRARY_PATH=$libdir "$work/pkg-consumer"
# shellcheck disable=SC2046
"$cc" -std=c11 -pedantic -Wall -Wextra -Werror "$example" $(pkg-config --cflags --libs mcnr) -lm \
  -o "$work/pkg-example"
LD_LIBRARY_PATH=$libdir "$work/pkg-example" >/dev/null
echo "Installed headers, CMake package and pkg-config file work, and so does the example"
