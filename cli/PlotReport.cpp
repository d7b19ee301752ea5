#include "PlotReport.h"

#include <cmath>

#include "Numbers.h"

namespace tintrate::cli {

namespace {

constexpr int kConditionStep = 10000;

// Difference codes the pictures can show as a region or as a component limit.
constexpr int kDeltaEab = -6000;
constexpr int kDeltaECmc = -6001;
constexpr int kDeltaE94 = -6002;
constexpr int kDeltaE00 = -6003;
constexpr int kDeltaL = -1101;
constexpr int kDeltaC = -1202;
constexpr int kDeltaH = -1203;

const Lab kNoLab{kInvalidValue, kInvalidValue, kInvalidValue};

std::string factorText(float value) { return formatShortest(static_cast<double>(value)); }

// The region of a ΔE tolerance, false for other items.
bool regionOf(int code, const Report& report, const DeltaEFactors& factors, ToleranceRegion& region) {
  switch (code) {
    case kDeltaEab:
      region.formula = DeltaEFormula::kCie76;
      region.name = "\xCE\x94" "E*ab";
      return true;
    case kDeltaECmc:
      region.formula = DeltaEFormula::kCmc;
      region.factors = {report.setup.cmcL, report.setup.cmcC, 0.0f};
      region.name = "\xCE\x94" "E CMC(" + factorText(report.setup.cmcL) + ":" +
                    factorText(report.setup.cmcC) + ")";
      return true;
    case kDeltaE94:
      region.formula = DeltaEFormula::kCie94;
      region.factors = factors.cie94;
      region.name = "\xCE\x94" "E94";
      return true;
    case kDeltaE00:
      region.formula = DeltaEFormula::kCiede2000;
      region.factors = factors.ciede2000;
      region.name = "\xCE\x94" "E00";
      return true;
    default:
      return false;
  }
}

// Parametric factors other than 1 are part of the name: "ΔE00 (2:1:1)".
void nameFactors(ToleranceRegion& region) {
  if (region.formula != DeltaEFormula::kCie94 && region.formula != DeltaEFormula::kCiede2000) return;
  const auto& f = region.factors;
  if (f[0] == 1.0f && f[1] == 1.0f && f[2] == 1.0f) return;
  region.name += " (" + factorText(f[0]) + ":" + factorText(f[1]) + ":" + factorText(f[2]) + ")";
}

const ItemColumn* columnOf(const Report& report, int id) {
  for (const ItemColumn& c : report.columns) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace

std::string criterionText(const Report& report) {
  std::string text;
  for (const Tolerance& t : report.setup.tolerances) {
    ToleranceRegion region;
    const ItemColumn* column = columnOf(report, t.id);
    std::string heading = column != nullptr ? column->heading : std::to_string(t.id);
    if (regionOf(codeOf(t.id), report, DeltaEFactors{}, region) && codeOf(t.id) == kDeltaECmc) {
      heading = region.name;
    }
    const std::string where =
        column != nullptr && !column->condition.empty() ? " " + column->condition : "";
    text += (text.empty() ? "" : ", ") + heading + where + " \xE2\x89\xA4 " +
            formatFixed(t.limit, column != nullptr ? column->decimals : 2);
  }
  return text;
}

PlotSetup plotSetupOf(const Report& report, const DeltaEFactors& factors) {
  PlotSetup setup;
  setup.title = report.title;
  setup.standardName = report.standard.name;
  setup.criterion = criterionText(report);
  const Conditions& conditions = report.setup.conditions;
  for (std::size_t c = 0; c < conditions.illuminants.size(); ++c) {
    PlotCondition condition;
    condition.label = conditions.label(static_cast<int>(c) + 1);
    condition.standard = c < report.standard.labs.size() ? report.standard.labs[c] : kNoLab;
    setup.conditions.push_back(condition);
  }
  for (const Tolerance& t : report.setup.tolerances) {
    const int condition = conditionOf(t.id);
    if (t.id >= 0 || condition < 1 || condition > static_cast<int>(setup.conditions.size()) ||
        std::abs(t.id) % kConditionStep == 0) {
      continue;
    }
    PlotCondition& target = setup.conditions[static_cast<std::size_t>(condition - 1)];
    const int code = codeOf(t.id);
    ToleranceRegion region;
    if (regionOf(code, report, factors, region)) {
      region.limit = t.limit;
      nameFactors(region);
      target.regions.push_back(region);
      continue;
    }
    const char* names[] = {"\xCE\x94L*", "\xCE\x94" "C*", "\xCE\x94H*"};
    const int codes[] = {kDeltaL, kDeltaC, kDeltaH};
    for (int k = 0; k < 3; ++k) {
      if (code == codes[k]) target.componentLimits.push_back({k, t.limit, names[k]});
    }
  }
  if (!report.specimens.empty() && report.specimens.front()->spectrum) {
    setup.standardSpectrum = report.specimens.front()->spectrum;
  }
  return setup;
}

PlotSample plotSampleOf(const Report& report, std::size_t index) {
  const SpecimenResult& r = report.samples[index];
  PlotSample sample;
  sample.number = index + 1;
  sample.name = r.name;
  sample.pass = r.pass;
  const std::size_t conditions = report.setup.conditions.illuminants.size();
  for (std::size_t c = 0; c < conditions; ++c) {
    sample.lab.push_back(c < r.labs.size() ? r.labs[c] : kNoLab);
    bool fails = false;
    for (const int id : r.failed) fails = fails || conditionOf(id) == static_cast<int>(c) + 1;
    sample.failsUnder.push_back(fails);
  }
  for (const Tolerance& t : report.setup.tolerances) {
    for (std::size_t i = 0; i < report.setup.items.size() && i < r.values.size(); ++i) {
      if (report.setup.items[i] != t.id) continue;
      const double v = r.values[i];
      double severity = kInvalidValue;
      if (v != kInvalidValue) {
        severity = t.limit > 0.0 ? std::fabs(v) / t.limit : (v == 0.0 ? 0.0 : kInvalidValue);
      }
      sample.severity = std::max(sample.severity, severity);
    }
  }
  if (index + 1 < report.specimens.size() && report.specimens[index + 1]->spectrum) {
    sample.spectrum = report.specimens[index + 1]->spectrum;
  }
  return sample;
}

PlotData plotDataOf(const Report& report, const DeltaEFactors& factors) {
  PlotData data(plotSetupOf(report, factors));
  for (std::size_t s = 0; s < report.samples.size(); ++s) data.add(plotSampleOf(report, s));
  return data;
}

}  // namespace tintrate::cli
