#!/bin/sh
# Builds the library and the tests with ThreadSanitizer (-DTINTRATE_TSAN=ON, -O1) in build-tsan
# and runs every test labelled "tsan"; any data race or other report fails the run.
#
# The label: a test that runs code on several threads carries the CTest label "tsan". For the
# subsystem test programs of tests/CMakeLists.txt, add the folder to TINTRATE_THREADED_TEST_DIRS
# (every test of that program then runs here); for another program discovered with
# gtest_discover_tests, pass PROPERTIES LABELS tsan; for a test added with add_test, use
# set_tests_properties(name PROPERTIES LABELS tsan).
# Usage: tools/run_tsan.sh   (BUILD_DIR=folder, JOBS=n limits the parallel compile and test jobs)
set -eu
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=${BUILD_DIR:-build-tsan}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DTINTRATE_TSAN=ON -DTINTRATE_BUILD_BENCH=OFF -DTINTRATE_INSTALL=OFF
cmake --build "$BUILD" -j "$JOBS"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}"
export TSAN_OPTIONS
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" -L tsan --no-tests=error
