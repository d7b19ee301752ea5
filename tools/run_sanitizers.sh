#!/bin/sh
# Builds the library and the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# including float-cast-overflow (a double converted to an integer it does not fit)
# (-DTINTRATE_SANITIZE=ON, -O1) in build-asan and runs the tests; any finding fails the run. The
# install check is left to the normal build: a consumer built without the sanitizers cannot load
# a sanitized library.
# Usage: tools/run_sanitizers.sh   (JOBS=n limits the parallel compile and test jobs)
set -eu
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=${BUILD_DIR:-build-asan}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DTINTRATE_SANITIZE=ON -DTINTRATE_BUILD_BENCH=OFF -DTINTRATE_INSTALL=OFF
cmake --build "$BUILD" -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS UBSAN_OPTIONS
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
