// The cache's computations of the colour spaces (CIE 15): XYZ integrated from the data records,
// every other space derived from its base space, and the differences sample minus target.
//
//   code  space              built from  routine
//   1000  XYZ                data record Cal_XYZ (condition's weighting table)
//   1100  L*a*b*             1000        Cal_Lab (condition's white point)
//   1120  L99 a99 b99        1220        Cal_Lab99
//   1200  L*C*h              1100        Cal_LCH           difference: Cal_dLCH
//   1220  L99 C99 h99        1100        Cal_LCH99 (1, 1)  difference: Cal_dLCH99
//   1300  Yxy                1000        Cal_Yxy
//   1400  L*u*v*             1000        Cal_Luv (white point)
//   1500  L*u'v'             1000        Cal_LuvD (white point)
//   1600  Hunter Lab         1000        Cal_HLab (white point)
//   1650  colour assessment from L*C*h   (difference only: Cal_ColorAssessment)
//   1660  colour assessment from a*b*    (difference only: Cal_ColorAssessmentAB)
//   2160  Tcp, Δuv           1300        Cal_Tduv (the third value is not written; no difference)
// Every other difference is sample - target by Cal_Dlta.
#include <algorithm>
#include <cmath>

#include "engine/CalculateManager.h"
#include "engine/EngineSupport.h"

using tintrate::kInvalidValue;
using tintrate::engine::isValidTriple;
using tintrate::engine::EntryState;
using tintrate::engine::kDifference;
using tintrate::engine::kMaxRecords;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;

namespace {

constexpr double kUnitLCh99 = 1.0;  // DIN 6176 factors kE and kCH used for every DIN99 value

void setInvalidTriple(double* v) { v[0] = v[1] = v[2] = kInvalidValue; }

// The values a space's routine writes are usable; Cal_Tduv (2160) writes only the first two.
bool usableResult(int code, const double* v) {
  if (code != 2160) return isValidTriple(v);
  return v[0] != kInvalidValue && std::isfinite(v[0]) && v[1] != kInvalidValue &&
         std::isfinite(v[1]);
}

// Sets one side of every record invalid.
void invalidateSide(CalculateManager::SpaceValues* records, CalculateManager::Side side) {
  for (int r = 0; r < kMaxRecords; ++r) {
    if (side != kDifference) records[r].valid[side] = false;
    setInvalidTriple(records[r].value[side]);
  }
}

// The space a derived space is computed from.
int baseSpace(int code) {
  switch (code) {
    case 1120:
      return 1220;
    case 1200:
    case 1220:
      return 1100;
    case 2160:
      return 1300;
    default:
      return 1000;
  }
}

bool hasSideOperations(int code) {
  switch (code) {
    case 1000:
    case 1100:
    case 1120:
    case 1200:
    case 1220:
    case 1300:
    case 1400:
    case 1500:
    case 1600:
    case 2160:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool CalculateManager::prepareSpaceEntry(int condition, int code) {
  return m_cache->prepareSpaceEntry(condition, code, m_settings.recordCount);
}

bool CalculateManager::prepareItemEntry(int condition, int code) {
  return m_cache->prepareItemEntry(condition, code, m_settings.recordCount);
}

double CalculateManager::readSpaceValue(int condition, int code, int record, Side side,
                                        int component) {
  if (!recordInCount(record) || condition < 0 || condition >= tintrate::engine::kConditionCount ||
      component < 0 || component > 2 ||
      tintrate::engine::SpaceCache::spaceSlotOf(code) == tintrate::engine::SpaceCache::kNoSlot) {
    return kInvalidValue;
  }
  return m_cache->spaces(condition, code)[record].value[side][component];
}

double CalculateManager::readItemValue(int code, bool isDifference, bool forSample, int record) {
  if (!recordInCount(record) ||
      tintrate::engine::SpaceCache::slotOf(code) == tintrate::engine::SpaceCache::kNoSlot) {
    return kInvalidValue;
  }
  const ValueTriple& v = m_cache->values(0, code)[record];
  if (isDifference) return forSample ? v[kDifference] : kInvalidValue;
  return v[forSample ? kSample : kTarget];
}

bool CalculateManager::computeSide(Side side, int code, int condition) {
  if (!hasSideOperations(code)) return false;
  return code == 1000 ? computeXyz(side, condition) : computeDerived(side, code, condition);
}

// XYZ of each valid data record with the condition's weighting table. XYZ entered as
// tristimulus values set the computed flag at entry and are never integrated.
bool CalculateManager::computeXyz(Side side, int condition) {
  prepareSpaceEntry(condition, 1000);
  const tintrate::engine::SpecimenStore& specimen = m_specimens[side];
  SpaceValues* records = m_cache->spaces(condition, 1000);
  if (!specimen.holdsRecords() || !specimen.usable(condition)) {
    invalidateSide(records, side);
    return true;
  }
  EntryState flags = m_cache->entry(condition, 1000);
  if (flags.computed(side)) return true;
  const auto& table = m_settings.condition[condition].weights;
  for (int r = 0; r < kMaxRecords; ++r) {
    SpaceValues& v = records[r];
    const double* refl = recordInCount(r) ? specimen.reflectance(r) : nullptr;
    double xyz[3];
    if (refl != nullptr) {
      m_routine->Cal_XYZ(table, refl, xyz);
      ++m_integrationCount;
    }
    if (refl != nullptr && isValidTriple(xyz)) {
      std::copy(xyz, xyz + 3, v.value[side]);
      v.valid[side] = true;
    } else {
      setInvalidTriple(v.value[side]);
      v.valid[side] = false;
    }
  }
  flags.setComputed(side);
  return true;
}

short CalculateManager::runSpaceRoutine(int code, int condition, const double* base, double* out) {
  const double* white = m_settings.condition[condition].white;
  switch (code) {
    case 1100:
      return m_routine->Cal_Lab(base, out, white);
    case 1120:
      return m_routine->Cal_Lab99(base, out);
    case 1200:
      return m_routine->Cal_LCH(base, out);
    case 1220:
      return m_routine->Cal_LCH99(base, out, kUnitLCh99, kUnitLCh99);
    case 1300:
      return m_routine->Cal_Yxy(base, out);
    case 1400:
      return m_routine->Cal_Luv(base, out, white);
    case 1500:
      return m_routine->Cal_LuvD(base, out, white);
    case 1600:
      return m_routine->Cal_HLab(base, out, white);
    case 2160:
      return m_routine->Cal_Tduv(base, out);
    default:
      return 0;
  }
}

// A space derived from its base space, record by record; a record is valid only when its base
// record is valid and the routine succeeds with a finite result.
bool CalculateManager::computeDerived(Side side, int code, int condition) {
  prepareSpaceEntry(condition, code);
  const tintrate::engine::SpecimenStore& specimen = m_specimens[side];
  SpaceValues* records = m_cache->spaces(condition, code);
  if (!specimen.holdsRecords() || !specimen.usable(condition)) {
    invalidateSide(records, side);
    return true;
  }
  EntryState flags = m_cache->entry(condition, code);
  if (flags.computed(side)) return true;
  const int base = baseSpace(code);
  if (!computeSide(side, base, condition)) {
    invalidateSide(records, side);
    return false;
  }
  const SpaceValues* baseRecords = m_cache->spaces(condition, base);
  for (int r = 0; r < kMaxRecords; ++r) {
    SpaceValues& v = records[r];
    double out[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
    const bool ok = recordInCount(r) && baseRecords[r].valid[side] &&
                    runSpaceRoutine(code, condition, baseRecords[r].value[side], out) != 0 &&
                    usableResult(code, out);
    if (ok) {
      std::copy(out, out + 3, v.value[side]);
    } else {
      setInvalidTriple(v.value[side]);
    }
    v.valid[side] = ok;
  }
  flags.setComputed(side);
  return true;
}

bool CalculateManager::computeDifference(int code, int condition) {
  if (code == 1650 || code == 1660) return computeColourAssessment(code, condition);
  if (!hasSideOperations(code) || code == 2160) return false;  // 2160 has no difference
  prepareSpaceEntry(condition, code);
  SpaceValues* records = m_cache->spaces(condition, code);
  if (!bothUsable(condition)) {
    invalidateSide(records, kDifference);
    return true;
  }
  EntryState flags = m_cache->entry(condition, code);
  if (flags.computed(kDifference)) return true;
  bool ok = computeSide(kSample, code, condition) && computeSide(kTarget, code, condition);
  if (ok && code == 1200) ok = computeDifference(1100, condition);
  if (!ok) {
    invalidateSide(records, kDifference);
    return false;
  }
  const SpaceValues* labRecords = m_cache->spaces(condition, 1100);
  const bool sidesComputed = flags.computed(kSample) && flags.computed(kTarget);
  for (int r = 0; r < kMaxRecords; ++r) {
    SpaceValues& v = records[r];
    double d[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
    bool valid = sidesComputed && recordInCount(r) && v.valid[kTarget] && v.valid[kSample] &&
                 isValidTriple(v.value[kTarget]) && isValidTriple(v.value[kSample]);
    if (valid) {
      switch (code) {
        case 1200:
          // ΔL*, ΔC*, ΔH* need the record's L*a*b* difference as well.
          valid = isValidTriple(labRecords[r].value[kDifference]) &&
                  m_routine->Cal_dLCH(v.value[kTarget], v.value[kSample],
                                      labRecords[r].value[kDifference], d) != 0;
          break;
        case 1220:
          // The routine's status is not tested: with D = 0 it leaves the plain differences.
          m_routine->Cal_dLCH99(v.value[kTarget], v.value[kSample], d);
          break;
        default:
          valid = m_routine->Cal_Dlta(v.value[kTarget], v.value[kSample], d) != 0;
          break;
      }
      valid = valid && isValidTriple(d);
    }
    if (valid) {
      std::copy(d, d + 3, v.value[kDifference]);
    } else {
      setInvalidTriple(v.value[kDifference]);
    }
  }
  flags.setComputed(kDifference);
  return true;
}

// Colour assessments: three values from the L*C*h records (1650) or two from the target's L*C*h,
// the target's L*a*b* and the L*a*b* difference (1660), kept in the difference slot.
bool CalculateManager::computeColourAssessment(int code, int condition) {
  prepareSpaceEntry(condition, code);
  SpaceValues* records = m_cache->spaces(condition, code);
  if (!bothUsable(condition)) {
    invalidateSide(records, kDifference);
    return true;
  }
  EntryState flags = m_cache->entry(condition, code);
  if (flags.computed(kDifference)) return true;
  bool ok;
  if (code == 1650) {
    ok = computeDifference(1200, condition);
  } else {
    ok = computeSide(kTarget, 1200, condition) && computeDifference(1100, condition);
  }
  if (!ok) {
    invalidateSide(records, kDifference);
    return false;
  }
  const SpaceValues* lch = m_cache->spaces(condition, 1200);
  const SpaceValues* lab = m_cache->spaces(condition, 1100);
  for (int r = 0; r < kMaxRecords; ++r) {
    double* out = records[r].value[kDifference];
    setInvalidTriple(out);
    if (!recordInCount(r)) continue;
    if (code == 1650) {
      const SpaceValues& v = lch[r];
      if (v.valid[kTarget] && v.valid[kSample] && isValidTriple(v.value[kDifference])) {
        double a[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
        m_routine->Cal_ColorAssessment(v.value[kTarget], v.value[kSample], v.value[kDifference], a);
        if (std::all_of(a, a + 3, [](double x) { return std::isfinite(x); })) {
          std::copy(a, a + 3, out);
        }
      }
    } else {
      const SpaceValues& v = lab[r];
      if (v.valid[kTarget] && v.valid[kSample] && lch[r].valid[kTarget] &&
          isValidTriple(v.value[kDifference])) {
        double a[2] = {kInvalidValue, kInvalidValue};
        m_routine->Cal_ColorAssessmentAB(lch[r].value[kTarget], v.value[kTarget],
                                         v.value[kDifference], a);
        if (std::isfinite(a[0]) && std::isfinite(a[1])) std::copy(a, a + 2, out);
      }
    }
  }
  flags.setComputed(kDifference);
  return true;
}
