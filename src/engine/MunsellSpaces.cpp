// Munsell notation kept as colour spaces of the first condition: 1700 under illuminant C and
// 1800 under D65, both for the 2° observer, from CIELAB by the renotation lattice (ASTM D1535).
// The L*C*h comes from the first condition that uses the illuminant with the 2° observer, or,
// for spectral data, from XYZ integrated with the built-in 2° table of the illuminant (CIE 15).
#include <algorithm>
#include <cmath>

#include "engine/CalculateManager.h"
#include "engine/EngineSupport.h"

using tintrate::kInvalidValue;
using tintrate::engine::isValidTriple;
using tintrate::engine::kObserver2;
using tintrate::engine::kIlluminantC;
using tintrate::engine::kIlluminantD65;
using tintrate::engine::EntryState;
using tintrate::engine::kConditionCount;
using tintrate::engine::kMaxRecords;
using tintrate::engine::kReflectance;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;
using tintrate::engine::kTristimulus;
using tintrate::engine::SpecimenStore;

namespace {

constexpr int kMunsellC = 1700;
constexpr int kMunsellD65 = 1800;
constexpr int kLCh = 1200;
constexpr int kBuiltInTable = -1;  // source: the built-in table instead of a condition
constexpr int kNotPossible = -2;   // source: the specimen's data cannot give the notation


void setInvalid(CalculateManager::SpaceValues& v, CalculateManager::Side side) {
  v.valid[side] = false;
  std::fill(v.value[side], v.value[side] + 3, kInvalidValue);
}

}  // namespace

bool CalculateManager::computeMunsell(Side side, int code) {
  if (code != kMunsellC && code != kMunsellD65) return false;
  const int illuminant = code == kMunsellC ? kIlluminantC : kIlluminantD65;
  const int flag = code == kMunsellC ? 1 : 0;  // Cal_Munsell: 1 for the C lattice, 0 for D65
  const SpecimenStore& specimen = m_specimens[side];

  // The source: a condition of illuminant I with the 2° observer, or the built-in table.
  int source = kNotPossible;
  if (specimen.holdsRecords() && specimen.dataKind() == kReflectance) {
    source = kBuiltInTable;
    for (int c = 0; c < kConditionCount && source == kBuiltInTable; ++c) {
      if (m_settings.illuminant[c] == illuminant && m_settings.observer == kObserver2) source = c;
    }
  } else if (specimen.holdsRecords() && specimen.dataKind() == kTristimulus) {
    for (int c = 0; c < kConditionCount && source == kNotPossible; ++c) {
      if (specimen.usable(c) && specimen.tristimulusObserver() == kObserver2 &&
          specimen.tristimulusIlluminant(c) == illuminant) {
        source = c;
      }
    }
  }

  prepareSpaceEntry(0, code);
  SpaceValues* records = m_cache->spaces(0, code);
  EntryState flags = m_cache->entry(0, code);
  if (source == kNotPossible) {
    for (int r = 0; r < kMaxRecords; ++r) setInvalid(records[r], side);
    return true;
  }
  if (flags.computed(side)) return true;

  if (source >= 0) {
    if (!computeSide(side, kLCh, source)) {
      for (int r = 0; r < kMaxRecords; ++r) setInvalid(records[r], side);
      return false;
    }
    const SpaceValues* lch = m_cache->spaces(source, kLCh);
    for (int r = 0; r < kMaxRecords; ++r) {
      double out[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
      const bool ok = recordInCount(r) && lch[r].valid[side] &&
                      m_routine->Cal_Munsell(lch[r].value[side], out, flag) != 0 &&
                      isValidTriple(out);
      if (ok) {
        std::copy(out, out + 3, records[r].value[side]);
        records[r].valid[side] = true;
      } else {
        setInvalid(records[r], side);
      }
    }
  } else {
    // Loaded right before use: nothing else runs between the load and the integrations.
    if (!loadScratchTable(kObserver2, illuminant)) {
      for (int r = 0; r < kMaxRecords; ++r) setInvalid(records[r], side);
      return false;
    }
    const tintrate::engine::WeightingTable& table = m_settings.scratch;
    for (int r = 0; r < kMaxRecords; ++r) {
      const double* refl = recordInCount(r) ? specimen.reflectance(r) : nullptr;
      double xyz[3];
      double lab[3];
      double lch[3];
      double out[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
      bool ok = false;
      if (refl != nullptr) {
        m_routine->Cal_XYZ(table.weights, refl, xyz);
        ok = m_routine->Cal_Lab(xyz, lab, table.white) != 0 && m_routine->Cal_LCH(lab, lch) != 0 &&
             m_routine->Cal_Munsell(lch, out, flag) != 0 && isValidTriple(out);
      }
      if (ok) {
        std::copy(out, out + 3, records[r].value[side]);
        records[r].valid[side] = true;
      } else {
        setInvalid(records[r], side);
      }
    }
  }
  flags.setComputed(side);
  return true;
}

bool CalculateManager::routeMunsellItem(const Request& rq) {
  if (rq.condition < 0 || rq.code < 1701 || (rq.code > 1703 && rq.code < 1801) || rq.code > 1803) {
    return false;
  }
  // Kept under the first condition whatever condition is named; no condition check.
  const int base = rq.code - rq.code % 100;
  const Side side = rq.forSample ? kSample : kTarget;
  // A side already computed from reflectance data (for which a source always exists) is read
  // straight from the cache.
  const EntryState flags = m_cache->entry(0, base);
  const SpecimenStore& specimen = m_specimens[side];
  if (!(flags.spacePrepared() && flags.computed(side) && specimen.holdsRecords() &&
        specimen.dataKind() == kReflectance)) {
    prepareSpaceEntry(0, base);
    computeMunsell(side, base);
  }
  *rq.value = readSpaceValue(0, base, rq.record, side, rq.code % 100 - 1);
  return true;
}
