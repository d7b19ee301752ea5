// The batch comparison: the demo's report items (L*, a*, b*, C*, h, their differences, ΔE*ab,
// ΔE CMC(2:1) and ΔE00 under D65, A and F11, 10°, and the two metamerism indices) for blocks
// of generated 43-point spectra against one standard.
// - BM_BatchCompare/threads: BatchComparison::compareSpectra on 1, 2, 4, 8 ... threads (these
//   items take the batch's fused path);
// - BM_BatchCompareEngine: the same items and one more (the reflectance at 450 nm) that the
//   fused path leaves to the engine, so that every sample goes through the engine's item loop,
//   on one thread: what the fused path saves;
// - BM_BatchFloor: the arithmetic of the same items alone, written inline (per condition: the
//   sample's spectrum to L*a*b*, C* and h, the five differences, ΔE*ab, ΔE CMC and ΔE00, with
//   the standard's side computed once, as the batch keeps it). It uses the fastest correct
//   means at hand, those the library computes with: C* as a square root, the hue angle and
//   ΔE00 by the library's inline kernels (FastMath.h and DifferenceKernels.h, held within
//   1e-12 of the formulas by tests/routines/Equivalence_tests.cpp), so that the ratio says what
//   the engine's structure costs beyond this arithmetic;
// - BM_BatchEndToEndFloor: the floor of `tintrate compare` with CSV in and out per sample: the
//   43 numbers of a line read, the floor above, and the 41 values written, with the tool's own
//   exact conversions (cli/DecimalText.h; std::from_chars / std::to_chars where they decline).
// Counters report the time per sample and per sample and condition; tools/run_batch_bench.sh
// prints them in one table with the tool's end-to-end figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "DecimalText.h"
#include "Floors.h"
#include "refdata/WeightManager.h"
#include "routines/DifferenceKernels.h"
#include "tintrate/BatchComparison.h"

namespace {

constexpr int kObserver = 10;
constexpr int kIlluminants[] = {4, 1, 10};  // D65, A, F11
constexpr int kConditions = 3;
constexpr std::size_t kBlock = 8192;  // samples per call
constexpr int kCodes[] = {1101,  1102,  1103,  1202,  1203,  -1101, -1102,
                          -1103, -1202, -1203, -6000, -6001, -6003};
constexpr double kDegrees = 57.29577951308232;

std::vector<int> demoItems() {
  std::vector<int> ids;
  for (int n = 1; n <= kConditions; ++n) {
    for (const int c : kCodes) ids.push_back((c < 0 ? -1 : 1) * (10000 * n + std::abs(c)));
  }
  ids.push_back(22100);
  ids.push_back(32100);
  return ids;
}

// Spectrum s of a generated batch, in percent (s = 0 is the standard).
void spectrum(std::size_t s, double* out) {
  for (int k = 0; k < 43; ++k) {
    const double nm = 360.0 + 10.0 * k;
    out[k] = 15.0 + static_cast<double>(s % 23) +
             50.0 * std::exp(-std::pow((nm - 450.0 - static_cast<double>(s % 257)) / 85.0, 2.0));
  }
}

const std::vector<double>& samples() {
  static const std::vector<double> values = [] {
    std::vector<double> v(kBlock * 43);
    for (std::size_t s = 0; s < kBlock; ++s) spectrum(s + 1, v.data() + 43 * s);
    return v;
  }();
  return values;
}

void compareBlocks(benchmark::State& state, const std::vector<int>& items, unsigned threads) {
  tintrate::BatchSettings settings;
  settings.observer = kObserver;
  settings.illuminants.assign(std::begin(kIlluminants), std::end(kIlluminants));
  settings.cmcL = 2.0f;
  settings.items = items;
  tintrate::BatchComparison batch(settings);
  double standard[43];
  spectrum(0, standard);
  std::vector<double> results(kBlock * settings.items.size());
  for (auto _ : state) {
    batch.compareSpectra(standard, samples().data(), kBlock, results.data(), threads);
    benchmark::DoNotOptimize(results.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kBlock));
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BatchCompare(benchmark::State& state) {
  compareBlocks(state, demoItems(), static_cast<unsigned>(state.range(0)));
}
BENCHMARK(BM_BatchCompare)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(static_cast<long>(tintrate::BatchComparison::defaultThreadCount()))
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_BatchCompareEngine(benchmark::State& state) {
  std::vector<int> items = demoItems();
  items.push_back(450);  // reflectance at 450 nm: not an item of the fused path
  compareBlocks(state, items, 1);
}
BENCHMARK(BM_BatchCompareEngine)->Unit(benchmark::kMillisecond);

// ---- The floor ----------------------------------------------------------------------------

struct ConditionFloor {
  double table[3][43];
  double scale[3];
  double lab[3];  // the standard's
  double chroma, hue;
  // CMC(2:1) terms of the standard (ISO 105-J03).
  double sl, sc, sh;
};

// ΔE CMC(l:c) with the standard's terms, from the differences.
double cmcFloor(const ConditionFloor& c, double dL, double dC, double dH) {
  const double l = dL / (2.0 * c.sl), ch = dC / c.sc, h = dH / c.sh;
  return std::sqrt(l * l + ch * ch + h * h);
}

std::vector<ConditionFloor> floorConditions() {
  tintrate::WeightManager weights(std::make_shared<const tintrate::UserIlluminantSlots>());
  std::vector<ConditionFloor> conditions(kConditions);
  double standard[43];
  spectrum(0, standard);
  for (int n = 0; n < kConditions; ++n) {
    ConditionFloor& c = conditions[static_cast<std::size_t>(n)];
    double white[3];
    weights.getWeightingTable(kObserver, kIlluminants[n], c.table, white);
    // The table weights reflectances as fractions: percent × 0.01 / white.
    for (int k = 0; k < 3; ++k) c.scale[k] = 0.01 / white[k];
    tintrate::bench::spectrumToLabFloor(c.table, standard, c.scale, c.lab);
    c.chroma = std::sqrt(c.lab[1] * c.lab[1] + c.lab[2] * c.lab[2]);
    c.hue = tintrate::kernels::labHue(c.lab[1], c.lab[2]);
    const double f = std::sqrt(std::pow(c.chroma, 4) / (std::pow(c.chroma, 4) + 1900));
    const double t = c.hue >= 164 && c.hue <= 345
                         ? 0.56 + std::fabs(0.2 * std::cos((c.hue + 168) / kDegrees))
                         : 0.36 + std::fabs(0.4 * std::cos((c.hue + 35) / kDegrees));
    c.sl = c.lab[0] < 16 ? 0.511 : 0.040975 * c.lab[0] / (1 + 0.01765 * c.lab[0]);
    c.sc = 0.0638 * c.chroma / (1 + 0.0131 * c.chroma) + 0.638;
    c.sh = c.sc * (f * t + 1 - f);
  }
  return conditions;
}

// The items of one sample under every condition into out (41 values).
void floorOfSample(const std::vector<ConditionFloor>& conditions, const double* percent,
                   double* out) {
  double dLab[kConditions][3];
  for (int n = 0; n < kConditions; ++n) {
    const ConditionFloor& c = conditions[static_cast<std::size_t>(n)];
    double lab[3];
    tintrate::bench::spectrumToLabFloor(c.table, percent, c.scale, lab);
    const double chroma = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
    const double hue = tintrate::kernels::labHue(lab[1], lab[2]);
    double* o = out + 13 * n;
    for (int k = 0; k < 3; ++k) {
      o[k] = lab[k];
      dLab[n][k] = o[5 + k] = lab[k] - c.lab[k];
    }
    o[3] = chroma;
    o[4] = hue;
    const double dE = std::sqrt(o[5] * o[5] + o[6] * o[6] + o[7] * o[7]);
    const double dC = chroma - c.chroma;
    const double dH = tintrate::kernels::signedDeltaH(dC, o[6], o[7], hue - c.hue);
    o[8] = dC;
    o[9] = dH;
    o[10] = dE;
    o[11] = cmcFloor(c, o[5], dC, dH);
    // CIE 142 ΔE00, sample first (the order the library's item uses).
    o[12] = tintrate::kernels::deltaE2000(lab, c.lab, chroma, c.chroma, 1, 1, 1).dE;
  }
  // Metamerism indices: the distance of the colour differences under two conditions.
  for (int n = 1; n < kConditions; ++n) {
    double s = 0;
    for (int k = 0; k < 3; ++k) s += (dLab[n][k] - dLab[0][k]) * (dLab[n][k] - dLab[0][k]);
    out[13 * kConditions + n - 1] = std::sqrt(s);
  }
}

void BM_BatchFloor(benchmark::State& state) {
  const std::vector<ConditionFloor> conditions = floorConditions();
  std::vector<double> results(kBlock * 41);
  for (auto _ : state) {
    for (std::size_t s = 0; s < kBlock; ++s) {
      floorOfSample(conditions, samples().data() + 43 * s, results.data() + 41 * s);
    }
    benchmark::DoNotOptimize(results.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kBlock));
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BatchFloor)->Unit(benchmark::kMillisecond);

// The CSV lines of the generated batch, as the benchmark script writes them.
const std::vector<std::string>& csvLines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    char buffer[32];
    for (std::size_t s = 0; s < kBlock; ++s) {
      std::string line(1, 's');
      line += std::to_string(s + 1);
      for (int k = 0; k < 43; ++k) {
        const double v = std::round(samples()[43 * s + static_cast<std::size_t>(k)] * 1e4) / 1e4;
        line += ',';
        line.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
      }
      out.push_back(line);
    }
    return out;
  }();
  return lines;
}

void BM_BatchEndToEndFloor(benchmark::State& state) {
  const std::vector<ConditionFloor> conditions = floorConditions();
  std::string text;
  text.reserve(kBlock * 300);
  for (auto _ : state) {
    text.clear();
    for (const std::string& line : csvLines()) {
      double percent[43];
      const char* p = line.data() + line.find(',') + 1;
      const char* end = line.data() + line.size();
      for (int k = 0; k < 43; ++k) {
        const char* comma = std::find(p, end, ',');
        const std::string_view field(p, static_cast<std::size_t>(comma - p));
        if (!tintrate::cli::parsePlainDecimal(field, percent[k])) {
          std::from_chars(p, comma, percent[k]);
        }
        p = comma + 1;
      }
      double values[41];
      floorOfSample(conditions, percent, values);
      char buffer[48];
      text.append(line.data(), line.find(','));
      text.append(",sample");
      for (const double v : values) {
        text.push_back(',');
        if (tintrate::cli::appendScaledFixed(text, v, 2)) continue;
        text.append(
            buffer,
            std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2).ptr);
      }
      text.append(",pass\n");
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kBlock));
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BatchEndToEndFloor)->Unit(benchmark::kMillisecond);

}  // namespace
