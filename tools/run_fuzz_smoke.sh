#!/bin/sh
# Builds the libFuzzer harnesses (clang-14, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz and runs each for FUZZ_SECONDS (default 30) seconds from its seed corpus in
# fuzz/corpus/, the three in parallel. A finding fails the run; its input is kept in
# build-fuzz/artifacts/ (replay: build-fuzz/<harness> <file>). Installs nothing: clang-14 and
# libclang-rt-14-dev come from tools/bootstrap.sh.
# Usage: tools/run_fuzz_smoke.sh   (FUZZ_SECONDS=n, JOBS=n for the build)
set -eu
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
SECONDS_EACH=${FUZZ_SECONDS:-30}
BUILD=build-fuzz
CXX_FUZZ=${CXX_FUZZ:-clang++-14}
command -v "$CXX_FUZZ" >/dev/null || { echo "run_fuzz_smoke: $CXX_FUZZ not found" >&2; exit 1; }
cmake -S fuzz -B "$BUILD" -DCMAKE_CXX_COMPILER="$CXX_FUZZ"
cmake --build "$BUILD" -j "$JOBS"

RUN="$BUILD/smoke"
rm -rf "$RUN"
mkdir -p "$RUN" "$BUILD/artifacts"
# Per harness: extra libFuzzer options. The file loader may allocate no more than its input.
options() {
  case "$1" in
    user_illuminant_fuzzer) echo "-malloc_limit_mb=64" ;;
    *) echo "" ;;
  esac
}
pids=""
for harness in facade_fuzzer user_illuminant_fuzzer customisation_fuzzer; do
  mkdir -p "$RUN/$harness"
  # The new inputs go into a scratch corpus; the committed seeds stay as they are.
  # shellcheck disable=SC2046
  "$BUILD/$harness" -max_total_time="$SECONDS_EACH" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$harness-" $(options "$harness") \
    "$RUN/$harness" "fuzz/corpus/$harness" >"$RUN/$harness.log" 2>&1 &
  pids="$pids $!:$harness"
done
status=0
for entry in $pids; do
  pid=${entry%%:*}
  harness=${entry#*:}
  if wait "$pid"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$RUN/$harness.log")
    echo "fuzz smoke: $harness clean, ${runs:-?} runs in ${SECONDS_EACH} s"
  else
    echo "fuzz smoke: $harness FAILED" >&2
    tail -n 60 "$RUN/$harness.log" >&2
    status=1
  fi
done
exit "$status"
