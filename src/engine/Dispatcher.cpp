// The item dispatcher: decodes an id, picks its route and writes one value. Its own routes are
// the colour-space components, the reflectance at a wavelength and the linear grades from
// reflectance; each other item group has its router in its own file.
#include <cmath>

#include "engine/CalculateManager.h"
#include "engine/EngineSupport.h"

using tintrate::kInvalidValue;
using tintrate::engine::magnitude;
using tintrate::engine::kObserver2;
using tintrate::engine::kObserver10;
using tintrate::engine::decodeItemId;
using tintrate::engine::IdShape;
using tintrate::engine::ItemId;
using tintrate::engine::kDifference;
using tintrate::engine::kGridFirstWavelength;
using tintrate::engine::kGridPitch;
using tintrate::engine::kReflectanceScale;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;
using tintrate::engine::kTristimulus;

namespace {

/// Stored reflectance below -2 % (in 0.001 %) is not a reading.
constexpr double kLowestReading = -2000.0;
/// Highest wavelength id with a stored value: 789 nm still addresses the 780 nm value.
constexpr int kLastAddressedWavelength = 789;
/// cd/m² per foot-lambert, for Y reported in foot-lamberts.
constexpr double kCandelaPerFootLambert = 3.426;


// Component codes of the cached colour spaces; base = code - code % 10, component = code % 10.
bool isColourSpaceComponent(int code) {
  const int a = magnitude(code);
  switch (a) {
    case 1001:
    case 1002:
    case 1003:
    case 1101:
    case 1102:
    case 1103:
    case 1122:
    case 1123:
    case 1202:
    case 1203:
    case 1221:
    case 1222:
    case 1223:
    case 1301:
    case 1302:
    case 1303:
    case 1402:
    case 1403:
    case 1502:
    case 1503:
    case 1601:
    case 1602:
    case 1603:
      return true;
    case 1651:
    case 1652:
    case 1653:
    case 1661:
    case 1662:
      return code < 0;  // the colour assessments exist only as differences
    default:
      return false;
  }
}

}  // namespace

bool CalculateManager::calculateItem(int isTarget, int record, int id, double* value) {
  if (value == nullptr) return true;
  const ItemId item = decodeItemId(id);
  const bool forSample = isTarget == 0;
  switch (item.shape) {
    case IdShape::kNothing:
      return true;
    case IdShape::kWavelength:
      *value = wavelengthValue(forSample, record, id);
      return true;
    case IdShape::kSpectral:
    case IdShape::kCondition:
      break;
  }
  routeItem(Request{forSample, record, item.condition, item.code, item.index, value});
  return true;
}

bool CalculateManager::calculateItemPair(int isTarget, int id, double* value0, double* value1) {
  const ItemId item = decodeItemId(id);
  const bool forSample = isTarget == 0;
  switch (item.shape) {
    case IdShape::kNothing:
      return true;
    case IdShape::kWavelength:
      if (value0 != nullptr) *value0 = wavelengthValue(forSample, 0, id);
      if (value1 != nullptr) *value1 = wavelengthValue(forSample, 1, id);
      return true;
    case IdShape::kSpectral:
    case IdShape::kCondition:
      break;
  }
  // Colour-space components and difference items answer both records from one route: the entry
  // is brought up to date once and both records are read from it. (The codes of the difference
  // route and of the linear grades, which come between them in the routing table, are apart.)
  if (value0 != nullptr && item.condition >= 0) {
    const Request rq{forSample, 0, item.condition, item.code, item.index, value0};
    if (isColourSpaceComponent(item.code)) return routeColourSpace(rq, value1);
    if (routeDifferenceItem(rq, value1)) return true;
  }
  if (value0 != nullptr) {
    routeItem(Request{forSample, 0, item.condition, item.code, item.index, value0});
  }
  if (value1 != nullptr) {
    routeItem(Request{forSample, 1, item.condition, item.code, item.index, value1});
  }
  return true;
}

// The routing table: every group's router claims its own codes and leaves the others.
bool CalculateManager::routeItem(const Request& rq) {
  if (rq.condition >= 0 && isColourSpaceComponent(rq.code) && routeColourSpace(rq)) return true;
  if (routeLinearGrade(rq)) return true;
  if (routeDifferenceItem(rq)) return true;
  // ---- The routers of the later groups plug in here, one call per group:
  //      spectral and index items (Munsell 1700/1800, CCT 2160, RGB, Gross, K/S, haze, …),
  //      index calculators (whiteness, yellowness, …), colour strength items.
  if (routeMunsellItem(rq)) return true;
  if (routeHazeItem(rq)) return true;
  if (routeIndexItem(rq)) return true;
  if (routeSpectralItem(rq)) return true;
  if (routeStrengthItem(rq)) return true;
  return false;  // a code in no routing table: the value stays as it was
}

// `record1Value`, when given, also receives the value of record 1 (the request is record 0's).
bool CalculateManager::routeColourSpace(const Request& rq, double* record1Value) {
  if (rq.condition < 0 || !isColourSpaceComponent(rq.code)) return false;
  const int a = magnitude(rq.code);
  const int base = a - a % 10;
  const int component = a % 10 - 1;
  const int c = rq.condition;
  if (!m_settings.conditionSet(c)) {
    *rq.value = kInvalidValue;
    if (record1Value != nullptr) *record1Value = kInvalidValue;
    return true;
  }
  const Side side = rq.forSample ? kSample : kTarget;
  const tintrate::engine::EntryState flags = m_cache->entry(c, base);
  const SpaceValues* records = m_cache->spaces(c, base);
  Side slot = side;
  if (rq.code > 0) {
    // A side already computed for usable data is read straight from the cache.
    const tintrate::engine::SpecimenStore& specimen = m_specimens[side];
    if (!(flags.spacePrepared() && flags.computed(side) && specimen.holdsRecords() &&
          specimen.usable(c))) {
      prepareSpaceEntry(c, base);
      computeSide(side, base, c);
    }
  } else if (rq.forSample) {
    slot = kDifference;
    if (!(flags.spacePrepared() && flags.computed(kDifference) && bothUsable(c))) {
      prepareSpaceEntry(c, base);
      computeDifference(base, c);
    }
  }
  const auto read = [&](int record) {
    if (rq.code < 0 && !rq.forSample) return kInvalidValue;  // differences: sample side only
    double v = recordInCount(record) ? records[record].value[slot][component] : kInvalidValue;
    if (a == 1301) {
      // Y of tristimulus data is not reported under the 10° observer; under 2° it may be
      // reported in foot-lamberts.
      if (m_settings.observer == kObserver10) {
        const bool tristimulus = rq.code > 0 ? m_specimens[side].dataKind() == kTristimulus
                                             : (m_specimens[kSample].dataKind() == kTristimulus ||
                                                m_specimens[kTarget].dataKind() == kTristimulus);
        if (tristimulus) v = kInvalidValue;
      } else if (m_settings.observer == kObserver2 && m_settings.brightnessUnit != 0 &&
                 v != kInvalidValue) {
        v /= kCandelaPerFootLambert;
      }
    }
    return v;
  };
  *rq.value = read(rq.record);
  if (record1Value != nullptr) *record1Value = read(1);
  return true;
}

// Reflectance in percent at |id| nm of the record (difference: sample - target).
double CalculateManager::wavelengthValue(bool forSample, int record, int id) {
  const int w = magnitude(id);
  if (w < kGridFirstWavelength || w > kLastAddressedWavelength || !recordInCount(record)) {
    return kInvalidValue;
  }
  const int k = (w - kGridFirstWavelength) / kGridPitch;
  auto reading = [&](Side side, double& v) {
    const double* refl = m_specimens[side].reflectance(record);
    if (refl == nullptr || !std::isfinite(refl[k])) return false;
    v = refl[k];
    return true;
  };
  double v = 0.0;
  if (id > 0) {
    if (!reading(forSample ? kSample : kTarget, v) || v < kLowestReading) return kInvalidValue;
    return v / kReflectanceScale;
  }
  double s = 0.0;
  double t = 0.0;
  if (!forSample || !reading(kSample, s) || !reading(kTarget, t)) return kInvalidValue;
  if (s > 0.0 && t > 0.0) return s / kReflectanceScale - t / kReflectanceScale;
  if (s <= 0.0 && t <= 0.0) return kInvalidValue;
  // One positive reading: still the difference of two readings, unless the other is none.
  if (s < kLowestReading || t < kLowestReading) return kInvalidValue;
  return s / kReflectanceScale - t / kReflectanceScale;
}

// Linear grades of wet and dry samples from the reflectance at fixed wavelengths, with the
// coefficients of the customisation file: 2356 wet CGV, 2357 dry CGV, 2358 wet ash, 2359 dry ash.
double CalculateManager::linearGrade(Side side, int code, int record) const {
  const tintrate::Customisation& k = m_customisation;
  auto inGrid = [](int nm) {
    return nm >= kGridFirstWavelength && nm <= tintrate::engine::kGridLastWavelength;
  };
  if ((code == 2358 && !inGrid(k.ashWetRef)) || (code == 2359 && !inGrid(k.ashDryRef)) ||
      !recordInCount(record)) {
    return kInvalidValue;
  }
  const double* refl = m_specimens[side].reflectance(record);
  if (refl == nullptr) return kInvalidValue;
  auto R = [refl](int nm) {
    return refl[(nm - kGridFirstWavelength) / kGridPitch] / kReflectanceScale;
  };
  double grade = kInvalidValue;
  switch (code) {
    case 2356:
      grade = ((k.cgvWet520_1 * R(520) + k.cgvWet520_2) + (k.cgvWet540_1 * R(540) + k.cgvWet540_2) +
               (k.cgvWet560_1 * R(560) + k.cgvWet560_2)) /
              3.0;
      break;
    case 2357:
      grade = ((k.cgvDry520_1 * R(520) + k.cgvDry520_2) + (k.cgvDry540_1 * R(540) + k.cgvDry540_2) +
               (k.cgvDry560_1 * R(560) + k.cgvDry560_2)) /
              3.0;
      break;
    case 2358:
      if (R(k.ashWetRef) == 0.0) return kInvalidValue;
      grade = k.ashWet1 * R(k.ashWetRef) + k.ashWet2;
      break;
    case 2359:
      if (R(k.ashDryRef) == 0.0) return kInvalidValue;
      grade = k.ashDry1 * R(k.ashDryRef) + k.ashDry2;
      break;
    default:
      break;
  }
  return std::isfinite(grade) ? grade : kInvalidValue;
}

bool CalculateManager::routeLinearGrade(const Request& rq) {
  const int a = magnitude(rq.code);
  if (a < 2356 || a > 2359) return false;
  if (rq.code > 0) {
    *rq.value = linearGrade(rq.forSample ? kSample : kTarget, a, rq.record);
  } else if (!rq.forSample) {
    *rq.value = kInvalidValue;
  } else {
    const double s = linearGrade(kSample, a, rq.record);
    const double t = s == kInvalidValue ? kInvalidValue : linearGrade(kTarget, a, rq.record);
    *rq.value = (s == kInvalidValue || t == kInvalidValue) ? kInvalidValue : s - t;
  }
  return true;
}
