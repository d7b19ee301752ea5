// The machine's own ceilings for a batch's speed-up on many threads, each thread doing the same
// work on its own data, with no lock and nothing shared:
// - BM_MachineCeiling/registers: floating-point multiplies and adds in registers only (twelve
//   independent chains of two-double vectors, enough to keep the floating-point units busy, as
//   the library's SSE2 kernels use them). On whole cores its speed-up on N threads is N; where
//   processors share execution units (simultaneous multithreading, a virtual machine's
//   processors on the siblings of busy cores) it is less.
// - BM_MachineCeiling/memory: a pass over 64 MiB of the thread's own, reading and writing every
//   value, as a batch streams its input, results and report through memory. Its speed-up shows
//   what the memory system gives many cores at once.
// Both run on 1, 2, 4, 8 … threads and the machine's processors. The counter "values_per_second"
// sums the threads' work: its ratio to one thread's is the speed-up.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

using Pair = double __attribute__((vector_size(16)));

constexpr int kChains = 12;
constexpr long kSteps = 1 << 20;                             // per chain and iteration
constexpr std::size_t kMemoryValues = std::size_t{1} << 23;  // 64 MiB a thread

void registers(benchmark::State& state) {
  Pair chain[kChains];
  for (int c = 0; c < kChains; ++c) chain[c] = Pair{1.0 + 0.001 * c, 2.0 - 0.001 * c};
  const Pair scale{0.9999999, 0.9999998};
  const Pair step{1e-7, 2e-7};
  for (auto _ : state) {
    for (long s = 0; s < kSteps; ++s) {
      for (int c = 0; c < kChains; ++c) chain[c] = chain[c] * scale + step;
      // Keeps the chains in registers and the loop from being folded.
      asm volatile(""
                   : "+x"(chain[0]), "+x"(chain[1]), "+x"(chain[2]), "+x"(chain[3]), "+x"(chain[4]),
                     "+x"(chain[5]), "+x"(chain[6]), "+x"(chain[7]));
    }
  }
  for (int c = 0; c < kChains; ++c) benchmark::DoNotOptimize(chain[c]);
  state.counters["values_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSteps * kChains * 2, benchmark::Counter::kIsRate);
}

void memory(benchmark::State& state) {
  std::vector<double> values(kMemoryValues, 1.0);  // touched before the clock starts
  for (auto _ : state) {
    for (double& v : values) v = v * 0.5 + 1.0;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(values.data());
  state.counters["values_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kMemoryValues, benchmark::Counter::kIsRate);
}

void BM_MachineCeiling(benchmark::State& state) {
  if (state.range(0) == 0) {
    registers(state);
  } else {
    memory(state);
  }
}

void threadCounts(benchmark::internal::Benchmark* b) {
  b->ArgNames({"memory"});
  b->Arg(0)->Arg(1);
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  int n = 1;
  for (; n <= cores; n *= 2) b->Threads(n);
  if (n / 2 != cores && cores > 0) b->Threads(cores);
}

BENCHMARK(BM_MachineCeiling)->Apply(threadCounts)->UseRealTime()->MinTime(0.5);

}  // namespace
