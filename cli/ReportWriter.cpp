// Streaming table, CSV and JSON writers. Each keeps only the report's header; every number is
// written with std::to_chars (appendFixed) straight into the output text.
#include "ReportWriter.h"

#include <algorithm>
#include <type_traits>

#include "DecimalText.h"
#include "Errors.h"
#include "Numbers.h"

namespace tintrate::cli {

namespace {

const char* const kNotAvailable = "n/a";
constexpr std::size_t kMinNameWidth = 16;
// Room for the integer part, sign and point of a value beside its decimals.
constexpr std::size_t kIntegerWidth = 5;
const char* const kGap = "  ";

// ---- Text helpers --------------------------------------------------------------------------

void pad(std::string& out, std::size_t width, std::size_t used) {
  // A cell as wide as its column or wider gets no padding. The test also keeps the unsigned
  // subtraction from wrapping to a huge count.
  if (width > used) out.append(width - used, ' ');
}

// The padding comes from displayWidth, not from the byte count, because headings such as "ΔE CMC"
// hold characters of more than one byte. Counting bytes would shift the column.
void appendRight(std::string& out, std::string_view cell, std::size_t width) {
  pad(out, width, displayWidth(cell));
  out.append(cell);
}

void appendLeft(std::string& out, std::string_view cell, std::size_t width) {
  out.append(cell);
  pad(out, width, displayWidth(cell));
}

void appendCsvField(std::string& out, std::string_view field) {
  // Names are short: one pass without a library search per character.
  bool plain = true;
  // The tests are joined with & instead of && so that the loop has no branch per character. Only a
  // comma, a quote or a line break forces quoting, and a field without them is copied unchanged.
  for (const char c : field) plain = plain & (c != ',') & (c != '"') & (c != '\n') & (c != '\r');
  if (plain) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    // A quote inside a quoted field is written twice, so the name 5" tile comes out as "5"" tile".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// Length of the UTF-8 sequence starting at text[i], 0 when it is not valid UTF-8.
std::size_t utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t n = 0;
  // The smallest code point that needs n bytes; a lower result means an overlong encoding, which
  // is refused below. It stays 0 for two bytes, because a lead byte of at least 0xC2 already rules
  // those out.
  unsigned lowest = 0;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    lowest = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid. This test must come before the loop,
  // which reads up to n - 1 bytes beyond i.
  if (i + n > text.size()) return 0;
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For E2 89 A4 the code goes 0x2, then 0x89, then 0x2264, which is "≤".
  unsigned code = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Besides overlong forms this refuses the surrogates D800 to DFFF and codes above 10FFFF, which
  // a lead byte of F4 could still reach.
  if (n > 2 && (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) return 0;
  return n;
}

// A JSON string; bytes that are not UTF-8 become U+FFFD, so that the document stays valid.
void appendJsonString(std::string& out, std::string_view text) {
  static const char* const kHex = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (c < 0x20) {
      out.append("\\u00");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
      ++i;
    } else if (const std::size_t n = utf8Length(text, i); n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // Only the one bad byte is replaced and skipped, so the scan resumes at the next byte. A
      // stray 0xE9 before "a" yields U+FFFD followed by the "a", and no readable text is lost.
      out.append("\xEF\xBF\xBD");
      ++i;
    }
  }
  out.push_back('"');
}

// The marker is matched by exact equality and must be tested before formatting, or it would be
// printed as if it were a measured number.
void appendJsonNumber(std::string& out, double value, int decimals) {
  if (value == kInvalidValue) {
    out.append("null");
  } else {
    appendFixed(out, value, decimals);
  }
}

// Gives for example "ΔE CMC D65". Wavelength columns have no condition and keep the bare heading,
// without a trailing blank.
std::string csvHeading(const ItemColumn& column) {
  return column.condition.empty() ? column.heading : column.heading + " " + column.condition;
}

std::string toleranceText(const ReportHeader& header) {
  std::string text;
  for (const Tolerance& t : header.tolerances) {
    // The pointer stays null when no column shows the tolerance's item; the text then falls back
    // to the numeric id and two decimals. The search runs to the end, so with several columns of
    // one id the last one supplies the heading and condition.
    const ItemColumn* column = nullptr;
    for (const ItemColumn& c : header.columns) {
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

// What the three writers share: the output and the report's columns.
class ColumnWriter : public TextReportSink {
 public:
  explicit ColumnWriter(OutputFile& out) : m_out(out) {}
  void writeSamples(std::span<const std::string> texts) override { m_out.writeTexts(texts); }

 protected:
  OutputFile& m_out;
  // A copy made in begin() and only read afterwards. formatSample reads it from several threads
  // without a lock, so nothing may change it once samples are being formatted.
  std::vector<ItemColumn> m_columns;
};

// ---- CSV -----------------------------------------------------------------------------------

class CsvWriter final : public ColumnWriter {
 public:
  using ColumnWriter::ColumnWriter;

  void begin(const ReportHeader& header) override {
    m_columns = header.columns;
    // Must follow the assignment of m_columns, which sameDecimals() examines. The result is kept
    // so that the choice is not made again for each row.
    m_sameDecimals = sameDecimals();
    // The heading line sets the field count: specimen, role, one field per column, verdict.
    // appendRow has to produce the same number of fields whatever is missing from a row.
    std::string text = "specimen,role";
    for (const ItemColumn& column : m_columns) {
      text.push_back(',');
      appendCsvField(text, csvHeading(column));
    }
    text.append(",verdict\n");
    m_out.write(text);
  }
  void standard(const ReportRow& row) override {
    std::string text;
    appendRow(row, true, text);
    m_out.write(text);
  }
  void formatSample(const ReportRow& row, std::string& text) const override {
    appendRow(row, false, text);
  }
  void end(const ReportSummary&) override {}

 private:
  void appendRow(const ReportRow& row, bool isStandard, std::string& text) const {
    appendCsvField(text, row.name);
    text.append(isStandard ? ",standard" : ",sample");
    // A sample's columns all with the same common number of decimals (the usual report) are
    // written with that number as a constant.
    if (isStandard || m_sameDecimals < 0) {
      // The single standard row takes the general path, looking up the decimals column by column;
      // so does a sample when the columns differ or use a number outside 0 to 4.
      const auto columnDecimals = [this](std::size_t i) { return m_columns[i].decimals; };
      appendValues(row, isStandard, columnDecimals, text);
    } else {
      withDecimals(m_sameDecimals, [&](auto decimals) {
        const auto everyColumn = [decimals](std::size_t) { return decimals; };
        appendValues(row, false, everyColumn, text);
      });
    }
    // The standard has no verdict, but its comma is still written so that the row keeps the same
    // number of fields as the heading line.
    text.append(isStandard ? ",\n" : row.pass ? ",pass\n" : ",fail\n");
  }

  // The values of a row, column i with decimalsOf(i) places (an int, or a constant from 0 to
  // 4). They go to a buffer on the stack and from there to the text in a few appends; a value
  // the short fixed notation declines is appended by appendFixed after the buffer.
  template <class DecimalsOf>
  void appendValues(const ReportRow& row, bool isStandard, DecimalsOf decimalsOf,
                    std::string& text) const {
    char buffer[512];
    // The last position from which a comma and the longest text of writeScaledFixed still fit.
    // Beyond it the buffer is emptied first, so the loop needs only this one check per column,
    // whatever the number of columns.
    char* const full = buffer + sizeof buffer - kScaledFixedRoom - 1;
    char* p = buffer;
    const std::size_t columns = m_columns.size();
    for (std::size_t i = 0; i < columns; ++i) {
      if (p > full) {
        text.append(buffer, static_cast<std::size_t>(p - buffer));
        p = buffer;
      }
      *p++ = ',';
      const double v = row.values[i];
      // The comma is already in the buffer, so skipping here leaves an empty field and the later
      // columns keep their places.
      if (v == kInvalidValue || (isStandard && m_columns[i].sampleOnly)) continue;
      const auto decimals = decimalsOf(i);
      char* end = nullptr;
      // decimals is declared const, so a run-time number has the type const int and needs the
      // range check; a compile-time constant has another type and goes straight to the writer. A
      // run-time number out of range leaves end null and falls to appendFixed below.
      if constexpr (std::is_same_v<decltype(decimals), const int>) {
        if (decimals >= 0 && decimals <= kMaxScaledDecimals) end = writeScaledFixed(p, v, decimals);
      } else {
        end = writeScaledFixed(p, v, decimals);
      }
      if (end != nullptr) {
        p = end;
      } else {
        // The buffer has to be emptied before appendFixed writes to the text, because it holds the
        // earlier values and this value's comma. The other order would put the number ahead of
        // them.
        text.append(buffer, static_cast<std::size_t>(p - buffer));
        p = buffer;
        appendFixed(text, v, decimals);
      }
    }
    text.append(buffer, static_cast<std::size_t>(p - buffer));
  }

  // The number of decimals every column has when it is one from 0 to 4, otherwise -1.
  int sameDecimals() const {
    // Without columns there is no first one to compare with, and front() on an empty vector is
    // undefined.
    if (m_columns.empty()) return -1;
    const int first = m_columns.front().decimals;
    for (const ItemColumn& column : m_columns) {
      if (column.decimals != first) return -1;
    }
    return first >= 0 && first <= 4 ? first : -1;
  }

  int m_sameDecimals = -1;
};

// ---- JSON ----------------------------------------------------------------------------------

class JsonWriter final : public ColumnWriter {
 public:
  using ColumnWriter::ColumnWriter;

  // The document is written in pieces that are valid JSON only together. This call opens the outer
  // object and leaves it open, standard() opens the samples array, and end() closes both, so the
  // calls must come in the sink's order and end() must not be left out.
  void begin(const ReportHeader& header) override {
    m_columns = header.columns;
    std::string text = "{\n  \"title\": ";
    appendJsonString(text, header.title);
    text += ",\n  \"observer\": " + std::to_string(header.conditions.observer);
    // The factors and the tolerance limits are written in their shortest form instead of with a
    // column's decimals, so that a limit is not rounded to what the report displays.
    text += ",\n  \"cmc\": {\"l\": " + formatShortest(header.cmcL) +
            ", \"c\": " + formatShortest(header.cmcC) + "}";
    text += ",\n  \"conditions\": [";
    for (std::size_t c = 0; c < header.conditions.illuminants.size(); ++c) {
      const Illuminant& i = header.conditions.illuminants[c];
      text += (c == 0 ? "\n    " : ",\n    ");
      text += "{\"condition\": " + std::to_string(c + 1) +
              ", \"illuminantId\": " + std::to_string(i.id) + ", \"illuminant\": ";
      appendJsonString(text, i.name);
      text += "}";
    }
    text += "\n  ],\n  \"items\": [";
    for (std::size_t k = 0; k < m_columns.size(); ++k) {
      const ItemColumn& column = m_columns[k];
      text += (k == 0 ? "\n    " : ",\n    ");
      text += "{\"id\": " + std::to_string(column.id) + ", \"shortName\": ";
      appendJsonString(text, column.heading);
      text += ", \"name\": ";
      appendJsonString(text, column.name);
      text += ", \"condition\": ";
      appendJsonString(text, column.condition);
      text += ", \"decimals\": " + std::to_string(column.decimals) + "}";
    }
    text += "\n  ],\n  \"tolerances\": [";
    for (std::size_t k = 0; k < header.tolerances.size(); ++k) {
      const Tolerance& t = header.tolerances[k];
      text += (k == 0 ? "" : ", ");
      text += "{\"id\": " + std::to_string(t.id) + ", \"limit\": " + formatShortest(t.limit) + "}";
    }
    text += "],\n";
    m_out.write(text);
  }

  void standard(const ReportRow& row) override {
    std::string text = "  \"standard\": {\"name\": ";
    appendJsonString(text, row.name);
    text += ", \"values\": ";
    appendValues(row, true, text);
    text += "},\n  \"samples\": [";
    m_out.write(text);
  }

  void formatSample(const ReportRow& row, std::string& text) const override {
    // The separator is derived from the row's own index: sample 1 starts the list and later ones
    // begin with a comma. A "first row" flag would not work, since samples may be formatted on
    // several threads and in any order.
    text += row.index <= 1 ? "\n    {\"name\": " : ",\n    {\"name\": ";
    appendJsonString(text, row.name);
    text += ", \"values\": ";
    appendValues(row, false, text);
    text += row.pass ? ", \"verdict\": \"pass\", \"failed\": ["
                     : ", \"verdict\": \"fail\", \"failed\": [";
    for (std::size_t k = 0; k < row.failed.size(); ++k) {
      if (k > 0) text += ", ";
      text += std::to_string(row.failed[k]);
    }
    text += "]}";
  }

  void end(const ReportSummary& summary) override {
    // With samples the closing bracket goes on a new line after the last one; without, it directly
    // follows the opening bracket from standard() and gives an empty array.
    std::string text = summary.samples > 0 ? "\n  ],\n  \"summary\": [" : "],\n  \"summary\": [";
    for (std::size_t k = 0; k < summary.rows.size(); ++k) {
      const SummaryRow& row = summary.rows[k];
      // The summary rows are matched to the columns by position, so row k must belong to column k.
      // An empty list skips the loop and leaves an empty array.
      const int decimals = m_columns[k].decimals;
      text += (k == 0 ? "\n    " : ",\n    ");
      text += "{\"id\": " + std::to_string(row.id) + ", \"count\": " + std::to_string(row.count);
      // The keys are listed here because the labels in kSummaryStatistics are meant for display:
      // "s.d." there is "stdDev" in JSON, and "pass %" is "passPercent".
      const std::pair<const char*, double> values[] = {
          {"mean", row.mean}, {"min", row.min}, {"max", row.max}, {"stdDev", row.stdDev}};
      for (const auto& [key, value] : values) {
        text += std::string(", \"") + key + "\": ";
        appendJsonNumber(text, value, decimals);
      }
      text += ", \"passPercent\": ";
      appendJsonNumber(text, row.passPercent, kPercentDecimals);
      text += "}";
    }
    text += summary.rows.empty() ? "],\n" : "\n  ],\n";
    text += "  \"passed\": " + std::to_string(summary.passed) +
            ",\n  \"count\": " + std::to_string(summary.samples) + "\n}\n";
    m_out.write(text);
  }

 private:
  void appendValues(const ReportRow& row, bool isStandard, std::string& text) const {
    text.push_back('{');
    bool first = true;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
      // A column that exists only for samples is left out of the standard's object altogether,
      // while a value that could not be computed is present as null. The comma depends on `first`
      // instead of i because leading columns may be skipped.
      if (isStandard && m_columns[i].sampleOnly) continue;
      text += first ? "\"" : ", \"";
      first = false;
      text += std::to_string(m_columns[i].id);
      text += "\": ";
      appendJsonNumber(text, row.values[i], m_columns[i].decimals);
    }
    text.push_back('}');
  }
};

// ---- Table ---------------------------------------------------------------------------------

// One block of lines per specimen, one line per condition: the name and the verdict on the
// block's first line, then the condition and one column per distinct heading (L*, ΔE CMC, …),
// so that the items of every condition line up under the same headings and a line stays as wide
// as one condition's items. A line whose cells are all empty (the standard's metamerism indices)
// is left out. The widths come from the headings, the condition labels and the catalogue's
// decimal places, so that no row has to be seen in advance; a longer name or value widens its
// own line only.
class TableWriter final : public ColumnWriter {
 public:
  using ColumnWriter::ColumnWriter;

  void begin(const ReportHeader& header) override {
    m_columns = header.columns;
    layOut();
    std::string text = header.title + "\n";
    text += "Observer " + std::to_string(header.conditions.observer) + "\xC2\xB0, ";
    for (std::size_t c = 0; c < header.conditions.illuminants.size(); ++c) {
      text += (c == 0 ? "" : ", ") + std::string("condition ") + std::to_string(c + 1) + " " +
              header.conditions.label(static_cast<int>(c) + 1);
    }
    text += "; CMC(" + formatShortest(header.cmcL) + ":" + formatShortest(header.cmcC) + ")\n";
    if (!header.tolerances.empty()) text += "Verdict: pass when " + toleranceText(header) + "\n";
    // Nothing is written yet. The text waits here until standard() knows the width of the name
    // column and writes title, headings and first block together.
    m_header = std::move(text);
  }

  void standard(const ReportRow& row) override {
    // Must be set before the headings and before any sample, since appendBlock pads with it. A
    // standard's name of 20 columns gives 20, and a name of 5 still gives 16. Samples do not
    // change it, which lets them be formatted in parallel.
    m_nameWidth = std::max(kMinNameWidth, displayWidth(row.name));
    std::string headings;
    appendLeft(headings, "specimen", m_nameWidth);
    headings += kGap;
    appendLeft(headings, "verdict", kVerdictWidth);
    headings += kGap;
    appendLeft(headings, "condition", m_conditionWidth);
    for (std::size_t h = 0; h < m_headings.size(); ++h) {
      headings += kGap;
      appendRight(headings, m_headings[h], m_widths[h]);
    }
    std::string text = m_header + "\n" + trimmed(headings) + "\n";
    appendRow(row, true, text);
    m_out.write(text);
  }

  void formatSample(const ReportRow& row, std::string& text) const override {
    appendRow(row, false, text);
  }

  void end(const ReportSummary& summary) override {
    std::string text;
    if (!summary.rows.empty() && summary.samples > 0) {
      text += "\n";
      for (const SummaryStatistic& statistic : kSummaryStatistics) {
        // Returning false marks a statistic the library does not keep, and its cell stays blank.
        // When no column of a condition has it, as with "pass %" where nothing is judged,
        // appendBlock drops that line.
        const auto cell = [&](std::size_t i, std::string& out) {
          const double value = summary.rows[i].*statistic.member;
          if (value == kInvalidValue) return false;
          appendFixed(out, value, statistic.percent ? kPercentDecimals : m_columns[i].decimals);
          return true;
        };
        appendBlock(statistic.label, "", cell, text);
      }
    }
    if (summary.samples > 0) {
      // Needs at least one sample, which the enclosing test ensures. With 7 of 9 passed it is
      // 77.78, shown as "78 %".
      const double percent =
          100.0 * static_cast<double>(summary.passed) / static_cast<double>(summary.samples);
      text += "\n" + std::to_string(summary.passed) + " of " + std::to_string(summary.samples) +
              " samples pass (" + formatFixed(percent, 0) + " %)\n";
    }
    m_out.write(text);
  }

 private:
  static constexpr std::size_t kVerdictWidth = 7;

  static std::string trimmed(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }

  // Groups the columns by condition (in the order they first appear) and by heading.
  void layOut() {
    // Everything is rebuilt from m_columns, so a further begin() does not inherit the layout of an
    // earlier report.
    m_conditions.clear();
    m_headings.clear();
    m_widths.clear();
    m_slots.clear();
    m_conditionWidth = displayWidth("condition");
    for (const ItemColumn& column : m_columns) {
      auto condition = std::find(m_conditions.begin(), m_conditions.end(), column.condition);
      if (condition == m_conditions.end()) {
        m_conditions.push_back(column.condition);
        // push_back may move the elements and invalidate the iterator, so it is fetched again
        // before the index is taken from it. The heading below is treated the same way.
        condition = std::prev(m_conditions.end());
        m_conditionWidth = std::max(m_conditionWidth, displayWidth(column.condition));
      }
      // An item asked for twice under one condition gets a second column of its heading: the
      // k-th column of a heading within a condition goes under the k-th heading of that name.
      const auto c = static_cast<std::size_t>(condition - m_conditions.begin());
      const auto taken = [&](std::size_t h) {
        return std::any_of(m_slots.begin(), m_slots.end(), [&](const Slot& slot) {
          return slot.condition == c && slot.heading == h;
        });
      };
      // Columns L* D65, ΔE D65 and L* A get the slots (0,0), (0,1) and (1,0): the last reuses the
      // heading L* because that is still free under condition A. A second L* D65 would find it
      // taken and open a new column.
      auto heading = m_headings.begin();
      for (; heading != m_headings.end(); ++heading) {
        if (*heading == column.heading &&
            !taken(static_cast<std::size_t>(heading - m_headings.begin()))) {
          break;
        }
      }
      if (heading == m_headings.end()) {
        m_headings.push_back(column.heading);
        m_widths.push_back(0);
        heading = std::prev(m_headings.end());
      }
      const auto h = static_cast<std::size_t>(heading - m_headings.begin());
      // The widest need of all conditions sharing the heading counts. Two decimals reserve 5 + 2 =
      // 7 places, enough for "-100.00".
      m_widths[h] = std::max({m_widths[h], displayWidth(column.heading),
                              kIntegerWidth + static_cast<std::size_t>(column.decimals)});
      // One slot is added per column in the order of m_columns, so appendBlock can use the same
      // index for both.
      m_slots.push_back({c, h});
    }
  }

  // The lines of one block: `label` and `verdict` on the first line that has a cell; `cell(i,
  // out)` appends column i's text and says whether there is one.
  template <typename Cell>
  void appendBlock(std::string_view label, std::string_view verdict, const Cell& cell,
                   std::string& text) const {
    bool first = true;
    std::vector<std::string> cells(m_headings.size());
    for (std::size_t g = 0; g < m_conditions.size(); ++g) {
      bool any = false;
      for (std::string& c : cells) c.clear();
      for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_slots[i].condition != g) continue;
        // cell() stands before `|| any` on purpose: in the other order the short circuit would
        // stop filling cells after the first one found.
        any = cell(i, cells[m_slots[i].heading]) || any;
      }
      // `first` is still true after a skipped line, so the label and verdict move to the next line
      // that has a cell. A block without any cell adds nothing to the text.
      if (!any) continue;
      // Marks where this line begins, so that trimming its trailing blanks cannot reach into text
      // that was there before.
      const std::size_t start = text.size();
      appendLeft(text, first ? label : "", m_nameWidth);
      text += kGap;
      appendLeft(text, first ? verdict : "", kVerdictWidth);
      text += kGap;
      appendLeft(text, m_conditions[g], m_conditionWidth);
      for (std::size_t h = 0; h < m_headings.size(); ++h) {
        text += kGap;
        appendRight(text, cells[h], m_widths[h]);
      }
      while (text.size() > start && text.back() == ' ') text.pop_back();
      text.push_back('\n');
      first = false;
    }
  }

  void appendRow(const ReportRow& row, bool isStandard, std::string& text) const {
    const auto cell = [&](std::size_t i, std::string& out) {
      // False means that there is no cell, so a line made up of these disappears. A value that
      // could not be computed does count as a cell: it shows "n/a" and keeps its line.
      if (isStandard && m_columns[i].sampleOnly) return false;
      if (row.values[i] == kInvalidValue) {
        out = kNotAvailable;
      } else {
        appendFixed(out, row.values[i], m_columns[i].decimals);
      }
      return true;
    };
    appendBlock(row.name, isStandard ? "" : row.pass ? "pass" : "FAIL", cell, text);
  }

  struct Slot {
    std::size_t condition = 0;  // index into m_conditions
    std::size_t heading = 0;    // index into m_headings
  };
  std::vector<std::string> m_conditions;
  std::vector<std::string> m_headings;
  std::vector<std::size_t> m_widths;  // per heading
  std::vector<Slot> m_slots;          // per column
  std::size_t m_conditionWidth = 0;
  std::size_t m_nameWidth = kMinNameWidth;
  std::string m_header;
};

}  // namespace

// The comparison is exact and case-sensitive, so "CSV" is refused like any unknown word.
Format parseFormat(const std::string& text) {
  if (text == "table") return Format::kTable;
  if (text == "csv") return Format::kCsv;
  if (text == "json") return Format::kJson;
  throw InputError("--format: \"" + text + "\" is not one of table, csv, json");
}

std::unique_ptr<TextReportSink> makeReportWriter(Format format, OutputFile& out) {
  switch (format) {
    case Format::kCsv:
      return std::make_unique<CsvWriter>(out);
    case Format::kJson:
      return std::make_unique<JsonWriter>(out);
    // The table breaks out to the return after the switch, which also covers a value outside the
    // three enumerators.
    case Format::kTable:
      break;
  }
  return std::make_unique<TableWriter>(out);
}

std::string alignedTable(const std::vector<std::vector<std::string>>& rows,
                         std::size_t leftColumns) {
  // The widths need a first pass over all rows, because a cell further down may be the widest.
  // Rows may differ in length: widths grows to the longest, and a shorter row simply ends early.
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
      if (c > 0) line += kGap;
      if (c < leftColumns) {
        appendLeft(line, row[c], widths[c]);
      } else {
        appendRight(line, row[c], widths[c]);
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

// An empty list gives just the line break. Quoting is decided per field, by the same rule as in
// the report itself.
std::string csvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    appendCsvField(line, fields[i]);
  }
  return line + "\n";
}

}  // namespace tintrate::cli
