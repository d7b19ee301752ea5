// The items read straight from the cached colour spaces or from the data records: colour-space
// components (with the Y rule of the brightness unit), the reflectance at a wavelength and the
// linear grades of wet and dry samples from the reflectance at fixed wavelengths.
#include <cmath>

#include "engine/EngineSupport.h"
#include "engine/ItemCodes.h"
#include "engine/ItemRoutes.h"
#include "engine/RowSlots.h"
#include "engine/SpaceComputations.h"

namespace tintrate::engine {
namespace {

using namespace tintrate::codes;

/// Stored reflectance below -2 % (in 0.001 %) is not a reading.
constexpr double kLowestReading = -2000.0;
/// Highest wavelength id with a stored value: 789 nm still addresses the 780 nm value.
constexpr int kLastAddressedWavelength = 789;
/// cd/m² per foot-lambert, for Y reported in foot-lamberts.
constexpr double kCandelaPerFootLambert = 3.426;
/// The component code of Y in Yxy, to which the brightness rule applies.
constexpr int kYOfYxy = kYxy + 1;

// Linear grades of wet and dry samples from the reflectance at fixed wavelengths, with the
// coefficients of the customisation file.
double linearGrade(const EngineContext& e, Side side, int code, int record) {
  const Customisation& k = e.customisation;
  auto inGrid = [](int nm) { return nm >= kGridFirstWavelength && nm <= kGridLastWavelength; };
  if ((code == kWetAsh && !inGrid(k.ashWetRef)) || (code == kDryAsh && !inGrid(k.ashDryRef)) ||
      !e.recordInCount(record)) {
    return kInvalidValue;
  }
  const double* refl = e.specimens[side].reflectance(record);
  if (refl == nullptr) return kInvalidValue;
  auto R = [refl](int nm) {
    return refl[(nm - kGridFirstWavelength) / kGridPitch] / kReflectanceScale;
  };
  double grade = kInvalidValue;
  switch (code) {
    case kWetCgv:
      grade = ((k.cgvWet520_1 * R(520) + k.cgvWet520_2) + (k.cgvWet540_1 * R(540) + k.cgvWet540_2) +
               (k.cgvWet560_1 * R(560) + k.cgvWet560_2)) /
              3.0;
      break;
    case kDryCgv:
      grade = ((k.cgvDry520_1 * R(520) + k.cgvDry520_2) + (k.cgvDry540_1 * R(540) + k.cgvDry540_2) +
               (k.cgvDry560_1 * R(560) + k.cgvDry560_2)) /
              3.0;
      break;
    case kWetAsh:
      if (R(k.ashWetRef) == 0.0) return kInvalidValue;
      grade = k.ashWet1 * R(k.ashWetRef) + k.ashWet2;
      break;
    case kDryAsh:
      if (R(k.ashDryRef) == 0.0) return kInvalidValue;
      grade = k.ashDry1 * R(k.ashDryRef) + k.ashDry2;
      break;
    default:
      break;
  }
  return std::isfinite(grade) ? grade : kInvalidValue;
}

// Y of tristimulus data is not reported under the 10° observer; under 2° it may be reported in
// foot-lamberts.
double applyYRule(const EngineContext& e, const Request& rq, Side side, double v) {
  if (e.settings.observer == kObserver10) {
    const auto tristimulus = [&](Side s) { return e.specimens[s].dataKind() == kTristimulus; };
    if (rq.code > 0 ? tristimulus(side) : (tristimulus(kSample) || tristimulus(kTarget))) {
      return kInvalidValue;
    }
  } else if (e.settings.observer == kObserver2 && e.settings.brightnessUnit != 0 &&
             v != kInvalidValue) {
    return v / kCandelaPerFootLambert;
  }
  return v;
}

// The side's entry of the space (or its difference) is brought up to date unless it is current;
// `slot` is the space's entry slot.
void bringUpToDate(EngineContext& e, const Request& rq, Side side, int space, int slot) {
  const int c = rq.condition;
  const EntryState entry = e.cache->entryAt(c, slot);
  if (rq.code > 0) {
    const SpecimenStore& specimen = e.specimens[side];
    if (!isCurrent(entry, side, specimen.holdsRecords() && specimen.usable(c))) {
      e.prepareSpaceEntry(c, space);
      computeSide(e, side, space, c);
    }
  } else if (rq.forSample) {
    if (!isCurrent(entry, kDifference, e.bothUsable(c))) {
      e.prepareSpaceEntry(c, space);
      computeDifference(e, space, c);
    }
  }
}

}  // namespace

void routeSpaceComponent(EngineContext& e, const Request& rq, const ItemRow& row,
                         double* record1Value) {
  const int c = rq.condition;
  if (!e.settings.conditionSet(c)) {
    *rq.value = kInvalidValue;
    if (record1Value != nullptr) *record1Value = kInvalidValue;
    return;
  }
  const Side side = rq.side();
  const RowSlots& slots = rowSlots(row);
  bringUpToDate(e, rq, side, row.storeCode, slots.store);
  const SpaceValues* records = e.cache->spacesAt(c, slots.storeSpace);
  const Side slot = rq.code > 0 ? side : kDifference;
  const auto read = [&](int record) {
    if (rq.code < 0 && !rq.forSample) return kInvalidValue;  // differences: sample side only
    const double v =
        e.recordInCount(record) ? records[record].value[slot][row.component] : kInvalidValue;
    return row.code == kYOfYxy ? applyYRule(e, rq, side, v) : v;
  };
  *rq.value = read(rq.record);
  if (record1Value != nullptr) *record1Value = read(1);
}

double wavelengthValue(EngineContext& e, bool forSample, int record, int id) {
  const int w = magnitude(id);
  if (w < kGridFirstWavelength || w > kLastAddressedWavelength || !e.recordInCount(record)) {
    return kInvalidValue;
  }
  const int k = (w - kGridFirstWavelength) / kGridPitch;
  auto reading = [&](Side side, double& v) {
    const double* refl = e.specimens[side].reflectance(record);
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

void routeLinearGrade(EngineContext& e, const Request& rq, const ItemRow& row) {
  const int a = row.code;
  if (rq.code > 0) {
    *rq.value = linearGrade(e, rq.side(), a, rq.record);
  } else if (!rq.forSample) {
    *rq.value = kInvalidValue;
  } else {
    const double s = linearGrade(e, kSample, a, rq.record);
    const double t = s == kInvalidValue ? kInvalidValue : linearGrade(e, kTarget, a, rq.record);
    *rq.value = (s == kInvalidValue || t == kInvalidValue) ? kInvalidValue : s - t;
  }
}

}  // namespace tintrate::engine
