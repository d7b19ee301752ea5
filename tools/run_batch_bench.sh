#!/bin/sh
# Batch figures in one table: builds the benchmarks and the tool in build-bench (Release),
# generates a batch of 43-point spectra (the standard first, one specimen per CSV line), and
# measures
#  - `tintrate compare` end to end on one thread (CSV in, CSV out, D65, A and F11, the demo's
#    items) against its arithmetic floor (BM_BatchEndToEndFloor);
#  - the speed-up on 2, 4, 8 ... threads up to the machine's cores (--threads N: N workers, beside
#    the pipeline's own reading, writing and feeding threads), and on all cores without the summary
#    and with the report sent to /dev/null (the pipeline alone, informative);
#  - the speed-up on 2, 4, 8 ... cores: the process confined to cores 0 .. N-1 (taskset) with the
#    tool's default thread count for them (its workers and pipeline threads share those cores);
#  - the peak resident memory per sample with the summary, and with --no-summary at the full
#    and at a quarter of the count (it should not grow);
#  - the batch API alone (BM_BatchCompare/threads:1) against the arithmetic floor of its items
#    (BM_BatchFloor), per sample and condition;
#  - the machine's own ceilings (BM_MachineCeiling, informative): the speed-up on N threads of a
#    register-only kernel and of a memory stream, the same work on every thread.
# Usage: tools/run_batch_bench.sh   (TINTRATE_BATCH_SAMPLES, default 1000000;
#        TINTRATE_BENCH_DIR, default build-bench; TINTRATE_BUILD_JOBS, default nproc;
#        TINTRATE_BATCH_ROUNDS, default 3: tool runs per figure, interleaved;
#        TINTRATE_BATCH_CORE: a core the one-thread runs are pinned to, as the benchmarks are with
#        taskset, since one unpinned thread on a shared machine varies by +-20 % and more)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TINTRATE_BENCH_DIR:-$root/build-bench}
count=${TINTRATE_BATCH_SAMPLES:-1000000}
cores=$(nproc)
jobs=${TINTRATE_BUILD_JOBS:-$cores}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTINTRATE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target tintrate_bench tintrate_batch_input tintrate_cli >/dev/null
tool="$build/cli/tintrate"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

"$build/bench/tintrate_batch_input" "$count" >"$work/batch.csv"
"$build/bench/tintrate_batch_input" $((count / 4)) >"$work/quarter.csv"

# run THREADS FILE [OPTIONS...]: prints "seconds peak-kB". The report goes to a new file each
# time: the previous run's report is removed before the clock starts, so that a run does not
# also time the file system freeing the last one (about 0.1 s for 270 MB, paid in the rename).
# REPORT=/dev/null sends the report there instead.
# CORES=N confines the run to cores 0 .. N-1 and leaves the thread count to the tool (THREADS is
# then ignored).
run() {
  threads=$1
  file=$2
  shift 2
  rm -f "$work/out.csv"
  pin=
  [ "$threads" -eq 1 ] && [ -n "${TINTRATE_BATCH_CORE:-}" ] && pin="taskset -c $TINTRATE_BATCH_CORE"
  count="--threads $threads"
  if [ -n "${CORES:-}" ]; then
    pin="taskset -c 0-$((CORES - 1))"
    count=
  fi
  # shellcheck disable=SC2086
  /usr/bin/time -f "%e %M" -o "$work/time.txt" $pin "$tool" compare "$file" -i D65 -i A -i F11 \
    --format csv --output "${REPORT:-$work/out.csv}" $count "$@" 2>/dev/null
  cat "$work/time.txt"
}

# The thread counts 1, 2, 4, 8 ... and the machine's cores, run in interleaved rounds so that a
# change of load on a shared machine falls on every count alike; each figure is the median.
counts=1
threads=2
while [ "$threads" -le "$cores" ]; do
  counts="$counts $threads"
  threads=$((threads * 2))
done
[ $((threads / 2)) -eq "$cores" ] || counts="$counts $cores"
rounds=${TINTRATE_BATCH_ROUNDS:-3}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$work/runs.txt"
round=1
while [ "$round" -le "$rounds" ]; do
  for threads in $counts; do
    echo "e2e $threads $(run "$threads" "$work/batch.csv")" >>"$work/runs.txt"
    [ "$threads" -eq 1 ] ||
      echo "cores $threads $(CORES=$threads run 1 "$work/batch.csv")" >>"$work/runs.txt"
  done
  for threads in 1 "$cores"; do
    echo "pipeline $threads $(REPORT=/dev/null run "$threads" "$work/batch.csv" --no-summary)" \
      >>"$work/runs.txt"
  done
  echo "nosummary-full 1 $(run "$cores" "$work/batch.csv" --no-summary)" >>"$work/runs.txt"
  echo "nosummary-quarter 1 $(run "$cores" "$work/quarter.csv" --no-summary)" >>"$work/runs.txt"
  round=$((round + 1))
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

"$build/bench/tintrate_bench" --benchmark_filter='^(BM_Batch|BM_MachineCeiling)' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$work/bench.json" \
  --benchmark_out_format=json >/dev/null 2>&1

/usr/bin/python3 - "$work/runs.txt" "$work/bench.json" "$count" "$cores" "$rounds" \
  "$load_before" "$load_after" "${TINTRATE_BATCH_CORE:-}" <<'EOF'
import json, statistics, sys
runs_file, bench_file = sys.argv[1], sys.argv[2]
count, cores, rounds = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
load_before, load_after, core = sys.argv[6], sys.argv[7], sys.argv[8]
samples = {}
for line in open(runs_file):
    kind, threads, seconds, kb = line.split()
    samples.setdefault((kind, int(threads)), []).append((float(seconds), int(kb)))
# Median time, largest peak memory of each kind of run.
runs = {key: (statistics.median(s for s, _ in v), max(k for _, k in v)) for key, v in samples.items()}
bench = {}
ceiling = {}  # (memory, threads) -> values per second
for b in json.load(open(bench_file))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    if b["run_name"].startswith("BM_MachineCeiling/"):
        memory = int(b["run_name"].split("memory:")[1].split("/")[0])
        ceiling[(memory, int(b["threads"]))] = b["values_per_second"]
    else:
        bench[b["run_name"]] = b["ns_per_sample"] * 1e9  # seconds per sample -> ns
conditions = 3
floor_e2e = bench.get("BM_BatchEndToEndFloor")
floor = bench.get("BM_BatchFloor")
api = bench.get("BM_BatchCompare/threads:1/process_time/real_time")
one = runs[("e2e", 1)]
us = one[0] / count * 1e6
def status(ok):
    return "met" if ok else "MISSED"
print(f"\n==== Batch comparison: {count} generated 43-point spectra x {conditions} illuminants "
      f"(D65, A, F11, 10 deg), the demo's 41 items, CSV in and out; nproc = {cores} ====")
print(f"tool runs: median of {rounds} interleaved rounds; load average {load_before} before, "
      f"{load_after} after" + (f"; one-thread runs pinned to core {core}" if core else ""))
print(f"{'figure':58} {'measured':>16} {'target':>12}  status")
print(f"{'end to end, 1 thread (time per sample)':58} {us:13.2f} us {'<= 5 us':>12}  {status(us <= 5)}")
if floor_e2e:
    print(f"{'  its arithmetic floor (read 43 numbers, items, write 41)':58} {floor_e2e/1000:13.2f} us"
          f" {'':>12}  ratio {us*1000/floor_e2e:.2f}")
for (kind, threads), (seconds, kb) in sorted(runs.items()):
    if kind != "e2e" or threads == 1:
        continue
    speedup = one[0] / seconds
    print(f"{'  speed-up on %d threads (--threads %d)' % (threads, threads):58} {speedup:15.2f}x {'>= %.1fx' % (0.7*threads):>12}"
          f"  {status(speedup >= 0.7 * threads)}")
for (kind, cores_used), (seconds, kb) in sorted(runs.items()):
    if kind != "cores":
        continue
    speedup = one[0] / seconds
    print(f"{'  speed-up on %d cores (taskset, the default threads)' % cores_used:58} {speedup:15.2f}x"
          f" {'>= %.1fx' % (0.7*cores_used):>12}  {status(speedup >= 0.7 * cores_used)}")
if ("pipeline", 1) in runs and ("pipeline", cores) in runs:
    pipeline = runs[("pipeline", 1)][0] / runs[("pipeline", cores)][0]
    print(f"{'  without summary, report to /dev/null: speed-up on %d' % cores:58} {pipeline:15.2f}x"
          f" {'':>12}  (informative)")
per_sample = one[1] * 1024 / count
print(f"{'peak memory with the summary (1 thread)':58} {per_sample:10.0f} B/sample {'<= 350 B':>12}"
      f"  {status(per_sample <= 350)}")
full, quarter = runs[("nosummary-full", 1)][1], runs[("nosummary-quarter", 1)][1]
print(f"{'peak memory --no-summary, %d and %d samples' % (count, count // 4):58}"
      f" {full/1024:6.1f} / {quarter/1024:5.1f} MB {'constant':>12}  {status(full <= 1.25 * quarter)}")
if api and floor:
    ratio = api / floor
    print(f"{'batch API alone, per sample and condition (1 thread)':58} {api/conditions:13.0f} ns"
          f" {'<= 1.5 floor':>12}  {status(ratio <= 1.5)}")
    print(f"{'  arithmetic floor of its items, per sample and condition':58} {floor/conditions:13.0f} ns"
          f" {'':>12}  ratio {ratio:.2f}")
for name, ns in sorted(bench.items()):
    if name.startswith("BM_BatchCompare/threads:") and not name.startswith("BM_BatchCompare/threads:1/"):
        threads = int(name.split(":")[1].split("/")[0])
        print(f"{'  batch API on %d threads: speed-up' % threads:58} {api/ns:15.2f}x")
for memory, what in ((0, "a register-only kernel"), (1, "a memory stream")):
    if (memory, 1) not in ceiling:
        continue
    ups = ", ".join(f"{t}: {ceiling[(memory, t)] / ceiling[(memory, 1)]:.1f}x"
                    for t in sorted(t for m, t in ceiling if m == memory and t > 1))
    print(f"{'machine ceiling, %s, speed-up on' % what:58} {ups}  (informative)")
EOF
