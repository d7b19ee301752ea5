// The pictures' data of a comparison report, gathered by a report sink: the tolerance regions
// and component limits of the report's tolerances per condition, and each sample's L*a*b*,
// verdict and severity.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string>

#include "Comparison.h"
#include "PlotData.h"
#include "ReportModel.h"

namespace tintrate::cli {

/// The parametric factors (kL, kC, kH) the library applies to ΔE94 and ΔE00.
struct DeltaEFactors {
  std::array<float, 3> cie94{1.0f, 1.0f, 1.0f};
  std::array<float, 3> ciede2000{1.0f, 1.0f, 1.0f};
};

/// The verdict's rule as text: "ΔE CMC(2:1) D65 ≤ 1.00, ΔL* A ≤ 0.80".
std::string criterionText(const ReportHeader& header);

/// The pictures' setup from the report's header and the standard's row.
PlotSetup plotSetupOf(const ReportHeader& header, const ReportRow& standard,
                      const DeltaEFactors& factors);
/// A sample's row as the pictures take it.
PlotSample plotSampleOf(const ReportHeader& header, const ReportRow& row);

/// Gathers PlotData from a report, in the memory PlotData bounds.
class PlotSink final : public ReportSink {
 public:
  explicit PlotSink(DeltaEFactors factors = {}) : m_factors(factors) {}
  void begin(const ReportHeader& header) override { m_header = header; }
  void standard(const ReportRow& row) override;
  void sample(const ReportRow& row) override;
  void end(const ReportSummary&) override {}
  /// The data gathered; empty until the standard has been seen.
  const std::optional<PlotData>& data() const { return m_data; }

 private:
  DeltaEFactors m_factors;
  ReportHeader m_header;
  std::optional<PlotData> m_data;
};

/// Feeds a finished report to sinks, as a streaming run does.
void replay(const Report& report, std::initializer_list<ReportSink*> sinks);

}  // namespace tintrate::cli
