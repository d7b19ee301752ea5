// Colour differences from two CIELAB colours, against Little CMS on the same pairs: CIEDE2000
// (CIE 142-2001), CMC(2:1) (BS 6923) and CIE94 (CIE 116-1995). Each of our figures includes the
// L*C*h and difference steps the formula needs, as the engine runs them: Cal_LCH of both colours,
// then for CMC and CIE94 Cal_Dlta and Cal_dLCH, then the formula. One iteration is one pair.
//
// Also ΔE*ab and DIN99 ΔE99 through the public members against their floors: the least
// arithmetic that gives the same number, written inline.
//
// The pairs: 64 copies of the shared 1024 pairs, each turned about the neutral axis by its own
// pseudo-random angle (which keeps every pair's distances and chromas and moves its hues), 65536
// in all. Cycled through 1024 pairs, the processor's branch predictor learns the outcomes of the
// hue branches of both libraries pair by pair, which real data never lets it do.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <vector>

#include "BenchmarkInputs.h"
#include "Floors.h"
#include "tintrate/CalculateRoutine.h"

namespace {

using tintrate::bench::LabPair;

constexpr std::size_t kCopies = 64;
constexpr std::size_t kPairCount = kCopies * tintrate::bench::kInputCount;
constexpr std::size_t kInputMask = kPairCount - 1;
static_assert((kPairCount & kInputMask) == 0, "the pair count is a power of two");

const std::vector<LabPair>& labPairs() {
  static const std::vector<LabPair> pairs = [] {
    tintrate::bench::InputGenerator gen(tintrate::bench::kSeed + 7);
    std::vector<LabPair> out;
    out.reserve(kPairCount);
    for (std::size_t k = 0; k < kCopies; ++k) {
      const double angle = gen.uniform(0, 2 * 3.141592653589793);
      const double c = std::cos(angle), s = std::sin(angle);
      for (LabPair p : tintrate::bench::labPairs()) {
        for (double* lab : {p.target, p.sample}) {
          const double a = lab[1], b = lab[2];
          lab[1] = a * c - b * s;
          lab[2] = a * s + b * c;
        }
        out.push_back(p);
      }
    }
    return out;
  }();
  return pairs;
}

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

// The engine's ΔE00 item: L*C*h of both colours are in its cache, so only Cal_dE2000 runs.
void BM_DeltaE2000_CachedLCh(benchmark::State& state) {
  CalculateRoutine routine;
  struct Cached {
    double lchT[3], lchS[3];
  };
  std::vector<Cached> cached;
  for (const auto& p : labPairs()) {
    Cached c;
    routine.Cal_LCH(p.target, c.lchT);
    routine.Cal_LCH(p.sample, c.lchS);
    cached.push_back(c);
  }
  const auto& pairs = labPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ & kInputMask;
    const auto& p = pairs[k];
    double dE;
    routine.Cal_dE2000(p.sample, p.target, cached[k].lchS, cached[k].lchT, kUnitFactors, &dE);
    benchmark::DoNotOptimize(dE);
  }
}
BENCHMARK(BM_DeltaE2000_CachedLCh);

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

// ---- ΔE*ab -------------------------------------------------------------------------------------

void BM_DeltaEab_Tintrate(benchmark::State& state) {
  CalculateRoutine routine;
  const auto& pairs = labPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    double dLab[3], dE;
    routine.Cal_Dlta(p.target, p.sample, dLab);
    routine.Cal_dE(dLab, &dE);
    benchmark::DoNotOptimize(dE);
  }
}
BENCHMARK(BM_DeltaEab_Tintrate);

void BM_DeltaEab_Floor(benchmark::State& state) {
  const auto& pairs = labPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    const double dL = p.sample[0] - p.target[0];
    const double da = p.sample[1] - p.target[1];
    const double db = p.sample[2] - p.target[2];
    benchmark::DoNotOptimize(std::sqrt(dL * dL + da * da + db * db));
  }
}
BENCHMARK(BM_DeltaEab_Floor);

// ---- DIN99 ΔE99 ---------------------------------------------------------------------------------

void BM_DeltaE99_Tintrate(benchmark::State& state) {
  CalculateRoutine routine;
  const auto& pairs = labPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    double lchT[3], lchS[3], t99[3], s99[3], d[3], dE;
    routine.Cal_LCH99(p.target, lchT, 1, 1);
    routine.Cal_LCH99(p.sample, lchS, 1, 1);
    routine.Cal_Lab99(lchT, t99);
    routine.Cal_Lab99(lchS, s99);
    routine.Cal_Dlta(t99, s99, d);
    routine.Cal_dE(d, &dE);
    benchmark::DoNotOptimize(dE);
  }
}
BENCHMARK(BM_DeltaE99_Tintrate);

void BM_DeltaE99_Floor(benchmark::State& state) {
  const auto& pairs = labPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = pairs[i++ & kInputMask];
    double t[3], s[3];
    tintrate::bench::din99Floor(p.target, t);
    tintrate::bench::din99Floor(p.sample, s);
    benchmark::DoNotOptimize(std::sqrt((s[0] - t[0]) * (s[0] - t[0]) +
                                       (s[1] - t[1]) * (s[1] - t[1]) +
                                       (s[2] - t[2]) * (s[2] - t[2])));
  }
}
BENCHMARK(BM_DeltaE99_Floor);

}  // namespace
