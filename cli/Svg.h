// A picture of a comparison as plain SVG: the reflectance curves of the standard and the
// samples, and the a*b* plane under condition 1 with the CMC(l:c) tolerance ellipse around the
// standard.
#pragma once

#include <string>

#include "Comparison.h"

namespace tintrate::cli {

/// Semi-axes (ΔE units) of the CMC(l:c) ellipse of ΔE CMC = tolerance around a standard of
/// L*, C*, h in the a*b* plane: along the chroma direction and along the hue direction. Uses
/// the library's CMC formula (CalculateRoutine::Cal_CMC). False when it cannot be computed.
bool cmcEllipse(const std::array<double, 3>& lch, double l, double c, double tolerance,
                double& chromaAxis, double& hueAxis);

/// The SVG document of `report`.
std::string renderSvg(const Report& report);

}  // namespace tintrate::cli
