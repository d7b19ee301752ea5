#!/bin/sh
# Installs Tintrate into a temporary prefix and builds and runs a small host program against the
# installed package, once through CMake's find_package and once through pkg-config; then runs
# the installed tool.
#
#   tools/check_install.sh            configure and build a fresh tree, then install it
#   tools/check_install.sh BUILD_DIR  install the already built BUILD_DIR instead
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tintrate-install.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

if [ $# -ge 1 ]; then
  BUILD=$(cd "$1" && pwd)
else
  BUILD="$WORK/build"
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTINTRATE_BUILD_TESTS=OFF \
    -DTINTRATE_BUILD_BENCH=OFF -DTINTRATE_BUILD_TOOLS=OFF -DTINTRATE_INSTALL=ON
  cmake --build "$BUILD" -j "$JOBS"
fi
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log"

LIBFILE=$(find "$PREFIX" -name 'libtintrate.so.*.*' | head -n 1)
[ -n "$LIBFILE" ] || { echo "check_install: the library was not installed" >&2; exit 1; }
LIBDIR=$(dirname "$LIBFILE")
for link in libtintrate.so libtintrate.so.1; do
  [ -L "$LIBDIR/$link" ] || { echo "check_install: missing link $link" >&2; exit 1; }
done
[ -f "$PREFIX/include/tintrate/TintrateControl.h" ] || {
  echo "check_install: the headers were not installed" >&2; exit 1; }

echo "== CMake consumer"
cmake -S "$ROOT/tests/cmake-consumer" -B "$WORK/consumer" -DCMAKE_PREFIX_PATH="$PREFIX" \
  -DCMAKE_BUILD_TYPE=Release >"$WORK/consumer.log"
cmake --build "$WORK/consumer" >>"$WORK/consumer.log"
"$WORK/consumer/tintrate_consumer"

echo "== pkg-config consumer"
PKG_CONFIG_PATH="$LIBDIR/pkgconfig"
export PKG_CONFIG_PATH
${CXX:-c++} -std=c++20 "$ROOT/tests/cmake-consumer/main.cpp" -o "$WORK/pc_consumer" \
  $(pkg-config --cflags --libs tintrate) -Wl,-rpath,"$(pkg-config --variable=libdir tintrate)"
"$WORK/pc_consumer"

if [ -x "$PREFIX/bin/tintrate" ]; then
  echo "== installed tool"
  "$PREFIX/bin/tintrate" demo --format csv >/dev/null
fi
echo "check_install: OK"
