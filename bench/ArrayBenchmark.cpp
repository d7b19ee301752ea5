// The array routines on blocks of 1024 pairs or spectra, per pair or spectrum, against the same
// work done one element at a time by the comparison: Little CMS's cmsCIE2000DeltaE for each pair,
// and the arithmetic floors of Floors.h for each pair or spectrum.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <vector>

#include "BenchmarkInputs.h"
#include "Floors.h"
#include "refdata/tables/BuiltinWeightingTables.h"
#include "tintrate/ArrayRoutines.h"

namespace {

using tintrate::bench::kInputCount;
using tintrate::bench::labPairs;

// The benchmark pairs as the array routines take them: target and sample arrays of triples.
struct LabArrays {
  // Pair i occupies elements 3 * i to 3 * i + 2 in both arrays, so pair 2 is read from 6, 7 and 8,
  // and 1024 pairs make 3072 values per array.
  std::vector<double> targets, samples;
  // The same pairs in Little CMS's own struct, converted here once so that the timed loop of the
  // comparison pays for no conversion.
  std::vector<cmsCIELab> lcmsTargets, lcmsSamples;
};

// Builds the arrays on the first call and returns the same object afterwards. Each benchmark calls
// it before its timed loop, so neither generating nor copying the pairs is measured.
const LabArrays& labArrays() {
  static const LabArrays arrays = [] {
    LabArrays a;
    for (const auto& p : labPairs()) {
      a.targets.insert(a.targets.end(), p.target, p.target + 3);
      a.samples.insert(a.samples.end(), p.sample, p.sample + 3);
      a.lcmsTargets.push_back({p.target[0], p.target[1], p.target[2]});
      a.lcmsSamples.push_back({p.sample[0], p.sample[1], p.sample[2]});
    }
    return a;
  }();
  return arrays;
}

// Tells RatioReporter how many pairs or spectra one iteration handles. It looks the counter up by
// this exact name and falls back to 1, so without it a run of 51200 ns would be reported as 51200
// ns instead of 51200 / 1024 = 50 ns.
void perCall(benchmark::State& state) {
  state.counters["per_call"] = static_cast<double>(kInputCount);
}

void BM_ArrayDeltaE2000(benchmark::State& state) {
  const LabArrays& a = labArrays();
  std::vector<double> dE(kInputCount);
  for (auto _ : state) {
    tintrate::deltaE2000(a.targets.data(), a.samples.data(), kInputCount, 1, 1, 1, dE.data());
    // The result is never read, so DoNotOptimize exposes the buffer and ClobberMemory makes the
    // compiler treat its contents as observed. Without them the stores, and in the inline floors
    // the arithmetic too, could be removed.
    benchmark::DoNotOptimize(dE.data());
    benchmark::ClobberMemory();
  }
  perCall(state);
}
// The registered name is the key by which kFigures finds the result; after a rename on one side
// only, the figure prints as "(not run)".
BENCHMARK(BM_ArrayDeltaE2000);

void BM_ArrayDeltaE2000_LittleCMS(benchmark::State& state) {
  const LabArrays& a = labArrays();
  std::vector<double> dE(kInputCount);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kInputCount; ++i) {
      // The sample goes first, the same argument order that printAgreement uses for this function.
      dE[i] = cmsCIE2000DeltaE(&a.lcmsSamples[i], &a.lcmsTargets[i], 1, 1, 1);
    }
    benchmark::DoNotOptimize(dE.data());
    benchmark::ClobberMemory();
  }
  perCall(state);
}
BENCHMARK(BM_ArrayDeltaE2000_LittleCMS);

void BM_ArrayDeltaEab(benchmark::State& state) {
  const LabArrays& a = labArrays();
  std::vector<double> dE(kInputCount);
  for (auto _ : state) {
    tintrate::deltaEab(a.targets.data(), a.samples.data(), kInputCount, dE.data());
    benchmark::DoNotOptimize(dE.data());
    benchmark::ClobberMemory();
  }
  perCall(state);
}
BENCHMARK(BM_ArrayDeltaEab);

void BM_ArrayDeltaEab_Floor(benchmark::State& state) {
  const LabArrays& a = labArrays();
  std::vector<double> dE(kInputCount);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kInputCount; ++i) {
      const double* t = &a.targets[3 * i];
      const double* s = &a.samples[3 * i];
      const double dL = s[0] - t[0], da = s[1] - t[1], db = s[2] - t[2];
      dE[i] = std::sqrt(dL * dL + da * da + db * db);
    }
    benchmark::DoNotOptimize(dE.data());
    benchmark::ClobberMemory();
  }
  perCall(state);
}
BENCHMARK(BM_ArrayDeltaEab_Floor);

void BM_ArrayDeltaE99(benchmark::State& state) {
  const LabArrays& a = labArrays();
  std::vector<double> dE(kInputCount);
  for (auto _ : state) {
    tintrate::deltaE99(a.targets.data(), a.samples.data(), kInputCount, 1, 1, dE.data());
    benchmark::DoNotOptimize(dE.data());
    benchmark::ClobberMemory();
  }
  perCall(state);
}
BENCHMARK(BM_ArrayDeltaE99);

void BM_ArrayDeltaE99_Floor(benchmark::State& state) {
  const LabArrays& a = labArrays();
  std::vector<double> dE(kInputCount);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kInputCount; ++i) {
      double t[3], s[3];
      // Both colours are converted again for every pair, so the floor covers two conversions and
      // one distance.
      tintrate::bench::din99Floor(&a.targets[3 * i], t);
      tintrate::bench::din99Floor(&a.samples[3 * i], s);
      dE[i] = std::sqrt((s[0] - t[0]) * (s[0] - t[0]) + (s[1] - t[1]) * (s[1] - t[1]) +
                        (s[2] - t[2]) * (s[2] - t[2]));
    }
    benchmark::DoNotOptimize(dE.data());
    benchmark::ClobberMemory();
  }
  perCall(state);
}
BENCHMARK(BM_ArrayDeltaE99_Floor);

// D65, CIE 1931 2°, as a flat 3×43 table.
struct FlatWeighting {
  double weights[129];
  double white[3];
};

const FlatWeighting& d65() {
  static const FlatWeighting w = [] {
    FlatWeighting f{};
    // Observer 2 and illuminant 4, the number kQcIlluminants also uses for D65. The call fills the
    // weights and the white point together.
    tintrate::weightingTable(2, 4, f.weights, f.white);
    return f;
  }();
  return w;
}

// All spectra end to end in one array: spectrum i starts at 43 * i, and the block holds 1024 * 43
// = 44032 values.
const std::vector<double>& spectraBlock() {
  static const std::vector<double> block = [] {
    std::vector<double> b;
    for (const auto& s : tintrate::bench::spectraPercent()) b.insert(b.end(), s.begin(), s.end());
    return b;
  }();
  return block;
}

void BM_ArraySpectraToLab(benchmark::State& state) {
  const FlatWeighting& w = d65();
  const std::vector<double>& spectra = spectraBlock();
  std::vector<double> lab(3 * kInputCount);
  for (auto _ : state) {
    tintrate::spectraToLab(spectra.data(), kInputCount, w.weights, w.white, lab.data());
    benchmark::DoNotOptimize(lab.data());
    benchmark::ClobberMemory();
  }
  perCall(state);
}
BENCHMARK(BM_ArraySpectraToLab);

void BM_ArraySpectraToLab_Floor(benchmark::State& state) {
  // Illuminants are numbered from 1 and this array from 0, so illuminant 4 is at index 3. It has
  // to stay the condition that d65() selects, or the ratio would compare different work.
  const auto& table = tintrate::tables::kBuiltinWeighting2deg[4 - 1];
  const std::vector<double>& spectra = spectraBlock();
  // One factor per row joins the step from percent to fraction with the division by the white
  // point: for a white value of 100 it is 0.0001. It is computed outside the timed loop.
  const double scale[3] = {0.01 / table.white[0], 0.01 / table.white[1], 0.01 / table.white[2]};
  std::vector<double> lab(3 * kInputCount);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kInputCount; ++i) {
      tintrate::bench::spectrumToLabFloor(table.table, &spectra[43 * i], scale, &lab[3 * i]);
    }
    benchmark::DoNotOptimize(lab.data());
    benchmark::ClobberMemory();
  }
  perCall(state);
}
BENCHMARK(BM_ArraySpectraToLab_Floor);

}  // namespace
