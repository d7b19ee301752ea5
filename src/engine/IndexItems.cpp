// The index-calculator binding: finds the values a calculator takes (a cached colour space of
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

#include "engine/CalculateManager.h"
#include "engine/EngineSupport.h"

using tintrate::kInvalidValue;
using tintrate::engine::isValid;
using tintrate::engine::isValidTriple;
using tintrate::engine::magnitude;
using tintrate::engine::EntryState;
using tintrate::engine::kDifference;
using tintrate::engine::kGridPoints;
using tintrate::engine::kMaxRecords;
using tintrate::engine::kReflectance;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;
using tintrate::engine::kTristimulus;
using tintrate::engine::SpecimenStore;

namespace tc = tintrate;

namespace {

constexpr int kAdamsNickerson = 2460;
constexpr int kOpacityTagBacked = 401;  // record 0: the specimen over a black backing
constexpr int kOpacityTagWhite = 402;   // record 1: the specimen over a white backing
constexpr double kPercent = 100.0;




void fillInvalid(CalculateManager::ValueTriple* records) {
  for (int r = 0; r < kMaxRecords; ++r) records[r].fill(kInvalidValue);
}

// Runs `run` with the single-specimen calculator of the code |code| on the stack; false when
// the code belongs to none.
template <class Run>
bool withIndexCalculator(CalculateRoutine* f, int code, Run&& run) {
  switch (code) {
    case 2201: {
      tc::WI_CIE c(f);
      return run(c);
    }
    case 2202: {
      tc::WI_ASTM c(f);
      return run(c);
    }
    case 2203: {
      tc::WI_Hunter c(f);
      return run(c);
    }
    case 2204: {
      tc::WI_TAUBE c(f);
      return run(c);
    }
    case 2205: {
      tc::WI_STENSBY c(f);
      return run(c);
    }
    case 2206: {
      tc::WI_BERGER c(f);
      return run(c);
    }
    case 2207:
    case 2208:
    case 2209: {
      tc::WI_ASTM_E313_96 c(f, code - 2205);  // illuminant C, D50, D65
      return run(c);
    }
    case 2301: {
      tc::YI_D1925 c(f);
      return run(c);
    }
    case 2302: {
      tc::YI_ASTM_E313_73 c(f);
      return run(c);
    }
    case 2303:
    case 2304: {
      tc::YI_ASTM_E313_96 c(f, code == 2303 ? tc::kIlluminantC : tc::kIlluminantD65);
      return run(c);
    }
    case 2305:
    case 2306: {
      tc::YI_DIN_6167 c(f, code == 2305 ? tc::kIlluminantC : tc::kIlluminantD65);
      return run(c);
    }
    case 2350: {
      tc::Melanin c(f);
      return run(c);
    }
    case 2351: {
      tc::OxHemoglobin c(f);
      return run(c);
    }
    case 2352: {
      tc::ReHemoglobin c(f);
      return run(c);
    }
    case 2354: {
      tc::Hemoglobin c(f);
      return run(c);
    }
    case 2355: {
      tc::SO2 c(f);
      return run(c);
    }
    case 2400: {
      tc::WB_E313 c(f);
      return run(c);
    }
    case 2601: {
      tc::Tint_CIE c(f);
      return run(c);
    }
    case 2607:
    case 2608:
    case 2609: {
      tc::Tint_ASTM_E313_96 c(f, code - 2605);  // illuminant C, D50, D65
      return run(c);
    }
    case 2701: {
      tc::StdDepth c(f);
      return run(c);
    }
    case 2801: {
      tc::Brightness_TAPPI c(f);
      return run(c);
    }
    case 2802: {
      tc::Brightness_ISO c(f);
      return run(c);
    }
    case 3031:
    case 3032:
    case 3033:
    case 3041:
    case 3042:
    case 3043: {
      tc::Density c(f, code);
      return run(c);
    }
    default:
      break;
  }
  // Rx, Ry, Rz: the last digit names the illuminant (1 C, 2 D65, 3 A).
  if ((code >= 3001 && code <= 3003) || (code >= 3011 && code <= 3013) ||
      (code >= 3021 && code <= 3023)) {
    static constexpr int kIlluminantOfDigit[] = {0, tc::kIlluminantC, tc::kIlluminantD65,
                                                 tc::kIlluminantA};
    const int illuminant = kIlluminantOfDigit[code % 10];
    switch ((code / 10) % 10) {
      case 0: {
        tc::RxRyRz_Rx c(f, illuminant);
        return run(c);
      }
      case 1: {
        tc::RxRyRz_Ry c(f, illuminant);
        return run(c);
      }
      default: {
        tc::RxRyRz_Rz c(f, illuminant);
        return run(c);
      }
    }
  }
  return false;
}

// Runs `run` with the two-specimen calculator of the (negative) code on the stack; false when
// the code belongs to none. The staining grades -4235/-4236 use the staining calculators.
template <class Run>
bool withDiffCalculator(CalculateRoutine* f, int code, Run&& run) {
  switch (code) {
    case -4231:
    case -4235: {
      tc::StainTest c(f, tc::kIlluminantC);
      return run(c);
    }
    case -4232:
    case -4236: {
      tc::StainTest c(f, tc::kIlluminantD65);
      return run(c);
    }
    case -4241:
    case -4242: {
      tc::GreyScale c(f, code == -4241 ? tc::kIlluminantC : tc::kIlluminantD65);
      return run(c);
    }
    case -4245:
    case -4246: {
      tc::GreyScaleRating c(f, code == -4245 ? tc::kIlluminantC : tc::kIlluminantD65);
      return run(c);
    }
    case -4251:
    case -4252:
    case -4253:
    case -4254: {
      tc::NC c(f, code, code >= -4252 ? tc::kObserver2 : tc::kObserver10);
      return run(c);
    }
    case -4261:
    case -4262:
    case -4263:
    case -4264: {
      tc::Ns c(f, code, code >= -4262 ? tc::kObserver2 : tc::kObserver10);
      return run(c);
    }
    default:
      return false;
  }
}

}  // namespace

double tintrate::engine::stainingGrade(double v) {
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

// ---- Input preparation -----------------------------------------------------------------------

bool CalculateManager::prepareCalculatorInputs(tc::Calculator& calculator) {
  m_calculatorInputs.clear();
  const int illuminant = calculator.getIlluminant();
  const int space = calculator.getColorSpace();

  if (space == tc::kSpaceSpectrum) {
    // The 43 reflectances of every valid record; other data kinds cannot feed the calculator.
    for (int side = kTarget; side <= kSample; ++side) {
      const SpecimenStore& specimen = m_specimens[side];
      if (!specimen.holdsRecords()) continue;
      for (int r = 0; r < m_settings.recordCount; ++r) {
        const tintrate::engine::DataRecord& d = specimen.record(r);
        if (!d.present || !d.valid) continue;
        if (specimen.dataKind() != kReflectance) return false;
        m_calculatorInputs.input[side][r] = specimen.reflectance(r);
      }
    }
    return true;
  }

  int source = -1;
  for (int c = 0; c < tintrate::engine::kConditionCount && source < 0; ++c) {
    if (m_settings.illuminant[c] == illuminant) source = c;
  }
  const bool munsell = space == 1700 || space == 1800;
  if (!calculator.acceptObserver(m_settings.observer) || (source < 0 && !munsell)) {
    return prepareFallbackInputs(calculator, space);
  }
  if (munsell) source = 0;  // the Munsell spaces are kept under the first condition
  switch (space) {
    case 1000:
    case 1100:
    case 1200:
    case 1300:
    case 1600:
      computeSample(space, source);
      computeTarget(space, source);
      break;
    case 1700:
    case 1800:
      computeMunsell(kSample, space);
      computeMunsell(kTarget, space);
      break;
    default:
      return false;
  }
  SpaceValues* records = m_cache->spaces(source, space);
  for (int r = 0; r < m_settings.recordCount; ++r) {
    for (int side = kTarget; side <= kSample; ++side) {
      if (records[r].valid[side]) m_calculatorInputs.input[side][r] = records[r].value[side];
    }
  }
  return true;
}

// XYZ integrated with the weighting table of the calculator's own observer and illuminant, then
// converted into its space with that table's white point (CIE 15), into the scratch values.
bool CalculateManager::prepareFallbackInputs(tc::Calculator& calculator, int space) {
  if (m_specimens[kTarget].dataKind() == kTristimulus ||
      m_specimens[kSample].dataKind() == kTristimulus) {
    return false;  // colorimetric data cannot be integrated again
  }
  switch (space) {
    case 1000:
    case 1100:
    case 1200:
    case 1300:
    case 1500:
    case 1600:
      break;
    default:
      return false;
  }
  // Loaded right before use: no computation runs between the load and the integrations.
  if (!loadScratchTable(calculator.getObserver(), calculator.getIlluminant())) return false;
  const tintrate::engine::WeightingTable& table = m_settings.scratch;
  for (int side = kTarget; side <= kSample; ++side) {
    const SpecimenStore& specimen = m_specimens[side];
    if (!specimen.holdsRecords()) continue;
    for (int r = 0; r < m_settings.recordCount; ++r) {
      const double* refl = specimen.reflectance(r);
      if (refl == nullptr) continue;
      double xyz[3];
      double lab[3];
      double* out = m_calculatorInputs.scratch[side][r];
      m_routine->Cal_XYZ(table.weights, refl, xyz);
      bool ok = isValidTriple(xyz);
      switch (space) {
        case 1000:
          std::copy(xyz, xyz + 3, out);
          break;
        case 1100:
          ok = ok && m_routine->Cal_Lab(xyz, out, table.white) != 0;
          break;
        case 1200:
          ok = ok && m_routine->Cal_Lab(xyz, lab, table.white) != 0 &&
               m_routine->Cal_LCH(lab, out) != 0;
          break;
        case 1300:
          ok = ok && m_routine->Cal_Yxy(xyz, out) != 0;
          break;
        case 1500:
          ok = ok && m_routine->Cal_LuvD(xyz, out, table.white) != 0;
          break;
        default:
          ok = ok && m_routine->Cal_HLab(xyz, out, table.white) != 0;
          break;
      }
      // A failed conversion leaves no input: the scratch triple may hold an earlier request's.
      if (ok && isValidTriple(out)) m_calculatorInputs.input[side][r] = out;
    }
  }
  return true;
}

// ---- Calculator runs -------------------------------------------------------------------------

bool CalculateManager::runIndexCalculator(bool isDifference, tc::IndexCalculator& calculator) {
  const int code = magnitude(calculator.itemId());
  prepareItemEntry(0, code);
  ValueTriple* values = m_cache->values(0, code);
  EntryState flags = m_cache->entry(0, code);
  if (!prepareCalculatorInputs(calculator)) {
    fillInvalid(values);
    flags.clearAll();
    return false;
  }
  // Target [0] and sample [1]; a specimen without data records has no values.
  for (int side : {kSample, kTarget}) {
    if (flags.computed(side)) continue;
    const bool holds = m_specimens[side].holdsRecords();
    for (int r = 0; r < kMaxRecords; ++r) {
      const double* in = r < m_settings.recordCount ? m_calculatorInputs.input[side][r] : nullptr;
      double result = kInvalidValue;
      if (in == nullptr || !calculator.calculate(in, &result) || !isValid(result)) {
        result = kInvalidValue;
      }
      values[r][side] = result;
    }
    if (holds) flags.setComputed(side);
  }
  if (isDifference && !flags.computed(kDifference)) {
    const bool both = flags.computed(kTarget) && flags.computed(kSample);
    for (int r = 0; r < kMaxRecords; ++r) {
      ValueTriple& v = values[r];
      const bool inputs = r < m_settings.recordCount &&
                          m_calculatorInputs.input[kTarget][r] != nullptr &&
                          m_calculatorInputs.input[kSample][r] != nullptr;
      v[kDifference] = both && inputs && isValid(v[kTarget]) && isValid(v[kSample])
                           ? v[kSample] - v[kTarget]
                           : kInvalidValue;
    }
    flags.setComputed(kDifference);
  }
  return true;
}

bool CalculateManager::runDiffCalculator(tc::IndexDiffCalculator& calculator) {
  const int code = magnitude(calculator.itemId());
  prepareItemEntry(0, code);
  ValueTriple* values = m_cache->values(0, code);
  EntryState flags = m_cache->entry(0, code);
  if (!m_specimens[kTarget].holdsRecords() || !m_specimens[kSample].holdsRecords() ||
      !prepareCalculatorInputs(calculator)) {
    fillInvalid(values);
    flags.clearComputed(kDifference);
    return false;
  }
  // The result is kept until either specimen changes (both invalidations clear this flag).
  if (flags.computed(kDifference)) return true;
  for (int r = 0; r < kMaxRecords; ++r) {
    const double* s = r < m_settings.recordCount ? m_calculatorInputs.input[kSample][r] : nullptr;
    const double* t = r < m_settings.recordCount ? m_calculatorInputs.input[kTarget][r] : nullptr;
    double result = kInvalidValue;
    if (s == nullptr || t == nullptr || !calculator.calculate(s, t, &result) || !isValid(result)) {
      result = kInvalidValue;
    }
    values[r][kSample] = result;
  }
  flags.setComputed(kDifference);
  return true;
}

// One side of a Ganz entry: each record with its own parameters; a record whose parameters were
// not given, or without input, has no value.
bool CalculateManager::computeGanzSide(tc::WI_Ganz& calculator, Side side) {
  const int code = magnitude(calculator.itemId());
  ValueTriple* values = m_cache->values(0, code);
  EntryState flags = m_cache->entry(0, code);
  if (!m_settings.ganzGiven[side]) return false;
  if (flags.computed(side)) return true;
  for (int r = 0; r < kMaxRecords; ++r) {
    const double* in = r < m_settings.recordCount ? m_calculatorInputs.input[side][r] : nullptr;
    double result = kInvalidValue;
    if (in != nullptr && m_settings.ganzRecordGiven[side][r]) {
      calculator.setParameters(m_settings.ganz[side][r]);
      if (!calculator.calculate(in, &result) || !isValid(result)) result = kInvalidValue;
    }
    values[r][side] = result;
  }
  flags.setComputed(side);
  return true;
}

void CalculateManager::runGanz(int code, bool forSample, int record, double* result) {
  const int a = magnitude(code);
  prepareItemEntry(0, a);
  ValueTriple* values = m_cache->values(0, a);
  EntryState flags = m_cache->entry(0, a);
  tc::WI_Ganz calculator(m_routine.get(), a);
  *result = kInvalidValue;
  if (!prepareCalculatorInputs(calculator)) {
    fillInvalid(values);
    flags.clearAll();
    return;
  }
  if (code > 0) {
    if (computeGanzSide(calculator, forSample ? kSample : kTarget)) {
      *result = readItemValue(a, false, forSample, record);
    }
    return;
  }
  if (!forSample || !m_settings.ganzGiven[kSample] || !m_settings.ganzGiven[kTarget]) return;
  if (!flags.computed(kDifference)) {
    computeGanzSide(calculator, kSample);
    computeGanzSide(calculator, kTarget);
    for (int r = 0; r < kMaxRecords; ++r) {
      ValueTriple& v = values[r];
      v[kDifference] =
          isValid(v[kSample]) && isValid(v[kTarget]) ? v[kSample] - v[kTarget] : kInvalidValue;
    }
    flags.setComputed(kDifference);
  }
  *result = readItemValue(a, true, true, record);
}

// ---- Routes ----------------------------------------------------------------------------------

bool CalculateManager::routeIndexItem(const Request& rq) {
  if (rq.condition < 0) return false;
  const int code = rq.code;
  const int a = magnitude(code);
  const bool isDifference = code < 0;
  CalculateRoutine* f = m_routine.get();

  // Ganz whiteness and tint write their value themselves.
  if (a == 2210 || a == 2610) {
    runGanz(code, rq.forSample, rq.record, rq.value);
    return true;
  }

  // Adams-Nickerson: the Munsell value of each specimen under C/2° and its percentage differences.
  if (a == kAdamsNickerson || code == -2461 || code == -2462) {
    tc::AdamsNickerson calculator(f, kAdamsNickerson);
    runIndexCalculator(isDifference, calculator);
    if (a == kAdamsNickerson) {
      *rq.value = readItemValue(kAdamsNickerson, isDifference, rq.forSample, rq.record);
      return true;
    }
    double v = kInvalidValue;
    if (rq.forSample && recordInCount(rq.record) &&
        m_cache->entry(0, kAdamsNickerson).computed(kDifference)) {
      const ValueTriple& t = m_cache->values(0, kAdamsNickerson)[rq.record];
      if (isValid(t[kTarget]) && isValid(t[kSample])) {
        const double change = code == -2461 ? t[kTarget] - t[kSample] : t[kSample] - t[kTarget];
        v = (1.0 - change) * kPercent;
      }
    }
    *rq.value = v;
    return true;
  }

  // Opacity: 100 · Y over the white backing ÷ Y over the black backing, records 0 and 1.
  if (a == 2901 || a == 2902) {
    tc::Opacity calculator(f, a);
    const bool ok = runIndexCalculator(false, calculator);
    const ValueTriple* y = m_cache->values(0, a);
    auto opacity = [&](Side side) {
      const SpecimenStore& s = m_specimens[side];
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
    if (!isDifference) {
      v = opacity(rq.forSample ? kSample : kTarget);
    } else if (rq.forSample) {
      const double s = opacity(kSample);
      const double t = opacity(kTarget);
      if (isValid(s) && isValid(t)) v = s - t;
    }
    *rq.value = v;
    return true;
  }

  // Two-specimen calculators: the sample judged against the target.
  if (code <= -4231 && code >= -4264) {
    const bool routed = withDiffCalculator(f, code, [&](tc::IndexDiffCalculator& calculator) {
      double v = kInvalidValue;
      if (rq.forSample && runDiffCalculator(calculator)) {
        v = readItemValue(magnitude(calculator.itemId()), false, true, rq.record);
        if (code == -4235 || code == -4236) v = tintrate::engine::stainingGrade(v);
      }
      *rq.value = v;
      return true;
    });
    return routed;
  }

  // Single-specimen calculators: the side's value, or the difference on the sample side.
  return withIndexCalculator(f, a, [&](tc::IndexCalculator& calculator) {
    runIndexCalculator(isDifference, calculator);
    *rq.value = readItemValue(calculator.itemId(), isDifference, rq.forSample, rq.record);
    return true;
  });
}
