// Built-in measurements of `tintrate demo`.
#pragma once

#include <array>

namespace tintrate::cli {

inline constexpr int kDemoStart = 360;  ///< nm of the first value
inline constexpr int kDemoEnd = 780;    ///< nm of the last value
inline constexpr int kDemoPoints = 43;  ///< values per spectrum, 10 nm apart

struct DemoSpecimen {
  const char* name;
  std::array<double, kDemoPoints> percent;  ///< reflectance in percent
};

/// The standard first, then the three batch samples.
extern const std::array<DemoSpecimen, 4> kDemoSpecimens;

}  // namespace tintrate::cli
