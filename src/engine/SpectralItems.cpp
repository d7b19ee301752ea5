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

#include "engine/EngineSupport.h"
#include "engine/ItemCodes.h"
#include "engine/ItemRoutes.h"
#include "engine/SpaceComputations.h"

namespace tintrate::engine {
namespace {

using namespace tintrate::codes;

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
constexpr double kPercent = 100.0;

constexpr int kLastGridIndex = kGridPoints - 1;
constexpr int kLocusPoints = 69;
// Records of the three primaries: 2, 3, 4 of a specimen with five records, 0, 1, 2 of one with
// three.
constexpr int kPrimariesOfFive = 2;
constexpr int kPrimariesOfThree = 0;

// Area of the triangle of a display's three primaries in the xy plane; false when a Yxy record is
// not valid, a record does not carry its primary's tag, or the points form no triangle.
bool primaryArea(CalculateRoutine& f, const SpecimenStore& specimen, const SpaceValues* yxy,
                 int side, int first, double& area) {
  for (int i = 0; i < 3; ++i) {
    const SpaceValues& v = yxy[first + i];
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

// ---- Packed RGB --------------------------------------------------------------------------------

// The side's XYZ of every record as a packed sRGB colour (R + 256·G + 65536·B).
bool computeRgb(EngineContext& e, Side side, int c) {
  e.prepareItemEntry(c, kRgb);
  ValueTriple* values = e.cache->values(c, kRgb);
  const SpecimenStore& specimen = e.specimens[side];
  return fillEntry(
      e.cache->entry(c, kRgb), side, specimen.holdsRecords() && specimen.usable(c),
      [&] { fillSide(values, side, kInvalidValue); }, [&] { return computeSide(e, side, kXyz, c); },
      [&] {
        const SpaceValues* xyz = e.cache->spaces(c, kXyz);
        for (int r = 0; r < kMaxRecords; ++r) {
          double v = kInvalidValue;
          if (e.recordInCount(r) && xyz[r].valid[side] && isValidTriple(xyz[r].value[side])) {
            unsigned long rgb = 0;
            e.f().convertXYZtoRGB(xyz[r].value[side], &rgb);
            v = static_cast<double>(rgb);
          }
          values[r][side] = v;
        }
      });
}

// ---- Gross -------------------------------------------------------------------------------------

// Gross value of a specimen measured twice (records 0 and 1), with the C/2° ȳ weights; one value
// copied into every record.
bool computeGross(EngineContext& e, Side side) {
  e.prepareItemEntry(kFirstCondition, kGross);
  ValueTriple* values = e.cache->values(kFirstCondition, kGross);
  const SpecimenStore& specimen = e.specimens[side];
  double gross = kInvalidValue;
  return fillEntry(
      e.cache->entry(kFirstCondition, kGross), side,
      specimen.heldCount() == 2 && specimen.dataKind() == kReflectance,
      [&] { fillSide(values, side, kInvalidValue); },
      [&] {
        // One of the two tags suffices.
        if (specimen.record(0).tag != kTagGrossFirst && specimen.record(1).tag != kTagGrossSecond) {
          return false;
        }
        const double* first = specimen.reflectance(0);
        const double* second = specimen.reflectance(1);
        return first != nullptr && second != nullptr &&
               e.loadScratchTable(kObserver2, kIlluminantC) &&
               e.f().Cal_Gross(e.settings.scratch.weights, first, second, &gross) != 0 &&
               isValid(gross);
      },
      [&] { fillSide(values, side, gross); });
}

// ---- Y ratio -----------------------------------------------------------------------------------

// Y of every record divided by Y of the reference record 1 (tag 502).
bool computeYRatio(EngineContext& e, Side side, int c) {
  e.prepareItemEntry(c, kYRatio);
  ValueTriple* values = e.cache->values(c, kYRatio);
  const SpecimenStore& specimen = e.specimens[side];
  return fillEntry(
      e.cache->entry(c, kYRatio), side, specimen.heldCount() >= 2 && specimen.usable(c),
      [&] { fillSide(values, side, kInvalidValue); }, [&] { return computeSide(e, side, kXyz, c); },
      [&] {
        const SpaceValues* xyz = e.cache->spaces(c, kXyz);
        const SpaceValues& reference = xyz[1];
        const bool referenceReady = specimen.record(1).tag == kTagYReference &&
                                    reference.valid[side] && isValidTriple(reference.value[side]) &&
                                    std::fabs(reference.value[side][1]) >= kSmallestDivisor;
        for (int r = 0; r < kMaxRecords; ++r) {
          double v = kInvalidValue;
          if (referenceReady && e.recordInCount(r) && xyz[r].valid[side] &&
              isValidTriple(xyz[r].value[side])) {
            v = validOrInvalid(xyz[r].value[side][1] / reference.value[side][1]);
          }
          values[r][side] = v;
        }
      });
}

// ---- Gamut areas -------------------------------------------------------------------------------

// Area of the display's primaries relative to the NTSC primaries, in percent.
bool computeGamutArea(EngineContext& e, Side side, int c) {
  e.prepareItemEntry(c, kGamutArea);
  ValueTriple* values = e.cache->values(c, kGamutArea);
  const SpecimenStore& specimen = e.specimens[side];
  return fillEntry(
      e.cache->entry(c, kGamutArea), side, specimen.heldCount() >= 3 && specimen.usable(c),
      [&] { fillSide(values, side, kInvalidValue); }, [&] { return computeSide(e, side, kYxy, c); },
      [&] {
        const int held = specimen.heldCount();
        const int first = held == 5 ? kPrimariesOfFive : (held == 3 ? kPrimariesOfThree : -1);
        double result = kInvalidValue;
        double area = kInvalidValue;
        double ntsc = kInvalidValue;
        if (first >= 0 &&
            primaryArea(e.f(), specimen, e.cache->spaces(c, kYxy), side, first, area) &&
            ntscArea(e.f(), ntsc)) {
          result = validOrInvalid(area / ntsc * kPercent);
        }
        fillSide(values, side, result);
      });
}

// Area of the sample's primaries relative to the target's, in percent.
bool computeGamutRatio(EngineContext& e, int c) {
  e.prepareItemEntry(c, kGamutRatio);
  ValueTriple* values = e.cache->values(c, kGamutRatio);
  return fillEntry(
      e.cache->entry(c, kGamutRatio), kDifference, e.bothUsable(c),
      [&] { fillSide(values, kDifference, kInvalidValue); },
      [&] { return computeSide(e, kSample, kYxy, c) && computeSide(e, kTarget, kYxy, c); },
      [&] {
        const SpecimenStore& sample = e.specimens[kSample];
        const SpecimenStore& target = e.specimens[kTarget];
        int first = -1;
        if (sample.heldCount() == 5 && target.heldCount() == 5) {
          first = kPrimariesOfFive;
        } else if (sample.heldCount() == 3 || target.heldCount() == 3) {
          first = kPrimariesOfThree;
        }
        const SpaceValues* yxy = e.cache->spaces(c, kYxy);
        double result = kInvalidValue;
        double sampleArea = kInvalidValue;
        double targetArea = kInvalidValue;
        if (first >= 0 && primaryArea(e.f(), sample, yxy, kSample, first, sampleArea) &&
            primaryArea(e.f(), target, yxy, kTarget, first, targetArea) &&
            targetArea > kSmallestDivisor) {
          result = validOrInvalid(sampleArea / targetArea * kPercent);
        }
        fillSide(values, kDifference, result);
      });
}

// ---- Dominant wavelength and excitation purity ------------------------------------------------

// Dominant wavelength (3051) or excitation purity (3052) of the asked side, or of both sides and
// their difference for a negative code, against the white point of the condition's illuminant.
// Computed at every request.
bool computeDominantWavelength(EngineContext& e, const ItemRow& row, int code, int c,
                               bool forSample) {
  const int item = row.code;
  const int output = item == kDominantWavelength ? 0 : 1;
  e.prepareItemEntry(c, item);
  ValueTriple* values = e.cache->values(c, item);

  CalculateRoutine& f = e.f();
  CalculateRoutine::Chromaticity* locus = nullptr;
  f.Get_Batei_data(static_cast<std::int16_t>(e.settings.observer == kObserver2 ? 0 : 1), &locus);
  double white[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  long angles[kLocusPoints] = {};
  // The scratch table is loaded here, right before its white point is used.
  const bool ready = locus != nullptr &&
                     e.loadScratchTable(e.settings.observer, e.settings.illuminant[c]) &&
                     f.Cal_Yxy(e.settings.scratch.white, white) != 0 && isValidTriple(white) &&
                     f.Cal_batei_degree(locus, white, angles) != 0;

  auto computeSideValues = [&](Side side) {
    const bool yxyReady = ready && computeSide(e, side, kYxy, c);
    const SpaceValues* yxy = e.cache->spaces(c, kYxy);
    for (int r = 0; r < kMaxRecords; ++r) {
      double v = kInvalidValue;
      if (yxyReady && e.recordInCount(r) && yxy[r].valid[side] &&
          isValidTriple(yxy[r].value[side])) {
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
  formDifference(values);
  return ready;
}

// ---- K/S and absorbance -----------------------------------------------------------------------

// K/S = (1 − R)² / (2R) (Kubelka-Munk) or absorbance −log10 R of every record at one wavelength;
// false when the side holds no reflectance spectra.
bool computeKubelkaMunk(EngineContext& e, int code, bool forSample) {
  const Side side = forSample ? kSample : kTarget;
  const SpecimenStore& specimen = e.specimens[side];
  if (specimen.dataKind() != kReflectance || !specimen.holdsRecords()) return false;
  e.prepareItemEntry(kFirstCondition, code);
  EntryState entry = e.cache->entry(kFirstCondition, code);
  if (entry.computed(side)) return true;
  const bool absorbance = code >= kAbsorbance;
  const int k = code - (absorbance ? kAbsorbance : kKubelkaMunk);
  if (k < 0 || k > kLastGridIndex) return false;
  ValueTriple* values = e.cache->values(kFirstCondition, code);
  for (int r = 0; r < kMaxRecords; ++r) {
    const double* refl = e.recordInCount(r) ? specimen.reflectance(r) : nullptr;
    double v = kInvalidValue;
    if (refl != nullptr && refl[k] != kInvalidValue && refl[k] > 0.0) {
      const double R = refl[k] * kPercentPerStoredUnit * kFactorPerPercent;
      v = validOrInvalid(absorbance ? -std::log10(R) : (1.0 - R) * (1.0 - R) / (2.0 * R));
    }
    values[r][side] = v;
  }
  entry.setComputed(side);
  return true;
}

// An item kept under the requested condition: the invalid value under a condition that is not
// set; otherwise its computation runs and the asked record of `slot` is read.
template <class Compute>
void answerKept(EngineContext& e, const Request& rq, int code, int slot, Compute&& compute) {
  const int c = rq.condition;
  if (!e.settings.conditionSet(c)) {
    *rq.value = kInvalidValue;
    return;
  }
  e.prepareItemEntry(c, code);
  compute(c);
  *rq.value = e.readValue(c, code, rq.record, slot);
}

}  // namespace

// ---- Routes ------------------------------------------------------------------------------------

// K/S and absorbance: spectral ids, or condition ids whose condition number has no effect.
void routeKubelkaMunk(EngineContext& e, const Request& rq, const ItemRow& row) {
  const int code = row.code + rq.index;
  double& out = *rq.value;
  if (rq.code > 0) {
    e.prepareItemEntry(kFirstCondition, code);
    out = computeKubelkaMunk(e, code, rq.forSample)
              ? e.readItemValue(code, false, rq.forSample, rq.record)
              : kInvalidValue;
    return;
  }
  if (!rq.forSample) {
    out = kInvalidValue;
    return;
  }
  e.prepareItemEntry(kFirstCondition, code);
  const bool sampleDone = computeKubelkaMunk(e, code, true);
  const bool targetDone = computeKubelkaMunk(e, code, false);
  if (!sampleDone || !e.recordInCount(rq.record)) {
    out = kInvalidValue;
    return;
  }
  ValueTriple& v = e.cache->values(kFirstCondition, code)[rq.record];
  v[kDifference] = (targetDone && isValid(v[kSample]) && isValid(v[kTarget]))
                       ? v[kSample] - v[kTarget]
                       : kInvalidValue;
  out = e.readItemValue(code, true, true, rq.record);
}

void routeColourTemperature(EngineContext& e, const Request& rq, const ItemRow& row) {
  const int c = rq.condition;
  if (!e.settings.conditionSet(c)) {
    *rq.value = kInvalidValue;
    return;
  }
  e.prepareSpaceEntry(c, kColourTemperature);
  computeSide(e, rq.side(), kColourTemperature, c);
  const double v = e.readSpaceValue(c, kColourTemperature, rq.record, rq.side(), row.component);
  // The temperature is reported for the 2° observer only.
  *rq.value = e.settings.observer == kObserver10 ? kInvalidValue : v;
}

void routeRgb(EngineContext& e, const Request& rq, const ItemRow& row) {
  // 2111 gives the target's colour whichever side is asked.
  const Side from = row.code == kRgbOfTarget ? kTarget : rq.side();
  answerKept(e, rq, kRgb, from, [&](int c) { computeRgb(e, from, c); });
}

void routeGross(EngineContext& e, const Request& rq, const ItemRow&) {
  e.prepareItemEntry(kFirstCondition, kGross);
  computeGross(e, rq.side());
  *rq.value = e.readItemValue(kGross, false, rq.forSample, rq.record);
}

void routeYRatio(EngineContext& e, const Request& rq, const ItemRow&) {
  answerKept(e, rq, kYRatio, rq.side(), [&](int c) { computeYRatio(e, rq.side(), c); });
}

void routeGamutArea(EngineContext& e, const Request& rq, const ItemRow&) {
  answerKept(e, rq, kGamutArea, rq.side(), [&](int c) { computeGamutArea(e, rq.side(), c); });
}

void routeGamutRatio(EngineContext& e, const Request& rq, const ItemRow&) {
  if (!rq.forSample) {
    *rq.value = kInvalidValue;
    return;
  }
  answerKept(e, rq, kGamutRatio, kDifference, [&](int c) { computeGamutRatio(e, c); });
}

void routeDominantWavelength(EngineContext& e, const Request& rq, const ItemRow& row) {
  const int c = rq.condition;
  if (!e.settings.conditionSet(c)) {
    *rq.value = kInvalidValue;
    return;
  }
  computeDominantWavelength(e, row, rq.code, c, rq.forSample);
  // The difference is read on either side.
  const int slot = rq.code < 0 ? static_cast<int>(kDifference) : static_cast<int>(rq.side());
  *rq.value = e.readValue(c, row.code, rq.record, slot);
}

}  // namespace tintrate::engine
