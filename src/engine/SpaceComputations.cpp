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
// Every other difference is sample - target by Cal_Dlta. The item routes (and the computations of
// the other items) call computeSide and computeDifference; readers of the cache go through the
// EngineContext.
#include "engine/SpaceComputations.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineSupport.h"
#include "engine/ItemCodes.h"

namespace tintrate::engine {
namespace {

using namespace tintrate::codes;

constexpr double kUnitLCh99 = 1.0;  // DIN 6176 factors kE and kCH used for every DIN99 value

void setInvalidTriple(double* v) { v[0] = v[1] = v[2] = kInvalidValue; }

// The values a space's routine writes are usable; Cal_Tduv (2160) writes only the first two.
bool usableResult(int code, const double* v) {
  if (code != kColourTemperature) return isValidTriple(v);
  return isValid(v[0]) && isValid(v[1]);
}

// Sets one side of every record invalid: the first `written` records (the others are).
void invalidateSide(SpaceValues* records, Side side, int written) {
  for (int r = 0; r < written; ++r) {
    if (side != kDifference) records[r].valid[side] = false;
    setInvalidTriple(records[r].value[side]);
  }
}

// The cache entry of one space under one condition, its slots found once per computation.
struct SpaceEntry {
  EngineContext& e;
  int condition;
  int code;
  int slot;       ///< SpaceCache::entrySlot(code)
  int spaceSlot;  ///< SpaceCache::spaceStoreSlot(code)

  SpaceEntry(EngineContext& context, int c, int spaceCode)
      : e(context),
        condition(c),
        code(spaceCode),
        slot(SpaceCache::entrySlot(spaceCode)),
        spaceSlot(SpaceCache::spaceStoreSlot(spaceCode)) {}

  EntryState state() const { return e.cache->entryAt(condition, slot); }
  /// One side is current for usable data: its fill would change nothing, so the computation
  /// returns at once (a side is computed only after its entry was prepared and its store filled).
  bool upToDate(int side, bool usable) const { return isCurrent(state(), side, usable); }
  /// First use of the entry (see SpaceCache::prepareSpaceEntry), then its records.
  SpaceValues* prepare() const {
    e.cache->prepareSpaceEntryAt(condition, code, slot, spaceSlot, e.settings.recordCount);
    return e.cache->spacesAt(condition, spaceSlot);
  }
  /// The records a fill of one side visits: those in the record count, and any beyond it that
  /// an earlier fill left with values (see SpaceCache::beginSpaceWrite).
  int beginFill(int side) const {
    return e.cache->beginSpaceWriteAt(condition, spaceSlot, side, e.settings.recordCount);
  }
  /// The records an invalidation of one side visits (those that may hold values).
  int beginInvalidation(int side) const {
    return e.cache->beginSpaceWriteAt(condition, spaceSlot, side, 0);
  }
};

// The space a derived space is computed from.
int baseSpace(int code) {
  switch (code) {
    case kLab99:
      return kLCh99;
    case kLCh:
    case kLCh99:
      return kLab;
    case kColourTemperature:
      return kYxy;
    default:
      return kXyz;
  }
}

bool hasSideOperations(int code) {
  switch (code) {
    case kXyz:
    case kLab:
    case kLab99:
    case kLCh:
    case kLCh99:
    case kYxy:
    case kLuv:
    case kLuvPrime:
    case kHunterLab:
    case kColourTemperature:
      return true;
    default:
      return false;
  }
}

// XYZ of each valid data record with the condition's weighting table. XYZ entered as
// tristimulus values set the computed flag at entry and are never integrated.
bool computeXyz(EngineContext& e, Side side, int condition) {
  const SpecimenStore& specimen = e.specimens[side];
  const bool usable = specimen.holdsRecords() && specimen.usable(condition);
  const SpaceEntry xyz(e, condition, kXyz);
  SpaceValues* records = xyz.prepare();
  return fillEntry(
      xyz.state(), side, usable,
      [&] { invalidateSide(records, side, xyz.beginInvalidation(side)); },
      [&] {
        const auto& table = e.settings.condition[condition].weights;
        const int visited = xyz.beginFill(side);
        for (int r = 0; r < visited; ++r) {
          SpaceValues& v = records[r];
          const double* refl = e.recordInCount(r) ? specimen.reflectance(r) : nullptr;
          double xyz[3];
          if (refl != nullptr) {
            e.f().Cal_XYZ(table, refl, xyz);
            ++e.integrationCount;
          }
          if (refl != nullptr && isValidTriple(xyz)) {
            std::copy(xyz, xyz + 3, v.value[side]);
            v.valid[side] = true;
          } else {
            setInvalidTriple(v.value[side]);
            v.valid[side] = false;
          }
        }
      });
}

short runSpaceRoutine(EngineContext& e, int code, int condition, const double* base, double* out) {
  const double* white = e.settings.condition[condition].white;
  CalculateRoutine& f = e.f();
  switch (code) {
    case kLab:
      return f.Cal_Lab(base, out, white);
    case kLab99:
      return f.Cal_Lab99(base, out);
    case kLCh:
      return f.Cal_LCH(base, out);
    case kLCh99:
      return f.Cal_LCH99(base, out, kUnitLCh99, kUnitLCh99);
    case kYxy:
      return f.Cal_Yxy(base, out);
    case kLuv:
      return f.Cal_Luv(base, out, white);
    case kLuvPrime:
      return f.Cal_LuvD(base, out, white);
    case kHunterLab:
      return f.Cal_HLab(base, out, white);
    case kColourTemperature:
      return f.Cal_Tduv(base, out);
    default:
      return 0;
  }
}

// A space derived from its base space, record by record; a record is valid only when its base
// record is valid and the routine succeeds with a finite result.
bool computeDerived(EngineContext& e, Side side, int code, int condition) {
  const SpecimenStore& specimen = e.specimens[side];
  const bool usable = specimen.holdsRecords() && specimen.usable(condition);
  const SpaceEntry space(e, condition, code);
  SpaceValues* records = space.prepare();
  const int base = baseSpace(code);
  return fillEntry(
      space.state(), side, usable,
      [&] { invalidateSide(records, side, space.beginInvalidation(side)); },
      [&] { return computeSide(e, side, base, condition); },
      [&] {
        const SpaceValues* baseRecords = e.cache->spaces(condition, base);
        const int visited = space.beginFill(side);
        for (int r = 0; r < visited; ++r) {
          SpaceValues& v = records[r];
          double out[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
          const bool ok =
              e.recordInCount(r) && baseRecords[r].valid[side] &&
              runSpaceRoutine(e, code, condition, baseRecords[r].value[side], out) != 0 &&
              usableResult(code, out);
          if (ok) {
            std::copy(out, out + 3, v.value[side]);
          } else {
            setInvalidTriple(v.value[side]);
          }
          v.valid[side] = ok;
        }
      });
}

// One record's difference of a space: L*C*h and L99 C99 h99 by their own routines, every other
// space sample - target by Cal_Dlta.
bool differenceOfRecord(EngineContext& e, int code, SpaceValues& v, const SpaceValues& lab,
                        double* d) {
  switch (code) {
    case kLCh:
      // ΔL*, ΔC*, ΔH* need the record's L*a*b* difference as well.
      return isValidTriple(lab.value[kDifference]) &&
             e.f().Cal_dLCH(v.value[kTarget], v.value[kSample], lab.value[kDifference], d) != 0;
    case kLCh99:
      // The routine's status is not tested: with D = 0 it leaves the plain differences.
      e.f().Cal_dLCH99(v.value[kTarget], v.value[kSample], d);
      return true;
    default:
      return e.f().Cal_Dlta(v.value[kTarget], v.value[kSample], d) != 0;
  }
}

// Colour assessments: three values from the L*C*h records (1650) or two from the target's L*C*h,
// the target's L*a*b* and the L*a*b* difference (1660), kept in the difference slot.
bool computeColourAssessment(EngineContext& e, int code, int condition) {
  const SpaceEntry assessment(e, condition, code);
  if (assessment.upToDate(kDifference, e.bothUsable(condition))) return true;
  SpaceValues* records = assessment.prepare();
  return fillEntry(
      assessment.state(), kDifference, e.bothUsable(condition),
      [&] { invalidateSide(records, kDifference, assessment.beginInvalidation(kDifference)); },
      [&] {
        return code == kAssessmentLCh ? computeDifference(e, kLCh, condition)
                                      : computeSide(e, kTarget, kLCh, condition) &&
                                            computeDifference(e, kLab, condition);
      },
      [&] {
        const SpaceValues* lch = e.cache->spaces(condition, kLCh);
        const SpaceValues* lab = e.cache->spaces(condition, kLab);
        const int visited = assessment.beginFill(kDifference);
        for (int r = 0; r < visited; ++r) {
          double* out = records[r].value[kDifference];
          setInvalidTriple(out);
          if (!e.recordInCount(r)) continue;
          if (code == kAssessmentLCh) {
            const SpaceValues& v = lch[r];
            if (v.valid[kTarget] && v.valid[kSample] && isValidTriple(v.value[kDifference])) {
              double a[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
              e.f().Cal_ColorAssessment(v.value[kTarget], v.value[kSample], v.value[kDifference],
                                        a);
              if (std::all_of(a, a + 3, [](double x) { return std::isfinite(x); })) {
                std::copy(a, a + 3, out);
              }
            }
          } else {
            const SpaceValues& v = lab[r];
            if (v.valid[kTarget] && v.valid[kSample] && lch[r].valid[kTarget] &&
                isValidTriple(v.value[kDifference])) {
              double a[2] = {kInvalidValue, kInvalidValue};
              e.f().Cal_ColorAssessmentAB(lch[r].value[kTarget], v.value[kTarget],
                                          v.value[kDifference], a);
              if (std::isfinite(a[0]) && std::isfinite(a[1])) std::copy(a, a + 2, out);
            }
          }
        }
      });
}

// The difference of a space that is not current, sample - target record by record (L*C*h and
// L99 C99 h99 by their own routines).
bool fillDifference(EngineContext& e, int code, int condition) {
  const SpaceEntry space(e, condition, code);
  SpaceValues* records = space.prepare();
  const EntryState entry = space.state();
  return fillEntry(
      entry, kDifference, e.bothUsable(condition),
      [&] { invalidateSide(records, kDifference, space.beginInvalidation(kDifference)); },
      [&] {
        return computeSide(e, kSample, code, condition) &&
               computeSide(e, kTarget, code, condition) &&
               (code != kLCh || computeDifference(e, kLab, condition));
      },
      [&] {
        const SpaceValues* labRecords = e.cache->spaces(condition, kLab);
        const bool sidesComputed = entry.computed(kSample) && entry.computed(kTarget);
        const int visited = space.beginFill(kDifference);
        for (int r = 0; r < visited; ++r) {
          SpaceValues& v = records[r];
          double d[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
          const bool valid = sidesComputed && e.recordInCount(r) && v.valid[kTarget] &&
                             v.valid[kSample] && isValidTriple(v.value[kTarget]) &&
                             isValidTriple(v.value[kSample]) &&
                             differenceOfRecord(e, code, v, labRecords[r], d) && isValidTriple(d);
          if (valid) {
            std::copy(d, d + 3, v.value[kDifference]);
          } else {
            setInvalidTriple(v.value[kDifference]);
          }
        }
      });
}

}  // namespace

bool computeSide(EngineContext& e, Side side, int code, int condition) {
  if (!hasSideOperations(code)) return false;
  // Most calls find the side current (the prerequisites of every later item): answered here,
  // before the computation is entered.
  const SpecimenStore& specimen = e.specimens[side];
  if (isCurrent(e.cache->entry(condition, code), side,
                specimen.holdsRecords() && specimen.usable(condition))) {
    return true;
  }
  return code == kXyz ? computeXyz(e, side, condition) : computeDerived(e, side, code, condition);
}

bool computeDifference(EngineContext& e, int code, int condition) {
  if (code == kAssessmentLCh || code == kAssessmentAb) {
    return computeColourAssessment(e, code, condition);
  }
  // The colour temperature has no difference.
  if (!hasSideOperations(code) || code == kColourTemperature) return false;
  if (isCurrent(e.cache->entry(condition, code), kDifference, e.bothUsable(condition))) {
    return true;
  }
  return fillDifference(e, code, condition);
}

}  // namespace tintrate::engine
