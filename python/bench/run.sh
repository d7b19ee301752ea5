#!/bin/sh
# Builds the Python package and its C++ timing program in BUILD_DIR (default build-bench-python)
# and runs python/bench/bench_python.py with them; arguments go to the script (--quick, ...).
# OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE are left out of the run: they slow a current numpy.
# glibc is told to keep freed memory in the process (unless the caller sets these variables):
# numpy's formulations allocate and free dozens of temporaries per call, and on a virtual
# machine that hands freed pages back to its host (free page reporting) every fresh page then
# costs a fault on the host too, which made them up to 8 times slower, at random; kept pages
# give numpy its best case, so the speed-ups over numpy are not flattered.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build-bench-python}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
PYTHON=${PYTHON:-/usr/bin/python3}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTINTRATE_BUILD_PYTHON=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target tintrate_python tintrate_py_array_timing >/dev/null
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE PYTHONPATH="$BUILD/python/package" \
  MALLOC_MMAP_THRESHOLD_="${MALLOC_MMAP_THRESHOLD_:-33554432}" \
  MALLOC_TRIM_THRESHOLD_="${MALLOC_TRIM_THRESHOLD_:-17179869184}" \
  "$PYTHON" "$ROOT/python/bench/bench_python.py" \
  --timing-program "$BUILD/python/tintrate_py_array_timing" "$@"
