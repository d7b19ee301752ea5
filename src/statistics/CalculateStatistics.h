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

/// The values added to a record, in order, kept in pieces that are never moved: segments of the
/// series' own and slices of the caller's memory that the series adopted (a reference that keeps
/// the caller's buffer alive, nothing copied). A segment the series allocates for values added one
/// by one is twice the size of the one before, up to kLargestSegment values; a run of values
/// gets a segment with room for all of it. Growing copies nothing and frees nothing, and memory
/// stays about 8 bytes a value.
class ValueSeries {
 public:
  static constexpr std::size_t kFirstSegment = 64;
  static constexpr std::size_t kLargestSegment = std::size_t{1} << 16;

  void push_back(double value) {
    if (m_used == m_capacity) grow(1);
    m_last[m_used++] = value;
  }
  /// Appends count values in order.
  void append(const double* values, std::size_t count) {
    while (count > 0) {
      if (m_used == m_capacity) grow(count);
      const std::size_t n = std::min(count, m_capacity - m_used);
      std::copy(values, values + n, m_last + m_used);
      m_used += n;
      values += n;
      count -= n;
    }
  }
  /// Appends the `kept` values of values[0 .. count) for which keep(value) holds, in order.
  template <typename Keep>
  void appendIf(const double* values, std::size_t count, std::size_t kept, Keep keep) {
    if (kept == 0) return;
    if (m_capacity - m_used < kept) grow(kept);
    for (std::size_t i = 0; i < count; ++i) {
      if (keep(values[i])) m_last[m_used++] = values[i];
    }
  }
  /// Appends values[0 .. count) without copying them: the series keeps a reference to `owner`,
  /// which must hold them unchanged for as long as the series lives.
  void adopt(const std::shared_ptr<const double[]>& owner, const double* values,
             std::size_t count) {
    if (count == 0) return;
    close();
    m_pieces.push_back({owner, values, count});
    m_size += count;
    m_run = 0;  // the segments after a slice start small again
  }
  std::size_t size() const { return m_size + m_used; }
  /// Calls f(value) for every value in the order added.
  template <typename F>
  void forEach(F f) const {
    for (std::size_t p = 0; p < m_pieces.size(); ++p) {
      const double* values = m_pieces[p].values;
      const std::size_t count = m_last == values ? m_used : m_pieces[p].count;
      for (std::size_t i = 0; i < count; ++i) f(values[i]);
    }
  }

 private:
  struct Piece {
    std::shared_ptr<const double[]> owner;  // the segment, or the buffer the slice lies in
    const double* values;
    std::size_t count;  // of the segment being filled: m_used
  };

  static std::size_t segmentSize(std::size_t s) {
    return s < 10 ? std::min(kFirstSegment << s, kLargestSegment) : kLargestSegment;
  }
  /// Ends the segment being filled: what it holds counts, its room is left unused.
  void close() {
    if (m_last == nullptr) return;
    m_pieces.back().count = m_used;
    m_size += m_used;
    m_last = nullptr;
    m_used = m_capacity = 0;
  }
  /// A new segment with room for at least `wanted` values.
  void grow(std::size_t wanted) {
    close();
    m_capacity = std::max(wanted, segmentSize(m_run++));
    // Not value-initialised: a page is touched only when a value is written to it.
    std::shared_ptr<double[]> segment = std::make_shared_for_overwrite<double[]>(m_capacity);
    m_last = segment.get();
    m_pieces.push_back({std::move(segment), m_last, 0});
  }

  std::vector<Piece> m_pieces;
  double* m_last = nullptr;    // the segment being filled (the last piece), or null
  std::size_t m_used = 0;      // values in it
  std::size_t m_capacity = 0;  // its room
  std::size_t m_size = 0;      // values in the pieces before it
  std::size_t m_run = 0;       // segments allocated since the last slice
};

/// The statistics of one item id in one set. Fields that have no value yet hold kInvalidValue
/// (minimum: kUnsetValue); okCount is -1 until a value carries a judgement.
struct StatisticsRecord {
  int count = 0;
  double scaledSum = 0.0;               // running sum of value * 0.001
  double sumOfSquaredDeviations = 0.0;  // recomputed on request
  double maximum = kInvalidValue;
  double average = kInvalidValue;
  // Not beside maximum: the compiler would otherwise pack the two running extremes into one
  // vector register, and the shuffles lengthen the loop's chain from one value to the next.
  double minimum = kUnsetValue;
  double variance = kInvalidValue;           // recomputed on request
  double standardDeviation = kInvalidValue;  // recomputed on request
  double lastValue = 0.0;
  int okCount = -1;
  double okPercent = kInvalidValue;
  double nonUniformity = kInvalidValue;  // (1 - minimum / maximum) * 100
  double range = kInvalidValue;
  /// Which style the variance figures above hold for the values added so far: kNone until
  /// they are computed, and again after every add.
  enum class VarianceStyle : unsigned char { kNone, kSample, kPopulation };
  VarianceStyle varianceStyle = VarianceStyle::kNone;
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
  /// The same, for columns in a buffer the caller shares: a column whose every value is kept is
  /// not copied, its record keeps a reference to it in `values` instead (so the buffer lives
  /// as long as a record holds part of it and must not change meanwhile); a column of which
  /// some values are dropped is copied as by the overload above. The statistics are the same
  /// bit for bit.
  void addDataColumns(const int& set, const int* ids, std::size_t itemCount,
                      const std::shared_ptr<const double[]>& values, const int* judgements,
                      std::size_t count, unsigned threads);
  /// Brings the variance figures of every record of the set that has them (an id IsStatistics
  /// accepts, two values or more) up to date for the set's style, on up to `threads` threads
  /// (the calling thread and the helper threads of addDataColumns; 0 or 1: the calling thread
  /// only), each record's sums in their one serial order. A record remembers them until a value
  /// is added to it, so that getVariance, getStdDiv and get3StdDiv then return the same bits
  /// without going over the values again; with another style they are computed again.
  void prepareVariances(const int& set, unsigned threads);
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
  static tintrate::StatisticsRecord::VarianceStyle styleOf(const StatisticsSet& s) {
    return s.sample ? tintrate::StatisticsRecord::VarianceStyle::kSample
                    : tintrate::StatisticsRecord::VarianceStyle::kPopulation;
  }
  /// The record of (set, id), created in the initial state when absent; creation resets the
  /// set's style to sample when `resetsStyle` is true.
  tintrate::StatisticsRecord& record(int set, int id, bool resetsStyle);
  /// The record a block adds to, created when absent; null when no value of the block is kept
  /// (nothing is created). `first` is the index of the block's first kept value.
  tintrate::StatisticsRecord* recordForBlock(int set, int id, const double* values,
                                             std::size_t count, std::size_t& first);
  /// Recomputes sumOfSquaredDeviations, variance and standardDeviation with the set's style,
  /// unless they hold it already.
  void updateVariance(int set, tintrate::StatisticsRecord& r);
  /// Both addDataColumns: `owner` holds `values` when the caller shares them, else null.
  void addColumns(int set, const int* ids, std::size_t itemCount, const double* values,
                  const std::shared_ptr<const double[]>* owner, const int* judgements,
                  std::size_t count, unsigned threads);
  // The record of a variance getter with its variance up to date; null when the id is not a
  // statistics id or fewer than two values were added. `count` is what the getter returns.
  const tintrate::StatisticsRecord* recordWithVariance(int set, int id, int& count);

  std::array<StatisticsSet, kLastSet> m_sets;
  tintrate::platform::ProcessTaskThreads m_helpers;  // the threads of addDataColumns
};
