// Spectral items computed by the engine itself from the cached colour spaces or straight from the
// reflectance of the data records:
//
//   2110  packed display RGB of the side's XYZ (sRGB, IEC 61966-2-1)    requested condition
//   2111  packed display RGB of the target's XYZ, for either side      requested condition
//   2120  Gross value: ȳ-weighted difference of records 101 and 102    first condition, C/2°
//   2150  Y of each record relative to the reference record 1 (502)   requested condition
//   2155  gamut area of the primaries 503/504/505 relative to NTSC    requested condition
//   2156  gamut area of the sample relative to the target's           requested condition
//   3051  dominant wavelength, 3052 excitation purity (CIE 15)        requested condition
//   800+k K/S (Kubelka-Munk), 900+k absorbance at 360 + 10·k nm       first condition
//   2161  correlated colour temperature Tcp, 2162 Δuv (CIE 15; the space 2160 derived from Yxy)
//
// Results live in the value store of the cache entry of their code: [0] the target's, [1] the
// sample's, [2] the difference. Anything that cannot be computed is the invalid value.
#include <cmath>

#include "engine/CalculateManager.h"
#include "engine/EngineSupport.h"

using tintrate::kInvalidValue;
using tintrate::engine::isValid;
using tintrate::engine::isValidTriple;
using tintrate::engine::magnitude;
using tintrate::engine::kObserver2;
using tintrate::engine::kObserver10;
using tintrate::engine::kIlluminantC;
using tintrate::engine::kFirstCondition;
using tintrate::engine::EntryState;
using tintrate::engine::kDifference;
using tintrate::engine::kMaxRecords;
using tintrate::engine::kReflectance;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;
using tintrate::engine::SpecimenStore;

namespace {


// Record tags the host gives to the measurements these items combine.
constexpr int kTagGrossFirst = 101;   // first measurement of the Gross pair (record 0)
constexpr int kTagGrossSecond = 102;  // second measurement of the Gross pair (record 1)
constexpr int kTagYReference = 502;   // reference record of the Y ratio (record 1)
constexpr int kTagPrimaries[3] = {503, 504, 505};  // red, green, blue primary of a display

// NTSC 1953 primaries (FCC), as Yxy.
constexpr double kNtscRed[3] = {100.0, 0.67, 0.33};
constexpr double kNtscGreen[3] = {100.0, 0.21, 0.71};
constexpr double kNtscBlue[3] = {100.0, 0.14, 0.08};

// A divisor below this counts as zero.
constexpr double kSmallestDivisor = 1e-37;
// Stored reflectance (0.001 %) to percent, and percent to a reflectance factor.
constexpr double kPercentPerStoredUnit = 0.001;
constexpr double kFactorPerPercent = 0.01;

constexpr int kKubelkaMunkCode = 800;
constexpr int kAbsorbanceCode = 900;
constexpr int kLastGridIndex = tintrate::engine::kGridPoints - 1;
constexpr int kLocusPoints = 69;




// One side of every record of a value store.
void fillSide(CalculateManager::ValueTriple* values, int side, double v) {
  for (int r = 0; r < kMaxRecords; ++r) values[r][side] = v;
}

// Area of the triangle of a display's three primaries in the xy plane; false when a Yxy record is
// not valid, a record does not carry its primary's tag, or the points form no triangle.
bool primaryArea(CalculateRoutine& f, const SpecimenStore& specimen,
                 const CalculateManager::SpaceValues* yxy, int side, int first, double& area) {
  for (int i = 0; i < 3; ++i) {
    const CalculateManager::SpaceValues& v = yxy[first + i];
    if (!v.valid[side] || !isValidTriple(v.value[side]) ||
        specimen.record(first + i).tag != kTagPrimaries[i]) {
      return false;
    }
  }
  area = kInvalidValue;
  return f.Cal_Square(yxy[first].value[side], yxy[first + 1].value[side],
                      yxy[first + 2].value[side], &area) != 0 &&
         isValid(area);
}

// Area of the NTSC primaries' triangle.
bool ntscArea(CalculateRoutine& f, double& area) {
  area = kInvalidValue;
  return f.Cal_Square(kNtscRed, kNtscGreen, kNtscBlue, &area) != 0 && isValid(area) &&
         area > kSmallestDivisor;
}

}  // namespace

// ---- Routing ---------------------------------------------------------------------------------

bool CalculateManager::routeSpectralItem(const Request& rq) {
  const Side side = rq.forSample ? kSample : kTarget;
  const int c = rq.condition;
  double& out = *rq.value;

  // K/S and absorbance: spectral ids, or condition ids whose condition number has no effect.
  if (rq.code == kKubelkaMunkCode || rq.code == kAbsorbanceCode) {
    const int code = rq.code + rq.index;
    prepareItemEntry(kFirstCondition, code);
    out = computeKubelkaMunk(code, rq.forSample)
              ? readItemValue(code, false, rq.forSample, rq.record)
              : kInvalidValue;
    return true;
  }
  if (rq.code == -kKubelkaMunkCode || rq.code == -kAbsorbanceCode) {
    const int code = -rq.code + rq.index;
    if (!rq.forSample) {
      out = kInvalidValue;
      return true;
    }
    prepareItemEntry(kFirstCondition, code);
    const bool sampleDone = computeKubelkaMunk(code, true);
    const bool targetDone = computeKubelkaMunk(code, false);
    if (!sampleDone || !recordInCount(rq.record)) {
      out = kInvalidValue;
      return true;
    }
    ValueTriple& v = m_cache->values(kFirstCondition, code)[rq.record];
    v[kDifference] = (targetDone && isValid(v[kSample]) && isValid(v[kTarget]))
                         ? v[kSample] - v[kTarget]
                         : kInvalidValue;
    out = readItemValue(code, true, true, rq.record);
    return true;
  }
  if (c < 0) return false;

  switch (rq.code) {
    case 2161:
    case 2162: {
      if (!m_settings.conditionSet(c)) break;
      prepareSpaceEntry(c, 2160);
      computeSide(side, 2160, c);
      const double v = readSpaceValue(c, 2160, rq.record, side, rq.code - 2161);
      // The temperature is reported for the 2° observer only.
      out = m_settings.observer == kObserver10 ? kInvalidValue : v;
      return true;
    }
    case 2110:
    case 2111: {
      if (!m_settings.conditionSet(c)) break;
      prepareItemEntry(c, 2110);
      // 2111 gives the target's colour whichever side is asked.
      const Side from = rq.code == 2111 ? kTarget : side;
      computeRgb(from, c);
      out = recordInCount(rq.record) ? m_cache->values(c, 2110)[rq.record][from] : kInvalidValue;
      return true;
    }
    case 2120:
      prepareItemEntry(kFirstCondition, 2120);
      computeGross(side);
      out = readItemValue(2120, false, rq.forSample, rq.record);
      return true;
    case 2150:
    case 2155: {
      if (!m_settings.conditionSet(c)) break;
      prepareItemEntry(c, rq.code);
      if (rq.code == 2150) {
        computeYRatio(side, c);
      } else {
        computeGamutArea(side, c);
      }
      out = recordInCount(rq.record) ? m_cache->values(c, rq.code)[rq.record][side] : kInvalidValue;
      return true;
    }
    case 2156:
      if (!m_settings.conditionSet(c) || !rq.forSample) break;
      prepareItemEntry(c, 2156);
      computeGamutRatio(c);
      out = recordInCount(rq.record) ? m_cache->values(c, 2156)[rq.record][kDifference]
                                     : kInvalidValue;
      return true;
    case 3051:
    case 3052:
    case -3051:
    case -3052: {
      if (!m_settings.conditionSet(c)) break;
      const int code = magnitude(rq.code);
      computeDominantWavelength(rq.code, c, rq.forSample);
      // The difference is read on either side.
      const int slot = rq.code < 0 ? static_cast<int>(kDifference) : static_cast<int>(side);
      out = recordInCount(rq.record) ? m_cache->values(c, code)[rq.record][slot] : kInvalidValue;
      return true;
    }
    default:
      return false;  // not a code of this group
  }
  // Condition not set, or the target side asked for a sample-only item.
  out = kInvalidValue;
  return true;
}

// ---- Packed RGB --------------------------------------------------------------------------------

// The side's XYZ of every record as a packed sRGB colour (R + 256·G + 65536·B).
bool CalculateManager::computeRgb(Side side, int condition) {
  const int c = condition;
  prepareItemEntry(c, 2110);
  ValueTriple* values = m_cache->values(c, 2110);
  const SpecimenStore& specimen = m_specimens[side];
  if (!specimen.holdsRecords() || !specimen.usable(c)) {
    fillSide(values, side, kInvalidValue);
    return true;
  }
  EntryState flags = m_cache->entry(c, 2110);
  if (flags.computed(side)) return true;
  if (!computeSide(side, 1000, c)) {
    fillSide(values, side, kInvalidValue);
    return false;
  }
  const SpaceValues* xyz = m_cache->spaces(c, 1000);
  for (int r = 0; r < kMaxRecords; ++r) {
    double v = kInvalidValue;
    if (recordInCount(r) && xyz[r].valid[side] && isValidTriple(xyz[r].value[side])) {
      unsigned long rgb = 0;
      m_routine->convertXYZtoRGB(xyz[r].value[side], &rgb);
      v = static_cast<double>(rgb);
    }
    values[r][side] = v;
  }
  flags.setComputed(side);
  return true;
}

// ---- Gross -------------------------------------------------------------------------------------

// Gross value of a specimen measured twice (records 0 and 1), with the C/2° ȳ weights; one value
// copied into every record.
bool CalculateManager::computeGross(Side side) {
  prepareItemEntry(kFirstCondition, 2120);
  ValueTriple* values = m_cache->values(kFirstCondition, 2120);
  const SpecimenStore& specimen = m_specimens[side];
  if (specimen.heldCount() != 2 || specimen.dataKind() != kReflectance) {
    fillSide(values, side, kInvalidValue);
    return true;
  }
  EntryState flags = m_cache->entry(kFirstCondition, 2120);
  if (flags.computed(side)) return true;
  // One of the two tags suffices.
  if (specimen.record(0).tag != kTagGrossFirst && specimen.record(1).tag != kTagGrossSecond) {
    fillSide(values, side, kInvalidValue);
    return false;
  }
  const double* first = specimen.reflectance(0);
  const double* second = specimen.reflectance(1);
  double gross = kInvalidValue;
  const bool ok =
      first != nullptr && second != nullptr && loadScratchTable(kObserver2, kIlluminantC) &&
      m_routine->Cal_Gross(m_settings.scratch.weights, first, second, &gross) != 0 && isValid(gross);
  if (!ok) {
    fillSide(values, side, kInvalidValue);
    return false;
  }
  fillSide(values, side, gross);
  flags.setComputed(side);
  return true;
}

// ---- Y ratio -----------------------------------------------------------------------------------

// Y of every record divided by Y of the reference record 1 (tag 502).
bool CalculateManager::computeYRatio(Side side, int condition) {
  const int c = condition;
  prepareItemEntry(c, 2150);
  ValueTriple* values = m_cache->values(c, 2150);
  const SpecimenStore& specimen = m_specimens[side];
  if (specimen.heldCount() < 2 || !specimen.usable(c)) {
    fillSide(values, side, kInvalidValue);
    return true;
  }
  EntryState flags = m_cache->entry(c, 2150);
  if (flags.computed(side)) return true;
  if (!computeSide(side, 1000, c)) {
    fillSide(values, side, kInvalidValue);
    return false;
  }
  const SpaceValues* xyz = m_cache->spaces(c, 1000);
  const SpaceValues& reference = xyz[1];
  const bool referenceReady = specimen.record(1).tag == kTagYReference && reference.valid[side] &&
                              isValidTriple(reference.value[side]) &&
                              std::fabs(reference.value[side][1]) >= kSmallestDivisor;
  for (int r = 0; r < kMaxRecords; ++r) {
    double v = kInvalidValue;
    if (referenceReady && recordInCount(r) && xyz[r].valid[side] &&
        isValidTriple(xyz[r].value[side])) {
      v = xyz[r].value[side][1] / reference.value[side][1];
      if (!isValid(v)) v = kInvalidValue;
    }
    values[r][side] = v;
  }
  flags.setComputed(side);
  return true;
}

// ---- Gamut areas -------------------------------------------------------------------------------

// Area of the display's primaries relative to the NTSC primaries, in percent: records 2, 3, 4 of a
// specimen with five records, records 0, 1, 2 of one with three.
bool CalculateManager::computeGamutArea(Side side, int condition) {
  const int c = condition;
  prepareItemEntry(c, 2155);
  ValueTriple* values = m_cache->values(c, 2155);
  const SpecimenStore& specimen = m_specimens[side];
  if (specimen.heldCount() < 3 || !specimen.usable(c)) {
    fillSide(values, side, kInvalidValue);
    return true;
  }
  EntryState flags = m_cache->entry(c, 2155);
  if (flags.computed(side)) return true;
  if (!computeSide(side, 1300, c)) {
    fillSide(values, side, kInvalidValue);
    return false;
  }
  const int held = specimen.heldCount();
  const int first = held == 5 ? 2 : (held == 3 ? 0 : -1);
  double result = kInvalidValue;
  double area = kInvalidValue;
  double ntsc = kInvalidValue;
  if (first >= 0 &&
      primaryArea(*m_routine, specimen, m_cache->spaces(c, 1300), side, first, area) &&
      ntscArea(*m_routine, ntsc)) {
    result = area / ntsc * 100.0;
    if (!isValid(result)) result = kInvalidValue;
  }
  fillSide(values, side, result);
  flags.setComputed(side);
  return true;
}

// Area of the sample's primaries relative to the target's, in percent.
bool CalculateManager::computeGamutRatio(int condition) {
  const int c = condition;
  prepareItemEntry(c, 2156);
  ValueTriple* values = m_cache->values(c, 2156);
  if (!bothUsable(c)) {
    fillSide(values, kDifference, kInvalidValue);
    return true;
  }
  EntryState flags = m_cache->entry(c, 2156);
  if (flags.computed(kDifference)) return true;
  if (!computeSide(kSample, 1300, c) || !computeSide(kTarget, 1300, c)) {
    fillSide(values, kDifference, kInvalidValue);
    return false;
  }
  const SpecimenStore& sample = m_specimens[kSample];
  const SpecimenStore& target = m_specimens[kTarget];
  int first = -1;
  if (sample.heldCount() == 5 && target.heldCount() == 5) {
    first = 2;
  } else if (sample.heldCount() == 3 || target.heldCount() == 3) {
    first = 0;
  }
  const SpaceValues* yxy = m_cache->spaces(c, 1300);
  double result = kInvalidValue;
  double sampleArea = kInvalidValue;
  double targetArea = kInvalidValue;
  if (first >= 0 && primaryArea(*m_routine, sample, yxy, kSample, first, sampleArea) &&
      primaryArea(*m_routine, target, yxy, kTarget, first, targetArea) &&
      targetArea > kSmallestDivisor) {
    result = sampleArea / targetArea * 100.0;
    if (!isValid(result)) result = kInvalidValue;
  }
  fillSide(values, kDifference, result);
  flags.setComputed(kDifference);
  return true;
}

// ---- Dominant wavelength and excitation purity
// ---------------------------------------------------

// Dominant wavelength (3051) or excitation purity (3052) of the asked side, or of both sides and
// their difference for a negative code, against the white point of the condition's illuminant.
// Computed at every request.
bool CalculateManager::computeDominantWavelength(int code, int condition, bool forSample) {
  const int c = condition;
  const int item = magnitude(code);
  const int output = item == 3051 ? 0 : 1;
  prepareItemEntry(c, item);
  ValueTriple* values = m_cache->values(c, item);

  CalculateRoutine& f = *m_routine;
  CalculateRoutine::Chromaticity* locus = nullptr;
  f.Get_Batei_data(static_cast<std::int16_t>(m_settings.observer == kObserver2 ? 0 : 1), &locus);
  double white[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  long angles[kLocusPoints] = {};
  // The scratch table is loaded here, right before its white point is used.
  const bool ready = locus != nullptr &&
                     loadScratchTable(m_settings.observer, m_settings.illuminant[c]) &&
                     f.Cal_Yxy(m_settings.scratch.white, white) != 0 && isValidTriple(white) &&
                     f.Cal_batei_degree(locus, white, angles) != 0;

  auto computeSideValues = [&](Side side) {
    const bool yxyReady = ready && computeSide(side, 1300, c);
    const SpaceValues* yxy = m_cache->spaces(c, 1300);
    for (int r = 0; r < kMaxRecords; ++r) {
      double v = kInvalidValue;
      if (yxyReady && recordInCount(r) && yxy[r].valid[side] && isValidTriple(yxy[r].value[side])) {
        double specimen[3] = {yxy[r].value[side][0], yxy[r].value[side][1], yxy[r].value[side][2]};
        double whiteYxy[3] = {white[0], white[1], white[2]};
        double out[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
        if (f.Cal_domi(locus, angles, specimen, whiteYxy, out) != 0 && isValid(out[output])) {
          v = out[output];
        }
      }
      values[r][side] = v;
    }
  };

  if (code > 0) {
    computeSideValues(forSample ? kSample : kTarget);
    return ready;
  }
  computeSideValues(kSample);
  computeSideValues(kTarget);
  for (int r = 0; r < kMaxRecords; ++r) {
    ValueTriple& v = values[r];
    v[kDifference] =
        (isValid(v[kSample]) && isValid(v[kTarget])) ? v[kSample] - v[kTarget] : kInvalidValue;
  }
  return ready;
}

// ---- K/S and absorbance -----------------------------------------------------------------------

// K/S = (1 − R)² / (2R) (Kubelka-Munk) or absorbance −log10 R of every record at one wavelength;
// false when the side holds no reflectance spectra.
bool CalculateManager::computeKubelkaMunk(int code, bool forSample) {
  const Side side = forSample ? kSample : kTarget;
  const SpecimenStore& specimen = m_specimens[side];
  if (specimen.dataKind() != kReflectance || !specimen.holdsRecords()) return false;
  prepareItemEntry(kFirstCondition, code);
  EntryState flags = m_cache->entry(kFirstCondition, code);
  if (flags.computed(side)) return true;
  const bool absorbance = code >= kAbsorbanceCode;
  const int k = code - (absorbance ? kAbsorbanceCode : kKubelkaMunkCode);
  if (k < 0 || k > kLastGridIndex) return false;
  ValueTriple* values = m_cache->values(kFirstCondition, code);
  for (int r = 0; r < kMaxRecords; ++r) {
    const double* refl = recordInCount(r) ? specimen.reflectance(r) : nullptr;
    double v = kInvalidValue;
    if (refl != nullptr && refl[k] != kInvalidValue && refl[k] > 0.0) {
      const double R = refl[k] * kPercentPerStoredUnit * kFactorPerPercent;
      v = absorbance ? -std::log10(R) : (1.0 - R) * (1.0 - R) / (2.0 * R);
      if (!isValid(v)) v = kInvalidValue;
    }
    values[r][side] = v;
  }
  flags.setComputed(side);
  return true;
}
