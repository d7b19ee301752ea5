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

#include "engine/EngineSupport.h"
#include "engine/ItemCodes.h"
#include "engine/ItemRoutes.h"

namespace tintrate::engine {
namespace {

using namespace tintrate::codes;

// Strength at a wavelength: entries 4000 … 4030 for 400 … 700 nm, reflectance index 4 … 34.
constexpr int kReflectanceIndexOf400nm = 4;

// Stored reflectance (0.001 %) to a reflectance factor, and back.
constexpr double kFactorPerStoredUnit = 1e-5;
constexpr double kPercent = 100.0;

bool atWavelength(int item) {
  return item >= kStrengthAtWavelength && item < kStrengthAtWavelength + kStrengthWavelengthCount;
}

// The strength-corrected CIELAB differences and the illuminant each is evaluated under.
enum class Corrected { kNone, kDeltaE, kDeltaL, kDeltaC, kDeltaH, kDeltaA, kDeltaB };

struct CorrectedItem {
  int code;
  Corrected which;
  int illuminant;  // C with the 2° observer, D65 with the 10°
};
// code, difference, illuminant
constexpr CorrectedItem kCorrectedItems[] = {
    {kCorrectedDeltaEC, Corrected::kDeltaE, kIlluminantC},
    {kCorrectedDeltaED65, Corrected::kDeltaE, kIlluminantD65},
    {kCorrectedDeltaLC, Corrected::kDeltaL, kIlluminantC},
    {kCorrectedDeltaCC, Corrected::kDeltaC, kIlluminantC},
    {kCorrectedDeltaHC, Corrected::kDeltaH, kIlluminantC},
    {kCorrectedDeltaAC, Corrected::kDeltaA, kIlluminantC},
    {kCorrectedDeltaBC, Corrected::kDeltaB, kIlluminantC},
    {kCorrectedDeltaLD65, Corrected::kDeltaL, kIlluminantD65},
    {kCorrectedDeltaCD65, Corrected::kDeltaC, kIlluminantD65},
    {kCorrectedDeltaHD65, Corrected::kDeltaH, kIlluminantD65},
    {kCorrectedDeltaAD65, Corrected::kDeltaA, kIlluminantD65},
    {kCorrectedDeltaBD65, Corrected::kDeltaB, kIlluminantD65},
};

const CorrectedItem* correctedItemOf(int item) {
  for (const CorrectedItem& c : kCorrectedItems) {
    if (c.code == item) return &c;
  }
  return nullptr;
}

// Both specimens hold data records (the tristimulus strengths ask no more of them).
bool bothHoldRecords(const EngineContext& e) {
  return e.specimens[kTarget].holdsRecords() && e.specimens[kSample].holdsRecords();
}

// The sample corrected to the target's apparent strength S wavelength by wavelength,
// K/S′ = K/S · 100 / S and R′ = 1 + K/S′ − √(K/S′ · (2 + K/S′)), then one CIELAB difference of the
// corrected sample from the target under illuminant C with the 2° observer or D65 with the 10°.
bool calcCorrectedDifference(EngineContext& e, Corrected which, int illuminant,
                             const double* target, const double* sample, double* result) {
  CalculateRoutine& f = e.f();
  double S = kInvalidValue;
  if (which == Corrected::kNone || f.Cal_Strength_apparent(target, sample, &S) == 0 ||
      !isValid(S) || !(S > 0.0)) {
    return false;
  }
  double correctedSample[kGridPoints];
  for (int k = 0; k < kGridPoints; ++k) {
    if (!(sample[k] > 0.0)) return false;
    const double R = sample[k] * kFactorPerStoredUnit;
    const double ks = (1.0 - R) * (1.0 - R) / (2.0 * R);
    const double ksCorrected = ks * kPercent / S;
    const double Rc = 1.0 + ksCorrected - std::sqrt(ksCorrected * (2.0 + ksCorrected));
    correctedSample[k] = Rc / kFactorPerStoredUnit;
  }
  const int observer = illuminant == kIlluminantC ? kObserver2 : kObserver10;
  // The scratch table is loaded here, right before the integrations that use it.
  if (!e.loadScratchTable(observer, illuminant)) return false;
  const WeightingTable& w = e.settings.scratch;
  double xyzSample[3];
  double xyzTarget[3];
  double labSample[3];
  double labTarget[3];
  if (f.Cal_XYZ(w.weights, correctedSample, xyzSample) == 0 ||
      f.Cal_XYZ(w.weights, target, xyzTarget) == 0 ||
      f.Cal_Lab(xyzSample, labSample, w.white) == 0 ||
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

// Items kept under the first condition: strength at a wavelength (kept until either specimen
// changes) and the strength items (computed at every request).
bool calcStrength(EngineContext& e, int item) {
  const SpecimenStore& target = e.specimens[kTarget];
  const SpecimenStore& sample = e.specimens[kSample];
  if (!bothHoldRecords(e) ||
      (target.dataKind() != kReflectance && sample.dataKind() != kReflectance)) {
    return false;
  }
  e.prepareItemEntry(kFirstCondition, item);
  ValueTriple* values = e.cache->values(kFirstCondition, item);
  EntryState entry = e.cache->entry(kFirstCondition, item);
  if (atWavelength(item) && entry.computed(kDifference)) return true;

  CalculateRoutine& f = e.f();
  const CorrectedItem* corrected = correctedItemOf(item);
  for (int r = 0; r < kMaxRecords; ++r) {
    const double* t = e.recordInCount(r) ? target.reflectance(r) : nullptr;
    const double* s = e.recordInCount(r) ? sample.reflectance(r) : nullptr;
    double v = kInvalidValue;
    if (t != nullptr && s != nullptr) {
      double x = kInvalidValue;
      bool ok;
      if (atWavelength(item)) {
        const int index = kReflectanceIndexOf400nm + (item - kStrengthAtWavelength);
        ok = f.Cal_Strength_user(t, s, index, &x) != 0;
      } else if (item == kStrengthMaximum) {
        ok = f.Cal_Strength_max(t, s, &x) != 0;
      } else if (item == kStrengthApparent) {
        ok = f.Cal_Strength_apparent(t, s, &x) != 0;
      } else if (item == kStrengthMaximumWavelength) {
        ok = f.Cal_Strength_max_Wavelength(t, s, &x) != 0;
      } else {
        ok = corrected != nullptr &&
             calcCorrectedDifference(e, corrected->which, corrected->illuminant, t, s, &x);
      }
      if (ok && isValid(x)) v = x;
    }
    values[r][kSample] = v;
  }
  if (atWavelength(item)) entry.setComputed(kDifference);
  return true;
}

// Strength from XYZ (pseudo = false) or from pseudo-XYZ (pseudo = true) of every record under
// condition d, kept until either specimen changes; `result` receives the asked record's value.
bool tristimulusStrength(EngineContext& e, const ItemRow& row, bool pseudo, int d, int record,
                         double* result) {
  if (!bothHoldRecords(e)) return false;
  const int item = row.code;
  e.prepareItemEntry(d, item);
  ValueTriple* values = e.cache->values(d, item);
  const bool ok = fillEntry(
      e.cache->entry(d, item), kDifference, true, [&] { fillSide(values, kSample, kInvalidValue); },
      // The scratch table is loaded here, right before the integrations that use it.
      [&] { return e.loadScratchTable(e.settings.observer, e.settings.illuminant[d]); },
      [&] {
        const auto& weights = e.settings.scratch.weights;
        CalculateRoutine& f = e.f();
        for (int r = 0; r < kMaxRecords; ++r) {
          const double* target = e.recordInCount(r) ? e.specimens[kTarget].reflectance(r) : nullptr;
          const double* sample = e.recordInCount(r) ? e.specimens[kSample].reflectance(r) : nullptr;
          double v = kInvalidValue;
          if (target != nullptr && sample != nullptr) {
            double out[4] = {kInvalidValue, kInvalidValue, kInvalidValue, kInvalidValue};
            short status;
            if (pseudo) {
              status = f.Cal_Strength_PseudoXYZ(target, sample, weights, out);
            } else {
              double xyzTarget[3];
              double xyzSample[3];
              status = f.Cal_XYZ(weights, target, xyzTarget) != 0 &&
                               f.Cal_XYZ(weights, sample, xyzSample) != 0
                           ? f.Cal_Strength_XYZ(xyzTarget, xyzSample, out)
                           : 0;
            }
            if (status != 0 && isValid(out[row.component])) v = out[row.component];
          }
          values[r][kSample] = v;
        }
      });
  if (!ok) return false;
  *result = e.readValue(d, item, record, kSample);
  return true;
}

}  // namespace

void routeStrength(EngineContext& e, const Request& rq, const ItemRow& row, double* record1Value) {
  const int item = row.code + rq.index;
  *rq.value = kInvalidValue;
  if (record1Value != nullptr) *record1Value = kInvalidValue;
  if (!rq.forSample) return;  // strength exists only for the sample
  // The corrected differences depend on an illuminant: invalid under a condition not set.
  if (correctedItemOf(item) != nullptr && !e.settings.conditionSet(rq.condition)) return;
  if (!calcStrength(e, item)) return;
  *rq.value = e.readItemValue(item, false, true, rq.record);
  if (record1Value != nullptr) *record1Value = e.readItemValue(item, false, true, 1);
}

void routeStrengthXyz(EngineContext& e, const Request& rq, const ItemRow& row) {
  double& out = *rq.value;
  out = kInvalidValue;
  if (!rq.forSample || !e.settings.conditionSet(rq.condition)) return;
  double v = kInvalidValue;
  const bool pseudo = row.route == Route::kStrengthPseudoXyz;
  if (tristimulusStrength(e, row, pseudo, rq.condition, rq.record, &v)) out = v;
}

}  // namespace tintrate::engine
