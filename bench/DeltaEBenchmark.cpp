// Colour differences from two CIELAB colours, against Little CMS on the same pairs: CIEDE2000
// (CIE 142-2001), CMC(2:1) (BS 6923) and CIE94 (CIE 116-1995). Each of our figures includes the
// L*C*h and difference steps the formula needs, as the engine runs them: Cal_LCH of both colours,
// then for CMC and CIE94 Cal_Dlta and Cal_dLCH, then the formula. One iteration is one pair.
//
// The *_LibmFloor benchmarks make only the C maths library calls that our results are defined
// by (the hue angles of both colours by atan2; for CIEDE2000 also the general power function
// for every square root and seventh power, atan for h′, four cosines, two sines and one
// exponential; for CMC one cosine), on arguments of the same size, with no other arithmetic:
// no implementation that keeps every digit of our results can be faster than its floor.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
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
      out.push_back(
          {{p.target[0], p.target[1], p.target[2]}, {p.sample[0], p.sample[1], p.sample[2]}});
    }
    return out;
  }();
  return pairs;
}

constexpr float kUnitFactors[3] = {1.0f, 1.0f, 1.0f};
constexpr float kCmc21[2] = {2.0f, 1.0f};
constexpr double kPow25To7 = 6103515625.0;  // 25⁷ of the CIEDE2000 chroma terms (CIE 142-2001)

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

void BM_DeltaE2000_LibmFloor(benchmark::State& state) {
  const auto& pairs = labPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    const double a1 = p.sample[1], b1 = p.sample[2], a2 = p.target[1], b2 = p.target[2];
    double sum = std::atan2(b1, a1) + std::atan2(b2, a2);            // Cal_LCH hues
    const double c7 = std::pow(std::fabs(a1) + std::fabs(b2), 7.0);  // mean chroma^7
    sum += std::pow(c7 / (c7 + kPow25To7), 0.5);
    sum += std::pow(a1 * a1 + b1 * b1, 0.5) + std::pow(a2 * a2 + b2 * b2, 0.5);  // C′
    sum += std::atan(b1 / a1) + std::atan(b2 / a2);                              // h′
    sum += std::pow(std::fabs(a1 * a2), 0.5) + std::sin(a1 * 0.01);              // ΔH′
    sum += std::pow(20 + b1 * b1, 0.5);                                          // SL
    sum += std::cos(a1 * 0.017) + std::cos(a2 * 0.017) + std::cos(b1 * 0.017) +
           std::cos(b2 * 0.017);                  // T
    sum += std::exp(-(b1 * 0.01) * (b1 * 0.01));  // Δθ
    const double m7 = std::pow(std::fabs(b1) + std::fabs(a2), 7.0);
    sum += std::pow(m7 / (m7 + kPow25To7), 0.5) * std::sin(b2 * 0.01);  // RT
    sum += std::pow(std::fabs(a1 - a2) + 1, 0.5);                       // ΔE00
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DeltaE2000_LibmFloor);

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

void BM_DeltaECMC_LibmFloor(benchmark::State& state) {
  const auto& pairs = labPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    double sum = std::atan2(p.target[2], p.target[1]) + std::atan2(p.sample[2], p.sample[1]);
    sum += std::cos(p.target[1] * 0.017);  // the hue function T
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DeltaECMC_LibmFloor);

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

void BM_DeltaE94_LibmFloor(benchmark::State& state) {
  const auto& pairs = labPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    double sum = std::atan2(p.target[2], p.target[1]) + std::atan2(p.sample[2], p.sample[1]);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DeltaE94_LibmFloor);

}  // namespace
