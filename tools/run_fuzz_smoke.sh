#!/bin/sh
# The short fuzz run of CI: every harness for FUZZ_SECONDS (default 30) seconds from its kept
# corpus in fuzz/corpus/, PARALLEL (default 3) at once, with the new inputs in a scratch folder
# (build-fuzz/smoke) that starts empty. A finding fails the run; see tools/run_fuzz.sh, which
# runs the harnesses for any chosen time. Installs nothing: clang-14 and libclang-rt-14-dev come
# from tools/bootstrap.sh.
# Usage: tools/run_fuzz_smoke.sh   (FUZZ_SECONDS=n, PARALLEL=n, JOBS=n for the build)
set -eu
cd "$(dirname "$0")/.."
rm -rf build-fuzz/smoke
FUZZ_RUN_DIR=build-fuzz/smoke PARALLEL=${PARALLEL:-3} exec tools/run_fuzz.sh "${FUZZ_SECONDS:-30}"
