// Splits index ranges over worker threads for the array functions of the Python module.
//
// The range is cut into chunks that the calling thread and the helper threads take in turn from
// one shared counter, so a thread that starts late or is preempted (the machine is rarely idle)
// leaves its share to the others instead of holding up the whole call. The helpers come from a
// pool that lives as long as the process (Parallel.cpp): a call does not pay for starting and
// joining threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tintrate::python {

/// Below this many elements per thread a range runs on fewer threads: waking a thread costs
/// about as much as converting a few thousand colours.
inline constexpr std::size_t kMinimumPerThread = 4096;

/// Chunks per thread: enough for the threads that run to take over the share of one that does
/// not, few enough that taking a chunk (one atomic increment) costs nothing measurable.
inline constexpr std::size_t kChunksPerThread = 16;

/// Chunk lengths are a multiple of this many elements, so that two threads write the same
/// 64-byte line of a result only where a chunk ends inside one.
inline constexpr std::size_t kChunkAlignment = 8;

/// The thread count a `threads` argument asks for: 0 means all cores; more than four threads
/// per core are not started.
inline unsigned resolveThreads(int threads) {
  const unsigned detected = std::thread::hardware_concurrency();
  const unsigned cores = detected == 0 ? 1u : detected;
  if (threads <= 0) return cores;
  return std::min(static_cast<unsigned>(threads), 4 * cores);
}

/// Runs `work` on the calling thread and on `helpers` more threads at once, and returns when
/// every one of them has returned from it. A helper that wakes after the calling thread has
/// finished its `work` does not start it (the chunked loops below have nothing left by then).
/// The helpers are the process's pool; while another call holds the pool, fresh threads are
/// started for this one.
void runOnThreads(std::size_t helpers, const std::function<void()>& work);

/// The length of the chunks [0, n) is cut into for `workers` threads.
inline std::size_t chunkLength(std::size_t n, std::size_t workers) {
  const std::size_t even = (n + workers * kChunksPerThread - 1) / (workers * kChunksPerThread);
  const std::size_t aligned = (even + kChunkAlignment - 1) / kChunkAlignment * kChunkAlignment;
  return std::max(aligned, kChunkAlignment);
}

/// Calls body(begin, end) over consecutive chunks of [0, n) on up to `threads` threads, the
/// calling thread among them; each chunk is given once, in no fixed order. After a chunk throws,
/// no further chunk starts and the first exception is rethrown.
template <class Body>
void parallelFor(std::size_t n, int threads, Body&& body) {
  if (n == 0) return;
  const std::size_t workers = std::min<std::size_t>(
      resolveThreads(threads), std::max<std::size_t>(1, n / kMinimumPerThread));
  if (workers <= 1) {
    body(std::size_t{0}, n);
    return;
  }
  const std::size_t chunk = chunkLength(n, workers);
  std::atomic<std::size_t> next{0};
  std::mutex errorLock;
  std::exception_ptr error;
  const std::function<void()> work = [&] {
    for (;;) {
      const std::size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
      if (begin >= n) return;
      try {
        body(begin, std::min(n, begin + chunk));
      } catch (...) {
        const std::lock_guard<std::mutex> lock(errorLock);
        if (!error) error = std::current_exception();
        next.store(n, std::memory_order_relaxed);
        return;
      }
    }
  };
  runOnThreads(workers - 1, work);
  if (error) std::rethrow_exception(error);
}

}  // namespace tintrate::python
