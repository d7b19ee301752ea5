// The comparison report as one self-contained HTML page (inline CSS and SVG, no network, no
// fonts or scripts from elsewhere) that a QC engineer can open, print on A4 and mail: the
// verdict first, then the conditions, a table per condition with the failing values marked,
// the statistics, the metamerism indices and the pictures. A small inline script makes the
// tables sortable; the page works without it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "PlotReport.h"
#include "ReportModel.h"

namespace tintrate::cli {

/// Sample rows the page's tables hold: the first kHtmlTableRows samples, then failing samples
/// up to kHtmlFailRows more (the page says when rows are left out). Failing samples listed
/// under the verdict: kHtmlVerdictRows.
inline constexpr std::size_t kHtmlTableRows = 500;
inline constexpr std::size_t kHtmlFailRows = 500;
inline constexpr std::size_t kHtmlVerdictRows = 200;

/// Writes the page from a streaming report in bounded memory: the rows above, the counts of
/// every tolerance, the statistics, and the pictures' data (PlotSink).
class HtmlSink final : public ReportSink {
 public:
  explicit HtmlSink(DeltaEFactors factors = {}) : m_plots(factors) {}
  void begin(const ReportHeader& header) override;
  void standard(const ReportRow& row) override;
  void sample(const ReportRow& row) override;
  void end(const ReportSummary& summary) override;
  /// The page, after end().
  std::string page() const;

  struct Row {
    std::size_t index = 0;
    std::string name;
    std::vector<double> values;
    bool pass = true;
    std::vector<int> failed;
  };
  struct ToleranceCount {
    std::size_t fails = 0;
    double worst = 0.0;
    bool worstInvalid = false;
    bool any = false;
    std::string worstName;
  };

 private:
  PlotSink m_plots;
  ReportHeader m_header;
  Row m_standard;
  std::vector<Row> m_rows;
  std::vector<Row> m_failures;  // the first kHtmlVerdictRows failing samples
  std::vector<ToleranceCount> m_counts;  // per tolerance
  std::size_t m_samples = 0;
  std::size_t m_failed = 0;
  std::size_t m_extraFails = 0;
  ReportSummary m_summary;
};

}  // namespace tintrate::cli
