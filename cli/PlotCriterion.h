// The geometry of a colour-difference tolerance around a standard, for the pictures: the
// boundary of the region ΔE ≤ limit in the a*b* plane at the standard's L*, and how far a
// lightness, chroma or hue difference alone may go. Every ΔE is the library's own
// (CalculateRoutine's Cal_dE, Cal_CMC, Cal_dE1994, Cal_dE2000); the boundary is found
// numerically along rays from the standard, so it holds for any formula, including CIEDE2000,
// whose region is not an ellipse in general.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tintrate::cli {

using Lab = std::array<double, 3>;

enum class DeltaEFormula {
  kCie76,     ///< ΔE*ab (CIE 15)
  kCmc,       ///< CMC(l:c), BS 6923 / ISO 105-J03; factors (l, c, -)
  kCie94,     ///< ΔE94, CIE 116-1995; factors (kL, kC, kH)
  kCiede2000  ///< ΔE00, CIE 142-2001; factors (kL, kC, kH)
};

/// A judged ΔE limit under one condition.
struct ToleranceRegion {
  DeltaEFormula formula = DeltaEFormula::kCie76;
  std::array<float, 3> factors{1.0f, 1.0f, 1.0f};
  double limit = 0.0;
  std::string name;  ///< as shown: "ΔE CMC(2:1)"
};

/// ΔE of `sample` from `standard` by the region's formula; kInvalidValue when it cannot be
/// computed.
double regionDeltaE(const ToleranceRegion& region, const Lab& standard, const Lab& sample);

/// Points (a*, b*) of the boundary ΔE = limit at the standard's L*, one per direction at equal
/// angles from the +a* axis; empty when it cannot be traced (invalid standard, limit not
/// positive, a direction where the limit is never reached).
std::vector<std::array<double, 2>> traceRegion(const ToleranceRegion& region, const Lab& standard,
                                               int directions);

/// How far each of ΔL*, ΔC*, ΔH* alone may go before ΔE reaches the limit: {minus side, plus
/// side} as positive amounts, kInvalidValue where the limit is never reached.
std::array<std::array<double, 2>, 3> componentReach(const ToleranceRegion& region,
                                                    const Lab& standard);

/// (ΔL*, ΔC*, signed ΔH*) of `sample` from `standard` (Cal_LCH, Cal_dLCH); kInvalidValue
/// components when either colour is invalid.
std::array<double, 3> differenceLCh(const Lab& standard, const Lab& sample);

/// The sRGB display colour "#rrggbb" of a CIELAB colour, read as relative to the D65 white
/// (CalculateRoutine::LabToXYZ and convertXYZtoRGB); empty when the colour is invalid.
std::string displayColour(const Lab& lab);

/// True when no component is kInvalidValue and all are finite.
bool validLab(const Lab& lab);

}  // namespace tintrate::cli
