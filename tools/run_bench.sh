#!/bin/sh
# Builds the benchmarks in build-bench (Release) with as many jobs as the machine has cores and
# runs them:
#  1. tintrate_bench: every benchmark in interleaved repetitions beside its comparison, then the
#     report of each figure with its comparison, ratio, spread, target and met/missed;
#  2. tintrate_load_probe, run several times in fresh processes: from before dlopen of the
#     library to the first getTintrateControl() returning (median, min, max), and the first
#     setlocale(LC_ALL, "") of a fresh process alone, which that start-up includes;
#  3. tintrate_startup_probe, run as often: the engine's construction in a process that has the
#     library loaded, the first QC request of a fresh process, and the peak resident memory.
# Arguments are passed to tintrate_bench (e.g. --benchmark_filter=DeltaE). To measure on one
# quiet core, prefix the command with taskset -c <core>.
# Environment: TINTRATE_BENCH_DIR (build directory), TINTRATE_PROBE_RUNS (default 21),
# TINTRATE_BUILD_JOBS (default: the number of cores, nproc).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TINTRATE_BENCH_DIR:-$root/build-bench}
runs=${TINTRATE_PROBE_RUNS:-21}
jobs=${TINTRATE_BUILD_JOBS:-$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTINTRATE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" \
  --target tintrate_bench tintrate_startup_probe tintrate_load_probe >/dev/null
if [ ! -x "$build/bench/tintrate_bench" ]; then
  echo "tintrate_bench was not built: Google Benchmark or Little CMS is missing" >&2
  exit 1
fi

"$build/bench/tintrate_bench" "$@"

load="$build/bench/tintrate_load_probe"
probe="$build/bench/tintrate_startup_probe"
i=0
while [ "$i" -lt "$runs" ]; do
  "$load"
  "$load" --setlocale
  "$probe"
  i=$((i + 1))
done >"$build/bench/startup_probe.txt"
baseline=$("$probe" --baseline)

awk -v runs="$runs" -v baseline="$baseline" -v cores="$(nproc --all 2>/dev/null || echo '?')" \
  -v usable="$(nproc 2>/dev/null || echo '?')" '
function value(line, key,   n, parts, i, kv) {
  n = split(line, parts, " ")
  for (i = 1; i <= n; i++) { split(parts[i], kv, "="); if (kv[1] == key) return kv[2] + 0 }
  return -1
}
function sort(a, n,   i, j, t) {
  for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
}
function median(a, n) {
  sort(a, n)
  return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
/^load_us=/ { ns++; s[ns] = value($0, "startup_us"); l[ns] = value($0, "load_us") }
/^setlocale_us=/ { nl++; loc[nl] = value($0, "setlocale_us") }
/^construct_us=/ {
  n++; c[n] = value($0, "construct_us"); q[n] = value($0, "qc_us")
  w[n] = value($0, "warm_startup_us"); f[n] = value($0, "startup_faults")
  r = value($0, "peak_rss_kb"); if (r > rss) rss = r
  items = value($0, "items"); bad = value($0, "invalid")
}
END {
  printf "\n==== Start-up and memory (%d fresh processes each; %s cores, %s of them for this run) ====\n", ns, cores, usable
  ms = median(s, ns); lo = s[1]; hi = s[ns]  # median() sorts
  printf "start-up, before dlopen to the first getTintrateControl() returning:\n"
  printf "  median %.1f us (min %.1f, max %.1f), target <= 1000 us: %s\n", ms, lo, hi, (ms <= 1000 ? "met" : "MISSED")
  printf "  of which dlopen alone: median %.1f us\n", median(l, ns)
  printf "first setlocale(LC_ALL, \"\") of a fresh process, measured apart: median %.1f us\n", median(loc, nl)
  printf "  (the engine sets the process locale as it is constructed; LANG=%s)\n", ENVIRON["LANG"]
  printf "engine construction with the library loaded: median %.1f us; again in the same\n", median(c, n)
  printf "  process: median %.1f us (first-touch cost: %d page faults, lazy binding, locale files)\n", median(w, n), median(f, n)
  printf "first QC request (fresh process, %d items): median %.1f us\n", items, median(q, n)
  if (bad > 0) printf "warning: %d items came back invalid or unset\n", bad
  printf "peak resident memory: %d kB (process without the library engine: %d kB)\n", rss, value(baseline, "peak_rss_kb")
}' "$build/bench/startup_probe.txt"
