// Times the library's array routines on data read from standard input, on the calling thread:
// the C++ side of the Python benchmark (python/bench/bench_python.py), which feeds it the same
// arrays it gives the Python functions.
//
//   array_timing spectra_lab N REPEATS [THREADS] < N×43 doubles     (D65, 10°)
//   array_timing de00 N REPEATS [THREADS] < 2×N×3 doubles
//
// Prints the median seconds of one call over REPEATS calls; with THREADS > 1 each call splits
// the arrays into THREADS consecutive slices on as many std::threads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tintrate/ArrayRoutines.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: array_timing spectra_lab|de00 N REPEATS [THREADS] < data\n");
    return 2;
  }
  const std::string op = argv[1];
  const std::size_t n = std::strtoull(argv[2], nullptr, 10);
  const int repeats = std::max(1, std::atoi(argv[3]));
  const std::size_t threads = argc == 5 ? std::max(1, std::atoi(argv[4])) : 1;
  const std::size_t width = op == "spectra_lab" ? 43 : 6;
  std::vector<double> in(width * n);
  if (std::fread(in.data(), sizeof(double), in.size(), stdin) != in.size()) {
    std::fprintf(stderr, "array_timing: expected %zu doubles\n", in.size());
    return 2;
  }
  std::vector<double> out(3 * n);
  double weights[3 * 43];
  double white[3];
  if (!tintrate::weightingTable(10, 4, weights, white)) return 2;
  std::vector<double> seconds;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    auto slice = [&](std::size_t begin, std::size_t end) {
      if (op == "spectra_lab") {
        tintrate::spectraToLab(in.data() + 43 * begin, end - begin, weights, white,
                               out.data() + 3 * begin);
      } else {
        tintrate::deltaE2000(in.data() + 3 * begin, in.data() + 3 * n + 3 * begin, end - begin,
                             1.0, 1.0, 1.0, out.data() + begin);
      }
    };
    const std::size_t step = (n + threads - 1) / threads;
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) {
      pool.emplace_back(slice, std::min(n, t * step), std::min(n, (t + 1) * step));
    }
    slice(0, std::min(n, step));
    for (std::thread& t : pool) t.join();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                          .count());
  }
  std::nth_element(seconds.begin(), seconds.begin() + repeats / 2, seconds.end());
  std::printf("%.9f\n", seconds[static_cast<std::size_t>(repeats / 2)]);
  return out[0] == 12345.0 ? 1 : 0;  // keeps the results observable
}
