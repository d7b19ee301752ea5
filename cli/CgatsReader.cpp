// CGATS.17 text files (also ANSI IT8.7 and ArgyllCMS's .ti1/.ti2/.ti3/.cie/.sp files), read by
// the tool itself in one pass: the header up to BEGIN_DATA, then one data set per line as it is
// asked for. Reading it here rather than with Little CMS's IT8 parser gives one behaviour for
// files of every size (Little CMS keeps the whole table in memory and stops at 32 766 sets),
// the right line in every message, and numbers read whatever the locale.
//
// Layout: an identifier line; keyword lines (NAME value, NAME "value", KEYWORD "NAME", # comments);
// BEGIN_DATA_FORMAT, the field names, END_DATA_FORMAT; BEGIN_DATA, one set per line, END_DATA.
// Only the first table of a file with several is read.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "Errors.h"
#include "FormatParser.h"
#include "Numbers.h"

namespace tintrate::cli {

namespace {

// Field names and setting texts are compared in this form, whereas readHeader() matches keywords
// exactly as written.
std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// "2", "10", "2_DEGREE", "10 degree", "CIE 1931 2 degree" → 2 or 10; 0 otherwise.
int observerOf(std::string_view text) {
  const std::string upper = upperCase(text);
  // The years must be tested before the digits: in "CIE 1931 2 degree" the first run of digits is
  // 1931, which would give 0.
  if (upper.find("1964") != std::string::npos) return 10;
  if (upper.find("1931") != std::string::npos) return 2;
  std::size_t i = 0;
  while (i < upper.size() && std::isdigit(static_cast<unsigned char>(upper[i])) == 0) ++i;
  int value = 0;
  std::size_t j = i;
  while (j < upper.size() && std::isdigit(static_cast<unsigned char>(upper[j])) != 0) ++j;
  // Only the first run of digits counts, and all of it: "2_DEGREE" gives 2, but "20 degree" gives
  // 20 and so 0.
  if (j == i || !parseInt(std::string_view(upper).substr(i, j - i), value)) return 0;
  return value == 2 || value == 10 ? value : 0;
}

// Reads the header on construction, then delivers the sets in one of two ways. next() reads and
// parses one set at a time; readDataLines() only gathers raw lines, which parseLine() turns into
// records later. Both advance m_sets, and both finish through endData(). parseLine() is const and
// writes only to its arguments, using column tables that stay fixed after construction, so lines
// can be parsed away from the reading thread if each caller brings its own record and scratch.
class CgatsParser final : public FormatParser {
 public:
  explicit CgatsParser(std::unique_ptr<TextInput> input) : FormatParser(std::move(input)) {
    readHeader();
  }

  const ParsedHeader& header() const override { return m_header; }

  // Returns false at END_DATA and on every later call; the m_done test keeps it from reading on
  // into a second table.
  bool next(ParsedRecord& record) override {
    if (m_done) return false;
    std::string_view line;
    for (;;) {
      if (!m_input->nextLine(line)) cutShort();
      const LineKind kind = kindOf(line);
      if (kind == LineKind::kData) break;
      if (kind == LineKind::kEnd) {
        endData();
        return false;
      }
    }
    // The set is counted before it is parsed, so a line that throws still uses up its ordinal and
    // the next call goes on with the following line.
    parseLine(line, m_input->lineNumber(), ++m_sets.value, record, m_line);
    return true;
  }

  bool streamsLines() const override { return true; }

  // Adds up to capacity data lines to raw and parses none of them. After END_DATA it returns
  // without adding anything. It does not reset raw.count, so the caller must pass a block that is
  // ready for filling.
  void readDataLines(RawLines& raw, std::size_t capacity) override {
    if (m_done) return;
    // Only data lines are added and counted, so line k of a fresh block, counted from 0, is set
    // firstOrdinal + k, whatever comments lie between.
    raw.firstOrdinal = m_sets.value + 1;
    TextBlock& text = raw.text;
    m_input->beginBlock(text, capacity);
    std::size_t begin = 0, end = 0;
    // A full text buffer ends the block too, so fewer lines than capacity do not mean that the
    // data section is over.
    while (raw.count < capacity && !text.full()) {
      if (!m_input->nextLine(text, begin, end)) cutShort();
      const LineKind kind = kindOf(text.text(begin, end));
      if (kind == LineKind::kEnd) {
        // The block is closed before endData(), which throws when the count is wrong; the sets
        // gathered ahead of END_DATA stay in raw either way.
        m_input->endBlock(text);
        endData();
        return;
      }
      if (kind == LineKind::kSkip) continue;
      ++m_sets.value;
      raw.add(begin, end, m_input->lineNumber());
    }
    m_input->endBlock(text);
  }

  // Shared by next() and by the users of raw lines. The line number and ordinal are passed in
  // because m_input and m_sets may already be further on when a raw line gets parsed.
  void parseLine(std::string_view line, int lineNumber, std::size_t ordinal, ParsedRecord& record,
                 LineFields& scratch) const override {
    std::vector<std::string_view>& fields = scratch.fields;
    if (!splitBlankSeparated(line, fields)) {
      throw InputError(path(), lineNumber, "CGATS syntax error: a quoted text is not closed");
    }
    // The equal count is also what keeps the column indexes used below within fields, as they were
    // all taken from m_fieldNames.
    if (fields.size() != m_fieldNames.size()) {
      throw InputError(path(), lineNumber,
                       "expected " + std::to_string(m_fieldNames.size()) +
                           " fields (as BEGIN_DATA_FORMAT names them), found " +
                           std::to_string(fields.size()));
    }
    // Surplus sets are reported at their own line: with NUMBER_OF_SETS 24, the set with ordinal 25
    // fails here. Too few sets can only be noticed at END_DATA, in endData().
    if (m_declaredSets && ordinal > *m_declaredSets) {
      throw InputError(path(), lineNumber,
                       "more sets than NUMBER_OF_SETS (" + std::to_string(*m_declaredSets) +
                           ") says");
    }
    record.line = lineNumber;
    record.name.clear();
    // Tries the name columns in order of preference. A column the file lacks is -1, and a blank
    // cell passes the choice on to the next column; if none gives a text, the set is named by its
    // ordinal, as in "set 7".
    for (const int column : m_nameColumns) {
      if (column >= 0 && !trim(fields[static_cast<std::size_t>(column)]).empty()) {
        record.name.assign(trim(fields[static_cast<std::size_t>(column)]));
        break;
      }
    }
    if (record.name.empty()) record.name = "set " + std::to_string(ordinal);
    record.values.resize(m_valueColumns.size());
    for (std::size_t i = 0; i < m_valueColumns.size(); ++i) {
      const auto column = static_cast<std::size_t>(m_valueColumns[i]);
      // Columns are zero-based inside the parser but are passed on counted from 1.
      record.values[i] = parseNumberField(path(), lineNumber, static_cast<int>(column) + 1,
                                          m_fieldNames[column], fields[column]);
    }
  }

 private:
  enum class LineKind { kData, kSkip, kEnd };

  // A line of the data section: a set, blank or a comment, or END_DATA.
  static LineKind kindOf(std::string_view line) {
    // END_DATA counts only when it stands alone on its line. With anything after it the line is
    // taken for a set, which normally fails the field count.
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == '#') return LineKind::kSkip;
    return text == "END_DATA" ? LineKind::kEnd : LineKind::kData;
  }

  // The file ended inside the data section.
  [[noreturn]] void cutShort() const {
    throw InputError(path(), m_input->lineNumber(),
                     "the file ends inside the data section after " + std::to_string(m_sets.value) +
                         " sets, with no END_DATA: is it cut short?");
  }

  // END_DATA: the data section holds the sets NUMBER_OF_SETS says, if it says.
  void endData() {
    // Set before the check, so that after a mismatch has thrown, further calls report the end
    // instead of reading on.
    m_done = true;
    if (m_declaredSets && *m_declaredSets != m_sets.value) {
      throw InputError(path(), m_input->lineNumber(),
                       "the data section holds " + std::to_string(m_sets.value) +
                           " sets but NUMBER_OF_SETS says " + std::to_string(*m_declaredSets));
    }
  }

  [[noreturn]] void syntaxError(int line, const std::string& what) const {
    throw InputError(path(), line, "CGATS syntax error: " + what);
  }

  // Takes header lines until BEGIN_DATA and leaves the input at the first line of the data
  // section; every other way out is an InputError. Keywords may come before or after the data
  // format, so the number of fields is compared and the columns are chosen only after the loop.
  void readHeader() {
    std::string_view line;
    bool inFormat = false;
    // Zero means not seen yet. The line numbers are kept because the errors that need them are
    // found only later.
    int formatLine = 0, fieldsLine = 0;
    std::optional<int> declaredFields;
    std::optional<double> norm, start, end, bands;
    int normLine = 0;
    for (;;) {
      if (!m_input->nextLine(line)) {
        if (inFormat) syntaxError(formatLine, "BEGIN_DATA_FORMAT has no END_DATA_FORMAT");
        if (formatLine == 0) {
          throw InputError(path(), 0, "not a CGATS file: there is no BEGIN_DATA_FORMAT");
        }
        throw InputError(path(), 0, "the file has no data section (BEGIN_DATA)");
      }
      const int number = m_input->lineNumber();
      const std::string_view text = trim(line);
      if (text.empty() || text.front() == '#') continue;
      if (!splitBlankSeparated(text, m_fields)) syntaxError(number, "a quoted text is not closed");
      // Tested before the keywords, so inside the format every word is a field name until
      // END_DATA_FORMAT, over as many lines as it takes. If that word is missing, even BEGIN_DATA
      // is swallowed as a name, and the end of the file is reported with the line where the format
      // began.
      if (inFormat) {
        for (const std::string_view field : m_fields) {
          if (field == "END_DATA_FORMAT") {
            inFormat = false;
            break;
          }
          // Stored as a copy, since m_fields holds only views that are refilled for the next line.
          m_fieldNames.emplace_back(field);
        }
        continue;
      }
      // The file's identifier (CGATS.17, IT8.7/2, CTI3, SPECT …) and other lone words name
      // nothing the tool reads.
      const std::string_view keyword = m_fields.front();
      const std::string_view value =
          m_fields.size() > 1 ? m_fields[1] : std::string_view();
      if (keyword == "BEGIN_DATA_FORMAT") {
        if (!m_fieldNames.empty()) syntaxError(number, "a second BEGIN_DATA_FORMAT");
        formatLine = number;
        inFormat = true;
        // The format may start, or even be complete, on this same line: BEGIN_DATA_FORMAT
        // SAMPLE_ID LAB_L LAB_A LAB_B END_DATA_FORMAT.
        for (std::size_t i = 1; i < m_fields.size(); ++i) {
          if (m_fields[i] == "END_DATA_FORMAT") {
            inFormat = false;
            break;
          }
          m_fieldNames.emplace_back(m_fields[i]);
        }
      } else if (keyword == "END_DATA_FORMAT") {
        syntaxError(number, "END_DATA_FORMAT without BEGIN_DATA_FORMAT");
      } else if (keyword == "BEGIN_DATA") {
        if (formatLine == 0) syntaxError(number, "BEGIN_DATA before BEGIN_DATA_FORMAT");
        break;
      } else if (keyword == "END_DATA") {
        syntaxError(number, "END_DATA without BEGIN_DATA");
      } else if (keyword == "NUMBER_OF_FIELDS" || keyword == "NUMBER_OF_SETS") {
        int count = 0;
        if (!parseInt(value, count) || count < 0) {
          syntaxError(number, std::string(keyword) + " needs a whole number, not \"" +
                                  validUtf8(value) + "\"");
        }
        if (keyword == "NUMBER_OF_FIELDS") {
          declaredFields = count;
          fieldsLine = number;
        } else {
          m_declaredSets = static_cast<std::size_t>(count);
        }
      } else if (keyword == "SPECTRAL_NORM") {
        double parsed = 0.0;
        // Written as !(parsed > 0.0) so that NaN is refused as well; chooseColumns() divides by
        // this value.
        if (!parseDouble(value, parsed) || !(parsed > 0.0)) {
          syntaxError(number, "SPECTRAL_NORM needs a positive number, not \"" +
                                  validUtf8(value) + "\"");
        }
        norm = parsed;
        normLine = number;
        m_normText = std::string(trim(value));
      } else if (keyword == "SPECTRAL_START_NM" || keyword == "SPECTRAL_END_NM" ||
                 keyword == "SPECTRAL_BANDS") {
        double parsed = 0.0;
        // A value that is no number is passed over without an error, because these three keywords
        // only refine the wavelengths that the field names already give.
        if (parseDouble(value, parsed)) {
          (keyword == "SPECTRAL_START_NM" ? start : keyword == "SPECTRAL_END_NM" ? end : bands) =
              parsed;
        }
      } else if (keyword == "ILLUMINANT" || keyword == "MEASUREMENT_ILLUMINANT") {
        m_header.declared.illuminant = std::string(trim(value));
        m_header.declared.line = number;
      } else if (keyword == "OBSERVER") {
        // An observer that cannot be made out is stored as 0. When several keywords declare
        // conditions, the last one read wins, and so does its line number.
        m_header.declared.observer = observerOf(value);
        m_header.declared.line = number;
      } else if (keyword == "WEIGHTING_FUNCTION") {
        // CGATS.17: WEIGHTING_FUNCTION "ILLUMINANT, D50" and "OBSERVER, 2 degree".
        const std::string upper = upperCase(value);
        // The position found in the upper-cased copy also fits the original value, as the copy has
        // the same length. "ILLUMINANT, D50" has its comma at 10, which leaves "D50" in the file's
        // own spelling.
        const std::size_t comma = upper.find(',');
        if (comma != std::string::npos) {
          const std::string_view what = trim(std::string_view(upper).substr(0, comma));
          const std::string_view setting = trim(value.substr(comma + 1));
          if (what == "ILLUMINANT") m_header.declared.illuminant = std::string(setting);
          if (what == "OBSERVER") m_header.declared.observer = observerOf(setting);
          m_header.declared.line = number;
        }
      }
    }
    if (m_fieldNames.empty()) syntaxError(formatLine, "BEGIN_DATA_FORMAT names no fields");
    if (declaredFields && static_cast<std::size_t>(*declaredFields) != m_fieldNames.size()) {
      syntaxError(fieldsLine, "NUMBER_OF_FIELDS says " + std::to_string(*declaredFields) +
                                  " but BEGIN_DATA_FORMAT names " +
                                  std::to_string(m_fieldNames.size()) + " fields");
    }
    chooseColumns(formatLine, norm, normLine, start, end, bands);
  }

  // Decides which fields become values. Spectral fields take precedence, and colour columns are
  // looked at only when there are none. Fills m_nameColumns, m_valueColumns and the rest of
  // m_header, on which parseLine() then depends.
  void chooseColumns(int formatLine, std::optional<double> norm, int normLine,
                     std::optional<double> start, std::optional<double> end,
                     std::optional<double> bands) {
    int name = -1, id = -1, location = -1;
    ColourColumns colour;
    std::vector<std::pair<double, int>> spectral;
    for (std::size_t c = 0; c < m_fieldNames.size(); ++c) {
      const std::string field = upperCase(m_fieldNames[c]);
      const int column = static_cast<int>(c);
      static const char* const kXyz[] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
      static const char* const kLab[] = {"LAB_L", "LAB_A", "LAB_B"};
      static const char* const kLch[] = {"LCH_L", "LCH_C", "LCH_H"};
      // Field names are compared without regard to case, and when a name occurs twice the later
      // column replaces the earlier one.
      for (int k = 0; k < 3; ++k) {
        if (field == kXyz[k]) colour.xyz[k] = column;
        if (field == kLab[k]) colour.lab[k] = column;
        if (field == kLch[k]) colour.lch[k] = column;
      }
      if (field == "SAMPLE_NAME") name = column;
      if (field == "SAMPLE_ID") id = column;
      if (field == "SAMPLE_LOC") location = column;
      // Spectral fields as CGATS writers name them: SPECTRAL_380, SPEC_380, NM380, R_380.
      if (field.rfind("SPEC", 0) == 0 || field.rfind("NM", 0) == 0 || field.rfind("R_", 0) == 0) {
        // A field that has the prefix but yields no positive wavelength is left out of the
        // spectrum.
        if (const double nm = wavelengthOfHeading(field); nm > 0.0) spectral.push_back({nm, column});
      }
    }
    m_nameColumns = {name, id, location};
    m_header.gridLine = formatLine;
    if (!spectral.empty()) {
      // The fields may stand in any order in the file. Sorting the pairs puts the wavelengths in
      // ascending order and keeps each one with its column, so m_valueColumns matches
      // m_header.wavelengths entry by entry.
      std::sort(spectral.begin(), spectral.end());
      m_header.data = ColourData::kSpectrum;
      for (const auto& [nm, column] : spectral) {
        m_header.wavelengths.push_back(nm);
        m_valueColumns.push_back(column);
      }
      // Field names carry whole nanometres; SPECTRAL_START_NM, SPECTRAL_END_NM and
      // SPECTRAL_BANDS give the exact grid of 3.33 nm data where they agree with the names.
      const std::size_t n = spectral.size();
      // With n > 1 the division below has a divisor of at least 1.
      if (start && end && bands && *bands == static_cast<double>(n) && n > 1) {
        const double step = (*end - *start) / static_cast<double>(n - 1);
        bool agree = step > 0.0;
        for (std::size_t i = 0; i < n && agree; ++i) {
          // A name rounded to whole nanometres is at most 0.5 off. From 380 to 730 nm in 106 bands
          // the step is 350 / 105 = 3.33, so the second band lies at 383.33 and agrees with the
          // name 383. One band outside the tolerance leaves the whole grid as the names give it.
          agree = std::fabs(*start + step * static_cast<double>(i) - spectral[i].first) <= 0.5;
        }
        if (agree) {
          for (std::size_t i = 0; i < n; ++i) {
            m_header.wavelengths[i] = *start + step * static_cast<double>(i);
          }
        }
      }
      if (norm) {
        // The factor maps the norm to 100: a norm of 1 gives 100, and a norm of 100 gives 1. It is
        // set for spectra only; SPECTRAL_NORM has no effect on colour columns.
        m_header.toPercent = 100.0 / *norm;
        m_header.scaleStated = true;
        m_header.scaleStatement = "SPECTRAL_NORM \"" + validUtf8(m_normText) + "\" at line " +
                                  std::to_string(normLine);
      }
    } else if (!pickColourColumns(colour, m_header.data, m_valueColumns)) {
      throw InputError(path(), formatLine,
                       "no colour values: the data format has no spectral fields (SPEC_nnn, "
                       "SPECTRAL_nnn, nmnnn, R_nnn), no XYZ_X, XYZ_Y, XYZ_Z, no LAB_L, LAB_A, "
                       "LAB_B and no LCH_L, LCH_C, LCH_H");
    }
    // Both lists follow the order of m_valueColumns, and therefore that of record.values; the
    // column numbers count from 1.
    for (const int column : m_valueColumns) {
      m_header.columns.push_back(column + 1);
      m_header.columnNames.push_back(m_fieldNames[static_cast<std::size_t>(column)]);
    }
  }

  ParsedHeader m_header;
  std::vector<std::string> m_fieldNames;
  // Zero-based indexes into m_fieldNames; entry i supplies record.values[i].
  std::vector<int> m_valueColumns;
  // The columns of SAMPLE_NAME, SAMPLE_ID and SAMPLE_LOC in that order of preference, with -1 for
  // one that is absent.
  std::vector<int> m_nameColumns;
  // The fields of the current header line, used only by readHeader().
  std::vector<std::string_view> m_fields;
  LineFields m_line;  // the reading thread's fields
  // Stays empty when the file does not state NUMBER_OF_SETS, and then neither count check applies.
  std::optional<std::size_t> m_declaredSets;
  std::string m_normText;
  // Counts the sets taken from the input so far, by next() and readDataLines() alike; the ordinals
  // come from it.
  LineCount m_sets;
  bool m_done = false;
};

}  // namespace

// The constructor reads the whole header, so a malformed one throws InputError from this call,
// before any set is asked for.
std::unique_ptr<FormatParser> makeCgatsParser(std::unique_ptr<TextInput> input) {
  return std::make_unique<CgatsParser>(std::move(input));
}

}  // namespace tintrate::cli
