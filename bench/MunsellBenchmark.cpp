// Benchmark of one Munsell conversion (L*C*h under illuminant C, 2° observer).
#include <benchmark/benchmark.h>

#include "tintrate/CalculateRoutine.h"

namespace {

// A spread of chromatic colours, so that the walk starts from different cells.
void BM_MunsellConversion(benchmark::State& state) {
  CalculateRoutine routine;
  const double kColours[][3] = {{51.58, 14.47, 95.46}, {30.77, 40.0, 300.0}, {71.6, 25.0, 160.0},
                                {20.54, 8.0, 359.9},   {81.35, 60.0, 90.0},  {41.21, 30.0, 20.0}};
  double out[3];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(routine.Cal_Munsell(kColours[i], out, 1));
    benchmark::DoNotOptimize(out);
    i = (i + 1) % (sizeof(kColours) / sizeof(kColours[0]));
  }
}
BENCHMARK(BM_MunsellConversion);

}  // namespace
