// Running statistics: maximum, minimum, range, mean, variance (sample or population), standard
// deviation, pass/fail counts and percentage, and non-uniformity (1 - min / max) * 100.
#include "statistics/CalculateStatistics.h"

#include <cmath>

namespace {

using tintrate::kInvalidValue;
using tintrate::kUnsetValue;
using tintrate::StatisticsRecord;

/// The sum is kept scaled down by 1000 and scaled back up for the mean.
constexpr double kSumScale = 0.001;
constexpr double kSumUnscale = 1000.0;
/// A maximum of smaller magnitude counts as zero in the non-uniformity ratio.
constexpr double kMinDivisor = 1e-37;

/// Item ids whose values are not statistics: the Munsell notation, metamerism index and display
/// colour of each condition.
constexpr int kExcludedIds[] = {11701, 21701, 31701, 12100, 22100, 32100, 12110, 22110, 32110};

bool isJudged(int judgement) {
  return judgement == CalculateStatistics::kJudgedPass ||
         judgement == CalculateStatistics::kJudgedFail ||
         judgement == CalculateStatistics::kJudgedPassKeepPercent;
}

bool isPass(int judgement) {
  return judgement == CalculateStatistics::kJudgedPass ||
         judgement == CalculateStatistics::kJudgedPassKeepPercent;
}

double nonUniformityOf(const StatisticsRecord& r) {
  if (std::fabs(r.maximum) < kMinDivisor) return kInvalidValue;
  return (1.0 - r.minimum / r.maximum) * 100.0;
}

}  // namespace

CalculateStatistics::CalculateStatistics() = default;
CalculateStatistics::~CalculateStatistics() = default;

StatisticsRecord& CalculateStatistics::record(int set, int id, bool resetsStyle) {
  StatisticsSet& s = setAt(set);
  const auto [it, created] = s.records.try_emplace(id);
  if (created && resetsStyle) s.sample = true;
  return it->second;
}

void CalculateStatistics::setCalculateStyle(const int& set, bool sample) {
  if (isValidSet(set)) setAt(set).sample = sample;
}

void CalculateStatistics::clearData(const int& set) {
  if (set == 0) {
    for (int s = kFirstSet; s <= kLastDataSet; ++s) setAt(s).records.clear();
  } else if (set >= kFirstSet && set <= kLastDataSet) {
    setAt(set).records.clear();
  }
}

void CalculateStatistics::clearAverageData() {
  for (int s = kLastDataSet + 1; s <= kLastSet; ++s) setAt(s).records.clear();
}

void CalculateStatistics::addData(const int& set, const int& id, const double& value,
                                  const int& judgement) {
  if (!isValidSet(set) || value == kInvalidValue || !std::isfinite(value)) return;
  StatisticsRecord& r = record(set, id, true);
  if (r.count == 0) {
    r.count = 1;
    r.lastValue = value;
    r.values.push_back(value);
    r.average = value;
    r.scaledSum = value * kSumScale;
    r.variance = 0.0;
    r.sumOfSquaredDeviations = 0.0;
    r.standardDeviation = 0.0;
    r.minimum = r.maximum = value;
    r.range = 0.0;
    r.nonUniformity = kInvalidValue;
    if (isPass(judgement)) {
      r.okCount = 1;
      r.okPercent = 100.0;
    } else if (judgement == kJudgedFail) {
      r.okCount = 0;
      r.okPercent = 0.0;
    } else {
      r.okCount = -1;
      r.okPercent = kInvalidValue;
    }
    return;
  }
  ++r.count;
  r.lastValue = value;
  r.values.push_back(value);
  // okCount -1 stands for "no judgement yet": the first judged value starts the count at 0.
  if (isJudged(judgement) && r.okCount < 0) r.okCount = 0;
  if (isPass(judgement)) ++r.okCount;
  if (value > r.maximum) r.maximum = value;
  if (value < r.minimum) r.minimum = value;
  r.scaledSum += value * kSumScale;
  r.average = r.scaledSum / r.count * kSumUnscale;
  if (judgement != kJudgedPassKeepPercent && r.okCount >= 0) {
    r.okPercent = static_cast<double>(r.okCount) / r.count * 100.0;
  }
  r.nonUniformity = nonUniformityOf(r);
  r.range = r.maximum - r.minimum;
}

bool CalculateStatistics::IsStatistics(int id, int set) {
  if (!isValidSet(set)) return false;
  const bool conditionId = id < -10000 || id > 10000;
  const bool spectralId = (id >= 300 && id <= 999) || (id >= -999 && id <= -300);
  const bool yxyId = id >= 1300 && id <= 1499;
  if (!conditionId && !spectralId && !yxyId) return false;
  for (int excluded : kExcludedIds) {
    if (id == excluded) return false;
  }
  return true;
}

void CalculateStatistics::updateVariance(int set, StatisticsRecord& r) {
  double sum = 0.0;
  for (double v : r.values) sum += (v - r.average) * (v - r.average);
  r.sumOfSquaredDeviations = sum;
  const int divisor = setAt(set).sample ? r.count - 1 : r.count;
  r.variance = sum / divisor;
  r.standardDeviation = r.variance > 0.0 ? std::sqrt(r.variance) : 0.0;
}

int CalculateStatistics::getMax(const int& set, const int& id, double& result) {
  if (!IsStatistics(id, set)) {
    result = kInvalidValue;
    return 0;
  }
  const StatisticsRecord& r = record(set, id, true);
  result = r.maximum;
  return r.count;
}

int CalculateStatistics::getMin(const int& set, const int& id, double& result) {
  if (!IsStatistics(id, set)) {
    result = kInvalidValue;
    return 0;
  }
  const StatisticsRecord& r = record(set, id, false);
  result = r.minimum == kUnsetValue ? kInvalidValue : r.minimum;
  return r.count;
}

int CalculateStatistics::getRange(const int& set, const int& id, double& result) {
  if (!IsStatistics(id, set)) {
    result = kInvalidValue;
    return 0;
  }
  const StatisticsRecord& r = record(set, id, true);
  result = r.count > 0 ? r.maximum - r.minimum : kInvalidValue;
  return r.count;
}

int CalculateStatistics::getAverage(const int& set, const int& id, double& result) {
  if (!IsStatistics(id, set)) {
    result = kInvalidValue;
    return 0;
  }
  const StatisticsRecord& r = record(set, id, false);
  result = r.average;
  return r.count;
}

const StatisticsRecord* CalculateStatistics::recordWithVariance(int set, int id, int& count) {
  count = 0;
  if (!IsStatistics(id, set)) return nullptr;
  StatisticsRecord& r = record(set, id, false);
  count = r.count;
  if (r.count < 2) return nullptr;
  updateVariance(set, r);
  return &r;
}

int CalculateStatistics::getVariance(const int& set, const int& id, double& result) {
  int count = 0;
  const StatisticsRecord* r = recordWithVariance(set, id, count);
  result = r != nullptr ? r->variance : kInvalidValue;
  return count;
}

int CalculateStatistics::getStdDiv(const int& set, const int& id, double& result) {
  int count = 0;
  const StatisticsRecord* r = recordWithVariance(set, id, count);
  result = r != nullptr ? r->standardDeviation : kInvalidValue;
  return count;
}

int CalculateStatistics::get3StdDiv(const int& set, const int& id, double& result, bool positive) {
  int count = 0;
  const StatisticsRecord* r = recordWithVariance(set, id, count);
  result = r != nullptr ? (positive ? 3.0 : -3.0) * r->standardDeviation : kInvalidValue;
  return count;
}

int CalculateStatistics::getNGCount(const int& set, const int& id, double& result) {
  if (!IsStatistics(id, set)) {
    result = kInvalidValue;
    return 0;
  }
  const StatisticsRecord& r = record(set, id, false);
  result = r.okCount < 0 ? kInvalidValue : static_cast<double>(r.count - r.okCount);
  return 1;
}

int CalculateStatistics::getOKPercent(const int& set, const int& id, double& result) {
  if (!IsStatistics(id, set)) {
    result = kInvalidValue;
    return 0;
  }
  result = record(set, id, false).okPercent;
  return 1;
}

int CalculateStatistics::getNonUniformity(const int& set, const int& id, double& result) {
  if (!IsStatistics(id, set)) {
    result = kInvalidValue;
    return 0;
  }
  const StatisticsRecord& r = record(set, id, false);
  result = r.count == 1 ? kInvalidValue : r.nonUniformity;
  return 1;
}
