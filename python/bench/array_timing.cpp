// Times the library's array routines on data read from standard input: the C++ side of the
// Python benchmark (python/bench/bench_python.py), which feeds it the same arrays it gives the
// Python functions.
//
//   array_timing spectra_lab N REPEATS [THREADS [SCHEDULE]] < N×43 doubles     (D65, 10°)
//   array_timing de00 N REPEATS [THREADS [SCHEDULE]] < 2×N×3 doubles
//   array_timing read N REPEATS [THREADS [SCHEDULE]] < N×43 doubles     (their sum)
//
// Prints the median seconds of one call over REPEATS calls. `read` is the memory's read rate:
// a plain sum over the spectra, the least work a pass over them can do. SCHEDULE says how a
// call uses THREADS threads:
//   static  THREADS consecutive slices on as many std::threads started for the call (default);
//   pool    the Python module's scheduler (python/src/Parallel.h): chunks taken in turn by the
//           calling thread and the threads of a pool that lives as long as the program.
// The input is held as numpy holds an array of this size (transparent huge pages asked for on
// Linux), so that both sides read the same kind of memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "Parallel.h"
#include "tintrate/ArrayRoutines.h"

namespace {

constexpr std::size_t kBands = 43;
constexpr std::size_t kHugePage = std::size_t{1} << 21;

struct FreeDeleter {
  void operator()(double* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<double[], FreeDeleter>;

/// `count` doubles on 2 MiB boundaries, in huge pages where the system grants them.
Buffer allocate(std::size_t count) {
  const std::size_t bytes = (count * sizeof(double) + kHugePage - 1) / kHugePage * kHugePage;
  Buffer b(static_cast<double*>(std::aligned_alloc(kHugePage, bytes)));
  if (!b) {
    std::fprintf(stderr, "array_timing: out of memory\n");
    std::exit(2);
  }
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(b.get(), bytes, MADV_HUGEPAGE);
#endif
  return b;
}

/// Sum of v[0..count) in eight independent partial sums.
double sum(const double* v, std::size_t count) {
  double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    for (int k = 0; k < 8; ++k) s[k] += v[i + k];
  }
  for (; i < count; ++i) s[0] += v[i];
  return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

/// Calls slice(begin, end) over [0, n) on `threads` threads as `schedule` says.
template <class Slice>
void run(const std::string& schedule, std::size_t n, std::size_t threads, Slice&& slice) {
  if (schedule == "pool") {
    tintrate::python::parallelFor(n, static_cast<int>(threads), slice);
    return;
  }
  const std::size_t step = (n + threads - 1) / threads;
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) {
    pool.emplace_back(slice, std::min(n, t * step), std::min(n, (t + 1) * step));
  }
  slice(std::size_t{0}, std::min(n, step));
  for (std::thread& t : pool) t.join();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr,
                 "usage: array_timing spectra_lab|de00|read N REPEATS [THREADS [static|pool]]"
                 " < data\n");
    return 2;
  }
  const std::string op = argv[1];
  const std::size_t n = std::strtoull(argv[2], nullptr, 10);
  const int repeats = std::max(1, std::atoi(argv[3]));
  const std::size_t threads = argc >= 5 ? std::max(1, std::atoi(argv[4])) : 1;
  const std::string schedule = argc == 6 ? argv[5] : "static";
  if ((op != "spectra_lab" && op != "de00" && op != "read") ||
      (schedule != "static" && schedule != "pool")) {
    std::fprintf(stderr, "array_timing: unknown operation or schedule\n");
    return 2;
  }
  const std::size_t width = op == "de00" ? 6 : kBands;
  const std::size_t values = width * n;
  Buffer in = allocate(values);
  if (std::fread(in.get(), sizeof(double), values, stdin) != values) {
    std::fprintf(stderr, "array_timing: expected %zu doubles\n", values);
    return 2;
  }
  std::vector<double> out(3 * n);
  double weights[3 * kBands];
  double white[3];
  if (!tintrate::weightingTable(10, 4, weights, white)) return 2;
  std::mutex totalLock;
  double total = 0.0;
  std::vector<double> seconds;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    run(schedule, n, threads, [&](std::size_t begin, std::size_t end) {
      if (op == "spectra_lab") {
        tintrate::spectraToLab(in.get() + kBands * begin, end - begin, weights, white,
                               out.data() + 3 * begin);
      } else if (op == "de00") {
        tintrate::deltaE2000(in.get() + 3 * begin, in.get() + 3 * n + 3 * begin, end - begin,
                             1.0, 1.0, 1.0, out.data() + begin);
      } else {
        const double s = sum(in.get() + kBands * begin, kBands * (end - begin));
        const std::lock_guard<std::mutex> lock(totalLock);
        total += s;
      }
    });
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                          .count());
  }
  std::nth_element(seconds.begin(), seconds.begin() + repeats / 2, seconds.end());
  std::printf("%.9f\n", seconds[static_cast<std::size_t>(repeats / 2)]);
  return out[0] == 12345.0 || total == 12345.0 ? 1 : 0;  // keeps the results observable
}
