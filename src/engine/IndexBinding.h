// State of the engine's index-calculator binding: the input tables that carry the values a
// calculator takes from the input preparation to the calculator runs of the same request, and
// the scratch values of the fallback that integrates the spectra with the calculator's own table.
#pragma once

#include "calculators/Calculator.h"
#include "engine/EngineTypes.h"

namespace tintrate::engine {

struct CalculatorInputs {
  /// [kTarget | kSample][record]: the record's three space values or 43 reflectances; null when
  /// the record has no input.
  const double* input[2][kMaxRecords] = {};
  /// Values of the calculator's space computed by the fallback, one triple per side and record.
  double scratch[2][kMaxRecords][3] = {};

  /// No record of either side has an input (scratch values are left to be overwritten).
  void clear() {
    for (auto& side : input) {
      for (const double*& p : side) p = nullptr;
    }
  }
};

/// Staining grade in half steps 1.0 … 5.0 from a staining value (ISO 105-A04 bands: below 1.25
/// is 1.0, up to 1.74 is 1.5, then a half step per 0.5 up to 4.74, above it 5.0); the invalid
/// value for 0 and for a value that is not one.
double stainingGrade(double value);

}  // namespace tintrate::engine
