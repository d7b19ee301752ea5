// The engine's state as the item computations see it: settings, the two specimens, the cache,
// the formulas, the weighting tables and the customisation constants, with the cache rules that
// every computation shares (preparing and reading entries, filling one side of an entry).
//
// A CalculateManager owns one EngineContext and nothing in it is process-wide: several engines
// can live side by side (one per worker thread), each with its own context. The weighting tables
// are constant built-in data; the user illuminants reach an engine through its WeightManager,
// either from the process-wide store or from a read-only copy shared between engines (see the
// CalculateManager constructors).
#pragma once

#include <cmath>
#include <memory>

#include "engine/CacheRecords.h"
#include "engine/EngineTypes.h"
#include "engine/IndexBinding.h"
#include "engine/Settings.h"
#include "engine/SpaceCache.h"
#include "engine/SpecimenStore.h"
#include "refdata/Customisation.h"
#include "refdata/WeightManager.h"
#include "tintrate/CalculateRoutine.h"

namespace tintrate::engine {

/// One decoded request, as the routes see it.
struct Request {
  bool forSample;
  int record;
  int condition;  ///< condition index, -1 for wavelength and spectral ids
  int code;       ///< signed code
  int index;      ///< k of a sub-indexed code
  double* value;
  Side side() const { return forSample ? kSample : kTarget; }
};

struct EngineContext {
  Settings settings;
  SpecimenStore specimens[2];  ///< [kTarget], [kSample]
  std::unique_ptr<SpaceCache> cache = std::make_unique<SpaceCache>();
  std::unique_ptr<CalculateRoutine> routine;
  std::unique_ptr<WeightManager> weights;
  Customisation customisation;
  /// Inputs of the index calculator of the current request (IndexItems.cpp).
  CalculatorInputs calculatorInputs;
  /// Number of XYZ integrations of data records run by the cache so far.
  long integrationCount = 0;

  CalculateRoutine& f() { return *routine; }
  const SpecimenStore& specimen(Side side) const { return specimens[side]; }

  /// The record index lies inside 0 .. record count - 1.
  bool recordInCount(int record) const { return record >= 0 && record < settings.recordCount; }
  /// Both specimens are usable under the condition index.
  bool bothUsable(int condition) const {
    return specimens[kTarget].usable(condition) && specimens[kSample].usable(condition);
  }

  /// First use of (condition index, code) in the cache; see SpaceCache.
  bool prepareSpaceEntry(int condition, int code) {
    return cache->prepareSpaceEntry(condition, code, settings.recordCount);
  }
  bool prepareItemEntry(int condition, int code) {
    return cache->prepareItemEntry(condition, code, settings.recordCount);
  }
  /// Value store of the first condition's entry of |code|: [0] target / [1] sample, or with
  /// isDifference [2] for the sample and the invalid value for the target. Records outside
  /// 0..record count - 1 read the invalid value.
  double readItemValue(int code, bool isDifference, bool forSample, int record);
  /// One value of a space store, or the invalid value for a record outside the record count.
  double readSpaceValue(int condition, int code, int record, Side side, int component);
  /// One value of the value store of `code` under `condition`, or the invalid value for a record
  /// outside the record count.
  double readValue(int condition, int code, int record, int slot) {
    return recordInCount(record) ? cache->values(condition, code)[record][slot] : kInvalidValue;
  }

  /// Loads (observer, illuminant) into the scratch table; false (scratch untouched) when there
  /// is no table for the pair.
  bool loadScratchTable(int observer, int illuminant) {
    WeightingTable& t = settings.scratch;
    return weights->getWeightingTable(observer, illuminant, t.weights, t.white);
  }
};

/// One side of one value store set to `v` in every record.
inline void fillSide(ValueTriple* values, int side, double v) {
  for (int r = 0; r < kMaxRecords; ++r) values[r][side] = v;
}

/// sample - target of every record of a value store, where both are values.
inline void formDifference(ValueTriple* values) {
  for (int r = 0; r < kMaxRecords; ++r) {
    ValueTriple& v = values[r];
    v[kDifference] = v[kSample] != kInvalidValue && std::isfinite(v[kSample]) &&
                             v[kTarget] != kInvalidValue && std::isfinite(v[kTarget])
                         ? v[kSample] - v[kTarget]
                         : kInvalidValue;
  }
}

/// Whether one side of an entry is current: the data can give it, and it was computed since the
/// data last changed. The one test of currency: fillEntry uses it, and so do the routes that read
/// a current entry without running its computation.
inline bool isCurrent(EntryState entry, int side, bool usable) {
  return usable && entry.computed(side);
}

/// The one way a computation fills one side of a cache entry (the entry already prepared):
///  1. the data cannot give the side (`usable` false): `invalidate()`, and report true;
///  2. the side is up to date: report true;
///  3. `prerequisite()` (the spaces it is built from) fails: `invalidate()`, report false;
///  4. `compute()` writes every record, and the side is marked up to date.
template <class Invalidate, class Prerequisite, class Compute>
bool fillEntry(EntryState entry, int side, bool usable, Invalidate&& invalidate,
               Prerequisite&& prerequisite, Compute&& compute) {
  if (!usable) {
    invalidate();
    return true;
  }
  if (isCurrent(entry, side, usable)) return true;
  if (!prerequisite()) {
    invalidate();
    return false;
  }
  compute();
  entry.setComputed(side);
  return true;
}

/// fillEntry without a prerequisite.
template <class Invalidate, class Compute>
bool fillEntry(EntryState entry, int side, bool usable, Invalidate&& invalidate,
               Compute&& compute) {
  return fillEntry(
      entry, side, usable, invalidate, [] { return true; }, compute);
}

}  // namespace tintrate::engine
