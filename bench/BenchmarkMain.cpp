// Entry point of tintrate_bench: runs every registered benchmark with the console reporter and
// then prints each figure beside its comparison measured in the same run, with the ratio, the
// target and whether it is met.
//
// The machines are shared and noisy, so the figures are ratios of runs measured side by side:
// every benchmark is repeated (7 times unless --benchmark_repetitions is given, never fewer than
// 5) in Google Benchmark's random interleaving, so that a slow phase of the machine falls on
// either side alike. Repetition i of a figure is divided by repetition i of its comparison; the
// report gives the median of these ratios and their spread (smallest and largest). A figure with
// an absolute target gives the median time of its repetitions and their spread.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BenchmarkInputs.h"
#include "tintrate/CalculateRoutine.h"

namespace {

constexpr int kDefaultRepetitions = 7;
constexpr int kLeastRepetitions = 5;

// CPU time per iteration (ns) of each repetition of each benchmark, by repetition index, and
// the pairs or spectra one iteration handles (its "per_call" counter, 1 when it sets none): the
// figures are per pair or per spectrum.
struct Measured {
  std::map<long, double> ns;
  double items = 1;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      Measured& m = m_results[run.run_name.function_name];
      m.ns[static_cast<long>(run.repetition_index)] =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      const auto items = run.counters.find("per_call");
      if (items != run.counters.end()) m.items = static_cast<double>(items->second);
    }
  }
  const Measured* find(const std::string& name) const {
    const auto it = m_results.find(name);
    return it == m_results.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Measured> m_results;
};

// One figure: ours against a comparison of the same run (a ratio target) or, when `comparison`
// is empty, against an absolute target in nanoseconds per iteration.
struct Figure {
  const char* label;
  const char* ours;
  const char* comparison;
  double target;
  const char* note;  // what the comparison is, printed under the figure; may be empty
};

const Figure kFigures[] = {
    {"dE00: Cal_LCH x2 + Cal_dE2000 vs cmsCIE2000DeltaE", "BM_DeltaE2000_Tintrate",
     "BM_DeltaE2000_LittleCMS", 0.5, ""},
    {"dE00 of cached L*C*h: Cal_dE2000 (engine item) vs Little CMS", "BM_DeltaE2000_CachedLCh",
     "BM_DeltaE2000_LittleCMS", 0.5, "informative: the engine keeps L*C*h of both colours"},
    {"CMC(2:1): LCh x2 + dLab + dLCh + Cal_CMC vs cmsCMCdeltaE", "BM_DeltaECMC_Tintrate",
     "BM_DeltaECMC_LittleCMS", 0.5, ""},
    {"CIE94: LCh x2 + dLab + dLCh + Cal_dE1994 vs cmsCIE94DeltaE", "BM_DeltaE94_Tintrate",
     "BM_DeltaE94_LittleCMS", 0.5, ""},
    {"dE*ab: Cal_Dlta + Cal_dE vs its floor", "BM_DeltaEab_Tintrate", "BM_DeltaEab_Floor", 1.5,
     "floor: 3 differences, 3 squares summed, one sqrt, inline"},
    {"dE99: Cal_LCH99 + Cal_Lab99 x2 + Cal_Dlta + Cal_dE vs floor", "BM_DeltaE99_Tintrate",
     "BM_DeltaE99_Floor", 1.5,
     "floor: per colour 2 logarithms, the 16 deg rotation, one sqrt and one division (a99, b99 "
     "without trigonometry), then the distance"},
    {"array dE00 per pair: tintrate::deltaE2000 vs cmsCIE2000DeltaE", "BM_ArrayDeltaE2000",
     "BM_ArrayDeltaE2000_LittleCMS", 0.25, "1024 pairs per call; Little CMS called for each pair"},
    {"array dE*ab per pair: tintrate::deltaEab vs its floor", "BM_ArrayDeltaEab",
     "BM_ArrayDeltaEab_Floor", 1.5, "floor: the inline dE*ab above in a loop, without the checks"},
    {"array dE99 per pair: tintrate::deltaE99 vs its floor", "BM_ArrayDeltaE99",
     "BM_ArrayDeltaE99_Floor", 1.5, ""},
    {"spectrum -> XYZ -> L*a*b*: Cal_XYZ + Cal_Lab vs arithmetic floor",
     "BM_SpectrumToLab_Tintrate", "BM_SpectrumToLab_Floor", 1.2,
     "floor: 129 multiply-adds in 4 partial sums per row, 3 scalings, 3 cube roots (the inline "
     "correctly rounded one, faster than glibc's cbrt), the CIELAB combination"},
    {"array spectrum -> L*a*b* per spectrum: spectraToLab vs floor", "BM_ArraySpectraToLab",
     "BM_ArraySpectraToLab_Floor", 1.1, "1024 spectra per call; the floor above in a loop"},
    {"QC request after new sample data", "QcRequestAfterNewSampleData", "", 5000, ""},
    {"QC request repeated (cache hits)", "QcRequestCached", "", 1000, ""},
    {"QC request repeated, ids in a new order each time", "QcRequestCachedReordered", "", 0,
     "informative: every id decoded again at each request"},
    {"one Munsell conversion", "BM_MunsellConversion", "", 2000, ""},
    {"one user-illuminant weight computation", "BM_UserIlluminantWeights", "", 0, ""},
};

std::string formatNs(double ns) {
  char buf[32];
  if (ns >= 1e6) {
    std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
  } else if (ns >= 1e3) {
    std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f ns", ns);
  }
  return buf;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<double> values(const Measured& m) {
  std::vector<double> out;
  for (const auto& [rep, ns] : m.ns) out.push_back(ns);
  return out;
}

// The machine's cores and its load while the figures were taken (other work on a shared machine
// widens the spreads).
void printMachine() {
  double load = -1;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  std::printf("machine: %u cores, load average %.2f over the last minute\n",
              std::thread::hardware_concurrency(), load);
}

void printFigures(const RatioReporter& reporter) {
  std::printf(
      "\n==== Tintrate figures: medians of interleaved repetitions, CPU time per iteration ====\n");
  printMachine();
  std::printf("%-64s %10s %10s %7s %15s %7s  %s\n", "figure", "ours", "comparison", "ratio",
              "ratio spread", "target", "status");
  for (const Figure& f : kFigures) {
    const Measured* ours = reporter.find(f.ours);
    const Measured* other = f.comparison[0] ? reporter.find(f.comparison) : nullptr;
    if (ours == nullptr || (f.comparison[0] && other == nullptr)) {
      std::printf("%-64s %10s\n", f.label, "(not run)");
      continue;
    }
    const double oursNs = median(values(*ours)) / ours->items;
    char target[24] = "-";
    const char* status = "reported";
    if (other != nullptr) {
      std::vector<double> ratios;
      for (const auto& [rep, ns] : ours->ns) {
        const auto it = other->ns.find(rep);
        if (it != other->ns.end())
          ratios.push_back((ns / ours->items) / (it->second / other->items));
      }
      const double ratio = median(ratios);
      const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
      char spread[32];
      std::snprintf(spread, sizeof spread, "%.3f-%.3f", *lo, *hi);
      std::snprintf(target, sizeof target, "<= %.2f", f.target);
      status = ratio <= f.target ? "met" : "MISSED";
      std::printf("%-64s %10s %10s %7.3f %15s %7s  %s\n", f.label, formatNs(oursNs).c_str(),
                  formatNs(median(values(*other)) / other->items).c_str(), ratio, spread, target,
                  status);
    } else {
      const std::vector<double> v = values(*ours);
      const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
      char spread[40];
      std::snprintf(spread, sizeof spread, "%s-%s", formatNs(*lo / ours->items).c_str(),
                    formatNs(*hi / ours->items).c_str());
      if (f.target > 0) {
        std::snprintf(target, sizeof target, "%s", formatNs(f.target).c_str());
        status = oursNs <= f.target ? "met" : "MISSED";
      }
      std::printf("%-64s %10s %10s %7s %15s %7s  %s\n", f.label, formatNs(oursNs).c_str(), "-", "-",
                  spread, target, status);
    }
    if (f.note[0] != '\0') std::printf("    %s\n", f.note);
  }
}

// Agreement of our differences with Little CMS's on the benchmark pairs, to show that both sides
// compute the same quantity.
void printAgreement() {
  CalculateRoutine routine;
  const float unit[3] = {1, 1, 1};
  const float cmc[2] = {2, 1};
  double max00 = 0, maxCmc = 0, max94 = 0;
  for (const auto& p : tintrate::bench::labPairs()) {
    const cmsCIELab t = {p.target[0], p.target[1], p.target[2]};
    const cmsCIELab s = {p.sample[0], p.sample[1], p.sample[2]};
    double lchT[3], lchS[3], dLab[3], dLCh[3], dE00, dECmc, dE94;
    routine.Cal_LCH(p.target, lchT);
    routine.Cal_LCH(p.sample, lchS);
    routine.Cal_dE2000(p.sample, p.target, lchS, lchT, unit, &dE00);
    routine.Cal_Dlta(p.target, p.sample, dLab);
    routine.Cal_dLCH(lchT, lchS, dLab, dLCh);
    routine.Cal_CMC(lchT, dLCh, cmc, &dECmc);
    routine.Cal_dE1994(lchT, dLCh, unit, &dE94);
    max00 = std::max(max00, std::fabs(dE00 - cmsCIE2000DeltaE(&s, &t, 1, 1, 1)));
    maxCmc = std::max(maxCmc, std::fabs(dECmc - cmsCMCdeltaE(&t, &s, 2, 1)));
    max94 = std::max(max94, std::fabs(dE94 - cmsCIE94DeltaE(&t, &s)));
  }
  std::printf("\nlargest |ours - Little CMS| over %zu pairs: dE00 %.2g, CMC %.2g, CIE94 %.2g\n",
              tintrate::bench::labPairs().size(), max00, maxCmc, max94);
  std::printf(
      "(Little CMS weights CIE94 with the geometric mean chroma sqrt(C1*C2) and 0.048/0.014, not\n"
      " the standard's chroma with 0.045/0.015 of CIE 116-1995; its dE00 takes the mean hue mod "
      "360)\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  int repetitions = 0;
  bool interleaving = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_repetitions=", 24) == 0) {
      repetitions = std::atoi(argv[i] + 24);
    }
    if (std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0) {
      interleaving = true;
    }
  }
  char defaultRepetitions[40];
  std::snprintf(defaultRepetitions, sizeof defaultRepetitions, "--benchmark_repetitions=%d",
                kDefaultRepetitions);
  if (repetitions == 0) args.push_back(defaultRepetitions);
  if (repetitions != 0 && repetitions < kLeastRepetitions) {
    std::fprintf(stderr, "tintrate_bench: at least %d repetitions make a median\n",
                 kLeastRepetitions);
    return 1;
  }
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!interleaving) args.push_back(interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printFigures(reporter);
  printAgreement();
  return 0;
}
