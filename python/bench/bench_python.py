#!/usr/bin/python3
"""Benchmarks of the Python package against the C++ array routines, against the numpy
formulations a Python user writes today, and of tintrate.dask on one and two local workers.

Each figure is the median of interleaved rounds measured side by side in this run; the table
gives both times, their ratio, the target and whether it is met, with the machine's core count.

    bench_python.py                 the full sizes (1 M spectra and pairs, a 2048² cube)
    bench_python.py --quick         small sizes: checks that the script runs
    bench_python.py --skip-dask     without the cluster measurement
    bench_python.py --threads 1 8   only these thread counts

Run it with the build tree's package first on PYTHONPATH (python/bench/run.sh does), and
for the numpy figures without OPENBLAS_CORETYPE / OPENBLAS_L2_SIZE in the environment and with
glibc keeping freed memory (run.sh says why).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import tintrate

HERE = os.path.dirname(os.path.abspath(__file__))


# ---- numpy formulations --------------------------------------------------------------------


def numpy_spectra_to_Lab(spectra, weights, white):
    """CIE 15 XYZ by einsum with the library's weights (percent reflectance), then CIELAB."""
    xyz = np.einsum("...j,ij->...i", spectra, weights) / 100.0
    t = xyz / white
    f = np.where(t > (24.0 / 116.0) ** 3, np.cbrt(t), (841.0 / 108.0) * t + 16.0 / 116.0)
    return np.stack([116.0 * f[..., 1] - 16.0, 500.0 * (f[..., 0] - f[..., 1]),
                     200.0 * (f[..., 1] - f[..., 2])], axis=-1)


def numpy_ciede2000(lab1, lab2, k_L=1.0, k_C=1.0, k_H=1.0):
    """CIEDE2000 (CIE 142-2001) vectorised in numpy, as Sharma, Wu and Dalal (2005) state it."""
    L1, a1, b1 = lab1[..., 0], lab1[..., 1], lab1[..., 2]
    L2, a2, b2 = lab2[..., 0], lab2[..., 1], lab2[..., 2]
    C_bar = 0.5 * (np.hypot(a1, b1) + np.hypot(a2, b2))
    C7 = C_bar ** 7
    G = 0.5 * (1.0 - np.sqrt(C7 / (C7 + 25.0 ** 7)))
    a1p, a2p = (1.0 + G) * a1, (1.0 + G) * a2
    C1p, C2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1p = np.degrees(np.arctan2(b1, a1p)) % 360.0
    h2p = np.degrees(np.arctan2(b2, a2p)) % 360.0
    dLp = L2 - L1
    dCp = C2p - C1p
    product = C1p * C2p
    dhp = h2p - h1p
    dhp = np.where(dhp > 180.0, dhp - 360.0, np.where(dhp < -180.0, dhp + 360.0, dhp))
    dhp = np.where(product == 0.0, 0.0, dhp)
    dHp = 2.0 * np.sqrt(product) * np.sin(np.radians(dhp) / 2.0)
    Lp_bar = 0.5 * (L1 + L2)
    Cp_bar = 0.5 * (C1p + C2p)
    h_sum = h1p + h2p
    hp_bar = np.where(np.abs(h1p - h2p) <= 180.0, 0.5 * h_sum,
                      np.where(h_sum < 360.0, 0.5 * (h_sum + 360.0), 0.5 * (h_sum - 360.0)))
    hp_bar = np.where(product == 0.0, h_sum, hp_bar)
    T = (1.0 - 0.17 * np.cos(np.radians(hp_bar - 30.0)) + 0.24 * np.cos(np.radians(2 * hp_bar))
         + 0.32 * np.cos(np.radians(3 * hp_bar + 6.0)) - 0.20 * np.cos(np.radians(4 * hp_bar - 63.0)))
    d_theta = 30.0 * np.exp(-(((hp_bar - 275.0) / 25.0) ** 2))
    Cp7 = Cp_bar ** 7
    R_C = 2.0 * np.sqrt(Cp7 / (Cp7 + 25.0 ** 7))
    L50 = (Lp_bar - 50.0) ** 2
    S_L = 1.0 + 0.015 * L50 / np.sqrt(20.0 + L50)
    S_C = 1.0 + 0.045 * Cp_bar
    S_H = 1.0 + 0.015 * Cp_bar * T
    R_T = -np.sin(np.radians(2.0 * d_theta)) * R_C
    l, c, h = dLp / (k_L * S_L), dCp / (k_C * S_C), dHp / (k_H * S_H)
    return np.sqrt(l * l + c * c + h * h + R_T * c * h)


# ---- measurement ---------------------------------------------------------------------------


def median_time(function, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


class CppTiming:
    """The C++ timing program, started once on the benchmark's arrays and asked for one
    measurement at a time, so that its figures interleave finely with the Python ones."""

    def __init__(self, program, count, spectra, pairs):
        self.folder = tempfile.TemporaryDirectory()
        paths = []
        for name, data in (("spectra", spectra), ("pairs", pairs)):
            path = os.path.join(self.folder.name, name)
            np.ascontiguousarray(data, dtype=np.float64).tofile(path)
            paths.append(path)
        self.process = subprocess.Popen([program, str(count)] + paths, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def time(self, operation, repeats, threads=1, schedule="static"):
        self.process.stdin.write(f"{operation} {repeats} {threads} {schedule}\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            raise RuntimeError(f"the timing program stopped (status {self.process.wait()})")
        return float(answer)

    def close(self):
        self.process.stdin.close()
        self.process.wait()
        self.folder.cleanup()


def interleaved(measures, rounds):
    """Medians of measures run in turn, round by round, so slow phases hit all alike."""
    samples = {name: [] for name in measures}
    for _ in range(rounds):
        for name, measure in measures.items():
            samples[name].append(measure())
    return {name: statistics.median(v) for name, v in samples.items()}


def data(count, seed=7):
    rng = np.random.default_rng(seed)
    x = np.linspace(0.0, 1.0, 43)
    centres = rng.uniform(0.0, 1.0, (count, 1))
    spectra = 5.0 + 85.0 * np.exp(-0.5 * ((x - centres) / 0.2) ** 2)
    lab1 = np.column_stack([rng.uniform(0, 100, count), rng.uniform(-100, 100, count),
                            rng.uniform(-100, 100, count)])
    lab2 = lab1 + rng.normal(0.0, 3.0, (count, 3))
    return spectra, lab1, lab2


def cube_function(i, j, k):
    return 45.0 + 40.0 * np.sin(0.0013 * i + 0.21 * k) * np.cos(0.0007 * j - 0.11 * k)


def dask_times(size, workers_list, rounds):
    import dask.array as da
    from dask.distributed import Client, LocalCluster, wait
    import tintrate.dask as td
    bands = np.arange(400.0, 701.0, 10.0)
    chunk = max(64, size // 8)
    out = {}
    for workers in workers_list:
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          host="127.0.0.1", dashboard_address=None) as cluster, \
                Client(cluster) as client:
            cube = da.fromfunction(cube_function, shape=(size, size, 31),
                                   chunks=(chunk, chunk, 31), dtype=np.float64).persist()
            wait(cube)

            runs = iter(range(1000))

            def run():
                # A fresh key each time: the cluster cannot answer from an earlier result.
                lab = td.map_colour_function(tintrate.sd_to_Lab, cube, 3, 31, wavelengths=bands,
                                             name=f"bench-lab-{workers}-{next(runs)}")
                lab = lab.persist()
                wait(lab)
                client.cancel(lab)

            run()  # workers import the package and warm up
            out[workers] = median_time(run, rounds)
            client.cancel(cube)
    return out


def row(name, ours, other, ratio, target, met):
    return f"| {name} | {ours * 1e3:.1f} ms | {other * 1e3:.1f} ms | {ratio:.2f} | {target} | " \
           f"{'met' if met else 'MISSED'} |"


def mark(ratio, target):
    return f"{ratio:.2f} {'met' if ratio >= target else 'MISSED'}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="small sizes, to check the script")
    parser.add_argument("--skip-dask", action="store_true")
    parser.add_argument("--timing-program", default=os.environ.get("TINTRATE_ARRAY_TIMING"),
                        help="the built tintrate_py_array_timing program")
    parser.add_argument("--rounds", type=int, default=None)
    parser.add_argument("--threads", type=int, nargs="+", default=None,
                        help="thread counts (default 1, 2, 4, 8 and all cores)")
    args = parser.parse_args()
    count = 20000 if args.quick else 1_000_000
    rounds = args.rounds or (3 if args.quick else 11)
    cube = 256 if args.quick else 2048
    cores = os.cpu_count() or 1
    if not args.timing_program:
        sys.exit("bench_python: --timing-program (or TINTRATE_ARRAY_TIMING) must name "
                 "tintrate_py_array_timing")

    spectra, lab1, lab2 = data(count)
    weights = tintrate.weighting_table("D65", 10)
    white = tintrate.white_point("D65", 10)
    load_at_start = os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")
    cpp = CppTiming(args.timing_program, count, spectra,
                    np.concatenate([lab1.ravel(), lab2.ravel()]))

    # Sanity: the numpy formulations compute the same numbers.
    lab_error = np.max(np.abs(numpy_spectra_to_Lab(spectra, weights, white) -
                              tintrate.sd_to_Lab(spectra)))
    de_error = np.max(np.abs(numpy_ciede2000(lab1, lab2) - tintrate.delta_E(lab1, lab2)))

    # Every measure runs once per round, in turn, so that the load of a shared machine weighs
    # on all alike; each Python figure is the median of `repeats` calls, as is each C++ one
    # (inside the timing program).
    repeats = 5
    wanted = args.threads or [t for t in (1, 2, 4, 8, cores) if t <= cores]
    thread_counts = sorted({t for t in wanted if t >= 1} | {1})
    measures = {
        "np_lab": lambda: median_time(lambda: numpy_spectra_to_Lab(spectra, weights, white), 1),
        "np_de": lambda: median_time(lambda: numpy_ciede2000(lab1, lab2), 1),
    }
    for t in thread_counts:
        measures[("lab", t)] = lambda t=t: median_time(
            lambda: tintrate.sd_to_Lab(spectra, threads=t), repeats)
        measures[("de", t)] = lambda t=t: median_time(
            lambda: tintrate.delta_E(lab1, lab2, threads=t), repeats)
        # The C++ routines on as many threads: on std::threads started for each call (the
        # plain C++ loop), and through the module's own scheduler (chunks on its thread pool).
        for schedule in ("static", "pool"):
            measures[("cpp_lab", schedule, t)] = lambda t=t, s=schedule: cpp.time(
                "spectra_lab", repeats, t, s)
            measures[("cpp_de", schedule, t)] = lambda t=t, s=schedule: cpp.time(
                "de00", repeats, t, s)
            # The memory's read rate: a plain sum over the same spectra.
            measures[("read", schedule, t)] = lambda t=t, s=schedule: cpp.time(
                "read", repeats, t, s)
        # Arithmetic alone (no memory): how many cores the machine gives at this moment.
        measures[("compute", t)] = lambda t=t: cpp.time("compute", repeats, t, "pool")
    m = interleaved(measures, rounds)
    cpp.close()

    lines = [f"# Python package benchmark ({count:,} spectra / pairs, nproc = {cores}, "
             f"median of {rounds} interleaved rounds)", "",
             f"numpy formulations agree with the library: spectra → L*a*b* within "
             f"{lab_error:.1e}, ΔE00 within {de_error:.1e}", "",
             "| figure | Python | compared with | ratio | target | |", "|---|---|---|---|---|---|"]
    r = m[("lab", 1)] / m[("cpp_lab", "static", 1)]
    lines.append(row("spectra → L*a*b*, 1 thread, vs C++ array routine", m[("lab", 1)],
                     m[("cpp_lab", "static", 1)], r, "≤ 1.1", r <= 1.1))
    r = m[("de", 1)] / m[("cpp_de", "static", 1)]
    lines.append(row("ΔE00 pairs, 1 thread, vs C++ array routine", m[("de", 1)],
                     m[("cpp_de", "static", 1)], r, "≤ 1.1", r <= 1.1))
    r = m["np_lab"] / m[("lab", 1)]
    lines.append(row("spectra → L*a*b*, 1 thread, speed-up over numpy einsum", m[("lab", 1)],
                     m["np_lab"], r, "≥ 1", r >= 1.0))
    r = m["np_de"] / m[("de", 1)]
    lines.append(row("ΔE00, 1 thread, speed-up over numpy CIEDE2000", m[("de", 1)],
                     m["np_de"], r, "≥ 3", r >= 3.0))

    # Both readings of "≥ 0.7 × N faster with N threads": against numpy on one thread, and
    # against the package's own one-thread time; the C++ routines' own scaling beside them.
    # The C++ columns: the time on N threads and its speed-up over the same schedule's one-thread
    # time, through the module's scheduler and on std::threads started per call.
    lines += ["", "| N threads: speed-up | N | Python | over numpy (1 thread) | "
              "over Python on 1 thread | target | C++, module's scheduler | "
              "C++, std::threads per call | Python / C++ (module's scheduler) | "
              "arithmetic alone, C++ |", "|---|---|---|---|---|---|---|---|---|---|"]
    for kind, label, numpy_time in (("lab", "spectra → L*a*b*", m["np_lab"]),
                                    ("de", "ΔE00", m["np_de"])):
        for t in thread_counts[1:]:
            ours = m[(kind, t)]
            target = 0.7 * t
            cpp_columns = []
            for schedule in ("pool", "static"):
                time_t = m[("cpp_" + kind, schedule, t)]
                speedup = m[("cpp_" + kind, schedule, 1)] / time_t
                cpp_columns.append(f"{time_t * 1e3:.1f} ms, {speedup:.2f}×")
            lines.append(f"| {label} | {t} | {ours * 1e3:.1f} ms | "
                         f"{mark(numpy_time / ours, target)} | "
                         f"{mark(m[(kind, 1)] / ours, target)} | ≥ {target:.1f} | "
                         f"{cpp_columns[0]} | {cpp_columns[1]} | "
                         f"{ours / m[('cpp_' + kind, 'pool', t)]:.2f} | "
                         f"{m[('compute', 1)] / m[('compute', t)]:.2f}× |")

    # Spectra → L*a*b* reads every spectrum once: its rate against the memory's read rate.
    spectra_bytes = spectra.nbytes
    lines += ["", f"Spectra → L*a*b* reads {spectra_bytes / 1e6:.0f} MB per call; the memory's "
              "read rate is a plain C++ sum over the same array (the faster of the two "
              "schedules).", "",
              "| N | Python | reads at | memory read rate | fraction | the target's time "
              "(1-thread time / 0.7 N) | one read at the memory's rate |",
              "|---|---|---|---|---|---|---|"]
    for t in thread_counts:
        ours = m[("lab", t)]
        read = min(m[("read", "static", t)], m[("read", "pool", t)])
        target_time = m[("lab", 1)] / (0.7 * t)
        beyond = " (beyond the target)" if t > 1 and read > target_time else ""
        lines.append(f"| {t} | {ours * 1e3:.1f} ms | {spectra_bytes / ours / 1e9:.1f} GB/s | "
                     f"{spectra_bytes / read / 1e9:.1f} GB/s | {read / ours:.2f} | "
                     f"{f'{target_time * 1e3:.1f} ms' if t > 1 else '—'} | "
                     f"{read * 1e3:.1f} ms{beyond} |")

    if not args.skip_dask:
        times = dask_times(cube, (1, 2), max(1, rounds // 2))
        r = times[1] / times[2]
        lines += ["", "| figure | Python | compared with | ratio | target | |",
                  "|---|---|---|---|---|---|"]
        lines.append(row(f"Dask {cube}×{cube}×31 cube → L*a*b*, 2 workers vs 1", times[2],
                         times[1], r, "≥ 1.6", r >= 1.6))
    load = os.getloadavg() if hasattr(os, "getloadavg") else (float("nan"),) * 3
    lines.append("")
    kept = [f"{v}={os.environ[v]}" for v in ("MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_")
            if v in os.environ]
    lines.append("glibc keeps freed memory (" + ", ".join(kept) + "): numpy's temporaries reuse "
                 "pages, its best case" if kept else
                 "glibc's default allocation: numpy's temporaries may fault fresh pages")
    lines.append(f"load average: {load_at_start:.1f} at the start; at the end {load[0]:.1f} / "
                 f"{load[1]:.1f} / {load[2]:.1f} (1, 5, 15 min), on {cores} cores")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
