#!/bin/sh
# Runs every test program under Valgrind memcheck; any error or definite leak fails the run.
# Builds the library and the tests without sanitizers (-O1 -g) in the given build folder first.
# Usage: tools/run_valgrind.sh [build folder, default build-valgrind]   (JOBS=n: parallel jobs)
set -eu
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=${1:-build-valgrind}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DTINTRATE_SANITIZE=OFF -DTINTRATE_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$JOBS"
LOGS="$BUILD/valgrind"
rm -rf "$LOGS"
mkdir -p "$LOGS"
# One memcheck run per test program, JOBS at a time, from the folder ctest runs them in.
find "$BUILD/tests" -maxdepth 2 -type f -name 'tests_*' -perm -u+x | sort >"$LOGS/programs"
[ -s "$LOGS/programs" ] || { echo "no test programs in $BUILD/tests" >&2; exit 1; }
status=0
# shellcheck disable=SC2016  # the inner script expands its own arguments
xargs -P "$JOBS" -I{} sh -c '
  name=$(basename "$1")
  cd "$(dirname "$1")"
  if valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
       --track-origins=yes --log-file="$2/$name.log" "./$name" --gtest_brief=1 >"$2/$name.out" 2>&1; then
    echo "valgrind: $name clean"
  else
    echo "valgrind: $name FAILED (see $2/$name.log)"; exit 1
  fi' _ {} "$(cd "$LOGS" && pwd)" <"$LOGS/programs" || status=1
if [ "$status" -ne 0 ]; then
  for log in "$LOGS"/*.log; do grep -q "ERROR SUMMARY: [1-9]" "$log" && cat "$log"; done
  tail -n 20 "$LOGS"/*.out
fi
exit "$status"
