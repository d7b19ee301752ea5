// Running statistics: maximum, minimum, range, mean, variance (sample or population), standard
// deviation, pass/fail counts and percentage, and non-uniformity (1 - min / max) * 100.
#include "statistics/CalculateStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

/// A result that overflowed the range of doubles cannot be reported: the invalid value.
double finiteOrInvalid(double value) { return std::isfinite(value) ? value : kInvalidValue; }

double nonUniformityOf(const StatisticsRecord& r) {
  if (std::fabs(r.maximum) < kMinDivisor) return kInvalidValue;
  return finiteOrInvalid((1.0 - r.minimum / r.maximum) * 100.0);
}

/// A power of two of the order of the largest magnitude of the record's values (above it, or
/// 2^1023 at the top of the double range): dividing by it is exact and brings every value into
/// (-2, 2).
double scaleOf(const StatisticsRecord& r) {
  int exponent = 0;
  std::frexp(std::max(std::fabs(r.maximum), std::fabs(r.minimum)), &exponent);
  return std::ldexp(1.0, std::min(exponent, std::numeric_limits<double>::max_exponent - 1));
}

/// The mean from the running sum of value * 0.001; where that sum overflowed, the same sum over
/// the values divided by a power of two (exact) and the quotient scaled back.
double meanOf(const StatisticsRecord& r) {
  const double literal = r.scaledSum / r.count * kSumUnscale;
  if (std::isfinite(literal)) return literal;
  const double scale = scaleOf(r);
  double sum = 0.0;
  r.values.forEach([&sum, scale](double x) { sum += x / scale * kSumScale; });
  return finiteOrInvalid(sum / r.count * kSumUnscale * scale);
}

/// The sum of squared deviations from the mean, divided by `divisor`, as the mantissa `scaled` and
/// a power-of-two `scale` with variance = scaled * scale². Direct where the squares stay finite
/// (the literal formula); otherwise every deviation is first divided by a power of two at least
/// the largest magnitude, which is exact, so the standard deviation scale * sqrt(scaled) stays
/// finite for values up to the largest double.
struct ScaledVariance {
  double sum = 0.0;  // sum of squared deviations; infinite when it overflows
  double scaled = 0.0;
  double scale = 1.0;
};

ScaledVariance varianceOf(const StatisticsRecord& r, int divisor) {
  ScaledVariance v;
  const double mean = r.average;  // in locals: the loop's sum stays in a register
  double squares = 0.0;
  r.values.forEach([&squares, mean](double x) { squares += (x - mean) * (x - mean); });
  v.sum = squares;
  if (std::isfinite(v.sum)) {
    v.scaled = v.sum / divisor;
    return v;
  }
  v.scale = scaleOf(r);
  const double m = r.average / v.scale;
  const double scale = v.scale;
  double sum = 0.0;
  r.values.forEach([&sum, scale, m](double x) { sum += (x / scale - m) * (x / scale - m); });
  v.scaled = sum / divisor;
  return v;
}

/// Runs tasks 0 .. count-1 on up to `threads` threads: the calling thread and helpers.
template <typename Task>
void runTasks(tintrate::platform::ProcessTaskThreads& helpers, unsigned threads, std::size_t count,
              const Task& task) {
  const std::size_t wanted = std::min<std::size_t>(threads == 0 ? 0 : threads - 1, count);
  if (wanted == 0) {
    for (std::size_t t = 0; t < count; ++t) task(t);  // nothing to start, wake or wait for
    return;
  }
  helpers.get().run(wanted, count, task);
}

/// Values that count: neither the invalid value nor NaN or an infinity.
bool isKept(double value) { return value != kInvalidValue && std::isfinite(value); }

/// The figures a run of values updates one value at a time.
struct RunningFigures {
  double maximum;
  int count;
  int okCount;
  double minimum;
  int okAtRefresh;  // okCount and count at the last refresh of the percentage; -1: none
  int countAtRefresh;
  double scaledSum;
  double last;
};

/// The running figures after values[i..count), judged by judgements[i..count) when kJudged. A
/// loop without calls over figures in locals, so that they stay in registers: the serial sum
/// then costs one addition's latency a value.
template <bool kJudged>
RunningFigures runOver(RunningFigures f, const double* values, const int* judgements, std::size_t i,
                       std::size_t count) {
  int n = f.count;
  int ok = f.okCount;
  double maximum = f.maximum;
  double minimum = f.minimum;
  double scaledSum = f.scaledSum;
  double last = f.last;
  int okAtRefresh = f.okAtRefresh;
  int countAtRefresh = f.countAtRefresh;
  for (; i < count; ++i) {
    const double value = values[i];
    if (!isKept(value)) continue;
    ++n;
    last = value;
    if constexpr (kJudged) {
      const int judgement = judgements[i];
      // okCount -1 stands for "no judgement yet": the first judged value starts the count at 0.
      if (isJudged(judgement) && ok < 0) ok = 0;
      if (isPass(judgement)) ++ok;
      if (judgement != CalculateStatistics::kJudgedPassKeepPercent && ok >= 0) {
        okAtRefresh = ok;
        countAtRefresh = n;
      }
    }
    if (value > maximum) maximum = value;
    if (value < minimum) minimum = value;
    scaledSum += value * kSumScale;
  }
  if constexpr (!kJudged) {
    // No value judged: the pass count stays and every value refreshes the percentage.
    if (ok >= 0) {
      okAtRefresh = ok;
      countAtRefresh = n;
    }
  }
  return {maximum, n, ok, minimum, okAtRefresh, countAtRefresh, scaledSum, last};
}

// Adds values[i..count) to a record, values[i] being the first kept value. Each value updates
// the count, the kept values, the pass count, the extremes and the running sum; the figures
// derived from them (mean, percentage, non-uniformity, range) depend on the final state only and
// are computed once at the end, as the last of a run of single adds leaves them. The percentage
// is the one of the last value that refreshes it. With `owner` (the buffer that holds `values`)
// a run whose every value is kept is adopted instead of copied.
void addToRecord(StatisticsRecord& r, const double* values, const int* judgements,
                 std::size_t count, std::size_t i,
                 const std::shared_ptr<const double[]>* owner = nullptr) {
  constexpr int kNotJudged = -1;
  const int before = r.count;
  const std::size_t from = i;  // the values kept are those of values[from..count)
  if (r.count == 0) {
    const double value = values[i];
    const int judgement = judgements != nullptr ? judgements[i] : kNotJudged;
    ++i;
    r.count = 1;
    r.lastValue = value;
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
    } else if (judgement == CalculateStatistics::kJudgedFail) {
      r.okCount = 0;
      r.okPercent = 0.0;
    } else {
      r.okCount = -1;
      r.okPercent = kInvalidValue;
    }
  }
  const RunningFigures start{r.maximum, r.count, r.okCount,   r.minimum,
                             -1,        0,       r.scaledSum, r.lastValue};
  const RunningFigures f = judgements == nullptr
                               ? runOver<false>(start, values, judgements, i, count)
                               : runOver<true>(start, values, judgements, i, count);
  const bool accumulated = f.count > r.count;  // a value was added to a record already holding one
  // Written back before anything that calls out, then the values kept.
  r.count = f.count;
  r.okCount = f.okCount;
  r.maximum = f.maximum;
  r.minimum = f.minimum;
  r.scaledSum = f.scaledSum;
  r.lastValue = f.last;
  r.varianceStyle = StatisticsRecord::VarianceStyle::kNone;
  const std::size_t kept = static_cast<std::size_t>(f.count - before);
  if (kept == count - from) {  // every value kept
    if (owner != nullptr) {
      r.values.adopt(*owner, values + from, kept);
    } else {
      r.values.append(values + from, kept);
    }
  } else {
    r.values.appendIf(values + from, count - from, kept, [](double v) { return isKept(v); });
  }
  if (!accumulated) return;
  r.average = meanOf(r);
  if (f.okAtRefresh >= 0)
    r.okPercent = static_cast<double>(f.okAtRefresh) / f.countAtRefresh * 100.0;
  r.nonUniformity = nonUniformityOf(r);
  r.range = finiteOrInvalid(r.maximum - r.minimum);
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
  addDataBlock(set, id, &value, &judgement, 1);
}

void CalculateStatistics::addDataBlock(const int& set, const int& id, const double* values,
                                       const int* judgements, std::size_t count) {
  if (!isValidSet(set)) return;
  std::size_t first = 0;
  StatisticsRecord* r = recordForBlock(set, id, values, count, first);
  if (r != nullptr) addToRecord(*r, values, judgements, count, first);
}

StatisticsRecord* CalculateStatistics::recordForBlock(int set, int id, const double* values,
                                                      std::size_t count, std::size_t& first) {
  first = 0;
  while (first < count && !isKept(values[first])) ++first;
  if (first == count) return nullptr;  // nothing added: no record created
  return &record(set, id, true);
}

void CalculateStatistics::addDataColumns(const int& set, const int* ids, std::size_t itemCount,
                                         const double* values, const int* judgements,
                                         std::size_t count, unsigned threads) {
  addColumns(set, ids, itemCount, values, nullptr, judgements, count, threads);
}

void CalculateStatistics::addDataColumns(const int& set, const int* ids, std::size_t itemCount,
                                         const std::shared_ptr<const double[]>& values,
                                         const int* judgements, std::size_t count,
                                         unsigned threads) {
  addColumns(set, ids, itemCount, values.get(), values != nullptr ? &values : nullptr, judgements,
             count, threads);
}

void CalculateStatistics::addColumns(int set, const int* ids, std::size_t itemCount,
                                     const double* values,
                                     const std::shared_ptr<const double[]>* owner,
                                     const int* judgements, std::size_t count, unsigned threads) {
  if (!isValidSet(set) || ids == nullptr || values == nullptr || itemCount == 0) return;
  // One task per record: the columns of one id in the order given, so that a record is fed by
  // one thread and sees its values in the order of repeated addDataBlock calls. The records are
  // created here, before any thread starts: the set's map is never changed by the helpers.
  struct Column {
    std::size_t column;
    std::size_t first;  // its first kept value
  };
  struct Task {
    StatisticsRecord* record;
    std::vector<Column> columns;
  };
  std::vector<Task> tasks;
  for (std::size_t k = 0; k < itemCount; ++k) {
    std::size_t first = 0;
    StatisticsRecord* r = recordForBlock(set, ids[k], values + k * count, count, first);
    if (r == nullptr) continue;
    const auto same =
        std::find_if(tasks.begin(), tasks.end(), [r](const Task& t) { return t.record == r; });
    if (same != tasks.end()) {
      same->columns.push_back({k, first});
    } else {
      tasks.push_back({r, {{k, first}}});
    }
  }
  const auto feed = [&](std::size_t t) {
    for (const Column& c : tasks[t].columns) {
      addToRecord(*tasks[t].record, values + c.column * count,
                  judgements != nullptr ? judgements + c.column * count : nullptr, count, c.first,
                  owner);
    }
  };
  runTasks(m_helpers, threads, tasks.size(), feed);
}

void CalculateStatistics::prepareVariances(const int& set, unsigned threads) {
  if (!isValidSet(set)) return;
  // The records are only read and written in place here: the set's map does not change.
  std::vector<StatisticsRecord*> stale;
  const StatisticsRecord::VarianceStyle style = styleOf(setAt(set));
  for (auto& [id, r] : setAt(set).records) {
    if (r.count >= 2 && r.varianceStyle != style && IsStatistics(id, set)) stale.push_back(&r);
  }
  runTasks(m_helpers, threads, stale.size(),
           [&](std::size_t t) { updateVariance(set, *stale[t]); });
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
  const StatisticsRecord::VarianceStyle style = styleOf(setAt(set));
  if (r.varianceStyle == style) return;
  r.varianceStyle = style;
  const int divisor = setAt(set).sample ? r.count - 1 : r.count;
  const ScaledVariance v = varianceOf(r, divisor);
  r.sumOfSquaredDeviations = finiteOrInvalid(v.sum);
  r.variance = finiteOrInvalid(v.scaled * v.scale * v.scale);
  r.standardDeviation = finiteOrInvalid(v.scaled > 0.0 ? v.scale * std::sqrt(v.scaled) : 0.0);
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
  result = r.count > 0 ? finiteOrInvalid(r.maximum - r.minimum) : kInvalidValue;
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
  result = r != nullptr && r->standardDeviation != kInvalidValue
               ? finiteOrInvalid((positive ? 3.0 : -3.0) * r->standardDeviation)
               : kInvalidValue;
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
