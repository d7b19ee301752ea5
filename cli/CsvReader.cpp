// CSV files: `,`, `;` or tab between fields (the header row tells which), "quoted" fields, `#`
// comment lines. Three layouts, told apart by the header row:
// - one specimen per row, wavelengths as column headings (name,400,410,…,700): read a row at a
//   time;
// - one specimen per row with X, Y, Z, with L*, a*, b* or with L*, C*, h columns: the same;
// - one specimen per column after a wavelength column (nm,Standard,Batch 1): the whole file is
//   read at the start, since every row holds a value of every specimen.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "DecimalText.h"
#include "Errors.h"
#include "FormatParser.h"
#include "Numbers.h"

namespace tintrate::cli {

namespace {

constexpr double kPatchNumberLimit = 200.0;  // a first column ending below this is no wavelength
constexpr double kHighestWavelength = 1e5;   // nm: far beyond any spectrophotometer

// A heading reduced for matching: lower case, without blanks, '*' and '°'.
std::string key(std::string_view heading) {
  std::string out;
  for (std::size_t i = 0; i < heading.size(); ++i) {
    const char c = heading[i];
    if (c == ' ' || c == '*' || c == '_' || c == '-') continue;
    if (c == '\xC2' && i + 1 < heading.size() && heading[i + 1] == '\xB0') {
      ++i;
      continue;
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// A line that is blank (as trim() counts blanks) or whose first other character is '#'.
bool isBlankOrComment(std::string_view line) {
  for (const char c : line) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c == '#';
  }
  return true;
}

char delimiterOf(std::string_view header) {
  if (header.find('\t') != std::string_view::npos) return '\t';
  if (header.find(';') != std::string_view::npos) return ';';
  return ',';
}

// Drops empty fields at the end of a row (spreadsheets write them).
void dropTrailingEmpty(std::vector<std::string_view>& fields, std::size_t keep) {
  while (fields.size() > keep && trim(fields.back()).empty()) fields.pop_back();
}

class CsvParser final : public FormatParser {
 public:
  explicit CsvParser(std::unique_ptr<TextInput> input) : FormatParser(std::move(input)) {
    readHeader();
  }

  const ParsedHeader& header() const override { return m_header; }

  bool next(ParsedRecord& record) override {
    if (m_columnLayout) return nextColumn(record);
    std::string_view line;
    do {
      if (!m_input->nextLine(line)) return false;
    } while (isBlankOrComment(line));
    parseLine(line, m_input->lineNumber(), ++m_rows.value, record, m_line);
    return true;
  }

  bool streamsLines() const override { return !m_columnLayout; }

  void readDataLines(RawLines& raw, std::size_t capacity) override {
    raw.firstOrdinal = m_rows.value + 1;
    TextBlock& text = raw.text;
    m_input->beginBlock(text, capacity);
    std::size_t begin = 0, end = 0;
    while (raw.count < capacity && !text.full() && m_input->nextLine(text, begin, end)) {
      if (isBlankOrComment(text.text(begin, end))) continue;
      ++m_rows.value;
      raw.add(begin, end, m_input->lineNumber());
    }
    m_input->endBlock(text);
  }

  void parseLine(std::string_view line, int lineNumber, std::size_t ordinal, ParsedRecord& record,
                 LineFields& fields) const override {
    if (m_quickRows && parsePlainLine(line, lineNumber, ordinal, record, fields)) return;
    split(line, lineNumber, fields);
    const std::vector<std::string_view>& f = fields.fields;
    record.line = lineNumber;
    if (m_nameColumn >= 0 && !f[static_cast<std::size_t>(m_nameColumn)].empty()) {
      record.name.assign(f[static_cast<std::size_t>(m_nameColumn)]);
    } else {
      record.name = "row " + std::to_string(ordinal);
    }
    record.values.resize(m_valueColumns.size());
    for (std::size_t i = 0; i < m_valueColumns.size(); ++i) {
      const auto c = static_cast<std::size_t>(m_valueColumns[i]);
      record.values[i] = parseNumberField(path(), lineNumber, static_cast<int>(c) + 1,
                                          m_headings[c], f[c]);
    }
  }

 private:
  // The common row, read in one pass without the general splitter: no quotes, no blanks
  // around fields, every value a plain decimal (readPlainDecimalParts) read where the scan
  // meets it, exactly the header's field count apart from empty fields at the end. The fields
  // are then the ones splitDelimited gives and the values those parseNumberField gives; any
  // other row is left to the general path (false, the record possibly half written), which
  // also reports its errors.
  bool parsePlainLine(std::string_view line, int lineNumber, std::size_t ordinal,
                      ParsedRecord& record, LineFields& fields) const {
    // Each value's digits and its power of ten first, the divisions after the scan in one
    // loop, where they overlap.
    const std::size_t count = m_valueColumns.size();
    record.values.resize(count);
    fields.divisors.resize(count);
    double* const values = record.values.data();
    double* const divisors = fields.divisors.data();
    const char* p = line.data();
    const char* const end = p + line.size();
    const char delimiter = m_delimiter;
    std::string_view name;
    for (std::size_t c = 0;; ++c) {
      if (c == m_columns) {
        // Past the header's fields only empty ones may follow.
        for (; p != end; ++p) {
          if (*p != delimiter) return false;
        }
        break;
      }
      const int value = m_valueOfColumn[c];
      if (value >= 0) {
        int decimals = 0;
        p = readPlainDecimalParts(p, end, values[value], decimals);
        if (p == nullptr || (p != end && *p != delimiter)) return false;
        divisors[value] = detail::kPowersOfTen[decimals];
      } else {
        const char* const start = p;
        while (p != end && *p != delimiter) ++p;
        if (p != start) {
          const char first = *start;
          const char last = p[-1];
          if (first == ' ' || first == '\t' || first == '"' || last == ' ' || last == '\t' ||
              last == '\r' || last == '\n') {
            return false;
          }
        }
        if (static_cast<int>(c) == m_nameColumn) {
          name = std::string_view(start, static_cast<std::size_t>(p - start));
        }
      }
      if (p == end) {
        if (c + 1 != m_columns) return false;  // a field short
        break;
      }
      ++p;  // the delimiter
    }
    for (std::size_t i = 0; i < count; ++i) values[i] /= divisors[i];
    record.line = lineNumber;
    if (!name.empty()) {
      record.name.assign(name);
    } else {
      record.name = "row " + std::to_string(ordinal);
    }
    return true;
  }

  void split(std::string_view line, int lineNumber, LineFields& fields) const {
    if (!splitDelimited(line, m_delimiter, fields.fields, fields.scratch)) {
      throw InputError(path(), lineNumber, "a quoted field is not closed");
    }
    dropTrailingEmpty(fields.fields, m_columns);
    if (fields.fields.size() != m_columns) {
      throw InputError(path(), lineNumber,
                       "expected " + std::to_string(m_columns) + " fields (as in the header " +
                           (m_headerLine > 0 ? "at line " + std::to_string(m_headerLine)
                                             : std::string("row")) +
                           "), found " + std::to_string(fields.fields.size()));
    }
  }

  void readHeader() {
    std::string_view line;
    do {
      if (!m_input->nextLine(line)) throw InputError(path(), 0, "the file holds no data");
    } while (isBlankOrComment(line));
    const int first = m_input->lineNumber();
    m_delimiter = delimiterOf(line);
    if (!splitDelimited(line, m_delimiter, m_line.fields, m_line.scratch)) {
      throw InputError(path(), first, "a quoted field is not closed");
    }
    dropTrailingEmpty(m_line.fields, 1);
    m_columns = m_line.fields.size();
    double probe = 0.0;
    const bool hasHeader = !parseDouble(m_line.fields.front(), probe);
    for (std::size_t c = 0; c < m_columns; ++c) {
      m_headings.emplace_back(hasHeader ? std::string(m_line.fields[c]) : std::string());
    }
    if (!hasHeader) {
      // No header: a wavelength column and one column per specimen; this row is data.
      readColumns(first);
      return;
    }
    m_headerLine = first;
    m_header.gridLine = first;

    std::vector<int> wavelengthColumns;
    ColourColumns colour;
    int named = -1;
    for (std::size_t c = 0; c < m_columns; ++c) {
      const std::string k = key(m_headings[c]);
      const int column = static_cast<int>(c);
      if (wavelengthOfHeading(m_headings[c]) > 0.0) wavelengthColumns.push_back(column);
      if (k == "x" || k == "xyzx") colour.xyz[0] = column;
      if (k == "y" || k == "xyzy") colour.xyz[1] = column;
      if (k == "z" || k == "xyzz") colour.xyz[2] = column;
      if (k == "l" || k == "labl") colour.lab[0] = column;
      if (k == "a" || k == "laba") colour.lab[1] = column;
      if (k == "b" || k == "labb") colour.lab[2] = column;
      if (k == "l" || k == "lchl") colour.lch[0] = column;
      if (k == "c" || k == "lchc") colour.lch[1] = column;
      if (k == "h" || k == "lchh" || k == "hab") colour.lch[2] = column;
      static const char* const kNames[] = {"name", "samplename", "sample", "specimen", "sampleid",
                                           "id"};
      for (const char* n : kNames) {
        if (k == n && named < 0) named = column;
      }
    }
    if (wavelengthColumns.size() >= 2) {
      m_header.data = ColourData::kSpectrum;
      std::vector<std::pair<double, int>> spectral;
      for (const int c : wavelengthColumns) {
        spectral.push_back({wavelengthOfHeading(m_headings[static_cast<std::size_t>(c)]), c});
      }
      std::sort(spectral.begin(), spectral.end());
      for (const auto& [nm, c] : spectral) {
        m_header.wavelengths.push_back(nm);
        m_valueColumns.push_back(c);
      }
    } else if (!pickColourColumns(colour, m_header.data, m_valueColumns)) {
      readColumns(0);
      return;
    }
    m_nameColumn = named;
    for (std::size_t c = 0; c < m_columns && m_nameColumn < 0; ++c) {
      if (std::find(m_valueColumns.begin(), m_valueColumns.end(), static_cast<int>(c)) ==
          m_valueColumns.end()) {
        m_nameColumn = static_cast<int>(c);
      }
    }
    m_valueOfColumn.assign(m_columns, -1);
    for (std::size_t i = 0; i < m_valueColumns.size(); ++i) {
      const int c = m_valueColumns[i];
      m_valueOfColumn[static_cast<std::size_t>(c)] = static_cast<int>(i);
      m_header.columns.push_back(c + 1);
      m_header.columnNames.push_back(m_headings[static_cast<std::size_t>(c)]);
    }
    // The quick reader takes the name only from a column that holds no value.
    m_quickRows = m_nameColumn < 0 || m_valueOfColumn[static_cast<std::size_t>(m_nameColumn)] < 0;
  }

  // One specimen per column: every row is read now. `firstLine` > 0 when the row last split
  // into m_line.fields (at that line) is the first data row.
  void readColumns(int firstLine) {
    m_columnLayout = true;
    m_header.data = ColourData::kSpectrum;
    if (m_columns < 2) {
      throw InputError(path(), m_headerLine > 0 ? m_headerLine : firstLine,
                       "expected a wavelength column and at least one specimen column (or "
                       "columns X, Y, Z; L*, a*, b*; L*, C*, h)");
    }
    m_specimenValues.assign(m_columns - 1, {});
    bool pending = firstLine > 0;
    int dataLine = firstLine;
    std::string_view row;
    for (;;) {
      int number = dataLine;
      if (!pending) {
        if (!m_input->nextLine(row)) break;
        if (isBlankOrComment(row)) continue;
        number = m_input->lineNumber();
        split(row, number, m_line);
      }
      pending = false;
      if (m_firstDataLine == 0) m_firstDataLine = number;
      double nm = 0.0;
      if (!parseDouble(m_line.fields[0], nm)) {
        throw InputError(path(), number,
                         "column 1: \"" + validUtf8(m_line.fields[0].substr(0, 40)) +
                             "\" is not a wavelength in nm");
      }
      if (std::fabs(nm) > kHighestWavelength) {
        throw InputError(path(), number,
                         "column 1: " + formatShortest(nm) + " is not a wavelength in nm");
      }
      m_header.wavelengths.push_back(nm);
      m_rowLines.push_back(number);
      for (std::size_t c = 1; c < m_columns; ++c) {
        m_specimenValues[c - 1].push_back(
            parseNumberField(path(), number, static_cast<int>(c) + 1, m_headings[c],
                             m_line.fields[c]));
      }
    }
    if (m_header.wavelengths.empty()) throw InputError(path(), 0, "the file holds no data");
    m_header.gridLine = m_firstDataLine;
    m_header.valueLines = m_rowLines;
    checkNotTransposed();
    for (std::size_t i = 1; i < m_header.wavelengths.size(); ++i) {
      if (!(m_header.wavelengths[i] > m_header.wavelengths[i - 1])) {
        throw InputError(path(), m_rowLines[i],
                         "wavelengths must rise: " + formatShortest(m_header.wavelengths[i]) +
                             " nm follows " + formatShortest(m_header.wavelengths[i - 1]) + " nm");
      }
    }
    for (std::size_t i = 0; i < m_header.wavelengths.size(); ++i) {
      m_header.columns.push_back(0);  // set per specimen in nextColumn()
      m_header.columnNames.push_back(formatShortest(m_header.wavelengths[i]) + " nm");
    }
  }

  // A first column of 1, 2, 3 … (or 0, 1, 2 …) is a patch number: the file holds one specimen
  // per row without wavelengths in its header.
  void checkNotTransposed() const {
    const std::vector<double>& w = m_header.wavelengths;
    bool counting = (w.front() == 0.0 || w.front() == 1.0) && w.back() < kPatchNumberLimit;
    for (std::size_t i = 1; i < w.size() && counting; ++i) counting = w[i] == w[i - 1] + 1.0;
    if (!counting) return;
    throw InputError(path(), m_firstDataLine,
                     "the first column runs " + formatShortest(w.front()) + ", " +
                         formatShortest(w.front() + 1.0) + " … " + formatShortest(w.back()) +
                         ": patch numbers, not wavelengths in nm. For one specimen per row put "
                         "the wavelengths in the header row (name,400,410,…,700); for one per "
                         "column start each row with its wavelength");
  }

  bool nextColumn(ParsedRecord& record) {
    if (m_nextColumn >= m_specimenValues.size()) return false;
    const std::size_t c = m_nextColumn + 1;
    record.name = !m_headings[c].empty() ? m_headings[c] : "column " + std::to_string(c + 1);
    record.line = m_firstDataLine;
    record.values = std::move(m_specimenValues[m_nextColumn]);
    std::fill(m_header.columns.begin(), m_header.columns.end(), static_cast<int>(c) + 1);
    for (std::size_t i = 0; i < m_header.wavelengths.size(); ++i) {
      m_header.columnNames[i] = record.name + " at " + formatShortest(m_header.wavelengths[i]) + " nm";
    }
    ++m_nextColumn;
    return true;
  }

  ParsedHeader m_header;
  char m_delimiter = ',';
  std::size_t m_columns = 0;
  std::vector<std::string> m_headings;
  LineFields m_line;  // the reading thread's fields
  std::vector<int> m_valueColumns;
  std::vector<int> m_valueOfColumn;  // per column: the index of its value, or -1
  bool m_quickRows = false;          // rows may go through parsePlainLine
  int m_nameColumn = -1;
  int m_headerLine = 0;
  LineCount m_rows;
  // One specimen per column.
  bool m_columnLayout = false;
  std::vector<std::vector<double>> m_specimenValues;
  std::vector<int> m_rowLines;
  int m_firstDataLine = 0;
  std::size_t m_nextColumn = 0;
};

}  // namespace

std::unique_ptr<FormatParser> makeCsvParser(std::unique_ptr<TextInput> input) {
  return std::make_unique<CsvParser>(std::move(input));
}

}  // namespace tintrate::cli
