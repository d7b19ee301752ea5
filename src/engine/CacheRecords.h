// The records the colour-space value cache keeps per condition, code and record index.
#pragma once

#include <array>

#include "engine/EngineTypes.h"

namespace tintrate::engine {

/// One record of a colour space: the target's, the sample's and the difference values.
struct SpaceValues {
  bool valid[2];       ///< [kTarget], [kSample]: that side holds usable values
  double value[3][3];  ///< [kTarget | kSample | kDifference][component]

  double* target() { return value[kTarget]; }
  double* sample() { return value[kSample]; }
  double* difference() { return value[kDifference]; }
};

/// One record of an item: [0] the target's value, [1] the sample's, [2] the difference.
using ValueTriple = std::array<double, 3>;

}  // namespace tintrate::engine
