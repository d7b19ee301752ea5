#!/bin/sh
# Builds the benchmarks in build-bench (Release) and runs them:
#  1. tintrate_bench: every benchmark side by side with its comparison, then the ratio report;
#  2. tintrate_startup_probe, run several times in fresh processes: the first
#     getTintrateControl() (median, min, max), the first QC request of a fresh process, and the
#     peak resident memory of a process that starts the engine and runs the QC request.
# Arguments are passed to tintrate_bench (e.g. --benchmark_filter=DeltaE).
# Environment: TINTRATE_BENCH_DIR (build directory), TINTRATE_PROBE_RUNS (default 21).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TINTRATE_BENCH_DIR:-$root/build-bench}
runs=${TINTRATE_PROBE_RUNS:-21}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTINTRATE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j8 --target tintrate_bench tintrate_startup_probe >/dev/null
if [ ! -x "$build/bench/tintrate_bench" ]; then
  echo "tintrate_bench was not built: Google Benchmark or Little CMS is missing" >&2
  exit 1
fi

"$build/bench/tintrate_bench" "$@"

probe="$build/bench/tintrate_startup_probe"
i=0
while [ "$i" -lt "$runs" ]; do
  "$probe"
  i=$((i + 1))
done >"$build/bench/startup_probe.txt"
baseline=$("$probe" --baseline)

awk -v runs="$runs" -v baseline="$baseline" '
function value(line, key,   n, parts, i, kv) {
  n = split(line, parts, " ")
  for (i = 1; i <= n; i++) { split(parts[i], kv, "="); if (kv[1] == key) return kv[2] + 0 }
  return -1
}
function median(a, n,   i, j, t) {
  for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{
  n++; s[n] = value($0, "startup_us"); q[n] = value($0, "qc_us")
  w[n] = value($0, "warm_startup_us"); f[n] = value($0, "startup_faults")
  r = value($0, "peak_rss_kb"); if (r > rss) rss = r
  items = value($0, "items"); bad = value($0, "invalid")
}
END {
  printf "\n==== Start-up and memory (%d fresh processes) ====\n", n
  ms = median(s, n); lo = s[1]; hi = s[n]
  printf "first getTintrateControl():   median %.1f us (min %.1f, max %.1f), target <= 1000 us: %s\n", ms, lo, hi, (ms <= 1000 ? "met" : "MISSED")
  printf "  the same construction again in the warm process: median %.1f us; the difference is\n", median(w, n)
  printf "  first-touch cost: %d page faults, lazy symbol binding, locale files (LANG=%s)\n", median(f, n), ENVIRON["LANG"]
  mq = median(q, n)
  printf "first QC request (cold, %d items): median %.1f us\n", items, mq
  if (bad > 0) printf "warning: %d items came back invalid or unset\n", bad
  printf "peak resident memory:         %d kB (process without the library engine: %d kB)\n", rss, value(baseline, "peak_rss_kb")
}' "$build/bench/startup_probe.txt"
