// Splits index ranges over worker threads for the array functions of the Python module.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace tintrate::python {

/// Below this many elements per thread a range runs on fewer threads: starting a thread costs
/// about as much as converting a few thousand colours.
inline constexpr std::size_t kMinimumPerThread = 4096;

/// The thread count a `threads` argument asks for: 0 means all cores; more than four threads
/// per core are not started.
inline unsigned resolveThreads(int threads) {
  const unsigned detected = std::thread::hardware_concurrency();
  const unsigned cores = detected == 0 ? 1u : detected;
  if (threads <= 0) return cores;
  return std::min(static_cast<unsigned>(threads), 4 * cores);
}

/// Calls body(begin, end) over consecutive slices of [0, n) on up to `threads` threads (the
/// calling thread takes the first slice). The first exception a slice throws is rethrown.
template <class Body>
void parallelFor(std::size_t n, int threads, Body&& body) {
  if (n == 0) return;
  std::size_t workers = std::min<std::size_t>(resolveThreads(threads),
                                              std::max<std::size_t>(1, n / kMinimumPerThread));
  if (workers <= 1) {
    body(std::size_t{0}, n);
    return;
  }
  const std::size_t slice = (n + workers - 1) / workers;
  std::vector<std::exception_ptr> errors(workers);
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  auto run = [&](std::size_t w) {
    const std::size_t begin = w * slice;
    const std::size_t end = std::min(n, begin + slice);
    try {
      if (begin < end) body(begin, end);
    } catch (...) {
      errors[w] = std::current_exception();
    }
  };
  for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(run, w);
  run(0);
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace tintrate::python
