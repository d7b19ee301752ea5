// The engine's settings: observer and the three conditions with their weighting tables, the
// scratch tables, the parametric factors per record and the other formula parameters.
#pragma once

#include "engine/EngineTypes.h"
#include "tintrate/ItemTypes.h"

namespace tintrate::engine {

/// One weighting table (rows X, Y, Z; columns 360..780 nm) with its white point.
struct WeightingTable {
  double weights[3][kGridPoints] = {};
  double white[3] = {};
};

struct Settings {
  static constexpr int kDefaultRecordCount = 2;
  static constexpr int kGanzParameterCount = 7;

  int observer = 0;                             ///< 2 or 10; 0 before the first selection
  int illuminant[kConditionCount] = {0, 0, 0};  ///< 0: the condition is not set
  WeightingTable condition[kConditionCount];

  /// Loaded by setObsIll; serves the direct conversions and setDataForCalculate only.
  WeightingTable conversion;
  bool conversionLoaded = false;
  /// Loaded on demand by the computations of items with a fixed illuminant.
  WeightingTable scratch;

  double userWhite[3] = {100.0, 100.0, 100.0};
  int recordCount = kDefaultRecordCount;
  int brightnessUnit = 0;

  float cmc[kMaxRecords][2] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
  float deltaE94[kMaxRecords][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  float deltaE00[kMaxRecords][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  double param555[kMaxRecords][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};

  /// Ganz whiteness parameters per specimen ([kTarget], [kSample]) and record.
  double ganz[2][kMaxRecords][kGanzParameterCount] = {};
  bool ganzGiven[2] = {false, false};
  /// Records whose parameters were given since the specimen was last cleared.
  bool ganzRecordGiven[2][kMaxRecords] = {};

  /// Haze constants for illuminant A and illuminant C.
  double hazeA = kInvalidValue;
  double hazeC = kInvalidValue;

  /// The condition index `condition` (0..2) has an illuminant.
  bool conditionSet(int condition) const { return illuminant[condition] != 0; }
};

}  // namespace tintrate::engine
