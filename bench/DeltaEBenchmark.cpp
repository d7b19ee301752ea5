// Colour differences from two CIELAB colours, against Little CMS on the same pairs: CIEDE2000
// (CIE 142-2001), CMC(2:1) (BS 6923) and CIE94 (CIE 116-1995). Each of our figures includes the
// L*C*h and difference steps the formula needs, as the engine runs them: Cal_LCH of both colours,
// then for CMC and CIE94 Cal_Dlta and Cal_dLCH, then the formula. One iteration is one pair.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <vector>

#include "BenchmarkInputs.h"
#include "tintrate/CalculateRoutine.h"

namespace {

using tintrate::bench::kInputMask;
using tintrate::bench::labPairs;

struct LcmsPair {
  cmsCIELab target;
  cmsCIELab sample;
};

const std::vector<LcmsPair>& lcmsPairs() {
  static const std::vector<LcmsPair> pairs = [] {
    std::vector<LcmsPair> out;
    for (const auto& p : labPairs()) {
      out.push_back({{p.target[0], p.target[1], p.target[2]},
                     {p.sample[0], p.sample[1], p.sample[2]}});
    }
    return out;
  }();
  return pairs;
}

constexpr float kUnitFactors[3] = {1.0f, 1.0f, 1.0f};
constexpr float kCmc21[2] = {2.0f, 1.0f};

// ---- CIEDE2000 --------------------------------------------------------------------------------

void BM_DeltaE2000_Tintrate(benchmark::State& state) {
  CalculateRoutine routine;
  const auto& pairs = labPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    double lchT[3], lchS[3], dE;
    routine.Cal_LCH(p.target, lchT);
    routine.Cal_LCH(p.sample, lchS);
    // Sample first, as the engine passes it.
    routine.Cal_dE2000(p.sample, p.target, lchS, lchT, kUnitFactors, &dE);
    benchmark::DoNotOptimize(dE);
  }
}
BENCHMARK(BM_DeltaE2000_Tintrate);

void BM_DeltaE2000_LittleCMS(benchmark::State& state) {
  const auto& pairs = lcmsPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    benchmark::DoNotOptimize(cmsCIE2000DeltaE(&p.sample, &p.target, 1.0, 1.0, 1.0));
  }
}
BENCHMARK(BM_DeltaE2000_LittleCMS);

// ---- CMC(2:1) ---------------------------------------------------------------------------------

void BM_DeltaECMC_Tintrate(benchmark::State& state) {
  CalculateRoutine routine;
  const auto& pairs = labPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    double lchT[3], lchS[3], dLab[3], dLCh[3], dE;
    routine.Cal_LCH(p.target, lchT);
    routine.Cal_LCH(p.sample, lchS);
    routine.Cal_Dlta(p.target, p.sample, dLab);
    routine.Cal_dLCH(lchT, lchS, dLab, dLCh);
    routine.Cal_CMC(lchT, dLCh, kCmc21, &dE);
    benchmark::DoNotOptimize(dE);
  }
}
BENCHMARK(BM_DeltaECMC_Tintrate);

void BM_DeltaECMC_LittleCMS(benchmark::State& state) {
  const auto& pairs = lcmsPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    benchmark::DoNotOptimize(cmsCMCdeltaE(&p.target, &p.sample, 2.0, 1.0));
  }
}
BENCHMARK(BM_DeltaECMC_LittleCMS);

// ---- CIE94 ------------------------------------------------------------------------------------

void BM_DeltaE94_Tintrate(benchmark::State& state) {
  CalculateRoutine routine;
  const auto& pairs = labPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    double lchT[3], lchS[3], dLab[3], dLCh[3], dE;
    routine.Cal_LCH(p.target, lchT);
    routine.Cal_LCH(p.sample, lchS);
    routine.Cal_Dlta(p.target, p.sample, dLab);
    routine.Cal_dLCH(lchT, lchS, dLab, dLCh);
    routine.Cal_dE1994(lchT, dLCh, kUnitFactors, &dE);
    benchmark::DoNotOptimize(dE);
  }
}
BENCHMARK(BM_DeltaE94_Tintrate);

void BM_DeltaE94_LittleCMS(benchmark::State& state) {
  const auto& pairs = lcmsPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    benchmark::DoNotOptimize(cmsCIE94DeltaE(&p.target, &p.sample));
  }
}
BENCHMARK(BM_DeltaE94_LittleCMS);

}  // namespace
