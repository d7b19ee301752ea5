// Haze of a transparent specimen from two measurements (ASTM D1003): record 0 (tag 401) and
// record 1 (tag 402) give Y under illuminant A (item 2911) or C (2912) with the 2° observer, and
//   haze = (Y1 / Y0 - k) · 100
// with the instrument constant k of the illuminant, set by setHazeConstant from the two
// calibration series.
#include <cfloat>
#include <cmath>

#include "engine/EngineSupport.h"
#include "engine/ItemCodes.h"
#include "engine/ItemRoutes.h"

namespace tintrate::engine {
namespace {

using codes::kHazeA;

constexpr int kTagFirst = 401;
constexpr int kTagSecond = 402;
constexpr double kPercent = 100.0;
constexpr double kSmallestDivisor = 1e-37;  // a divisor below this counts as zero
/// Calibration given as X, Y, Z measured under the first condition.
constexpr unsigned int kTristimulusCount = 3;
constexpr int kY = 1;

// numerator ÷ denominator, or the invalid value for a zero divisor or a value that is none.
double ratio(double numerator, double denominator) {
  if (!isValid(numerator) || !isValid(denominator) || std::fabs(denominator) < kSmallestDivisor) {
    return kInvalidValue;
  }
  return validOrInvalid(numerator / denominator);
}

// The calibration series that setHazeConstant takes: 400-700 nm or 360-740 nm at 10 nm.
struct SeriesLayout {
  unsigned int count;
  int start;
  int end;
};
constexpr SeriesLayout kSeriesLayouts[] = {{31, 400, 700}, {39, 360, 740}};

// Haze of one specimen, or the invalid value when its records, tags, constant or Y do not allow.
double hazeOf(EngineContext& e, const ItemRow& row, Side side) {
  const double k = row.code == kHazeA ? e.settings.hazeA : e.settings.hazeC;
  const SpecimenStore& s = e.specimens[side];
  if (!isValid(k) || s.heldCount() != 2 || s.record(0).tag != kTagFirst ||
      s.record(1).tag != kTagSecond) {
    return kInvalidValue;
  }
  CalculatorSlot slot;
  auto& calculator = static_cast<IndexCalculator&>(row.calculator(e.routine.get(), row.code, slot));
  if (!runIndexCalculator(e, false, calculator)) return kInvalidValue;
  const ValueTriple* y = e.cache->values(kFirstCondition, row.storeCode);
  const double y0 = y[0][side];
  const double y1 = y[1][side];
  if (!isValid(y0) || !isValid(y1) || !(y0 > DBL_EPSILON)) return kInvalidValue;
  return validOrInvalid((y1 / y0 - k) * kPercent);
}

}  // namespace

void setHazeConstant(EngineContext& e, const double* first, const double* second,
                     unsigned int count) {
  Settings& settings = e.settings;
  settings.hazeA = kInvalidValue;
  settings.hazeC = kInvalidValue;
  if (first == nullptr || second == nullptr) return;

  if (count == kTristimulusCount) {
    // X, Y, Z measured under the first condition: only its own illuminant gets a constant.
    if (settings.observer != kObserver2) return;
    if (settings.illuminant[0] == kIlluminantA) settings.hazeA = ratio(second[kY], first[kY]);
    if (settings.illuminant[0] == kIlluminantC) settings.hazeC = ratio(second[kY], first[kY]);
    return;
  }

  for (const SeriesLayout& layout : kSeriesLayouts) {
    if (count != layout.count) continue;
    double r1[kGridPoints] = {};
    double r2[kGridPoints] = {};
    resampleOntoGrid(first, count, kGridPitch, layout.start, layout.end, r1);
    resampleOntoGrid(second, count, kGridPitch, layout.start, layout.end, r2);
    // Y of each series under A and under C, 2°; each table is loaded right before its use.
    auto constantUnder = [&](int illuminant) {
      if (!e.loadScratchTable(kObserver2, illuminant)) return kInvalidValue;
      double xyz1[3];
      double xyz2[3];
      if (e.f().Cal_XYZ(settings.scratch.weights, r1, xyz1) == 0 ||
          e.f().Cal_XYZ(settings.scratch.weights, r2, xyz2) == 0) {
        return kInvalidValue;
      }
      return ratio(xyz2[kY], xyz1[kY]);
    };
    settings.hazeA = constantUnder(kIlluminantA);
    settings.hazeC = constantUnder(kIlluminantC);
  }
}

void routeHaze(EngineContext& e, const Request& rq, const ItemRow& row) {
  double v = kInvalidValue;
  if (rq.code > 0) {
    v = hazeOf(e, row, rq.side());
  } else if (rq.forSample) {
    const double s = hazeOf(e, row, kSample);
    const double t = isValid(s) ? hazeOf(e, row, kTarget) : kInvalidValue;
    if (isValid(s) && isValid(t)) v = s - t;
  }
  *rq.value = v;
}

}  // namespace tintrate::engine
