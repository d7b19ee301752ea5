#!/bin/sh
# Builds the libFuzzer harnesses (clang-14, AddressSanitizer + UndefinedBehaviorSanitizer with
# float-cast-overflow) in build-fuzz and runs each for a chosen time from its kept corpus in
# fuzz/corpus/<harness>/, at most PARALLEL harnesses at once and at low priority. New inputs go
# into build-fuzz/campaign/<harness>/ (the kept corpus stays as it is); a finding stops its
# harness, fails the run and leaves its input in build-fuzz/artifacts/. Replay one with
# build-fuzz/<harness> FILE; keep it as fuzz/corpus/<harness>/finding-<what> once mended, so that
# the fuzz_corpus_<harness> test replays it in every build.
# Prints per harness: executions, coverage (edges, features), corpus size and findings.
# Usage: tools/run_fuzz.sh [SECONDS per harness, default 600] [harness ...]
#        (PARALLEL=n, default 4; JOBS=n for the build; CXX_FUZZ=clang++-14;
#        FUZZ_RUN_DIR=folder for the new inputs, default build-fuzz/campaign)
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-600}
[ $# -gt 0 ] && shift
HARNESSES=${*:-"facade_fuzzer routine_fuzzer cli_files_fuzzer cli_arguments_fuzzer user_illuminant_fuzzer customisation_fuzzer batch_fuzzer"}
PARALLEL=${PARALLEL:-4}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=build-fuzz
CXX_FUZZ=${CXX_FUZZ:-clang++-14}
command -v "$CXX_FUZZ" >/dev/null || { echo "run_fuzz: $CXX_FUZZ not found" >&2; exit 1; }
cmake -S fuzz -B "$BUILD" -DCMAKE_CXX_COMPILER="$CXX_FUZZ" >/dev/null
cmake --build "$BUILD" -j "$JOBS"

RUN=${FUZZ_RUN_DIR:-$BUILD/campaign}
mkdir -p "$RUN" "$BUILD/artifacts"
# Per harness: extra libFuzzer options. The file loader may allocate no more than its input.
options() {
  case "$1" in
    user_illuminant_fuzzer) echo "-malloc_limit_mb=64" ;;
    *) echo "" ;;
  esac
}
run_one() {
  mkdir -p "$RUN/$1"
  # shellcheck disable=SC2046
  nice "$BUILD/$1" -max_total_time="$SECONDS_EACH" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$1-" $(options "$1") \
    "$RUN/$1" "fuzz/corpus/$1" >"$RUN/$1.log" 2>&1
}
report() {  # harness, status
  log="$RUN/$1.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  corp=$(echo "$last" | sed -n 's/.*corp: \([0-9]*\).*/\1/p')
  if [ "$2" -eq 0 ]; then
    echo "fuzz: $1 clean: ${runs:-?} executions in $SECONDS_EACH s, cov ${cov:-?} ft ${ft:-?}, corpus ${corp:-?}, 0 findings"
  else
    echo "fuzz: $1 FINDING after ${runs:-?} executions (cov ${cov:-?}); see $log" >&2
    tail -n 40 "$log" >&2
  fi
}

status=0
running=""
count=0
for harness in $HARNESSES; do
  [ -x "$BUILD/$harness" ] || { echo "run_fuzz: no harness $harness" >&2; exit 1; }
  if [ "$count" -ge "$PARALLEL" ]; then
    # Wait for the oldest harness before starting another.
    entry=${running%% *}
    running=${running#* }
    pid=${entry%%:*}
    if wait "$pid"; then report "${entry#*:}" 0; else report "${entry#*:}" 1; status=1; fi
    count=$((count - 1))
  fi
  run_one "$harness" &
  running="$running$!:$harness "
  running=${running# }
  count=$((count + 1))
done
for entry in $running; do
  pid=${entry%%:*}
  if wait "$pid"; then report "${entry#*:}" 0; else report "${entry#*:}" 1; status=1; fi
done
exit "$status"
