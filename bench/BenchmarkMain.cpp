// Entry point of tintrate_bench: runs every registered benchmark with the console reporter and
// then prints each figure as a ratio to its comparison measured in the same run (the machines
// are shared and noisy: absolute times drift, ratios measured side by side hold).
//
// Each benchmark is repeated (5 times unless --benchmark_repetitions is given) and the report uses
// the best repetition's CPU time per iteration, the estimate least disturbed by other load.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "BenchmarkInputs.h"
#include "tintrate/CalculateRoutine.h"

namespace {

// CPU time per iteration (ns) of each benchmark function: the best repetition, or the median
// aggregate for a benchmark that reports aggregates only; and the items per iteration (its
// "items" counter) or per second ("items_per_second"), 0 when it sets neither.
struct Measured {
  double bestNs = std::numeric_limits<double>::infinity();
  double medianNs = std::numeric_limits<double>::infinity();
  double items = 0;
  double itemsPerSecond = 0;
  double ns() const { return std::isfinite(bestNs) ? bestNs : medianNs; }
  bool fromMedian() const { return !std::isfinite(bestNs); }
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      const bool iteration = run.run_type == Run::RT_Iteration;
      if (!iteration && run.aggregate_name != "median") continue;
      const double ns =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      Measured& m = m_results[run.run_name.function_name];
      if (iteration ? ns >= m.bestNs : ns >= m.medianNs) continue;
      (iteration ? m.bestNs : m.medianNs) = ns;
      const auto items = run.counters.find("items");
      m.items = items != run.counters.end() ? static_cast<double>(items->second) : 0;
      const auto rate = run.counters.find("items_per_second");
      m.itemsPerSecond = rate != run.counters.end() ? static_cast<double>(rate->second) : 0;
    }
  }
  const Measured* find(const std::string& name) const {
    const auto it = m_results.find(name);
    return it == m_results.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Measured> m_results;
};

// A figure compared with another benchmark of the same run (ratio target) or, when
// `comparison` is empty, with an absolute target in nanoseconds (0: reported only).
struct Figure {
  const char* label;
  const char* ours;
  const char* comparison;
  double target;
  bool perItem;       // also report the time per item
  const char* floor;  // the maths-library calls alone that the result is defined by, or ""
};

const Figure kFigures[] = {
    {"dE00: Cal_LCH x2 + Cal_dE2000 vs cmsCIE2000DeltaE", "BM_DeltaE2000_Tintrate",
     "BM_DeltaE2000_LittleCMS", 0.5, false, "BM_DeltaE2000_LibmFloor"},
    {"CMC(2:1): LCh x2 + dLab + dLCh + Cal_CMC vs cmsCMCdeltaE", "BM_DeltaECMC_Tintrate",
     "BM_DeltaECMC_LittleCMS", 0.5, false, "BM_DeltaECMC_LibmFloor"},
    {"CIE94: LCh x2 + dLab + dLCh + Cal_dE1994 vs cmsCIE94DeltaE", "BM_DeltaE94_Tintrate",
     "BM_DeltaE94_LittleCMS", 0.5, false, "BM_DeltaE94_LibmFloor"},
    {"spectrum -> XYZ -> L*a*b* vs arithmetic limit", "BM_SpectrumToLab_Tintrate",
     "BM_SpectrumToLab_ArithmeticLimit", 1.5, false, ""},
    {"QC request after new sample data", "QcRequestAfterNewSampleData", "", 25000, true, ""},
    {"QC request repeated (cache hits)", "QcRequestCached", "", 2000, true, ""},
    {"one Munsell conversion", "BM_MunsellConversion", "", 2000, false, ""},
    {"one user-illuminant weight computation", "BM_UserIlluminantWeights", "", 0, false, ""},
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

void printRatios(const RatioReporter& reporter) {
  std::printf("\n==== Tintrate figures (best of the repetitions, CPU time per iteration) ====\n");
  std::printf("%-58s %11s %11s %8s %8s  %s\n", "figure", "ours", "comparison", "ratio", "target",
              "status");
  for (const Figure& f : kFigures) {
    const Measured* ours = reporter.find(f.ours);
    if (ours == nullptr) {
      std::printf("%-58s %11s\n", f.label, "(not run)");
      continue;
    }
    char target[16] = "-";
    const char* status = "";
    if (f.comparison[0] != '\0') {
      const Measured* other = reporter.find(f.comparison);
      if (other == nullptr) {
        std::printf("%-58s %11s %11s\n", f.label, formatNs(ours->ns()).c_str(), "(not run)");
        continue;
      }
      const double ratio = ours->ns() / other->ns();
      std::snprintf(target, sizeof target, "<= %.2f", f.target);
      status = ratio <= f.target ? "met" : "MISSED";
      std::printf("%-58s %11s %11s %8.3f %8s  %s\n", f.label, formatNs(ours->ns()).c_str(),
                  formatNs(other->ns()).c_str(), ratio, target, status);
      if (const Measured* floor = f.floor[0] ? reporter.find(f.floor) : nullptr) {
        std::printf("%-58s %11s %11s %8.3f\n", "    floor: its maths-library calls alone",
                    formatNs(floor->ns()).c_str(), "", floor->ns() / other->ns());
      }
    } else {
      if (f.target > 0) {
        std::snprintf(target, sizeof target, "%s", formatNs(f.target).c_str());
        status = ours->ns() <= f.target ? "met" : "MISSED";
      }
      std::printf("%-58s %11s %11s %8s %8s  %s\n", f.label, formatNs(ours->ns()).c_str(), "-",
                  f.target > 0 ? std::to_string(ours->ns() / f.target).substr(0, 5).c_str() : "-",
                  target, status);
    }
    if (f.perItem && (ours->items > 0 || ours->itemsPerSecond > 0)) {
      const double perItem =
          ours->items > 0 ? ours->ns() / ours->items : 1e9 / ours->itemsPerSecond;
      std::printf("%-58s %11s   (%.0f items per request)\n", "    per item",
                  formatNs(perItem).c_str(), ours->items > 0 ? ours->items : ours->ns() / perItem);
    }
    if (ours->fromMedian()) std::printf("%-58s\n", "    (median: aggregates only)");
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
  bool hasRepetitions = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) hasRepetitions = true;
  }
  char repetitions[] = "--benchmark_repetitions=5";
  if (!hasRepetitions) args.push_back(repetitions);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printRatios(reporter);
  printAgreement();
  return 0;
}
