#!/bin/sh
# Builds the Python package and its C++ timing program in BUILD_DIR (default build-bench-python)
# and runs python/bench/bench_python.py with them; arguments go to the script (--quick, ...).
# OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE are left out of the run: they slow a current numpy.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build-bench-python}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
PYTHON=${PYTHON:-/usr/bin/python3}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTINTRATE_BUILD_PYTHON=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target tintrate_python tintrate_py_array_timing >/dev/null
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE PYTHONPATH="$BUILD/python/package" \
  "$PYTHON" "$ROOT/python/bench/bench_python.py" \
  --timing-program "$BUILD/python/tintrate_py_array_timing" "$@"
