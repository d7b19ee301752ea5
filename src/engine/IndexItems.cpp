// The index-calculator binding: the calculator of each index code is stated in its item-table row
// (engine/ItemTable.h); this unit finds the values a calculator takes (a cached colour space of
// the condition that uses the calculator's illuminant, the reflectance spectra, or XYZ integrated
// with the calculator's own weighting table), runs it for every record of target and sample,
// keeps the results in the first condition's entry of the calculator's item id, and the routes of
// the index items, including the Adams-Nickerson values, opacity and the staining grade.
//
// Indices and their standards (formulas in CalculateRoutine): CIE whiteness and tint (CIE 15),
// ASTM E313 whiteness, tint, yellowness and blue reflectance, ASTM D1925 and DIN 6167
// yellowness, Ganz-Griesser whiteness and tint, TAPPI T452 and ISO 2470 brightness, ISO 5-3
// Status A and T densities, ISO 105-A04 staining and ISO 105-A05 grey-scale ratings.
#include <cmath>

#include "engine/EngineSupport.h"
#include "engine/ItemCodes.h"
#include "engine/ItemRoutes.h"
#include "engine/SpaceComputations.h"

namespace tintrate::engine {

double stainingGrade(double v) {
  if (v == 0.0 || !isValid(v)) return kInvalidValue;
  struct Band {
    double upper;  // largest value of the band
    double grade;
  };
  static constexpr Band kBands[] = {{1.74, 1.5}, {2.24, 2.0}, {2.74, 2.5}, {3.24, 3.0},
                                    {3.74, 3.5}, {4.24, 4.0}, {4.74, 4.5}};
  if (v < 1.25) return 1.0;
  for (const Band& b : kBands) {
    if (v <= b.upper) return b.grade;
  }
  return 5.0;
}

namespace {

using namespace tintrate::codes;

constexpr int kOpacityTagBacked = 401;  // record 0: the specimen over a black backing
constexpr int kOpacityTagWhite = 402;   // record 1: the specimen over a white backing
constexpr double kPercent = 100.0;

void fillInvalid(ValueTriple* records) {
  for (int r = 0; r < kMaxRecords; ++r) records[r].fill(kInvalidValue);
}

// XYZ integrated with the weighting table of the calculator's own observer and illuminant, then
// converted into its space with that table's white point (CIE 15), into the scratch values.
bool prepareFallbackInputs(EngineContext& e, Calculator& calculator, int space) {
  if (e.specimens[kTarget].dataKind() == kTristimulus ||
      e.specimens[kSample].dataKind() == kTristimulus) {
    return false;  // colorimetric data cannot be integrated again
  }
  switch (space) {
    case kXyz:
    case kLab:
    case kLCh:
    case kYxy:
    case kLuvPrime:
    case kHunterLab:
      break;
    default:
      return false;
  }
  // Loaded right before use: no computation runs between the load and the integrations.
  if (!e.loadScratchTable(calculator.getObserver(), calculator.getIlluminant())) return false;
  const WeightingTable& table = e.settings.scratch;
  CalculateRoutine& f = e.f();
  for (int side = kTarget; side <= kSample; ++side) {
    const SpecimenStore& specimen = e.specimens[side];
    if (!specimen.holdsRecords()) continue;
    for (int r = 0; r < e.settings.recordCount; ++r) {
      const double* refl = specimen.reflectance(r);
      if (refl == nullptr) continue;
      double xyz[3];
      double lab[3];
      double* out = e.calculatorInputs.scratch[side][r];
      f.Cal_XYZ(table.weights, refl, xyz);
      bool ok = isValidTriple(xyz);
      switch (space) {
        case kXyz:
          std::copy(xyz, xyz + 3, out);
          break;
        case kLab:
          ok = ok && f.Cal_Lab(xyz, out, table.white) != 0;
          break;
        case kLCh:
          ok = ok && f.Cal_Lab(xyz, lab, table.white) != 0 && f.Cal_LCH(lab, out) != 0;
          break;
        case kYxy:
          ok = ok && f.Cal_Yxy(xyz, out) != 0;
          break;
        case kLuvPrime:
          ok = ok && f.Cal_LuvD(xyz, out, table.white) != 0;
          break;
        default:
          ok = ok && f.Cal_HLab(xyz, out, table.white) != 0;
          break;
      }
      // A failed conversion leaves no input: the scratch triple may hold an earlier request's.
      if (ok && isValidTriple(out)) e.calculatorInputs.input[side][r] = out;
    }
  }
  return true;
}

// The 43 reflectances of every valid record; other data kinds cannot feed the calculator.
bool prepareSpectralInputs(EngineContext& e) {
  for (int side = kTarget; side <= kSample; ++side) {
    const SpecimenStore& specimen = e.specimens[side];
    if (!specimen.holdsRecords()) continue;
    for (int r = 0; r < e.settings.recordCount; ++r) {
      const DataRecord& d = specimen.record(r);
      if (!d.present || !d.valid) continue;
      if (specimen.dataKind() != kReflectance) return false;
      e.calculatorInputs.input[side][r] = specimen.reflectance(r);
    }
  }
  return true;
}

// The values the calculator takes, for every record of both sides, into e.calculatorInputs: a
// cached space of the first condition with the calculator's illuminant (Munsell: the first
// condition's Munsell space), or the fallback integration with its own table.
bool prepareCalculatorInputs(EngineContext& e, Calculator& calculator) {
  e.calculatorInputs.clear();
  const int illuminant = calculator.getIlluminant();
  const int space = calculator.getColorSpace();
  if (space == kSpaceSpectrum) return prepareSpectralInputs(e);

  int source = -1;
  for (int c = 0; c < kConditionCount && source < 0; ++c) {
    if (e.settings.illuminant[c] == illuminant) source = c;
  }
  const bool munsell = space == kMunsellC || space == kMunsellD65;
  if (!calculator.acceptObserver(e.settings.observer) || (source < 0 && !munsell)) {
    return prepareFallbackInputs(e, calculator, space);
  }
  if (munsell) source = kFirstCondition;  // the Munsell spaces are kept under the first condition
  switch (space) {
    case kXyz:
    case kLab:
    case kLCh:
    case kYxy:
    case kHunterLab:
      computeSide(e, kSample, space, source);
      computeSide(e, kTarget, space, source);
      break;
    case kMunsellC:
    case kMunsellD65:
      computeMunsell(e, kSample, space);
      computeMunsell(e, kTarget, space);
      break;
    default:
      return false;
  }
  SpaceValues* records = e.cache->spaces(source, space);
  for (int r = 0; r < e.settings.recordCount; ++r) {
    for (int side = kTarget; side <= kSample; ++side) {
      if (records[r].valid[side]) e.calculatorInputs.input[side][r] = records[r].value[side];
    }
  }
  return true;
}

// The prepared input of a side's record, or null.
const double* inputOf(const EngineContext& e, int side, int r) {
  return r < e.settings.recordCount ? e.calculatorInputs.input[side][r] : nullptr;
}

bool runDiffCalculator(EngineContext& e, IndexDiffCalculator& calculator) {
  const int code = magnitude(calculator.itemId());
  e.prepareItemEntry(kFirstCondition, code);
  ValueTriple* values = e.cache->values(kFirstCondition, code);
  EntryState entry = e.cache->entry(kFirstCondition, code);
  if (!e.specimens[kTarget].holdsRecords() || !e.specimens[kSample].holdsRecords() ||
      !prepareCalculatorInputs(e, calculator)) {
    fillInvalid(values);
    entry.clearComputed(kDifference);
    return false;
  }
  // The result is kept until either specimen changes (both invalidations clear this flag).
  return fillEntry(
      entry, kDifference, true, [] {},
      [&] {
        for (int r = 0; r < kMaxRecords; ++r) {
          const double* s = inputOf(e, kSample, r);
          const double* t = inputOf(e, kTarget, r);
          double result = kInvalidValue;
          if (s == nullptr || t == nullptr || !calculator.calculate(s, t, &result)) {
            result = kInvalidValue;
          }
          values[r][kSample] = validOrInvalid(result);
        }
      });
}

// One side of a Ganz entry: each record with its own parameters; a record whose parameters were
// not given, or without input, has no value.
bool computeGanzSide(EngineContext& e, WI_Ganz& calculator, Side side) {
  const int code = magnitude(calculator.itemId());
  ValueTriple* values = e.cache->values(kFirstCondition, code);
  if (!e.settings.ganzGiven[side]) return false;
  return fillEntry(
      e.cache->entry(kFirstCondition, code), side, true, [] {},
      [&] {
        for (int r = 0; r < kMaxRecords; ++r) {
          const double* in = inputOf(e, side, r);
          double result = kInvalidValue;
          if (in != nullptr && e.settings.ganzRecordGiven[side][r]) {
            calculator.setParameters(e.settings.ganz[side][r]);
            if (!calculator.calculate(in, &result)) result = kInvalidValue;
          }
          values[r][side] = validOrInvalid(result);
        }
      });
}

// The calculator of a row, built in `slot` for the row's stored item code.
IndexCalculator& indexCalculator(EngineContext& e, const ItemRow& row, CalculatorSlot& slot) {
  return static_cast<IndexCalculator&>(row.calculator(e.routine.get(), row.storeCode, slot));
}

}  // namespace

bool runIndexCalculator(EngineContext& e, bool isDifference, IndexCalculator& calculator) {
  const int code = magnitude(calculator.itemId());
  e.prepareItemEntry(kFirstCondition, code);
  ValueTriple* values = e.cache->values(kFirstCondition, code);
  EntryState entry = e.cache->entry(kFirstCondition, code);
  if (!prepareCalculatorInputs(e, calculator)) {
    fillInvalid(values);
    entry.clearAll();
    return false;
  }
  // Target [0] and sample [1]; a specimen without data records has no values.
  for (int side : {kSample, kTarget}) {
    if (entry.computed(side)) continue;
    for (int r = 0; r < kMaxRecords; ++r) {
      const double* in = inputOf(e, side, r);
      double result = kInvalidValue;
      if (in == nullptr || !calculator.calculate(in, &result)) result = kInvalidValue;
      values[r][side] = validOrInvalid(result);
    }
    if (e.specimens[side].holdsRecords()) entry.setComputed(side);
  }
  if (isDifference && !entry.computed(kDifference)) {
    const bool both = entry.computed(kTarget) && entry.computed(kSample);
    for (int r = 0; r < kMaxRecords; ++r) {
      ValueTriple& v = values[r];
      const bool inputs = inputOf(e, kTarget, r) != nullptr && inputOf(e, kSample, r) != nullptr;
      // Two finite values can differ by more than the largest double: invalid, not infinite.
      v[kDifference] = both && inputs && isValid(v[kTarget]) && isValid(v[kSample])
                           ? validOrInvalid(v[kSample] - v[kTarget])
                           : kInvalidValue;
    }
    entry.setComputed(kDifference);
  }
  return true;
}

// ---- Routes ----------------------------------------------------------------------------------

// Single-specimen calculators: the side's value, or the difference on the sample side.
void routeIndexCalculator(EngineContext& e, const Request& rq, const ItemRow& row,
                          double* record1Value) {
  CalculatorSlot slot;
  IndexCalculator& calculator = indexCalculator(e, row, slot);
  const bool isDifference = rq.code < 0;
  runIndexCalculator(e, isDifference, calculator);
  *rq.value = e.readItemValue(calculator.itemId(), isDifference, rq.forSample, rq.record);
  if (record1Value != nullptr) {
    *record1Value = e.readItemValue(calculator.itemId(), isDifference, rq.forSample, 1);
  }
}

// Two-specimen calculators: the sample judged against the target.
void routeDiffCalculator(EngineContext& e, const Request& rq, const ItemRow& row) {
  CalculatorSlot slot;
  auto& calculator = static_cast<IndexDiffCalculator&>(
      row.calculator(e.routine.get(), rq.code == -row.storeCode ? rq.code : -row.storeCode, slot));
  double v = kInvalidValue;
  if (rq.forSample && runDiffCalculator(e, calculator)) {
    v = e.readItemValue(row.storeCode, false, true, rq.record);
    // The staining grades read the staining value of their calculator.
    if (row.storeCode != row.code) v = stainingGrade(v);
  }
  *rq.value = v;
}

// Ganz whiteness and tint: every record with its own parameters.
void routeGanz(EngineContext& e, const Request& rq, const ItemRow& row) {
  const int a = row.code;
  e.prepareItemEntry(kFirstCondition, a);
  ValueTriple* values = e.cache->values(kFirstCondition, a);
  EntryState entry = e.cache->entry(kFirstCondition, a);
  CalculatorSlot slot;
  auto& calculator = static_cast<WI_Ganz&>(indexCalculator(e, row, slot));
  *rq.value = kInvalidValue;
  if (!prepareCalculatorInputs(e, calculator)) {
    fillInvalid(values);
    entry.clearAll();
    return;
  }
  if (rq.code > 0) {
    if (computeGanzSide(e, calculator, rq.side())) {
      *rq.value = e.readItemValue(a, false, rq.forSample, rq.record);
    }
    return;
  }
  if (!rq.forSample || !e.settings.ganzGiven[kSample] || !e.settings.ganzGiven[kTarget]) return;
  if (!entry.computed(kDifference)) {
    computeGanzSide(e, calculator, kSample);
    computeGanzSide(e, calculator, kTarget);
    formDifference(values);
    entry.setComputed(kDifference);
  }
  *rq.value = e.readItemValue(a, true, true, rq.record);
}

// Adams-Nickerson: the Munsell value of each specimen under C/2° and its percentage differences.
void routeAdamsNickerson(EngineContext& e, const Request& rq, const ItemRow& row) {
  const bool isDifference = rq.code < 0;
  CalculatorSlot slot;
  runIndexCalculator(e, isDifference, indexCalculator(e, row, slot));
  if (row.code == kAdamsNickerson) {
    *rq.value = e.readItemValue(kAdamsNickerson, isDifference, rq.forSample, rq.record);
    return;
  }
  double v = kInvalidValue;
  if (rq.forSample && e.recordInCount(rq.record) &&
      e.cache->entry(kFirstCondition, kAdamsNickerson).computed(kDifference)) {
    const ValueTriple& t = e.cache->values(kFirstCondition, kAdamsNickerson)[rq.record];
    if (isValid(t[kTarget]) && isValid(t[kSample])) {
      const double change =
          row.code == kAdamsNickersonTargetLoss ? t[kTarget] - t[kSample] : t[kSample] - t[kTarget];
      v = (1.0 - change) * kPercent;
    }
  }
  *rq.value = v;
}

// Opacity: 100 · Y over the white backing ÷ Y over the black backing, records 0 and 1.
void routeOpacity(EngineContext& e, const Request& rq, const ItemRow& row) {
  CalculatorSlot slot;
  const bool ok = runIndexCalculator(e, false, indexCalculator(e, row, slot));
  const ValueTriple* y = e.cache->values(kFirstCondition, row.code);
  auto opacity = [&](Side side) {
    const SpecimenStore& s = e.specimens[side];
    if (!ok || s.heldCount() != 2 || s.record(0).tag != kOpacityTagBacked ||
        s.record(1).tag != kOpacityTagWhite) {
      return kInvalidValue;
    }
    const double y0 = y[0][side];
    const double y1 = y[1][side];
    if (!isValid(y0) || !isValid(y1) || !(y0 > 0.0)) return kInvalidValue;
    return kPercent * y1 / y0;
  };
  double v = kInvalidValue;
  if (rq.code > 0) {
    v = opacity(rq.side());
  } else if (rq.forSample) {
    const double s = opacity(kSample);
    const double t = opacity(kTarget);
    if (isValid(s) && isValid(t)) v = s - t;
  }
  *rq.value = v;
}

}  // namespace tintrate::engine
