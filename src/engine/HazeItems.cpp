// Haze of a transparent specimen from two measurements (ASTM D1003): record 0 (tag 401) and
// record 1 (tag 402) give Y under illuminant A (2911) or C (2912) with the 2° observer, and
//   haze = (Y1 / Y0 - k) · 100
// with the instrument constant k of the illuminant, set by setHazeConstant from the two
// calibration series.
#include <cfloat>
#include <cmath>

#include "engine/CalculateManager.h"
#include "engine/EngineSupport.h"

using tintrate::kInvalidValue;
using tintrate::engine::isValid;
using tintrate::engine::kObserver2;
using tintrate::engine::kIlluminantA;
using tintrate::engine::kIlluminantC;
using tintrate::engine::kGridPitch;
using tintrate::engine::kGridPoints;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;
using tintrate::engine::resampleOntoGrid;
using tintrate::engine::SpecimenStore;

namespace {

constexpr int kHazeA = 2911;
constexpr int kHazeC = 2912;
constexpr int kTagFirst = 401;
constexpr int kTagSecond = 402;
constexpr double kPercent = 100.0;
constexpr double kSmallestDivisor = 1e-37;  // a divisor below this counts as zero


// numerator ÷ denominator, or the invalid value for a zero divisor or a value that is none.
double ratio(double numerator, double denominator) {
  if (!isValid(numerator) || !isValid(denominator) || std::fabs(denominator) < kSmallestDivisor) {
    return kInvalidValue;
  }
  const double q = numerator / denominator;
  return isValid(q) ? q : kInvalidValue;
}

// The calibration series that setHazeConstant takes: 400-700 nm or 360-740 nm at 10 nm.
struct SeriesLayout {
  unsigned int count;
  int start;
  int end;
};
constexpr SeriesLayout kSeriesLayouts[] = {{31, 400, 700}, {39, 360, 740}};

}  // namespace

void CalculateManager::setHazeConstant(const double* first, const double* second,
                                       unsigned int count) {
  m_settings.hazeA = kInvalidValue;
  m_settings.hazeC = kInvalidValue;
  if (first == nullptr || second == nullptr) return;

  if (count == 3) {
    // X, Y, Z measured under the first condition: only its own illuminant gets a constant.
    if (m_settings.observer != kObserver2) return;
    if (m_settings.illuminant[0] == kIlluminantA) m_settings.hazeA = ratio(second[1], first[1]);
    if (m_settings.illuminant[0] == kIlluminantC) m_settings.hazeC = ratio(second[1], first[1]);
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
      if (!loadScratchTable(kObserver2, illuminant)) return kInvalidValue;
      double xyz1[3];
      double xyz2[3];
      m_routine->Cal_XYZ(m_settings.scratch.weights, r1, xyz1);
      m_routine->Cal_XYZ(m_settings.scratch.weights, r2, xyz2);
      return ratio(xyz2[1], xyz1[1]);
    };
    m_settings.hazeA = constantUnder(kIlluminantA);
    m_settings.hazeC = constantUnder(kIlluminantC);
  }
}

// Haze of one specimen, or the invalid value when its records, tags, constant or Y do not allow.
double CalculateManager::hazeOf(Side side, int code) {
  const double k = code == kHazeA ? m_settings.hazeA : m_settings.hazeC;
  const SpecimenStore& s = m_specimens[side];
  if (!isValid(k) || s.heldCount() != 2 || s.record(0).tag != kTagFirst ||
      s.record(1).tag != kTagSecond) {
    return kInvalidValue;
  }
  tintrate::Haze calculator(m_routine.get(), code == kHazeA ? kIlluminantA : kIlluminantC);
  if (!runIndexCalculator(false, calculator)) return kInvalidValue;
  const ValueTriple* y = m_cache->values(0, code);
  const double y0 = y[0][side];
  const double y1 = y[1][side];
  if (!isValid(y0) || !isValid(y1) || !(y0 > DBL_EPSILON)) return kInvalidValue;
  const double haze = (y1 / y0 - k) * kPercent;
  return isValid(haze) ? haze : kInvalidValue;
}

bool CalculateManager::routeHazeItem(const Request& rq) {
  if (rq.condition < 0 ||
      (rq.code != kHazeA && rq.code != kHazeC && rq.code != -kHazeA && rq.code != -kHazeC)) {
    return false;
  }
  const int code = rq.code < 0 ? -rq.code : rq.code;
  double v = kInvalidValue;
  if (rq.code > 0) {
    v = hazeOf(rq.forSample ? kSample : kTarget, code);
  } else if (rq.forSample) {
    const double s = hazeOf(kSample, code);
    const double t = isValid(s) ? hazeOf(kTarget, code) : kInvalidValue;
    if (isValid(s) && isValid(t)) v = s - t;
  }
  *rq.value = v;
  return true;
}
