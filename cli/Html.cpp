#include "Html.h"

#include <algorithm>
#include <cmath>

#include "Numbers.h"
#include "PlotMarkup.h"
#include "PlotReport.h"
#include "Svg.h"

namespace tintrate::cli {

namespace {

constexpr int kPercentDecimals = 1;
constexpr std::size_t kVerdictFailRows = 200;  // failing samples listed under the verdict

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
th, td { padding: .22em .55em; border-bottom: 1px solid #d4d4d4; text-align: right; white-space: nowrap; }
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
  tr, figure { break-inside: avoid; }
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

std::string esc(const std::string& text) { return xmlText(text); }

std::string value(double v, int decimals) {
  return v == kInvalidValue ? "n/a" : formatFixed(v, decimals);
}

bool isSampleOnly(const ItemColumn& column) {
  return column.id < 0 || isMetamerismIndex(column.id);
}

struct Block {
  std::string id;
  std::string title;
  std::vector<std::size_t> columns;
};

// Columns grouped as the tables show them: one block per condition, the metamerism indices,
// then the ids without a condition (reflectance).
std::vector<Block> blocksOf(const Report& report) {
  std::vector<Block> out;
  const int conditions = static_cast<int>(report.setup.conditions.illuminants.size());
  for (int condition = 1; condition <= conditions; ++condition) {
    Block block{"condition-" + std::to_string(condition) + "-table",
                "Results under " + report.setup.conditions.label(condition), {}};
    for (std::size_t i = 0; i < report.columns.size(); ++i) {
      const int id = report.columns[i].id;
      if (conditionOf(id) == condition && !isMetamerismIndex(id)) block.columns.push_back(i);
    }
    if (!block.columns.empty()) out.push_back(block);
  }
  Block metamerism{"metamerism-table", "Metamerism indices", {}};
  Block other{"other-table", "Reflectance (%) and other items", {}};
  for (std::size_t i = 0; i < report.columns.size(); ++i) {
    const int id = report.columns[i].id;
    if (isMetamerismIndex(id)) {
      metamerism.columns.push_back(i);
    } else if (conditionOf(id) == 0) {
      other.columns.push_back(i);
    }
  }
  if (!metamerism.columns.empty()) out.push_back(metamerism);
  if (!other.columns.empty()) out.push_back(other);
  return out;
}

bool failsOn(const SpecimenResult& sample, int id) {
  return std::find(sample.failed.begin(), sample.failed.end(), id) != sample.failed.end();
}

// The samples the tables list (bounded), in batch order.
std::vector<std::size_t> listedSamples(const Report& report) {
  std::vector<std::size_t> out;
  std::size_t extraFails = 0;
  for (std::size_t s = 0; s < report.samples.size(); ++s) {
    if (s < kHtmlTableRows) {
      out.push_back(s);
    } else if (!report.samples[s].pass && extraFails < kHtmlFailRows) {
      out.push_back(s);
      ++extraFails;
    }
  }
  return out;
}

std::string columnHeading(const ItemColumn& column, bool metamerism) {
  const std::string text = metamerism ? column.condition : column.heading;
  return "<th scope=\"col\" title=\"" + esc(column.name) + "\">" + esc(text) + "</th>";
}

std::string resultTable(const Report& report, const Block& block,
                        const std::vector<std::size_t>& listed) {
  const bool metamerism = block.id == "metamerism-table";
  std::string html = "<div class=\"table-wrap\"><table id=\"" + block.id + "\" class=\"sortable results\">\n";
  html += "<caption>" + esc(block.title) + "</caption>\n<thead><tr><th scope=\"col\">#</th><th scope=\"col\">Specimen</th>";
  for (const std::size_t i : block.columns) html += columnHeading(report.columns[i], metamerism);
  html += "</tr></thead>\n<tbody class=\"standard\"><tr><td class=\"text\">std</td><th scope=\"row\">" +
          esc(report.standard.name) + "</th>";
  for (const std::size_t i : block.columns) {
    html += "<td>" + (isSampleOnly(report.columns[i])
                          ? std::string()
                          : value(report.standard.values[i], report.columns[i].decimals)) +
            "</td>";
  }
  html += "</tr></tbody>\n<tbody class=\"samples\">\n";
  for (const std::size_t s : listed) {
    const SpecimenResult& sample = report.samples[s];
    html += "<tr class=\"sample-row\" data-sample=\"" + std::to_string(s + 1) + "\"><td>" +
            std::to_string(s + 1) + "</td><th scope=\"row\">" + esc(sample.name) + "</th>";
    for (const std::size_t i : block.columns) {
      const ItemColumn& column = report.columns[i];
      const std::string text = value(sample.values[i], column.decimals);
      if (failsOn(sample, column.id)) {
        html += "<td class=\"fail\"><span aria-hidden=\"true\">\xE2\x9C\x97 </span><span class=\"visually-hidden\">fails: </span>" +
                text + "</td>";
      } else {
        html += "<td>" + text + "</td>";
      }
    }
    html += "</tr>\n";
  }
  return html + "</tbody></table></div>\n";
}

std::string statisticsTable(const Report& report, const Block& block) {
  struct Statistic {
    const char* label;
    double SummaryRow::*member;
    bool percent;
  };
  const Statistic kStatistics[] = {{"mean", &SummaryRow::mean, false},
                                   {"min", &SummaryRow::min, false},
                                   {"max", &SummaryRow::max, false},
                                   {"s.d.", &SummaryRow::stdDev, false},
                                   {"pass %", &SummaryRow::passPercent, true}};
  const bool metamerism = block.id == "metamerism-table";
  std::string html = "<div class=\"table-wrap\"><table class=\"statistics\">\n<caption>Statistics: " +
                     esc(block.title) + "</caption>\n<thead><tr><th scope=\"col\">Statistic</th>";
  for (const std::size_t i : block.columns) html += columnHeading(report.columns[i], metamerism);
  html += "</tr></thead>\n<tbody>\n";
  for (const Statistic& statistic : kStatistics) {
    std::string row = "<tr><th scope=\"row\">" + std::string(statistic.label) + "</th>";
    bool any = false;
    for (const std::size_t i : block.columns) {
      const double v = report.summary[i].*statistic.member;
      any = any || v != kInvalidValue;
      row += "<td>" + (v == kInvalidValue ? std::string()
                                          : formatFixed(v, statistic.percent ? kPercentDecimals
                                                                             : report.columns[i].decimals)) +
             "</td>";
    }
    if (any) html += row + "</tr>\n";
  }
  return html + "</tbody></table></div>\n";
}

// One row per tolerance: the criterion, its limit, how many samples pass and fail, the worst.
std::string verdictSection(const Report& report, const PlotData& plots) {
  const std::size_t total = report.samples.size();
  const std::size_t failed = total - static_cast<std::size_t>(report.passed);
  const bool pass = failed == 0;
  std::string html = "<section id=\"verdict\" aria-labelledby=\"verdict-heading\">\n<h2 id=\"verdict-heading\">Verdict</h2>\n";
  html += std::string("<p class=\"verdict ") + (pass ? "pass" : "fail") + "\" role=\"status\"><strong>" +
          (pass ? "PASS" : "FAIL") + "</strong>: " + std::to_string(report.passed) + " of " +
          std::to_string(total) + " samples pass, " + std::to_string(failed) + " fail";
  if (total > 0) {
    html += " (" + formatFixed(100.0 * report.passed / static_cast<double>(total), 0) + " % pass)";
  }
  html += "</p>\n<p>Criterion: " + esc(plots.setup().criterion.empty() ? "none" : plots.setup().criterion) + "</p>\n";
  html += "<div class=\"table-wrap\"><table id=\"verdict-table\">\n<caption>Tolerances applied</caption>\n<thead><tr><th scope=\"col\">Item</th><th scope=\"col\">Condition</th><th scope=\"col\">Limit |value| \xE2\x89\xA4</th><th scope=\"col\">Pass</th><th scope=\"col\">Fail</th><th scope=\"col\">Worst value</th><th scope=\"col\">Worst sample</th></tr></thead>\n<tbody>\n";
  for (const Tolerance& t : report.setup.tolerances) {
    std::size_t column = report.columns.size();
    for (std::size_t i = 0; i < report.columns.size(); ++i) {
      if (report.columns[i].id == t.id) column = i;
    }
    if (column == report.columns.size()) continue;
    const ItemColumn& c = report.columns[column];
    std::size_t fails = 0;
    double worst = kInvalidValue;
    std::string worstName;
    bool worstInvalid = false;
    for (const SpecimenResult& s : report.samples) {
      if (failsOn(s, t.id)) ++fails;
      const double v = s.values[column];
      if (v == kInvalidValue) {
        if (!worstInvalid) worstName = s.name;
        worstInvalid = true;
      } else if (!worstInvalid && (worst == kInvalidValue || std::fabs(v) > std::fabs(worst))) {
        worst = v;
        worstName = s.name;
      }
    }
    html += "<tr class=\"verdict-row\"><th scope=\"row\" title=\"" + esc(c.name) + "\">" + esc(c.heading) +
            "</th><td class=\"text\">" + esc(c.condition) + "</td><td>" + formatFixed(t.limit, c.decimals) +
            "</td><td>" + std::to_string(total - fails) + "</td><td" + (fails > 0 ? " class=\"verdict-fail\"" : "") +
            ">" + std::to_string(fails) + "</td><td>" + (worstInvalid ? "n/a" : value(worst, c.decimals)) +
            "</td><td class=\"text\">" + esc(worstName) + "</td></tr>\n";
  }
  html += "</tbody></table></div>\n";
  if (failed > 0) {
    html += "<div class=\"table-wrap\"><table id=\"failures\" class=\"sortable\">\n<caption>Failing samples</caption>\n<thead><tr><th scope=\"col\">#</th><th scope=\"col\">Sample</th><th scope=\"col\">Not met</th></tr></thead>\n<tbody>\n";
    std::size_t listed = 0;
    for (std::size_t s = 0; s < report.samples.size() && listed < kVerdictFailRows; ++s) {
      const SpecimenResult& sample = report.samples[s];
      if (sample.pass) continue;
      ++listed;
      std::string detail;
      for (const int id : sample.failed) {
        for (std::size_t i = 0; i < report.columns.size(); ++i) {
          if (report.columns[i].id != id) continue;
          detail += (detail.empty() ? "" : "; ") + report.columns[i].heading +
                    (report.columns[i].condition.empty() ? "" : " " + report.columns[i].condition) + " " +
                    value(sample.values[i], report.columns[i].decimals);
        }
      }
      html += "<tr class=\"failure-row\"><td>" + std::to_string(s + 1) + "</td><th scope=\"row\">" + esc(sample.name) +
              "</th><td class=\"text\">" + esc(detail) + "</td></tr>\n";
    }
    html += "</tbody></table></div>\n";
    if (failed > listed) {
      html += "<p class=\"note\">The first " + std::to_string(listed) + " of " + std::to_string(failed) +
              " failing samples are listed.</p>\n";
    }
  }
  return html + "</section>\n";
}

std::string conditionsSection(const Report& report) {
  const Conditions& conditions = report.setup.conditions;
  std::string html = "<section id=\"conditions\" aria-labelledby=\"conditions-heading\">\n<h2 id=\"conditions-heading\">Conditions</h2>\n<dl class=\"conditions\">\n";
  html += "<dt>Standard</dt><dd>" + esc(report.standard.name) + "</dd>\n";
  html += "<dt>Samples</dt><dd>" + std::to_string(report.samples.size()) + "</dd>\n";
  html += "<dt>Observer</dt><dd>CIE " + std::string(conditions.observer == 2 ? "1931 2\xC2\xB0" : "1964 10\xC2\xB0") + "</dd>\n";
  for (std::size_t c = 0; c < conditions.illuminants.size(); ++c) {
    html += "<dt>Condition " + std::to_string(c + 1) + "</dt><dd>" + esc(conditions.illuminants[c].name) +
            " (" + esc(conditions.label(static_cast<int>(c) + 1)) + ")</dd>\n";
  }
  html += "<dt>CMC(l:c)</dt><dd>" + formatShortest(report.setup.cmcL) + ":" + formatShortest(report.setup.cmcC) + "</dd>\n";
  return html + "</dl>\n</section>\n";
}

std::string picturesSection(const PlotData& plots) {
  std::string html = "<section id=\"pictures\" aria-labelledby=\"pictures-heading\">\n<h2 id=\"pictures-heading\">Pictures</h2>\n";
  html += "<p class=\"note\">Markers: circle = pass, triangle = fail under that condition (blue and vermillion, "
          "safe for colour-blind readers)";
  html += plots.count() <= 30 ? "; filled with the sample's own display colour (sRGB)." : ".";
  if (plots.large()) {
    html += " The batch is drawn as a density (darker = more samples) with the worst samples marked and numbered.";
  } else if (plots.count() > 12) {
    html += " Failing samples are numbered as in the tables.";
  }
  html += " The tolerance region is traced with the library's own formula at the standard's L*.</p>\n";
  for (const SvgPanel& panel : renderPanels(plots)) {
    html += "<figure>\n" + panelElement(panel, true) + "<figcaption>" + esc(panel.title) + "</figcaption>\n</figure>\n";
  }
  return html + "</section>\n";
}

}  // namespace

std::string renderHtml(const Report& report, const PlotData& plots) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                     "<meta name=\"generator\" content=\"tintrate\">\n<title>" +
                     esc(report.title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  html += "<header>\n<h1>" + esc(report.title) + "</h1>\n<p class=\"meta\">Colour-difference report: standard " +
          esc(report.standard.name) + ", " + std::to_string(report.samples.size()) + " samples</p>\n</header>\n<main>\n";
  html += verdictSection(report, plots);
  html += conditionsSection(report);
  const std::vector<std::size_t> listed = listedSamples(report);
  html += "<section id=\"results\" aria-labelledby=\"results-heading\">\n<h2 id=\"results-heading\">Results</h2>\n";
  html += "<p class=\"note\">Values that fail a tolerance are marked \xE2\x9C\x97 and shaded. Select a column's heading to sort.</p>\n";
  if (listed.size() < report.samples.size()) {
    html += "<p class=\"note\">The tables list the first " + std::to_string(std::min(report.samples.size(), kHtmlTableRows)) +
            " samples and up to " + std::to_string(kHtmlFailRows) + " failing samples after them (" +
            std::to_string(listed.size()) + " of " + std::to_string(report.samples.size()) +
            "); the statistics and the pictures cover every sample.</p>\n";
  }
  for (const Block& block : blocksOf(report)) {
    html += "<h3>" + esc(block.title) + "</h3>\n";
    html += resultTable(report, block, listed);
    if (!report.samples.empty()) html += statisticsTable(report, block);
  }
  html += "</section>\n";
  html += picturesSection(plots);
  html += "</main>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return html;
}

}  // namespace tintrate::cli
