// The pictures' data of a comparison report: the tolerance regions and component limits of
// the report's tolerances per condition, and each sample's L*a*b*, verdict and severity.
#pragma once

#include <array>
#include <string>

#include "Comparison.h"
#include "PlotData.h"

namespace tintrate::cli {

/// The parametric factors (kL, kC, kH) the library applies to ΔE94 and ΔE00.
struct DeltaEFactors {
  std::array<float, 3> cie94{1.0f, 1.0f, 1.0f};
  std::array<float, 3> ciede2000{1.0f, 1.0f, 1.0f};
};

/// The verdict's rule as text: "ΔE CMC(2:1) D65 ≤ 1.00, ΔL* A ≤ 0.80".
std::string criterionText(const Report& report);

PlotSetup plotSetupOf(const Report& report, const DeltaEFactors& factors);
/// Sample `index` (0-based) of the report.
PlotSample plotSampleOf(const Report& report, std::size_t index);
PlotData plotDataOf(const Report& report, const DeltaEFactors& factors);

}  // namespace tintrate::cli
