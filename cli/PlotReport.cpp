/*
 * Translates report data into what PlotData takes in, and feeds a finished report to sinks.
 * plotSetupOf sorts the header's tolerances by condition into ΔE regions, component limits and
 * plain text; plotSampleOf carries a row's colours, failures and severity across in the same
 * condition order. PlotSink applies the first to the standard's row and the second to each
 * sample's. replay drives its sinks with begin, standard, samples and end, in that order, so the
 * standard reaches PlotSink before any sample.
 */
#include "PlotReport.h"

#include <algorithm>
#include <cmath>

#include "Numbers.h"

namespace tintrate::cli {

namespace {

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
bool regionOf(int code, const ReportHeader& header, const DeltaEFactors& factors,
              ToleranceRegion& region) {
  // Sets formula, factors and name; the limit is left to the caller, and an unknown code leaves
  // region untouched.
  switch (code) {
    case kDeltaEab:
      region.formula = DeltaEFormula::kCie76;
      // The literal is split because E is a hex digit and would otherwise be read as part of the
      // \x94 escape.
      region.name = "\xCE\x94" "E*ab";
      return true;
    case kDeltaECmc:
      region.formula = DeltaEFormula::kCmc;
      region.factors = {header.cmcL, header.cmcC, 0.0f};
      region.name = "\xCE\x94" "E CMC(" + factorText(header.cmcL) + ":" +
                    factorText(header.cmcC) + ")";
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
  // CMC already has its factors in the name from regionOf, and ΔE*ab has none.
  if (region.formula != DeltaEFormula::kCie94 && region.formula != DeltaEFormula::kCiede2000) return;
  const auto& f = region.factors;
  if (f[0] == 1.0f && f[1] == 1.0f && f[2] == 1.0f) return;
  region.name += " (" + factorText(f[0]) + ":" + factorText(f[1]) + ":" + factorText(f[2]) + ")";
}

// Returns the first match, or null when a tolerance has no column, which callers answer with the
// bare id and two decimals.
const ItemColumn* columnOf(const ReportHeader& header, int id) {
  for (const ItemColumn& c : header.columns) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace

std::string criterionText(const ReportHeader& header) {
  std::string text;
  for (const Tolerance& t : header.tolerances) {
    ToleranceRegion region;
    const ItemColumn* column = columnOf(header, t.id);
    std::string heading = column != nullptr ? column->heading : std::to_string(t.id);
    // CMC is named from the header so that the text shows its l:c factors; the default
    // DeltaEFactors are not read for this code.
    if (codeOf(t.id) == kDeltaECmc && regionOf(kDeltaECmc, header, DeltaEFactors{}, region)) {
      heading = region.name;
    }
    const std::string where =
        column != nullptr && !column->condition.empty() ? " " + column->condition : "";
    text += (text.empty() ? "" : ", ") + heading + where + " \xE2\x89\xA4 " +
            formatFixed(t.limit, column != nullptr ? column->decimals : 2);
  }
  return text;
}

PlotSetup plotSetupOf(const ReportHeader& header, const ReportRow& standard,
                      const DeltaEFactors& factors) {
  PlotSetup setup;
  setup.title = header.title;
  setup.standardName = std::string(standard.name);
  setup.criterion = criterionText(header);
  const Conditions& conditions = header.conditions;
  for (std::size_t c = 0; c < conditions.illuminants.size(); ++c) {
    PlotCondition condition;
    condition.label = conditions.label(static_cast<int>(c) + 1);
    // When labs has no entry for the first condition, lab stands in for it; any other condition
    // without an entry becomes invalid.
    condition.standard = c < standard.labs.size() ? standard.labs[c] : (c == 0 ? standard.lab : kNoLab);
    setup.conditions.push_back(condition);
  }
  for (const Tolerance& t : header.tolerances) {
    const int condition = conditionOf(t.id);
    // These tolerances are not placed in a condition's picture but still appear in the criterion
    // text, which does not filter. The range test also guards the index below.
    if (t.id >= 0 || condition < 1 || condition > static_cast<int>(setup.conditions.size()) ||
        isMetamerismIndex(t.id)) {
      continue;
    }
    PlotCondition& target = setup.conditions[static_cast<std::size_t>(condition - 1)];
    const int code = codeOf(t.id);
    ToleranceRegion region;
    if (regionOf(code, header, factors, region)) {
      region.limit = t.limit;
      nameFactors(region);
      // Order matters: PlotData takes its reach from the first region of a condition, thus from
      // the first ΔE tolerance listed for it.
      target.regions.push_back(region);
      continue;
    }
    const char* names[] = {"\xCE\x94L*", "\xCE\x94" "C*", "\xCE\x94H*"};
    const int codes[] = {kDeltaL, kDeltaC, kDeltaH};
    bool component = false;
    for (int k = 0; k < 3; ++k) {
      if (code != codes[k]) continue;
      target.componentLimits.push_back({k, t.limit, names[k]});
      component = true;
    }
    if (!component) {
      const ItemColumn* column = columnOf(header, t.id);
      target.otherCriteria.push_back((column != nullptr ? column->heading : std::to_string(t.id)) +
                                     " \xE2\x89\xA4 " + formatFixed(t.limit, column != nullptr ? column->decimals : 2));
    }
  }
  if (!standard.spectrum.empty()) {
    const int start = standard.spectrumStart;
    // Points are 10 apart: 31 values from 400 end at 700.
    const int end = start + 10 * (static_cast<int>(standard.spectrum.size()) - 1);
    setup.standardSpectrum = Spectrum{start, end, {standard.spectrum.begin(), standard.spectrum.end()}};
  }
  return setup;
}

PlotSample plotSampleOf(const ReportHeader& header, const ReportRow& row) {
  PlotSample sample;
  sample.number = row.index;
  sample.name = std::string(row.name);
  sample.pass = row.pass;
  const std::size_t conditions = header.conditions.illuminants.size();
  for (std::size_t c = 0; c < conditions; ++c) {
    sample.lab.push_back(c < row.labs.size() ? row.labs[c] : (c == 0 ? row.lab : kNoLab));
    bool fails = false;
    // Condition numbers start at 1 while c starts at 0. A failed item tied to none of these
    // conditions marks none of them.
    for (const int id : row.failed) fails = fails || conditionOf(id) == static_cast<int>(c) + 1;
    sample.failsUnder.push_back(fails);
  }
  for (const Tolerance& t : header.tolerances) {
    for (std::size_t i = 0; i < header.columns.size() && i < row.values.size(); ++i) {
      if (header.columns[i].id != t.id) continue;
      const double v = row.values[i];
      double severity = kInvalidValue;
      if (v != kInvalidValue) {
        // The worst ratio wins: 1.5 against 1.0 and -0.6 against 0.5 give 1.5 and 1.2, so 1.5.
        // With a limit that is not positive no ratio is formed: a value of 0 gives 0 and anything
        // else gives kInvalidValue.
        severity = t.limit > 0.0 ? std::fabs(v) / t.limit : (v == 0.0 ? 0.0 : kInvalidValue);
      }
      sample.severity = std::max(sample.severity, severity);
    }
  }
  if (!row.spectrum.empty()) {
    const int start = row.spectrumStart;
    const int end = start + 10 * (static_cast<int>(row.spectrum.size()) - 1);
    sample.spectrum = Spectrum{start, end, {row.spectrum.begin(), row.spectrum.end()}};
  }
  return sample;
}

// A new standard replaces the data gathered so far, and samples arriving before the first one are
// dropped.
void PlotSink::standard(const ReportRow& row) { m_data.emplace(plotSetupOf(m_header, row, m_factors)); }

void PlotSink::sample(const ReportRow& row) {
  if (m_data) m_data->add(plotSampleOf(m_header, row));
}

namespace {

ReportRow rowOf(const SpecimenResult& result, std::size_t index, const Specimen* specimen) {
  ReportRow row;
  row.index = index;
  row.name = result.name;
  row.values = result.values;
  row.lab = result.lab;
  row.lch = result.lch;
  row.labs = result.labs;
  // The curve comes from the specimen, not the result; without one both spectrum fields keep their
  // defaults.
  if (specimen != nullptr && specimen->spectrum) {
    row.spectrum = specimen->spectrum->percent;
    row.spectrumStart = specimen->spectrum->start;
  }
  row.pass = result.pass;
  row.failed = result.failed;
  return row;
}

}  // namespace

void replay(const Report& report, std::initializer_list<ReportSink*> sinks) {
  ReportHeader header;
  header.title = report.title;
  header.conditions = report.setup.conditions;
  header.cmcL = report.setup.cmcL;
  header.cmcC = report.setup.cmcC;
  header.columns = report.columns;
  header.tolerances = report.setup.tolerances;
  // Index 0 is the standard's specimen, so sample s uses s + 1. A list that is too short gives
  // null, and the row gets no curve filled in.
  const auto specimen = [&](std::size_t k) {
    return k < report.specimens.size() ? report.specimens[k] : nullptr;
  };
  // Each stage reaches every sink before the next begins, and end comes even when there are no
  // samples.
  for (ReportSink* sink : sinks) sink->begin(header);
  const ReportRow standard = rowOf(report.standard, 0, specimen(0));
  for (ReportSink* sink : sinks) sink->standard(standard);
  for (std::size_t s = 0; s < report.samples.size(); ++s) {
    const ReportRow row = rowOf(report.samples[s], s + 1, specimen(s + 1));
    for (ReportSink* sink : sinks) sink->sample(row);
  }
  ReportSummary summary;
  summary.rows = report.summary;
  summary.samples = report.samples.size();
  summary.passed = static_cast<std::size_t>(report.passed);
  for (ReportSink* sink : sinks) sink->end(summary);
}

}  // namespace tintrate::cli
