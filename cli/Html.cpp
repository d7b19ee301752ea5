/*
 * Gathers a colour-difference report and renders it as one HTML page with its style sheet and
 * script inline. The sink is fed in order: begin() takes the header, standard() and sample() take
 * the rows, end() takes the statistics, and page() then builds the text from what was gathered.
 * Columns, row values and summary rows share one index, and the blocks use it to pick what a table
 * shows. The four feeding calls also go on to m_plots, whose panels fill the pictures section. The
 * rows kept for the tables are capped, while the counts cover every sample.
 */
#include "Html.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "Numbers.h"
#include "PlotMarkup.h"
#include "PlotReport.h"
#include "Svg.h"

namespace tintrate::cli {

namespace {


// The selectors here must match the classes and ids that page() and the table functions write. In
// a raw literal the backslashes reach the browser untouched, so "\2195" is a CSS escape and not a
// C++ one.
const char* const kStyle = R"css(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body { font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif;
  color: #1a1a1a; background: #fff; margin: 0 auto; max-width: 1100px; padding: 0 16px 32px; }
h1 { font-size: 1.45rem; margin: 1em 0 .2em; overflow-wrap: anywhere; }
h2 { font-size: 1.2rem; margin: 1.6em 0 .4em; border-bottom: 2px solid #222; padding-bottom: .15em; }
h3 { font-size: 1.05rem; margin: 1.2em 0 .3em; }
p.meta { color: #444; margin: 0 0 1em; }
.verdict { font-size: 1.2rem; padding: .6em .9em; border-left: 8px solid; margin: .6em 0; }
.verdict.pass { border-color: #0072B2; background: #e8f1f8; }
.verdict.fail { border-color: #D55E00; background: #fbeadf; }
.table-wrap { overflow-x: auto; margin: .4em 0 1.2em; position: relative; }
table { border-collapse: collapse; font-variant-numeric: tabular-nums; }
caption { text-align: left; font-weight: 600; padding: .3em 0; caption-side: top; }
th, td { padding: .22em .45em; border-bottom: 1px solid #d4d4d4; text-align: right; white-space: nowrap; }
thead th { background: #efefef; border-bottom: 2px solid #888; vertical-align: bottom; }
th[scope=row], td.text { text-align: left; }
tbody.standard th, tbody.standard td { background: #f6f6f6; font-style: italic; }
td.fail { background: #fbe0cf; color: #6b2600; font-weight: 700; }
td.verdict-fail { color: #8a3000; font-weight: 700; }
.note { color: #444; font-size: .92rem; }
dl.conditions { display: grid; grid-template-columns: max-content 1fr; gap: .2em 1em; }
dl.conditions dt { font-weight: 600; }
dl.conditions dd { margin: 0; }
figure { margin: 1em 0 1.6em; }
figure svg { display: block; max-width: 100%; height: auto; }
figcaption { font-size: .92rem; color: #333; margin-top: .3em; }
.pair { display: flex; flex-wrap: wrap; gap: 0 24px; }
.pair figure { flex: 1 1 400px; min-width: 0; }
figure.wide { overflow-x: auto; }
figure.wide svg { min-width: 600px; }
th button { font: inherit; font-weight: 700; background: none; border: 0; padding: 0; cursor: pointer; color: inherit; }
th button::after { content: " \2195"; color: #888; }
th[aria-sort=ascending] button::after { content: " \2191"; }
th[aria-sort=descending] button::after { content: " \2193"; }
.visually-hidden { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); white-space: nowrap; }
@media (max-width: 640px) {
  body { font-size: 14px; padding: 0 8px 24px; }
  th, td { padding: .2em .35em; }
  dl.conditions { grid-template-columns: 1fr; }
  dl.conditions dd { margin-bottom: .4em; }
}
@media print {
  @page { size: A4; margin: 12mm 10mm; }
  body { max-width: none; padding: 0; font-size: 9pt; }
  h2 { break-after: avoid; }
  .table-wrap { overflow: visible; }
  table { font-size: 7pt; }
  th, td { padding: .12em .3em; }
  thead { display: table-header-group; }
  tr, figure, .pair { break-inside: avoid; }
  .pair { flex-wrap: nowrap; gap: 0 4mm; }
  .pair figure { flex: 1 1 0; }
  figure.wide { overflow: visible; }
  figure.wide svg { min-width: 0; }
  th button::after { content: ""; }
  #pictures { break-before: page; }
  figure { margin: 0 0 4mm; }
}
)css";

// Sorting by a click on a column's heading; without the script the tables are as written.
const char* const kScript = R"js(
(function () {
  function key(cell) {
    var t = cell.textContent.replace(/[^0-9eE.+\-]/g, '');
    var v = parseFloat(t);
    return isNaN(v) ? null : v;
  }
  document.querySelectorAll('table.sortable').forEach(function (table) {
    var heads = table.tHead.rows[0].cells;
    Array.prototype.forEach.call(heads, function (th, i) {
      var b = document.createElement('button');
      b.type = 'button';
      while (th.firstChild) b.appendChild(th.firstChild);
      th.appendChild(b);
      b.addEventListener('click', function () {
        var body = table.tBodies[table.tBodies.length - 1];
        var up = th.getAttribute('aria-sort') !== 'ascending';
        Array.prototype.forEach.call(heads, function (h) { h.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', up ? 'ascending' : 'descending');
        var rows = Array.prototype.slice.call(body.rows);
        rows.sort(function (r, s) {
          var a = r.cells[i], c = s.cells[i];
          var x = key(a), y = key(c);
          var d = (x === null || y === null) ? a.textContent.localeCompare(c.textContent) : x - y;
          return up ? d : -d;
        });
        rows.forEach(function (r) { body.appendChild(r); });
      });
    });
  });
})();
)js";

// Names and headings pass through here before they go between tags or into a quoted title
// attribute, where a bare "<" or quote would break the markup.
std::string esc(std::string_view text) { return xmlText(text); }

// Tests for the sentinel by equality before formatting; otherwise kInvalidValue would be printed
// as if it were a measured number.
std::string value(double v, int decimals) {
  return v == kInvalidValue ? "n/a" : formatFixed(v, decimals);
}

using Row = HtmlSink::Row;

// One table of the results section. The entries of columns are positions in header.columns, not
// item ids, so they also index Row::values and ReportSummary::rows.
struct Block {
  std::string id;
  std::string title;
  std::vector<std::size_t> columns;
  bool metamerism = false;
};

// Columns grouped as the tables show them: one block per condition, the metamerism indices,
// then the ids without a condition (reflectance).
std::vector<Block> blocksOf(const ReportHeader& header) {
  std::vector<Block> out;
  const int conditions = static_cast<int>(header.conditions.illuminants.size());
  // Conditions count from 1, because conditionOf() giving 0 marks an item that belongs to none.
  // With two illuminants the ids become "condition-1-table" and "condition-2-table".
  for (int condition = 1; condition <= conditions; ++condition) {
    Block block{"condition-" + std::to_string(condition) + "-table",
                "Results under " + header.conditions.label(condition), {}, false};
    for (std::size_t i = 0; i < header.columns.size(); ++i) {
      const int id = header.columns[i].id;
      // Metamerism indices are kept out here even when conditionOf() matches, so that they appear
      // once, in their own block below.
      if (conditionOf(id) == condition && !isMetamerismIndex(id)) block.columns.push_back(i);
    }
    if (!block.columns.empty()) out.push_back(block);
  }
  Block metamerism{"metamerism-table", "Metamerism indices", {}, true};
  Block other{"other-table", "Reflectance (%) and other items", {}, false};
  for (std::size_t i = 0; i < header.columns.size(); ++i) {
    const int id = header.columns[i].id;
    // Tested before the condition, so a metamerism index lands in its own block whatever
    // conditionOf() gives for it.
    if (isMetamerismIndex(id)) {
      metamerism.columns.push_back(i);
    } else if (conditionOf(id) == 0) {
      other.columns.push_back(i);
    }
  }
  // Blocks without columns are dropped, so the page gets no heading over an empty table.
  if (!metamerism.columns.empty()) out.push_back(metamerism);
  if (!other.columns.empty()) out.push_back(other);
  return out;
}

bool failsOn(const std::vector<int>& failed, int id) {
  return std::find(failed.begin(), failed.end(), id) != failed.end();
}

// In the metamerism block the caption already names the kind of item, so the heading shows the
// condition, which is what tells its columns apart. The full name stays available as the tooltip.
std::string columnHeading(const ItemColumn& column, bool metamerism) {
  const std::string text = metamerism ? column.condition : column.heading;
  return "<th scope=\"col\" title=\"" + esc(column.name) + "\">" + esc(text) + "</th>";
}

// Writes the standard and the samples in two separate table bodies. Each row must have its cells
// in the order of the heading row, because the sort script picks a row's cell by the position of
// the clicked heading.
std::string resultTable(const ReportHeader& header, const Block& block, const Row& standard,
                        const std::vector<Row>& rows) {
  std::string html = "<div class=\"table-wrap\"><table id=\"" + block.id + "\" class=\"sortable results\">\n";
  html += "<caption class=\"visually-hidden\">" + esc(block.title) +
          "</caption>\n<thead><tr><th scope=\"col\">#</th><th scope=\"col\">Specimen</th>";
  for (const std::size_t i : block.columns) html += columnHeading(header.columns[i], block.metamerism);
  html += "</tr></thead>\n<tbody class=\"standard\"><tr><td class=\"text\">std</td><th scope=\"row\">" +
          esc(standard.name) + "</th>";
  for (const std::size_t i : block.columns) {
    const ItemColumn& column = header.columns[i];
    // Such columns have no value for the standard itself, so its cell stays blank. The cell is
    // still written, which keeps the later columns aligned with their headings.
    const bool sampleOnly = column.sampleOnly || column.id < 0 || isMetamerismIndex(column.id);
    html += "<td>" + (sampleOnly || i >= standard.values.size()
                          ? std::string()
                          : value(standard.values[i], column.decimals)) +
            "</td>";
  }
  // The script reorders only the last body of a table. Closing the standard's body here is what
  // keeps its row on top however the samples are sorted.
  html += "</tr></tbody>\n<tbody class=\"samples\">\n";
  for (const Row& row : rows) {
    html += "<tr class=\"sample-row\" data-sample=\"" + std::to_string(row.index) + "\"><td>" +
            std::to_string(row.index) + "</td><th scope=\"row\">" + esc(row.name) + "</th>";
    for (const std::size_t i : block.columns) {
      const ItemColumn& column = header.columns[i];
      // A row with fewer values than there are columns shows "n/a" for the rest instead of reading
      // past its end.
      const std::string text = i < row.values.size() ? value(row.values[i], column.decimals) : "n/a";
      if (failsOn(row.failed, column.id)) {
        // The mark is hidden from screen readers, which get the word "fails" instead. The sort key
        // drops all characters but digits, signs, points and the letter e, so "fails: 1.23" still
        // sorts as 1.23; hidden text containing an "e" would leave "e1.23", which does not parse
        // as a number.
        html += "<td class=\"fail\"><span aria-hidden=\"true\">\xE2\x9C\x97 </span><span "
                "class=\"visually-hidden\">fails: </span>" +
                text + "</td>";
      } else {
        html += "<td>" + text + "</td>";
      }
    }
    html += "</tr>\n";
  }
  return html + "</tbody></table></div>\n";
}

// Returns an empty string when no statistic has a valid value for the block, so the caller can
// append the result without a test of its own.
std::string statisticsTable(const ReportHeader& header, const Block& block, const ReportSummary& summary) {
  std::string html = "<div class=\"table-wrap\"><table class=\"statistics\">\n<caption>Statistics: " +
                     esc(block.title) + "</caption>\n<thead><tr><th scope=\"col\">Statistic</th>";
  for (const std::size_t i : block.columns) html += columnHeading(header.columns[i], block.metamerism);
  html += "</tr></thead>\n<tbody>\n";
  bool anyRow = false;
  // Each entry pairs a label with a pointer to a member of the summary row, so a statistic added
  // to kSummaryStatistics gets its table row without a change here.
  for (const SummaryStatistic& statistic : kSummaryStatistics) {
    std::string row = "<tr><th scope=\"row\">" + std::string(statistic.label) + "</th>";
    bool any = false;
    for (const std::size_t i : block.columns) {
      const double v = i < summary.rows.size() ? summary.rows[i].*statistic.member : kInvalidValue;
      any = any || v != kInvalidValue;
      row += "<td>" +
             (v == kInvalidValue
                  ? std::string()
                  : formatFixed(v, statistic.percent ? kPercentDecimals : header.columns[i].decimals)) +
             "</td>";
    }
    // A row is built in full before it is known whether it holds a value; one with blanks alone is
    // discarded.
    if (any) html += row + "</tr>\n";
    anyRow = anyRow || any;
  }
  return anyRow ? html + "</tbody></table></div>\n" : std::string();
}

// Gives the position of the first column with this id, or columns.size() when there is none.
// Callers must test for that before they index with it.
std::size_t columnIndex(const ReportHeader& header, int id) {
  for (std::size_t i = 0; i < header.columns.size(); ++i) {
    if (header.columns[i].id == id) return i;
  }
  return header.columns.size();
}

// Joins the unmet items as "heading condition value", separated by "; ". An item without a column
// or a value is passed over, so the text can name fewer items than the row failed, or be empty.
std::string failureDetail(const ReportHeader& header, const Row& row) {
  std::string detail;
  for (const int id : row.failed) {
    const std::size_t i = columnIndex(header, id);
    if (i == header.columns.size() || i >= row.values.size()) continue;
    const ItemColumn& c = header.columns[i];
    detail += (detail.empty() ? "" : "; ") + c.heading + (c.condition.empty() ? "" : " " + c.condition) + " " +
              value(row.values[i], c.decimals);
  }
  return detail;
}

}  // namespace

// Must come before the first sample: m_counts gets one entry per tolerance, in the same order, and
// sample() and page() index both lists with the same number. Sample totals and kept rows are not
// reset here, so one sink gathers one report.
void HtmlSink::begin(const ReportHeader& header) {
  m_header = header;
  m_plots.begin(header);
  m_counts.assign(header.tolerances.size(), ToleranceCount{});
}

void HtmlSink::standard(const ReportRow& row) {
  m_plots.standard(row);
  // Name and values are copied into storage the sink owns, because page() reads them long after
  // this call has returned. The standard is not judged, hence the fixed pass and the empty list of
  // failures.
  m_standard = Row{row.index, std::string(row.name), {row.values.begin(), row.values.end()}, true, {}};
}

void HtmlSink::sample(const ReportRow& row) {
  m_plots.sample(row);
  ++m_samples;
  if (!row.pass) ++m_failed;
  // Copying is put off until a list wants the row, so a passing sample beyond the table limit
  // costs no allocation for a copy.
  const auto copy = [&] {
    return Row{row.index, std::string(row.name), {row.values.begin(), row.values.end()}, row.pass,
               {row.failed.begin(), row.failed.end()}};
  };
  // The first kHtmlTableRows samples are kept whatever their verdict. After that only failing ones
  // are, up to kHtmlFailRows more, which bounds the size of the tables for a large batch. The rows
  // stay in the order they arrived.
  if (m_rows.size() < kHtmlTableRows) {
    m_rows.push_back(copy());
  } else if (!row.pass && m_extraFails < kHtmlFailRows) {
    m_rows.push_back(copy());
    ++m_extraFails;
  }
  // This list has its own limit and is independent of the one above, so a failing sample can be in
  // both.
  if (!row.pass && m_failures.size() < kHtmlVerdictRows) m_failures.push_back(copy());
  for (std::size_t t = 0; t < m_header.tolerances.size(); ++t) {
    const int id = m_header.tolerances[t].id;
    const std::size_t i = columnIndex(m_header, id);
    // A tolerance on an item that has no column gets an index past the values and is skipped, so
    // its count stays untouched. page() leaves the same tolerance out of its table.
    if (i >= row.values.size()) continue;
    ToleranceCount& count = m_counts[t];
    // Counted before the test for an invalid worst value below, so failures go on being counted
    // after the worst value has been settled.
    if (failsOn({row.failed.begin(), row.failed.end()}, id)) ++count.fails;
    const double v = row.values[i];
    // An invalid value ranks as worse than any number. Once one is seen, its sample stays the
    // worst and later values no longer compete.
    if (count.worstInvalid) continue;
    if (v == kInvalidValue) {
      count.worstInvalid = true;
      count.worstName = std::string(row.name);
    } else if (!count.any || std::fabs(v) > std::fabs(count.worst)) {
      count.worst = v;
      count.worstName = std::string(row.name);
    }
    count.any = true;
  }
}

void HtmlSink::end(const ReportSummary& summary) {
  m_plots.end(summary);
  m_summary = summary;
}

// Builds the whole page in memory and changes nothing in the sink. It is meant to follow end(),
// since the statistics arrive only there.
std::string HtmlSink::page() const {
  const std::string criterion = criterionText(m_header);
  // The declared charset has to stay UTF-8, because the degree sign and the failure mark are
  // written as UTF-8 bytes in the literals below.
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                     "<meta name=\"generator\" content=\"tintrate\">\n<title>" +
                     esc(m_header.title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  html += "<header>\n<h1>" + esc(m_header.title) + "</h1>\n<p class=\"meta\">Colour-difference report: standard " +
          esc(m_standard.name) + ", " + std::to_string(m_samples) + " samples</p>\n</header>\n<main>\n";

  // Verdict.
  const std::size_t passed = m_samples - m_failed;
  // With no samples this is a pass, reported as "0 of 0 samples pass".
  const bool pass = m_failed == 0;
  html += "<section id=\"verdict\" aria-labelledby=\"verdict-heading\">\n<h2 id=\"verdict-heading\">Verdict</h2>\n";
  html += std::string("<p class=\"verdict ") + (pass ? "pass" : "fail") + "\"><strong>" + (pass ? "PASS" : "FAIL") +
          "</strong>: " + std::to_string(passed) + " of " + std::to_string(m_samples) + " samples pass, " +
          std::to_string(m_failed) + " fail";
  // Guards the division for an empty batch. With 3 of 4 samples passing the text gains "(75 %
  // pass)".
  if (m_samples > 0) {
    html += " (" + formatFixed(100.0 * static_cast<double>(passed) / static_cast<double>(m_samples), 0) + " % pass)";
  }
  html += "</p>\n<p>Criterion: " + esc(criterion.empty() ? "none" : criterion) + "</p>\n";
  html += "<div class=\"table-wrap\"><table id=\"verdict-table\">\n<caption>Tolerances applied</caption>\n"
          "<thead><tr><th scope=\"col\">Item</th><th scope=\"col\">Condition</th><th scope=\"col\">Limit "
          "|value| \xE2\x89\xA4</th><th scope=\"col\">Pass</th><th scope=\"col\">Fail</th><th "
          "scope=\"col\">Worst value</th><th scope=\"col\">Worst sample</th></tr></thead>\n<tbody>\n";
  for (std::size_t t = 0; t < m_header.tolerances.size(); ++t) {
    const std::size_t i = columnIndex(m_header, m_header.tolerances[t].id);
    if (i == m_header.columns.size()) continue;
    const ItemColumn& c = m_header.columns[i];
    const ToleranceCount& count = m_counts[t];
    // The pass count is the samples less the failures of this one item, so rows can differ from
    // the overall verdict, where one unmet item fails the sample. If the worst value was invalid,
    // "n/a" stands beside the name of the sample that caused it.
    html += "<tr class=\"verdict-row\"><th scope=\"row\" title=\"" + esc(c.name) + "\">" + esc(c.heading) +
            "</th><td class=\"text\">" + esc(c.condition) + "</td><td>" +
            formatFixed(m_header.tolerances[t].limit, c.decimals) + "</td><td>" +
            std::to_string(m_samples - count.fails) + "</td><td" +
            (count.fails > 0 ? " class=\"verdict-fail\"" : "") + ">" + std::to_string(count.fails) + "</td><td>" +
            (count.worstInvalid || !count.any ? "n/a" : value(count.worst, c.decimals)) + "</td><td class=\"text\">" +
            esc(count.worstName) + "</td></tr>\n";
  }
  html += "</tbody></table></div>\n";
  if (!m_failures.empty()) {
    html += "<div class=\"table-wrap\"><table id=\"failures\" class=\"sortable\">\n<caption>Failing "
            "samples</caption>\n<thead><tr><th scope=\"col\">#</th><th scope=\"col\">Sample</th><th "
            "scope=\"col\">Not met</th></tr></thead>\n<tbody>\n";
    for (const Row& row : m_failures) {
      html += "<tr class=\"failure-row\"><td>" + std::to_string(row.index) + "</td><th scope=\"row\">" +
              esc(row.name) + "</th><td class=\"text\">" + esc(failureDetail(m_header, row)) + "</td></tr>\n";
    }
    html += "</tbody></table></div>\n";
    // m_failed counts every failing sample while m_failures stops at its limit, so a difference
    // between them means the list was cut and the reader is told.
    if (m_failed > m_failures.size()) {
      html += "<p class=\"note\">The first " + std::to_string(m_failures.size()) + " of " +
              std::to_string(m_failed) + " failing samples are listed.</p>\n";
    }
  }
  html += "</section>\n";

  // Conditions.
  const Conditions& conditions = m_header.conditions;
  html += "<section id=\"conditions\" aria-labelledby=\"conditions-heading\">\n<h2 "
          "id=\"conditions-heading\">Conditions</h2>\n<dl class=\"conditions\">\n";
  html += "<dt>Standard</dt><dd>" + esc(m_standard.name) + "</dd>\n";
  html += "<dt>Samples</dt><dd>" + std::to_string(m_samples) + "</dd>\n";
  // Any observer value other than 2 is labelled as the 10 degree one.
  html += "<dt>Observer</dt><dd>CIE " +
          std::string(conditions.observer == 2 ? "1931 2\xC2\xB0" : "1964 10\xC2\xB0") + "</dd>\n";
  for (std::size_t c = 0; c < conditions.illuminants.size(); ++c) {
    // The loop counts from 0 but label() and the printed number count from 1, the same numbering
    // blocksOf() uses for its titles.
    html += "<dt>Condition " + std::to_string(c + 1) + "</dt><dd>" + esc(conditions.illuminants[c].name) + " (" +
            esc(conditions.label(static_cast<int>(c) + 1)) + ")</dd>\n";
  }
  html += "<dt>CMC(l:c)</dt><dd>" + formatShortest(m_header.cmcL) + ":" + formatShortest(m_header.cmcC) + "</dd>\n";
  html += "</dl>\n</section>\n";

  // Tables.
  html += "<section id=\"results\" aria-labelledby=\"results-heading\">\n<h2 id=\"results-heading\">Results</h2>\n";
  html += "<p class=\"note\">Values that fail a tolerance are marked \xE2\x9C\x97 and shaded. Select a column's "
          "heading to sort.</p>\n";
  // Fewer kept rows than samples means sample() dropped some passing rows or went over the limit
  // for failing ones. The note explains why the tables and the statistics then cover different
  // sets.
  if (m_rows.size() < m_samples) {
    html += "<p class=\"note\">The tables list the first " + std::to_string(std::min(m_samples, kHtmlTableRows)) +
            " samples and up to " + std::to_string(kHtmlFailRows) + " failing samples after them (" +
            std::to_string(m_rows.size()) + " of " + std::to_string(m_samples) +
            "); the statistics and the pictures cover every sample.</p>\n";
  }
  for (const Block& block : blocksOf(m_header)) {
    html += "<h3>" + esc(block.title) + "</h3>\n";
    html += resultTable(m_header, block, m_standard, m_rows);
    // Without samples, or before end() has delivered a summary, the block shows its result table
    // alone.
    if (m_samples > 0 && !m_summary.rows.empty()) html += statisticsTable(m_header, block, m_summary);
  }
  html += "</section>\n";

  // Pictures.
  html += "<section id=\"pictures\" aria-labelledby=\"pictures-heading\">\n<h2 "
          "id=\"pictures-heading\">Pictures</h2>\n";
  // Without plot data the section keeps its heading and has no figures; the closing tags are
  // written either way.
  if (m_plots.data()) {
    const PlotData& plots = *m_plots.data();
    html += "<p class=\"note\">Markers: circle = pass, triangle = fail under that condition (blue and "
            "vermillion, told apart by colour-blind readers too)";
    // This limit and the two tests after it describe how the panels are drawn, so the wording has
    // to change along with the drawing rules.
    html += plots.count() <= kColourFilledSamples ? "; filled with the sample's own display colour (sRGB)." : ".";
    if (plots.large()) {
      html += " The batch is drawn as a density (darker = more samples) with the worst samples marked and "
              "numbered as in the tables.";
    } else if (plots.count() > kNamedSamples) {
      html += " Failing samples are numbered as in the tables.";
    }
    html += " The tolerance region is traced with the library's own formula at the standard's L*.</p>\n";
    // Panels drawn side by side stay together in a row that wraps on narrow screens.
    const std::vector<SvgPanel> panels = renderPanels(plots);
    for (std::size_t i = 0; i < panels.size(); ++i) {
      // A row opens at a panel that is not beside another but is followed by one that is. Flags of
      // false, true, false give a pair holding the first two panels and a third on its own. The
      // first panel must not be marked beside, since a row would then be closed that was never
      // opened.
      const bool opens = i + 1 < panels.size() && panels[i + 1].beside && !panels[i].beside;
      if (opens) html += "<div class=\"pair\">\n";
      // Panels over 600 wide get the class whose style sets a minimum width of 600px, so on a
      // narrow screen they scroll sideways instead of shrinking until the labels are unreadable.
      html += std::string("<figure") + (panels[i].width > 600 ? " class=\"wide\"" : "") + ">\n" +
              panelElement(panels[i], true) + "<figcaption>" + esc(panels[i].title) + "</figcaption>\n</figure>\n";
      // Closes the row at the last panel of a run of beside panels, whether another panel follows
      // or the list ends. A run of several therefore shares one row.
      if (panels[i].beside && (i + 1 == panels.size() || !panels[i + 1].beside)) html += "</div>\n";
    }
  }
  // The script stands after the tables because it runs as soon as it is parsed and looks them up
  // at once; placed in the head it would find none. Its text must not contain a closing script
  // tag, which would end the element early.
  html += "</section>\n</main>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return html;
}

}  // namespace tintrate::cli
