#include "ReportWriter.h"

#include <map>
#include <nlohmann/json.hpp>

#include "Errors.h"
#include "Numbers.h"

namespace tintrate::cli {

namespace {

const char* const kNotAvailable = "n/a";
constexpr int kPercentDecimals = 1;

std::string cell(double value, int decimals) {
  return value == kInvalidValue ? kNotAvailable : formatFixed(value, decimals);
}

std::string csvCell(double value, int decimals) {
  return value == kInvalidValue ? std::string() : formatFixed(value, decimals);
}

nlohmann::json jsonNumber(double value, int decimals) {
  if (value == kInvalidValue) return nullptr;
  return roundTo(value, decimals);
}

// A difference item has no value on the standard's side.
bool isSampleOnly(const ItemColumn& column) {
  return column.id < 0 || isMetamerismIndex(column.id);
}

std::string toleranceText(const Report& report) {
  std::string text;
  for (const Tolerance& t : report.setup.tolerances) {
    const ItemColumn* column = nullptr;
    for (const ItemColumn& c : report.columns) {
      if (c.id == t.id) column = &c;
    }
    const std::string heading = column != nullptr ? column->heading : std::to_string(t.id);
    const std::string where =
        column != nullptr && !column->condition.empty() ? " " + column->condition : "";
    text += (text.empty() ? "" : ", ") + heading + where + " \xE2\x89\xA4 " +
            formatFixed(t.limit, column != nullptr ? column->decimals : 2);
  }
  return text;
}

// Column indices grouped as the table shows them: one block per condition, then the
// metamerism indices, then the ids without a condition (reflectance).
std::vector<std::pair<std::string, std::vector<std::size_t>>> blocks(const Report& report) {
  std::vector<std::pair<std::string, std::vector<std::size_t>>> out;
  const int conditions = static_cast<int>(report.setup.conditions.illuminants.size());
  for (int condition = 1; condition <= conditions; ++condition) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < report.columns.size(); ++i) {
      const int id = report.columns[i].id;
      if (conditionOf(id) == condition && !isMetamerismIndex(id)) indices.push_back(i);
    }
    if (!indices.empty()) out.push_back({report.setup.conditions.label(condition), indices});
  }
  std::vector<std::size_t> metamerism, other;
  for (std::size_t i = 0; i < report.columns.size(); ++i) {
    const int id = report.columns[i].id;
    if (isMetamerismIndex(id))
      metamerism.push_back(i);
    else if (conditionOf(id) == 0)
      other.push_back(i);
  }
  if (!metamerism.empty()) out.push_back({"Metamerism", metamerism});
  if (!other.empty()) out.push_back({"Reflectance (%)", other});
  return out;
}

std::string writeTable(const Report& report) {
  std::string text = report.title + "\n";
  text += "Observer " + std::to_string(report.setup.conditions.observer) + "\xC2\xB0, ";
  for (std::size_t c = 0; c < report.setup.conditions.illuminants.size(); ++c) {
    text += (c == 0 ? "" : ", ") + std::string("condition ") + std::to_string(c + 1) + " " +
            report.setup.conditions.illuminants[c].name;
  }
  text += "; CMC(" + formatShortest(report.setup.cmcL) + ":" + formatShortest(report.setup.cmcC) +
          ")\n";
  for (const auto& [title, indices] : blocks(report)) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header{title};
    for (const std::size_t i : indices) {
      const ItemColumn& column = report.columns[i];
      header.push_back(isMetamerismIndex(column.id) ? column.condition : column.heading);
    }
    rows.push_back(header);
    std::vector<std::string> standard{report.standard.name};
    for (const std::size_t i : indices) {
      standard.push_back(isSampleOnly(report.columns[i])
                             ? ""
                             : cell(report.standard.values[i], report.columns[i].decimals));
    }
    rows.push_back(standard);
    for (const SpecimenResult& sample : report.samples) {
      std::vector<std::string> row{sample.name};
      for (const std::size_t i : indices) {
        row.push_back(cell(sample.values[i], report.columns[i].decimals));
      }
      rows.push_back(row);
    }
    if (!report.samples.empty()) {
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
      for (const Statistic& statistic : kStatistics) {
        std::vector<std::string> row{statistic.label};
        bool any = false;
        for (const std::size_t i : indices) {
          const double value = report.summary[i].*statistic.member;
          any = any || value != kInvalidValue;
          row.push_back(value == kInvalidValue
                            ? ""
                            : formatFixed(value, statistic.percent ? kPercentDecimals
                                                                   : report.columns[i].decimals));
        }
        if (any) rows.push_back(row);
      }
    }
    text += "\n" + alignedTable(rows);
  }
  if (!report.samples.empty()) {
    text += "\nVerdict";
    if (!report.setup.tolerances.empty()) text += " (" + toleranceText(report) + ")";
    text += "\n";
    std::vector<std::vector<std::string>> rows;
    for (const SpecimenResult& sample : report.samples) {
      std::string detail;
      for (const int id : sample.failed) {
        for (std::size_t i = 0; i < report.columns.size(); ++i) {
          if (report.columns[i].id != id) continue;
          detail += (detail.empty() ? "" : ", ") + report.columns[i].heading + " " +
                    report.columns[i].condition + " " +
                    cell(sample.values[i], report.columns[i].decimals);
        }
      }
      rows.push_back({sample.name, sample.pass ? "pass" : "FAIL", detail});
    }
    std::size_t nameWidth = 0;
    for (const auto& row : rows) nameWidth = std::max(nameWidth, displayWidth(row[0]));
    for (const auto& row : rows) {
      text += "  " + row[0] + std::string(nameWidth - displayWidth(row[0]) + 2, ' ') + row[1] +
              (row[2].empty() ? "" : "  " + row[2]) + "\n";
    }
    const double percent = 100.0 * report.passed / static_cast<double>(report.samples.size());
    text += std::to_string(report.passed) + " of " + std::to_string(report.samples.size()) +
            " samples pass (" + formatFixed(percent, 0) + " %)\n";
  }
  return text;
}

std::string writeCsv(const Report& report) {
  std::vector<std::string> header{"specimen", "role"};
  for (const ItemColumn& column : report.columns) {
    header.push_back(column.condition.empty() ? column.heading
                                              : column.heading + " " + column.condition);
  }
  header.push_back("verdict");
  std::string text = csvLine(header);
  std::vector<std::string> standard{report.standard.name, "standard"};
  for (std::size_t i = 0; i < report.columns.size(); ++i) {
    standard.push_back(isSampleOnly(report.columns[i])
                           ? ""
                           : csvCell(report.standard.values[i], report.columns[i].decimals));
  }
  standard.push_back("");
  text += csvLine(standard);
  for (const SpecimenResult& sample : report.samples) {
    std::vector<std::string> row{sample.name, "sample"};
    for (std::size_t i = 0; i < report.columns.size(); ++i) {
      row.push_back(csvCell(sample.values[i], report.columns[i].decimals));
    }
    row.push_back(sample.pass ? "pass" : "fail");
    text += csvLine(row);
  }
  return text;
}

std::string writeJson(const Report& report) {
  nlohmann::json root;
  root["title"] = report.title;
  root["observer"] = report.setup.conditions.observer;
  root["cmc"] = {{"l", report.setup.cmcL}, {"c", report.setup.cmcC}};
  nlohmann::json conditions = nlohmann::json::array();
  for (std::size_t c = 0; c < report.setup.conditions.illuminants.size(); ++c) {
    const Illuminant& i = report.setup.conditions.illuminants[c];
    conditions.push_back({{"condition", c + 1}, {"illuminantId", i.id}, {"illuminant", i.name}});
  }
  root["conditions"] = conditions;
  nlohmann::json items = nlohmann::json::array();
  for (const ItemColumn& column : report.columns) {
    items.push_back({{"id", column.id},
                     {"shortName", column.heading},
                     {"name", column.name},
                     {"condition", column.condition},
                     {"decimals", column.decimals}});
  }
  root["items"] = items;
  nlohmann::json tolerances = nlohmann::json::array();
  for (const Tolerance& t : report.setup.tolerances) {
    tolerances.push_back({{"id", t.id}, {"limit", t.limit}});
  }
  root["tolerances"] = tolerances;
  const auto values = [&](const SpecimenResult& result, bool standard) {
    nlohmann::json object = nlohmann::json::object();
    for (std::size_t i = 0; i < report.columns.size(); ++i) {
      if (standard && isSampleOnly(report.columns[i])) continue;
      object[std::to_string(report.columns[i].id)] =
          jsonNumber(result.values[i], report.columns[i].decimals);
    }
    return object;
  };
  root["standard"] = {{"name", report.standard.name}, {"values", values(report.standard, true)}};
  nlohmann::json samples = nlohmann::json::array();
  for (const SpecimenResult& sample : report.samples) {
    samples.push_back({{"name", sample.name},
                       {"values", values(sample, false)},
                       {"verdict", sample.pass ? "pass" : "fail"},
                       {"failed", sample.failed}});
  }
  root["samples"] = samples;
  nlohmann::json summary = nlohmann::json::array();
  for (std::size_t i = 0; i < report.summary.size(); ++i) {
    const SummaryRow& row = report.summary[i];
    const int decimals = report.columns[i].decimals;
    summary.push_back({{"id", row.id},
                       {"count", row.count},
                       {"mean", jsonNumber(row.mean, decimals)},
                       {"min", jsonNumber(row.min, decimals)},
                       {"max", jsonNumber(row.max, decimals)},
                       {"stdDev", jsonNumber(row.stdDev, decimals)},
                       {"passPercent", jsonNumber(row.passPercent, kPercentDecimals)}});
  }
  root["summary"] = summary;
  root["passed"] = report.passed;
  root["count"] = report.samples.size();
  return root.dump(2) + "\n";
}

}  // namespace

Format parseFormat(const std::string& text) {
  if (text == "table") return Format::kTable;
  if (text == "csv") return Format::kCsv;
  if (text == "json") return Format::kJson;
  throw InputError("--format: \"" + text + "\" is not one of table, csv, json");
}

std::string writeReport(const Report& report, Format format) {
  switch (format) {
    case Format::kCsv:
      return writeCsv(report);
    case Format::kJson:
      return writeJson(report);
    case Format::kTable:
      break;
  }
  return writeTable(report);
}

std::string alignedTable(const std::vector<std::vector<std::string>>& rows,
                         std::size_t leftColumns) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::size_t pad = widths[c] - displayWidth(row[c]);
      if (c > 0) line += "  ";
      if (c < leftColumns) {
        line += row[c] + std::string(pad, ' ');
      } else {
        line += std::string(pad, ' ') + row[c];
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

std::string csvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    const std::string& f = fields[i];
    if (f.find_first_of(",\"\n\r") == std::string::npos) {
      line += f;
      continue;
    }
    line += '"';
    for (const char c : f) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line + "\n";
}

}  // namespace tintrate::cli
