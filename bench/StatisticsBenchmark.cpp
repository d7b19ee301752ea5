// The statistics of a batch as `tintrate compare` feeds them: blocks of 2048 samples of 39 item
// columns (the demo's report items under three illuminants that keep statistics), each block
// given to CalculateStatistics::addDataColumns with judgements, for 250 000 samples.
// - BM_StatisticsFeed/shared/threads: shared 0 lends every block (the statistics copy the
//   values into memory of their own, touched for the first time there), 1 shares it (the
//   statistics adopt the columns they keep whole); on 1 and 4 threads. The blocks are made
//   and written before the clock starts, as the tool's workers write them;
// - BM_PrepareVariances/threads: the variance of every item over the 250 000 values, as the
//   summary asks for it, prepared on 1, 4 and 15 threads (one value added to every item before
//   each round, so that every variance is computed again).
// Counters: the time per value fed, and per item prepared.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "statistics/CalculateStatistics.h"

namespace {

constexpr std::size_t kBlock = 2048;
constexpr std::size_t kBlocks = 122;  // about 250 000 samples
constexpr std::size_t kItems = 39;
constexpr int kSet = 1;

std::vector<int> itemIds() {
  std::vector<int> ids;
  for (std::size_t k = 0; k < kItems; ++k) {
    ids.push_back((k % 2 == 0 ? 1 : -1) *
                  (10000 * static_cast<int>(1 + k % 3) + 1101 + static_cast<int>(k)));
  }
  return ids;
}

// Block b of the batch: column k at k * kBlock, values spread like colour differences.
std::shared_ptr<const double[]> makeBlock(std::size_t b) {
  std::shared_ptr<double[]> block(new double[kItems * kBlock]);
  for (std::size_t k = 0; k < kItems; ++k) {
    for (std::size_t r = 0; r < kBlock; ++r) {
      const double s = static_cast<double>(b * kBlock + r);
      block[k * kBlock + r] = 40.0 + 30.0 * std::sin(0.001 * s + static_cast<double>(k));
    }
  }
  return block;
}

// The tool's judgements: a tolerance on one column, the others not judged.
std::vector<int> judgements() {
  std::vector<int> judged(kItems * kBlock, 3);
  for (std::size_t r = 0; r < kBlock; ++r) judged[12 * kBlock + r] = r % 7 == 0 ? 1 : 0;
  return judged;
}

void BM_StatisticsFeed(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  const auto threads = static_cast<unsigned>(state.range(1));
  const std::vector<int> ids = itemIds();
  const std::vector<int> judged = judgements();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::shared_ptr<const double[]>> blocks;
    for (std::size_t b = 0; b < kBlocks; ++b) blocks.push_back(makeBlock(b));
    auto stats = std::make_unique<CalculateStatistics>();
    state.ResumeTiming();
    for (std::size_t b = 0; b < kBlocks; ++b) {
      if (shared) {
        stats->addDataColumns(kSet, ids.data(), kItems, blocks[b], judged.data(), kBlock, threads);
      } else {
        stats->addDataColumns(kSet, ids.data(), kItems, blocks[b].get(), judged.data(), kBlock,
                              threads);
      }
    }
    state.PauseTiming();
    stats.reset();
    blocks.clear();
    state.ResumeTiming();
  }
  const double values = static_cast<double>(kBlocks * kBlock * kItems);
  state.counters["per value"] = benchmark::Counter(
      values, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StatisticsFeed)
    ->ArgNames({"shared", "threads"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 4})
    ->Args({1, 4})
    ->Unit(benchmark::kMillisecond);

void BM_PrepareVariances(benchmark::State& state) {
  const auto threads = static_cast<unsigned>(state.range(0));
  const std::vector<int> ids = itemIds();
  const std::vector<int> judged = judgements();
  CalculateStatistics stats;
  for (std::size_t b = 0; b < kBlocks; ++b) {
    stats.addDataColumns(kSet, ids.data(), kItems, makeBlock(b), judged.data(), kBlock, 1);
  }
  double sum = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const int id : ids) stats.addData(kSet, id, 50.0, 3);
    state.ResumeTiming();
    stats.prepareVariances(kSet, threads);
    for (const int id : ids) {
      double deviation = 0.0;
      stats.getStdDiv(kSet, id, deviation);
      sum += deviation;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["per item"] = benchmark::Counter(
      static_cast<double>(kItems),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrepareVariances)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace
