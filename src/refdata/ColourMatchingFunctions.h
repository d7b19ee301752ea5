// CIE colour-matching functions x̄, ȳ, z̄ at 1 nm (CIE 018:2019, ISO/CIE 11664-1).
// Rows 0, 1, 2 are x̄, ȳ, z̄; column i belongs to 360 + i nm (or 380 + i nm for the 380-780 table).
#pragma once

namespace tintrate::cmf {

inline constexpr int kFirstWavelength = 360;  // nm, column 0 of the 421-column tables
inline constexpr int kPointCount = 421;       // 360, 361, ..., 780 nm

/// CIE 1931 2° standard colorimetric observer, 360-780 nm.
extern const double kCie1931_2deg[3][421];
/// CIE 1964 10° supplementary standard colorimetric observer, 360-780 nm.
extern const double kCie1964_10deg[3][421];
/// CIE 1931 2° standard colorimetric observer, 380-780 nm (the 401-point spectrum grid).
extern const double kCie1931_2deg_380_780[3][401];

}  // namespace tintrate::cmf
