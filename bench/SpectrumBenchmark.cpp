// Spectrum → XYZ → CIELAB (CIE 15 tristimulus integration of a 43-value reflectance, then
// CIELAB against the white point) against the arithmetic floor of the same work on the same data
// (Floors.h). Also one user-illuminant weight computation (85 relative spectral power values at
// 5 nm to the 2° and 10° weighting tables).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchmarkInputs.h"
#include "Floors.h"
#include "refdata/WeightManager.h"
#include "refdata/tables/BuiltinWeightingTables.h"
#include "tintrate/CalculateRoutine.h"

namespace {

using tintrate::bench::kInputMask;
using tintrate::bench::spectraMilliPercent;

// D65, CIE 1931 2° (illuminant id 4).
const tintrate::tables::BuiltinWeighting& d65Weighting() {
  return tintrate::tables::kBuiltinWeighting2deg[4 - 1];
}

void BM_SpectrumToLab_Tintrate(benchmark::State& state) {
  CalculateRoutine routine;
  const auto& w = d65Weighting();
  const auto& spectra = spectraMilliPercent();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& refl = spectra[i++ & kInputMask];
    double xyz[3], lab[3];
    routine.Cal_XYZ(w.table, refl.data(), xyz);
    routine.Cal_Lab(xyz, lab, w.white);
    benchmark::DoNotOptimize(lab);
  }
}
BENCHMARK(BM_SpectrumToLab_Tintrate);

// The arithmetic floor of the same work on the same spectra (Floors.h).
void BM_SpectrumToLab_Floor(benchmark::State& state) {
  const auto& w = d65Weighting();
  const auto& spectra = tintrate::bench::spectraPercent();
  const double scale[3] = {0.01 / w.white[0], 0.01 / w.white[1], 0.01 / w.white[2]};
  std::size_t i = 0;
  for (auto _ : state) {
    double lab[3];
    tintrate::bench::spectrumToLabFloor(w.table, spectra[i++ & kInputMask].data(), scale, lab);
    benchmark::DoNotOptimize(lab);
  }
}
BENCHMARK(BM_SpectrumToLab_Floor);

// A user illuminant: relative spectral power of a warm lamp, 360..780 nm at 5 nm.
std::vector<double> userIlluminantSpd() {
  std::vector<double> spd(85);
  for (int i = 0; i < 85; ++i) {
    const double wl = 360 + 5 * i;
    spd[i] = 20 + 80 * (wl - 360) / 420 + 10 * std::sin(wl / 30);
  }
  return spd;
}

void BM_UserIlluminantWeights(benchmark::State& state) {
  // A folder without a user-illuminant file: the store starts empty and nothing is written.
  tintrate::WeightManager manager("/nonexistent-tintrate-bench/");
  const std::vector<double> spd = userIlluminantSpd();
  for (auto _ : state) benchmark::DoNotOptimize(manager.calculateUserWeights(spd.data()));
}
BENCHMARK(BM_UserIlluminantWeights);

}  // namespace
