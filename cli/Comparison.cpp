#include "Comparison.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "Errors.h"
#include "Numbers.h"

namespace tintrate::cli {

namespace {

constexpr int kConditionStep = 10000;
constexpr int kStatisticsSet = 1;
constexpr int kPass = 0;
constexpr int kFail = 1;
constexpr int kNotJudged = 3;
constexpr int kSpectralKind = 1;
constexpr int kGridPitch = 10;
constexpr std::size_t kProgressThreshold = 2000;  // samples before progress is shown
constexpr std::size_t kProgressStep = 100;

// L*, a*, b* and C*, h under condition 1: the picture's coordinates.
constexpr int kLab1[] = {11101, 11102, 11103};
constexpr int kLch1[] = {11101, 11202, 11203};

// Codes of the default report, in column order.
constexpr int kDefaultCodes[] = {1101,  1102,  1103,  1202,  1203,  -1101, -1102,
                                 -1103, -1202, -1203, -6000, -6001, -6003};
constexpr int kMetamerismCode = 2100;

class Progress {
 public:
  explicit Progress(std::size_t total)
      : m_total(total), m_enabled(total > kProgressThreshold && isatty(STDERR_FILENO) != 0) {}
  void step(std::size_t done) const {
    if (m_enabled && (done % kProgressStep == 0 || done == m_total)) {
      std::fprintf(stderr, "\rtintrate: %zu/%zu samples", done, m_total);
      if (done == m_total) std::fputc('\n', stderr);
    }
  }

 private:
  std::size_t m_total;
  bool m_enabled;
};

void enter(TintrateControl& control, bool target, const Specimen& specimen,
           const Conditions& conditions) {
  const int tag = 0;
  if (target)
    control.clearTargetData();
  else
    control.clearSampleData();
  if (specimen.spectrum) {
    const Spectrum& s = *specimen.spectrum;
    if (target) {
      control.setTargetData(kSpectralKind, kGridPitch, s.start, s.end, tag, s.percent);
    } else {
      control.setSampleData(kSpectralKind, kGridPitch, s.start, s.end, tag, s.percent);
    }
    return;
  }
  const std::vector<double> xyz(specimen.xyz->begin(), specimen.xyz->end());
  const int condition = 1;
  const int illuminant = conditions.illuminants.front().id;
  if (target) {
    control.setTargetData(condition, conditions.observer, illuminant, tag, xyz);
  } else {
    control.setSampleData(condition, conditions.observer, illuminant, tag, xyz);
  }
}

// Asks the library for `ids` on one side, record 0.
std::vector<double> ask(TintrateControl& control, bool target, const std::vector<int>& ids) {
  std::vector<ItemValue> items;
  items.reserve(ids.size());
  for (const int id : ids) items.push_back({id, kUnsetValue});
  const int isTarget = target ? 1 : 0;
  control.tintrate(isTarget, items);
  std::vector<double> values;
  values.reserve(items.size());
  for (const ItemValue& item : items) {
    // An id the library does not recognise comes back unchanged: report it as not computable.
    values.push_back(item.value == kUnsetValue ? kInvalidValue : item.value);
  }
  return values;
}

SpecimenResult measure(TintrateControl& control, bool target, const Specimen& specimen,
                       const RunSetup& setup) {
  SpecimenResult result;
  result.name = specimen.name;
  result.values = ask(control, target, setup.items);
  const std::vector<double> lab =
      ask(control, target, std::vector<int>(std::begin(kLab1), std::end(kLab1)));
  const std::vector<double> lch =
      ask(control, target, std::vector<int>(std::begin(kLch1), std::end(kLch1)));
  for (std::size_t k = 0; k < 3; ++k) {
    result.lab[k] = lab[k];
    result.lch[k] = lch[k];
  }
  result.labs.push_back(result.lab);
  for (int condition = 2; condition <= static_cast<int>(setup.conditions.illuminants.size());
       ++condition) {
    std::vector<int> ids;
    for (const int id : kLab1) ids.push_back(id + kConditionStep * (condition - 1));
    const std::vector<double> more = ask(control, target, ids);
    result.labs.push_back({more[0], more[1], more[2]});
  }
  return result;
}

}  // namespace

std::vector<int> defaultItems(int conditionCount) {
  std::vector<int> ids;
  for (int condition = 1; condition <= conditionCount; ++condition) {
    for (const int code : kDefaultCodes) {
      ids.push_back((code < 0 ? -1 : 1) * (kConditionStep * condition + std::abs(code)));
    }
  }
  for (int condition = 2; condition <= conditionCount; ++condition) {
    ids.push_back(kConditionStep * condition + kMetamerismCode);
  }
  return ids;
}

std::vector<Tolerance> parseTolerance(const Catalogue& catalogue, const std::string& text,
                                      int conditionCount) {
  const std::size_t equals = text.rfind('=');
  double limit = 0.0;
  if (equals == std::string::npos || !parseDouble(text.substr(equals + 1), limit) || limit < 0) {
    throw InputError("--tolerance: expected ITEM=VALUE with a non-negative number, got \"" + text +
                     "\"");
  }
  std::vector<Tolerance> tolerances;
  for (const int id : resolveItems(catalogue, text.substr(0, equals), conditionCount)) {
    tolerances.push_back({id, limit});
  }
  return tolerances;
}

Report runComparison(TintrateControl& control, const Catalogue& catalogue, const RunSetup& setup,
                     const Specimen& standard, const std::vector<Specimen>& samples) {
  Report report;
  report.setup = setup;
  for (const int id : setup.items) {
    const int code = codeOf(id);
    report.columns.push_back({id, itemHeading(catalogue, id), catalogue.name(code),
                              itemConditionLabel(setup.conditions, id), catalogue.decimals(id)});
  }

  applyConditions(control, setup.conditions);
  control.setCmc(setup.cmcL, setup.cmcC, setup.cmcL, setup.cmcC);
  control.clearData(kStatisticsSet);
  control.setCalculateStyle(kStatisticsSet, true);

  enter(control, true, standard, setup.conditions);
  report.standard = measure(control, true, standard, setup);
  report.specimens.push_back(&standard);

  const Progress progress(samples.size());
  for (std::size_t s = 0; s < samples.size(); ++s) {
    enter(control, false, samples[s], setup.conditions);
    SpecimenResult result = measure(control, false, samples[s], setup);
    for (std::size_t i = 0; i < setup.items.size(); ++i) {
      const int id = setup.items[i];
      const double value = result.values[i];
      int judgement = kNotJudged;
      for (const Tolerance& t : setup.tolerances) {
        if (t.id != id) continue;
        const bool ok = value != kInvalidValue && std::fabs(value) <= t.limit;
        judgement = ok ? kPass : kFail;
        if (!ok) {
          result.pass = false;
          result.failed.push_back(id);
        }
      }
      control.addData(kStatisticsSet, id, value, judgement);
    }
    if (result.pass) ++report.passed;
    report.samples.push_back(std::move(result));
    report.specimens.push_back(&samples[s]);
    progress.step(s + 1);
  }

  for (const int id : setup.items) {
    SummaryRow row;
    row.id = id;
    if (control.IsStatistics(id, kStatisticsSet)) {
      row.count = control.getAverage(kStatisticsSet, id, row.mean);
      control.getMin(kStatisticsSet, id, row.min);
      control.getMax(kStatisticsSet, id, row.max);
      control.getStdDiv(kStatisticsSet, id, row.stdDev);
      bool judged = false;
      for (const Tolerance& t : setup.tolerances) judged = judged || t.id == id;
      if (judged) control.getOKPercent(kStatisticsSet, id, row.passPercent);
      if (row.count == 0) row.mean = row.min = row.max = row.stdDev = kInvalidValue;
    }
    report.summary.push_back(row);
  }
  return report;
}

}  // namespace tintrate::cli
