// CalculateStatistics: running statistics of item values the host adds, in sets 1..10.
//
// Sets 1..5 are data sets and 6..10 average sets; they behave alike and differ only in which
// clearing call empties them. Each set keeps one StatisticsRecord per item id and a variance style
// (sample: divided by n - 1; population: divided by n). A set number outside 1..10 is ignored:
// nothing changes, and the getters write tintrate::kInvalidValue and return 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "platform/HelperThreads.h"
#include "tintrate/ItemTypes.h"

namespace tintrate {

/// The values added to a record, in order, kept in segments that are never moved: a segment
/// twice the size of the one before, up to kLargestSegment values, so growing copies nothing and
/// frees nothing, and memory stays about 8 bytes a value.
class ValueSeries {
 public:
  static constexpr std::size_t kFirstSegment = 64;
  static constexpr std::size_t kLargestSegment = std::size_t{1} << 16;

  void push_back(double value) {
    if (m_used == m_capacity) grow();
    m_last[m_used++] = value;
  }
  /// Appends count values in order.
  void append(const double* values, std::size_t count) {
    while (count > 0) {
      if (m_used == m_capacity) grow();
      const std::size_t n = std::min(count, m_capacity - m_used);
      std::copy(values, values + n, m_last + m_used);
      m_used += n;
      values += n;
      count -= n;
    }
  }
  std::size_t size() const { return m_size + m_used; }
  /// Calls f(value) for every value in the order added.
  template <typename F>
  void forEach(F f) const {
    for (std::size_t s = 0; s < m_segments.size(); ++s) {
      const double* values = m_segments[s].get();
      const std::size_t count = s + 1 == m_segments.size() ? m_used : segmentSize(s);
      for (std::size_t i = 0; i < count; ++i) f(values[i]);
    }
  }

 private:
  static std::size_t segmentSize(std::size_t s) {
    return s < 10 ? std::min(kFirstSegment << s, kLargestSegment) : kLargestSegment;
  }
  void grow() {
    m_size += m_used;
    m_capacity = segmentSize(m_segments.size());
    // Not value-initialised: a page is touched only when a value is written to it.
    m_segments.push_back(std::make_unique_for_overwrite<double[]>(m_capacity));
    m_last = m_segments.back().get();
    m_used = 0;
  }

  std::vector<std::unique_ptr<double[]>> m_segments;
  double* m_last = nullptr;    // the last segment
  std::size_t m_used = 0;      // values in the last segment
  std::size_t m_capacity = 0;  // room in the last segment
  std::size_t m_size = 0;      // values in the segments before it
};

/// The statistics of one item id in one set. Fields that have no value yet hold kInvalidValue
/// (minimum: kUnsetValue); okCount is -1 until a value carries a judgement.
struct StatisticsRecord {
  int count = 0;
  double scaledSum = 0.0;               // running sum of value * 0.001
  double sumOfSquaredDeviations = 0.0;  // recomputed on request
  double maximum = kInvalidValue;
  double minimum = kUnsetValue;
  double average = kInvalidValue;
  double variance = kInvalidValue;           // recomputed on request
  double standardDeviation = kInvalidValue;  // recomputed on request
  double lastValue = 0.0;
  int okCount = -1;
  double okPercent = kInvalidValue;
  double nonUniformity = kInvalidValue;  // (1 - minimum / maximum) * 100
  double range = kInvalidValue;
  ValueSeries values;
};

}  // namespace tintrate

class CalculateStatistics {
 public:
  /// Judgement codes passed with each value; any other code means "not judged".
  static constexpr int kJudgedPass = 0;
  static constexpr int kJudgedFail = 1;
  static constexpr int kJudgedPassKeepPercent = 2;  // pass, without refreshing okPercent

  static constexpr int kFirstSet = 1;
  static constexpr int kLastDataSet = 5;
  static constexpr int kLastSet = 10;

  CalculateStatistics();
  virtual ~CalculateStatistics();

  /// true: variance divided by n - 1 (sample); false: divided by n (population).
  void setCalculateStyle(const int& set, bool sample);
  /// 1..5: empties that set; 0: empties sets 1..5; anything else: nothing.
  void clearData(const int& set);
  /// Empties sets 6..10.
  void clearAverageData();
  /// Adds one value; kInvalidValue and non-finite values are dropped and create nothing.
  void addData(const int& set, const int& id, const double& value, const int& judgement);
  /// Adds `count` values of one item id in the order given, with judgements[i] for values[i]
  /// (null: none judged); the statistics are those of addData called for each value in turn.
  void addDataBlock(const int& set, const int& id, const double* values, const int* judgements,
                    std::size_t count);
  /// Adds a block of `count` samples of `itemCount` item ids: column k, values[k * count ..]
  /// with judgements[k * count ..] (judgements null: none judged), holds the values of ids[k] in
  /// sample order. The statistics are those of addDataBlock called for each column in turn.
  /// The records are created on the calling thread, then the columns of different ids are fed
  /// on up to `threads` threads (the calling thread and helper threads kept between calls);
  /// each record is fed by one thread, its columns in the order given. threads 0 or 1: the
  /// calling thread only.
  void addDataColumns(const int& set, const int* ids, std::size_t itemCount, const double* values,
                      const int* judgements, std::size_t count, unsigned threads);
  /// Whether statistics are kept for this item id in this set.
  bool IsStatistics(int id, int set);
  /// The getters return the count (getMax .. get3StdDiv) or 1 (getNGCount, getOKPercent,
  /// getNonUniformity); for an id or set IsStatistics rejects they write kInvalidValue and
  /// return 0.
  int getMax(const int& set, const int& id, double& result);
  int getMin(const int& set, const int& id, double& result);
  int getRange(const int& set, const int& id, double& result);
  int getAverage(const int& set, const int& id, double& result);
  int getVariance(const int& set, const int& id, double& result);
  int getStdDiv(const int& set, const int& id, double& result);
  int get3StdDiv(const int& set, const int& id, double& result, bool positive);
  int getNGCount(const int& set, const int& id, double& result);
  int getOKPercent(const int& set, const int& id, double& result);
  int getNonUniformity(const int& set, const int& id, double& result);

 private:
  struct StatisticsSet {
    std::map<int, tintrate::StatisticsRecord> records;  // item id -> record
    bool sample = true;
  };

  static bool isValidSet(int set) { return set >= kFirstSet && set <= kLastSet; }
  StatisticsSet& setAt(int set) { return m_sets[static_cast<std::size_t>(set - kFirstSet)]; }
  /// The record of (set, id), created in the initial state when absent; creation resets the
  /// set's style to sample when `resetsStyle` is true.
  tintrate::StatisticsRecord& record(int set, int id, bool resetsStyle);
  /// The record a block adds to, created when absent; null when no value of the block is kept
  /// (nothing is created). `first` is the index of the block's first kept value.
  tintrate::StatisticsRecord* recordForBlock(int set, int id, const double* values,
                                             std::size_t count, std::size_t& first);
  /// Recomputes sumOfSquaredDeviations, variance and standardDeviation with the set's style.
  void updateVariance(int set, tintrate::StatisticsRecord& r);
  // The record of a variance getter with its variance up to date; null when the id is not a
  // statistics id or fewer than two values were added. `count` is what the getter returns.
  const tintrate::StatisticsRecord* recordWithVariance(int set, int id, int& count);

  std::array<StatisticsSet, kLastSet> m_sets;
  tintrate::platform::ProcessTaskThreads m_helpers;  // the threads of addDataColumns
};
