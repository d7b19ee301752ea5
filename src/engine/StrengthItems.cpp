// Colour strength of the sample relative to the target from the two reflectance spectra, by the
// Kubelka-Munk function K/S = (1 − R)² / (2R):
//
//   −4000 − k     strength at 400 + 10·k nm (k = 0 … 30)           Cal_Strength_user, index 4 + k
//   −4103         strength at the target's maximum absorption       Cal_Strength_max
//   −4104         apparent strength over 420 … 680 nm               Cal_Strength_apparent
//   −4115         wavelength of maximum absorption                  Cal_Strength_max_Wavelength
//   −4101 …       CIELAB differences (CIE 15) after the sample has been corrected to the target's
//   −4114         apparent strength: ΔE*ab, ΔL*, ΔC*ab, ΔH*ab, Δa*, Δb* under C/2° and D65/10°
//   −4121 … −4124 strength from XYZ under the requested condition    Cal_Strength_XYZ
//   −4221 … −4224 strength from pseudo-XYZ (integrated K/S)          Cal_Strength_PseudoXYZ
//
// Every routine takes the target's reflectance before the sample's. Results are kept at [1] of
// the value store of the entry |code|: under the first condition, except the two tristimulus
// strengths, which belong to the requested condition. A record whose data record on either side
// is absent or not a valid reflectance measurement gives the invalid value; so does a specimen
// holding tristimulus values only, whose data records carry no reflectance.
#include <cmath>

#include "engine/CalculateManager.h"
#include "engine/EngineSupport.h"

using tintrate::kInvalidValue;
using tintrate::engine::isValid;
using tintrate::engine::kObserver2;
using tintrate::engine::kObserver10;
using tintrate::engine::kIlluminantC;
using tintrate::engine::kIlluminantD65;
using tintrate::engine::kFirstCondition;
using tintrate::engine::EntryState;
using tintrate::engine::kDifference;
using tintrate::engine::kGridPoints;
using tintrate::engine::kMaxRecords;
using tintrate::engine::kReflectance;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;
using tintrate::engine::SpecimenStore;

namespace {


// Strength at a wavelength: entries 4000 … 4030 for 400 … 700 nm, reflectance index 4 … 34.
constexpr int kStrengthAtWavelength = 4000;
constexpr int kLastStrengthIndex = 30;
constexpr int kReflectanceIndexOf400nm = 4;

// Stored reflectance (0.001 %) to a reflectance factor, and back.
constexpr double kFactorPerStoredUnit = 1e-5;


bool atWavelength(int item) {
  return item >= kStrengthAtWavelength && item <= kStrengthAtWavelength + kLastStrengthIndex;
}

// The items −4101 … −4115 kept under the first condition.
bool isStrengthItem(int item) { return item >= 4101 && item <= 4115; }

// The strength-corrected CIELAB differences and the illuminant each is evaluated under.
enum class Corrected { kNone, kDeltaE, kDeltaL, kDeltaC, kDeltaH, kDeltaA, kDeltaB };

Corrected correctedDifferenceOf(int item) {
  switch (item) {
    case 4101:
    case 4102:
      return Corrected::kDeltaE;
    case 4105:
    case 4110:
      return Corrected::kDeltaL;
    case 4106:
    case 4111:
      return Corrected::kDeltaC;
    case 4107:
    case 4112:
      return Corrected::kDeltaH;
    case 4108:
    case 4113:
      return Corrected::kDeltaA;
    case 4109:
    case 4114:
      return Corrected::kDeltaB;
    default:
      return Corrected::kNone;
  }
}

int correctedIlluminantOf(int item) {
  return (item == 4101 || (item >= 4105 && item <= 4109)) ? kIlluminantC : kIlluminantD65;
}

// Output of Cal_Strength_XYZ / Cal_Strength_PseudoXYZ an item reads: the sum, then X, Y, Z.
int tristimulusOutputOf(int item) {
  switch (item % 100) {
    case 21:
      return 3;
    case 22:
      return 0;
    case 23:
      return 1;
    default:  // 24
      return 2;
  }
}

// Both specimens hold data records (the tristimulus strengths ask no more of them).
bool bothHoldRecords(const CalculateManager& m) {
  return m.specimen(kTarget).holdsRecords() && m.specimen(kSample).holdsRecords();
}

// Strength from XYZ (pseudo = false) or from pseudo-XYZ (pseudo = true) of every record under
// condition d, kept until either specimen changes; `result` receives the asked record's value.
bool tristimulusStrength(CalculateManager& m, bool pseudo, int code, int d, int record,
                         double* result) {
  if (!bothHoldRecords(m)) return false;
  const int item = -code;
  tintrate::engine::SpaceCache& cache = m.cache();
  m.prepareItemEntry(d, item);
  CalculateManager::ValueTriple* values = cache.values(d, item);
  EntryState flags = cache.entry(d, item);
  if (!flags.computed(kDifference)) {
    // The scratch table is loaded here, right before the integrations that use it.
    if (!m.loadScratchTable(m.settings().observer, m.settings().illuminant[d])) {
      for (int r = 0; r < kMaxRecords; ++r) values[r][kSample] = kInvalidValue;
      return false;
    }
    const auto& weights = m.settings().scratch.weights;
    const int output = tristimulusOutputOf(item);
    CalculateRoutine& f = m.routine();
    for (int r = 0; r < kMaxRecords; ++r) {
      const double* target = m.recordInCount(r) ? m.specimen(kTarget).reflectance(r) : nullptr;
      const double* sample = m.recordInCount(r) ? m.specimen(kSample).reflectance(r) : nullptr;
      double v = kInvalidValue;
      if (target != nullptr && sample != nullptr) {
        double out[4] = {kInvalidValue, kInvalidValue, kInvalidValue, kInvalidValue};
        short ok;
        if (pseudo) {
          ok = f.Cal_Strength_PseudoXYZ(target, sample, weights, out);
        } else {
          double xyzTarget[3];
          double xyzSample[3];
          f.Cal_XYZ(weights, target, xyzTarget);
          f.Cal_XYZ(weights, sample, xyzSample);
          ok = f.Cal_Strength_XYZ(xyzTarget, xyzSample, out);
        }
        if (ok != 0 && isValid(out[output])) v = out[output];
      }
      values[r][kSample] = v;
    }
    flags.setComputed(kDifference);
  }
  *result = m.recordInCount(record) ? values[record][kSample] : kInvalidValue;
  return true;
}

}  // namespace

// ---- Routing ---------------------------------------------------------------------------------

bool CalculateManager::routeStrengthItem(const Request& rq) {
  if (rq.condition < 0) return false;
  const int item = rq.code == -kStrengthAtWavelength ? kStrengthAtWavelength + rq.index : -rq.code;
  const bool kept = rq.code < 0 && (atWavelength(item) || isStrengthItem(item));
  const bool fromXyz = rq.code <= -4121 && rq.code >= -4124;
  const bool fromPseudoXyz = rq.code <= -4221 && rq.code >= -4224;
  if (!kept && !fromXyz && !fromPseudoXyz) return false;

  double& out = *rq.value;
  out = kInvalidValue;
  if (!rq.forSample) return true;  // strength exists only for the sample
  // Items that depend on an illuminant are invalid under a condition that is not set.
  const bool needsCondition =
      fromXyz || fromPseudoXyz || correctedDifferenceOf(item) != Corrected::kNone;
  if (needsCondition && !m_settings.conditionSet(rq.condition)) return true;

  if (kept) {
    if (calcStrength(-item, rq.condition)) out = readItemValue(item, false, true, rq.record);
    return true;
  }
  double v = kInvalidValue;
  const bool ok = fromXyz ? calcStrengthXYZ(rq.code, rq.condition, rq.record, &v)
                          : calcStrengthPseudoXYZ(rq.code, rq.condition, rq.record, &v);
  out = ok ? v : kInvalidValue;
  return true;
}

// ---- Items kept under the first condition ------------------------------------------------------

bool CalculateManager::calcStrength(int code, int /*condition*/) {
  const SpecimenStore& target = m_specimens[kTarget];
  const SpecimenStore& sample = m_specimens[kSample];
  if (!bothHoldRecords(*this) ||
      (target.dataKind() != kReflectance && sample.dataKind() != kReflectance)) {
    return false;
  }
  const int item = -code;
  prepareItemEntry(kFirstCondition, item);
  ValueTriple* values = m_cache->values(kFirstCondition, item);
  EntryState flags = m_cache->entry(kFirstCondition, item);
  // Strength at a wavelength is kept until either specimen changes; the others are computed at
  // every request.
  if (atWavelength(item) && flags.computed(kDifference)) return true;

  CalculateRoutine& f = *m_routine;
  const Corrected corrected = correctedDifferenceOf(item);
  for (int r = 0; r < kMaxRecords; ++r) {
    const double* t = recordInCount(r) ? target.reflectance(r) : nullptr;
    const double* s = recordInCount(r) ? sample.reflectance(r) : nullptr;
    double v = kInvalidValue;
    if (t != nullptr && s != nullptr) {
      double x = kInvalidValue;
      bool ok;
      if (atWavelength(item)) {
        const int index = kReflectanceIndexOf400nm + (item - kStrengthAtWavelength);
        ok = f.Cal_Strength_user(t, s, index, &x) != 0;
      } else if (item == 4103) {
        ok = f.Cal_Strength_max(t, s, &x) != 0;
      } else if (item == 4104) {
        ok = f.Cal_Strength_apparent(t, s, &x) != 0;
      } else if (item == 4115) {
        ok = f.Cal_Strength_max_Wavelength(t, s, &x) != 0;
      } else {
        ok = corrected != Corrected::kNone &&
             calcCorrectedDifference(item, t, s, correctedIlluminantOf(item), &x);
      }
      if (ok && isValid(x)) v = x;
    }
    values[r][kSample] = v;
  }
  if (atWavelength(item)) flags.setComputed(kDifference);
  return true;
}

// The sample corrected to the target's apparent strength S wavelength by wavelength,
// K/S′ = K/S · 100 / S and R′ = 1 + K/S′ − √(K/S′ · (2 + K/S′)), then one CIELAB difference of the
// corrected sample from the target under illuminant C with the 2° observer or D65 with the 10°.
bool CalculateManager::calcCorrectedDifference(int code, const double* target, const double* sample,
                                               int illuminant, double* result) {
  CalculateRoutine& f = *m_routine;
  const Corrected which = correctedDifferenceOf(code < 0 ? -code : code);
  double S = kInvalidValue;
  if (which == Corrected::kNone || f.Cal_Strength_apparent(target, sample, &S) == 0 || !isValid(S) ||
      !(S > 0.0)) {
    return false;
  }
  double correctedSample[kGridPoints];
  for (int k = 0; k < kGridPoints; ++k) {
    if (!(sample[k] > 0.0)) return false;
    const double R = sample[k] * kFactorPerStoredUnit;
    const double ks = (1.0 - R) * (1.0 - R) / (2.0 * R);
    const double ksCorrected = ks * 100.0 / S;
    const double Rc = 1.0 + ksCorrected - std::sqrt(ksCorrected * (2.0 + ksCorrected));
    correctedSample[k] = Rc / kFactorPerStoredUnit;
  }
  const int observer = illuminant == kIlluminantC ? kObserver2 : kObserver10;
  // The scratch table is loaded here, right before the integrations that use it.
  if (!loadScratchTable(observer, illuminant)) return false;
  const tintrate::engine::WeightingTable& w = m_settings.scratch;
  double xyzSample[3];
  double xyzTarget[3];
  double labSample[3];
  double labTarget[3];
  f.Cal_XYZ(w.weights, correctedSample, xyzSample);
  f.Cal_XYZ(w.weights, target, xyzTarget);
  if (f.Cal_Lab(xyzSample, labSample, w.white) == 0 ||
      f.Cal_Lab(xyzTarget, labTarget, w.white) == 0) {
    return false;
  }
  const double dL = labSample[0] - labTarget[0];
  const double da = labSample[1] - labTarget[1];
  const double db = labSample[2] - labTarget[2];
  const double dC = std::sqrt(labSample[1] * labSample[1] + labSample[2] * labSample[2]) -
                    std::sqrt(labTarget[1] * labTarget[1] + labTarget[2] * labTarget[2]);
  double v = kInvalidValue;
  switch (which) {
    case Corrected::kDeltaE:
      v = std::sqrt(dL * dL + da * da + db * db);
      break;
    case Corrected::kDeltaL:
      v = dL;
      break;
    case Corrected::kDeltaC:
      v = dC;
      break;
    case Corrected::kDeltaH:
      v = std::sqrt(std::fabs(da * da + db * db - dC * dC));
      break;
    case Corrected::kDeltaA:
      v = da;
      break;
    case Corrected::kDeltaB:
      v = db;
      break;
    case Corrected::kNone:
      return false;
  }
  if (!isValid(v)) return false;
  *result = v;
  return true;
}

// ---- Items kept under the requested condition --------------------------------------------------

bool CalculateManager::calcStrengthXYZ(int code, int condition, int record, double* result) {
  return tristimulusStrength(*this, false, code, condition, record, result);
}

bool CalculateManager::calcStrengthPseudoXYZ(int code, int condition, int record, double* result) {
  return tristimulusStrength(*this, true, code, condition, record, result);
}
