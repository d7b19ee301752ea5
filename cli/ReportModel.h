// The model of a comparison report that every output format shares, and the streaming sink
// interface the writers implement.
//
// A comparison is reported in four calls, in this order:
//   begin(header)     everything known before the first specimen: conditions, columns with
//                     their catalogue names and decimal places, the pass/fail criterion;
//   standard(row)     the standard's own values (columns that exist only for a sample are
//                     invalid there);
//   sample(row)       once per sample, in input order;
//   end(summary)      the library's statistics of every column and the pass counts.
// A row is valid only during the call that receives it: a sink that needs it later copies what
// it needs. Values are raw doubles; tintrate::kInvalidValue marks a value that cannot be
// computed, and each writer shows it in its own way (n/a, an empty CSV field, JSON null).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Catalogue.h"
#include "tintrate/TintrateControl.h"

namespace tintrate::cli {

/// A pass/fail limit on the absolute value of one item.
struct Tolerance {
  int id = 0;
  double limit = 0.0;
};

/// One result column: an item id under its condition.
struct ItemColumn {
  int id = 0;
  std::string heading;      ///< short name from the catalogue ("#id" when it has none)
  std::string name;         ///< display name from the catalogue
  std::string condition;    ///< "D65", "D65→A" for a metamerism index, "" for wavelength ids
  int decimals = 2;         ///< the catalogue's decimal places
  bool sampleOnly = false;  ///< a difference or metamerism index: no value for the standard
};

/// What a writer knows before the first specimen.
struct ReportHeader {
  std::string title;
  Conditions conditions;  ///< observer and the illuminants of conditions 1..3
  float cmcL = 2.0f;      ///< CMC(l:c) factors of ΔE CMC and of the tolerance ellipse
  float cmcC = 1.0f;
  std::vector<ItemColumn> columns;
  std::vector<Tolerance> tolerances;  ///< the criterion: a sample passes when it meets them all
  bool summary = true;                ///< end() carries statistics (false with --no-summary)
};

/// One specimen: the standard or a sample. Valid only during the sink call.
struct ReportRow {
  std::size_t index = 0;  ///< 0 for the standard, then 1, 2, ... for the samples in input order
  std::string_view name;
  std::span<const double> values;  ///< one per column
  /// L*, a*, b* and L*, C*, h under condition 1 (for pictures); kInvalidValue where none.
  std::array<double, 3> lab{kInvalidValue, kInvalidValue, kInvalidValue};
  std::array<double, 3> lch{kInvalidValue, kInvalidValue, kInvalidValue};
  /// L*, a*, b* under each condition, 1 first (for pictures); empty where not asked.
  std::span<const std::array<double, 3>> labs;
  /// Reflectance in percent at spectrumStart, spectrumStart + 10, ... nm; empty for
  /// tristimulus values.
  std::span<const double> spectrum;
  int spectrumStart = 360;
  bool pass = true;             ///< the verdict (always true for the standard)
  std::span<const int> failed;  ///< ids of the tolerances not met
};

/// Summary of one column over the samples, from the library's statistics; kInvalidValue where
/// the library keeps none.
struct SummaryRow {
  int id = 0;
  int count = 0;
  double mean = kInvalidValue;
  double min = kInvalidValue;
  double max = kInvalidValue;
  double stdDev = kInvalidValue;
  double passPercent = kInvalidValue;  ///< only for judged columns
};

/// The statistics a report shows of each column, in their order: the label, the member of
/// SummaryRow that holds it, and whether it is a percentage (shown with one decimal) rather than
/// a value of the column (shown with the column's decimals).
struct SummaryStatistic {
  const char* label;
  double SummaryRow::*member;
  bool percent;
};
/// Decimals of a percentage in every report format.
inline constexpr int kPercentDecimals = 1;
inline constexpr SummaryStatistic kSummaryStatistics[] = {
    {"mean", &SummaryRow::mean, false},   {"min", &SummaryRow::min, false},
    {"max", &SummaryRow::max, false},     {"s.d.", &SummaryRow::stdDev, false},
    {"pass %", &SummaryRow::passPercent, true}};

struct ReportSummary {
  std::vector<SummaryRow> rows;  ///< one per column; empty when the header says no summary
  std::size_t samples = 0;
  std::size_t passed = 0;
};

/// A streaming report writer.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void begin(const ReportHeader& header) = 0;
  virtual void standard(const ReportRow& row) = 0;
  virtual void sample(const ReportRow& row) = 0;
  virtual void end(const ReportSummary& summary) = 0;
};

/// A text writer whose sample rows can be formatted on worker threads: after begin(),
/// formatSample may run on several threads at once, and the texts of consecutive samples are
/// then handed to writeSamples in sample order. sample(row) is formatSample followed by
/// writeSamples.
class TextReportSink : public ReportSink {
 public:
  /// Appends the text of one sample's row to `text`. Thread-safe after begin().
  virtual void formatSample(const ReportRow& row, std::string& text) const = 0;
  /// Writes the texts one after the other (without copying them where they are large).
  virtual void writeSamples(std::span<const std::string> texts) = 0;
  void sample(const ReportRow& row) override {
    std::string text;
    formatSample(row, text);
    writeSamples(std::span<const std::string>(&text, 1));
  }
};

}  // namespace tintrate::cli
