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

// The records a fill of one side of a space visits: those in the record count, and any beyond it
// that an earlier fill left with values (see SpaceCache::beginSpaceWrite).
int beginSideWrite(EngineContext& e, int condition, int code, int side) {
  return e.cache->beginSpaceWrite(condition, code, side, e.settings.recordCount);
}

// One side of a space is current for usable data: its fill would change nothing, so the caller
// returns at once. (A side is computed only after its entry was prepared and its store filled.)
bool upToDate(EngineContext& e, int condition, int code, int side, bool usable) {
  return isCurrent(e.cache->entry(condition, code), side, usable);
}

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
  if (upToDate(e, condition, kXyz, side, usable)) return true;
  e.prepareSpaceEntry(condition, kXyz);
  SpaceValues* records = e.cache->spaces(condition, kXyz);
  return fillEntry(
      e.cache->entry(condition, kXyz), side, usable,
      [&] { invalidateSide(records, side, e.cache->beginSpaceWrite(condition, kXyz, side, 0)); },
      [&] {
        const auto& table = e.settings.condition[condition].weights;
        const int visited = beginSideWrite(e, condition, kXyz, side);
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
  if (upToDate(e, condition, code, side, usable)) return true;
  e.prepareSpaceEntry(condition, code);
  SpaceValues* records = e.cache->spaces(condition, code);
  const int base = baseSpace(code);
  return fillEntry(
      e.cache->entry(condition, code), side, usable,
      [&] { invalidateSide(records, side, e.cache->beginSpaceWrite(condition, code, side, 0)); },
      [&] { return computeSide(e, side, base, condition); },
      [&] {
        const SpaceValues* baseRecords = e.cache->spaces(condition, base);
        const int visited = beginSideWrite(e, condition, code, side);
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
  if (upToDate(e, condition, code, kDifference, e.bothUsable(condition))) return true;
  e.prepareSpaceEntry(condition, code);
  SpaceValues* records = e.cache->spaces(condition, code);
  return fillEntry(
      e.cache->entry(condition, code), kDifference, e.bothUsable(condition),
      [&] {
        invalidateSide(records, kDifference,
                       e.cache->beginSpaceWrite(condition, code, kDifference, 0));
      },
      [&] {
        return code == kAssessmentLCh ? computeDifference(e, kLCh, condition)
                                      : computeSide(e, kTarget, kLCh, condition) &&
                                            computeDifference(e, kLab, condition);
      },
      [&] {
        const SpaceValues* lch = e.cache->spaces(condition, kLCh);
        const SpaceValues* lab = e.cache->spaces(condition, kLab);
        const int visited = beginSideWrite(e, condition, code, kDifference);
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

}  // namespace

bool computeSide(EngineContext& e, Side side, int code, int condition) {
  if (!hasSideOperations(code)) return false;
  return code == kXyz ? computeXyz(e, side, condition) : computeDerived(e, side, code, condition);
}

bool computeDifference(EngineContext& e, int code, int condition) {
  if (code == kAssessmentLCh || code == kAssessmentAb) {
    return computeColourAssessment(e, code, condition);
  }
  // The colour temperature has no difference.
  if (!hasSideOperations(code) || code == kColourTemperature) return false;
  if (upToDate(e, condition, code, kDifference, e.bothUsable(condition))) return true;
  e.prepareSpaceEntry(condition, code);
  SpaceValues* records = e.cache->spaces(condition, code);
  EntryState entry = e.cache->entry(condition, code);
  return fillEntry(
      entry, kDifference, e.bothUsable(condition),
      [&] {
        invalidateSide(records, kDifference,
                       e.cache->beginSpaceWrite(condition, code, kDifference, 0));
      },
      [&] {
        return computeSide(e, kSample, code, condition) &&
               computeSide(e, kTarget, code, condition) &&
               (code != kLCh || computeDifference(e, kLab, condition));
      },
      [&] {
        const SpaceValues* labRecords = e.cache->spaces(condition, kLab);
        const bool sidesComputed = entry.computed(kSample) && entry.computed(kTarget);
        const int visited = beginSideWrite(e, condition, code, kDifference);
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

}  // namespace tintrate::engine
