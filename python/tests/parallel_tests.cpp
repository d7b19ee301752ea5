// The Python module's thread scheduler (python/src/Parallel.h): every index of a range is given
// to exactly one chunk whatever the length and thread count, an exception reaches the caller,
// and calls from several threads at once (one on the pool, the others on threads of their own)
// each cover their own range.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Parallel.h"

namespace tintrate::python {
namespace {

/// How often parallelFor gave each index of [0, n) to a body; empty when a chunk fell outside.
std::vector<int> visits(std::size_t n, int threads) {
  std::vector<std::atomic<int>> count(n);
  std::atomic<bool> outside{false};
  parallelFor(n, threads, [&](std::size_t begin, std::size_t end) {
    if (begin >= end || end > n) {
      outside = true;
      return;
    }
    for (std::size_t i = begin; i < end; ++i) count[i].fetch_add(1, std::memory_order_relaxed);
  });
  if (outside) return {};
  std::vector<int> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = count[i].load();
  return out;
}

bool everyIndexOnce(const std::vector<int>& v, std::size_t n) {
  if (v.size() != n) return false;
  for (int c : v) {
    if (c != 1) return false;
  }
  return true;
}

TEST(ParallelFor, GivesEveryIndexToExactlyOneChunk) {
  struct Case {
    std::size_t n;
    int threads;
  };
  const Case kCases[] = {
      {1, 8},                           // one element, many threads asked for
      {kMinimumPerThread - 1, 8},       // too short to share
      {2 * kMinimumPerThread + 5, 15},  // two threads, a ragged last chunk
      {100003, 7},                      // a length no chunk length divides
      {100003, 0},                      // all cores
      {1000000, 60},                    // more threads than cores
  };
  for (const Case& c : kCases) {
    EXPECT_TRUE(everyIndexOnce(visits(c.n, c.threads), c.n))
        << "n = " << c.n << ", threads = " << c.threads;
  }
  parallelFor(0, 4, [](std::size_t, std::size_t) { ADD_FAILURE() << "a chunk of nothing"; });
}

TEST(ParallelFor, ChunksAreWholeMultiplesOfTheAlignmentButTheLast) {
  for (std::size_t workers : {2u, 3u, 15u, 60u}) {
    for (std::size_t n : {std::size_t{8193}, std::size_t{100003}, std::size_t{1000000}}) {
      const std::size_t chunk = chunkLength(n, workers);
      EXPECT_EQ(chunk % kChunkAlignment, 0u) << n << " over " << workers;
      EXPECT_GE(chunk * workers * kChunksPerThread, n) << n << " over " << workers;
    }
  }
}

TEST(ParallelFor, AnExceptionOfABodyReachesTheCallerAndThePoolServesTheNextCall) {
  const std::size_t n = 200000;
  try {
    parallelFor(n, 8, [&](std::size_t begin, std::size_t end) {
      if (begin <= n / 2 && n / 2 < end) throw std::runtime_error("chunk holding the middle");
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "chunk holding the middle");
  }
  EXPECT_TRUE(everyIndexOnce(visits(n, 8), n));
}

TEST(ParallelFor, OverlappingCallsFromSeveralThreadsEachCoverTheirRange) {
  constexpr int kCallers = 4;
  constexpr int kCallsEach = 25;
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      for (int k = 0; k < kCallsEach; ++k) {
        const std::size_t n = 50000 + 1000 * static_cast<std::size_t>(c) + k;
        if (!everyIndexOnce(visits(n, 2 + c), n)) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace tintrate::python
