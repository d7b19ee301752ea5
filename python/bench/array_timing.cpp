// Times the library's array routines on the arrays the Python benchmark
// (python/bench/bench_python.py) gives the Python functions: the C++ side of that benchmark.
//
//   array_timing N SPECTRA PAIRS
//
// reads N×43 doubles (spectra in percent) from the file SPECTRA and 2×N×3 doubles (the L*a*b*
// of N first colours, then of N second colours) from the file PAIRS, then answers commands on
// standard input, one a line, so that its measurements can be interleaved finely with the
// Python ones:
//
//   OPERATION REPEATS THREADS SCHEDULE
//
// with the median seconds of one call over REPEATS calls, on a line of its own. OPERATION is
// spectra_lab (D65, 10°), de00 (CIEDE2000, k = 1), read: the memory's read rate, a plain sum
// over the spectra, the least work a pass over them can do, or compute: the machine's free
// cores, a chain of arithmetic per element that touches no memory but its result. SCHEDULE
// says how a call uses THREADS threads:
//   static  THREADS consecutive slices on as many std::threads started for the call;
//   pool    the Python module's scheduler (python/src/Parallel.h): chunks taken in turn by the
//           calling thread and the threads of a pool that lives as long as the program.
// The arrays are held as numpy holds arrays of this size (transparent huge pages asked for on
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

/// A chain of 48 dependent multiply-adds from x: arithmetic alone, about as long per element
/// as a colour difference.
double chain(double x) {
  for (int k = 0; k < 48; ++k) x = x * 0.999999 + 1e-6;
  return x;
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

/// `count` doubles read from the file at `path`; exits the program when it holds fewer.
Buffer load(const char* path, std::size_t count) {
  Buffer b = allocate(count);
  std::FILE* f = std::fopen(path, "rb");
  const std::size_t got = f ? std::fread(b.get(), sizeof(double), count, f) : 0;
  if (f) std::fclose(f);
  if (got != count) {
    std::fprintf(stderr, "array_timing: expected %zu doubles in %s\n", count, path);
    std::exit(2);
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: array_timing N SPECTRA PAIRS < commands\n");
    return 2;
  }
  const std::size_t n = std::strtoull(argv[1], nullptr, 10);
  const Buffer spectra = load(argv[2], kBands * n);
  const Buffer pairs = load(argv[3], 6 * n);
  std::vector<double> out(3 * n);
  double weights[3 * kBands];
  double white[3];
  if (!tintrate::weightingTable(10, 4, weights, white)) return 2;
  std::mutex totalLock;
  double total = 0.0;
  char op[32];
  char schedule[32];
  int repeats = 0;
  int threads = 0;
  while (std::scanf("%31s %d %d %31s", op, &repeats, &threads, schedule) == 4) {
    const std::string operation = op;
    if ((operation != "spectra_lab" && operation != "de00" && operation != "read" &&
         operation != "compute") ||
        (std::string(schedule) != "static" && std::string(schedule) != "pool") || repeats < 1 ||
        threads < 1) {
      std::fprintf(stderr, "array_timing: unknown command %s %d %d %s\n", op, repeats, threads,
                   schedule);
      return 2;
    }
    std::vector<double> seconds;
    for (int r = 0; r < repeats; ++r) {
      const auto start = std::chrono::steady_clock::now();
      run(schedule, n, static_cast<std::size_t>(threads), [&](std::size_t begin, std::size_t end) {
        if (operation == "spectra_lab") {
          tintrate::spectraToLab(spectra.get() + kBands * begin, end - begin, weights, white,
                                 out.data() + 3 * begin);
        } else if (operation == "de00") {
          tintrate::deltaE2000(pairs.get() + 3 * begin, pairs.get() + 3 * n + 3 * begin,
                               end - begin, 1.0, 1.0, 1.0, out.data() + begin);
        } else if (operation == "compute") {
          for (std::size_t i = begin; i < end; ++i) out[i] = chain(static_cast<double>(i));
        } else {
          const double s = sum(spectra.get() + kBands * begin, kBands * (end - begin));
          const std::lock_guard<std::mutex> lock(totalLock);
          total += s;
        }
      });
      seconds.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + repeats / 2, seconds.end());
    std::printf("%.9f\n", seconds[static_cast<std::size_t>(repeats / 2)]);
    std::fflush(stdout);
  }
  return out[0] == 12345.0 || total == 12345.0 ? 1 : 0;  // keeps the results observable
}
