// Results of the formula members that cannot be computed. A member whose result is not finite
// (a NaN or infinite input, or a value beyond the range of doubles) hands out no such number: it
// writes the invalid value into every output and returns 0. Members that call other members
// test their status before using what they wrote.
#pragma once

#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "tintrate/TintrateControl.h"

namespace tintrate::routines {

/// True when every value is finite.
inline bool finite(std::initializer_list<double> values) {
  for (const double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

/// True when every value fits a float (the parametric factors members hand out as floats).
inline bool fitsFloat(std::initializer_list<double> values) {
  for (const double v : values) {
    if (!(std::fabs(v) <= FLT_MAX)) return false;
  }
  return true;
}

/// Writes the invalid value into out[0 .. count) and returns status 0.
inline short invalidOutputs(double* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = kInvalidValue;
  return 0;
}

/// Writes the invalid value (FLT_MAX) into out[0 .. count) and returns status 0.
inline short invalidOutputs(float* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = FLT_MAX;
  return 0;
}

}  // namespace tintrate::routines
