// Small helpers shared by the engine's units: the validity tests of values, the magnitude of a
// signed code, and the observer and illuminant ids of the weighting tables (CIE 15; the numbering
// of the illuminant list).
#pragma once

#include <cmath>

#include "tintrate/ItemTypes.h"

namespace tintrate::engine {

/// A value that can be used: finite and not the invalid value.
inline bool isValid(double v) { return v != kInvalidValue && std::isfinite(v); }
/// Three values that can be used.
inline bool isValidTriple(const double* v) {
  return isValid(v[0]) && isValid(v[1]) && isValid(v[2]);
}
/// The value, or the invalid value when it cannot be used.
inline double validOrInvalid(double v) { return isValid(v) ? v : kInvalidValue; }

/// |code| of a signed item code.
constexpr int magnitude(int code) { return code < 0 ? -code : code; }

// Observer ids.
inline constexpr int kObserver2 = 2;
inline constexpr int kObserver10 = 10;
// Illuminant ids of the weighting tables used by items with a fixed illuminant.
inline constexpr int kIlluminantA = 1;
inline constexpr int kIlluminantC = 2;
inline constexpr int kIlluminantD50 = 3;
inline constexpr int kIlluminantD65 = 4;

/// The first condition (index 0), under which items with a fixed illuminant keep their values.
inline constexpr int kFirstCondition = 0;

}  // namespace tintrate::engine
