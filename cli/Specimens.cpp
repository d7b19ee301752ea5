// Reading measurements. CSV is split by hand (a header row and numbers); CGATS goes through
// Little CMS's IT8 parser. Numbers are parsed with std::from_chars whatever the locale.
#include "Specimens.h"

#include <lcms2.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "Errors.h"
#include "Numbers.h"

namespace tintrate::cli {

namespace {

constexpr int kGridPitch = 10;  // nm: the only pitch the library converts
constexpr int kFirstWavelength = 360;
constexpr int kLastWavelength = 780;
constexpr int kSpdPitch = 5;           // nm: user illuminants
constexpr int kSpdCount = 85;          // 360..780 nm at 5 nm
constexpr double kFractionHint = 1.5;  // largest value that still looks like a fraction of 1

// The values of one specimen as read, before the grid checks.
struct RawSpecimen {
  std::string name;
  int line = 0;
  std::vector<double> values;  // one per wavelength
  std::optional<std::array<double, 3>> xyz;
};

struct RawData {
  std::string file;
  std::vector<int> wavelengths;
  std::vector<int> wavelengthLines;  // line of each wavelength (CSV) or of the field list
  std::vector<RawSpecimen> specimens;
  bool spectral = false;
  double percentScale = 1.0;  // factor to percent stated by the file itself (CGATS)
  bool scaleStated = false;
};

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path, 0, std::string("cannot open file: ") + std::strerror(errno));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw InputError(path, 0, "cannot read file");
  return text;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
  return lines;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == lower(prefix);
}

// A wavelength: a whole number of nanometres.
bool parseWavelength(std::string_view text, int& nm) {
  double value = 0.0;
  if (!parseDouble(text, value)) return false;
  if (!(value >= INT_MIN && value <= INT_MAX)) return false;
  if (value != static_cast<double>(static_cast<int>(value))) return false;
  nm = static_cast<int>(value);
  return true;
}

// ---- CSV ---------------------------------------------------------------------------------

char detectDelimiter(const std::string& header) {
  if (header.find('\t') != std::string::npos) return '\t';
  if (header.find(';') != std::string::npos) return ';';
  return ',';
}

std::vector<std::string> splitFields(const std::string& line, char delimiter) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == delimiter) {
      fields.push_back(std::string(trim(field)));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(std::string(trim(field)));
  return fields;
}

bool isBlankOrComment(const std::string& line) {
  const std::string_view t = trim(line);
  return t.empty() || t.front() == '#';
}

double parseValue(const RawData& raw, int line, const std::string& text, const std::string& what) {
  double value = 0.0;
  if (text.empty()) throw InputError(raw.file, line, "missing value for " + what);
  if (!parseDouble(text, value)) {
    throw InputError(raw.file, line, "not a number: \"" + text + "\" (" + what + ")");
  }
  return value;
}

RawData readCsv(const std::string& path, const std::string& text) {
  RawData raw;
  raw.file = path;
  const std::vector<std::string> lines = splitLines(text);
  std::size_t first = 0;
  while (first < lines.size() && isBlankOrComment(lines[first])) ++first;
  if (first == lines.size()) throw InputError(path, 0, "the file holds no data");
  const char delimiter = detectDelimiter(lines[first]);
  const std::vector<std::string> header = splitFields(lines[first], delimiter);
  double probe = 0.0;
  const bool hasHeader = !parseDouble(header[0], probe);

  // Tristimulus table: columns named X, Y, Z (or XYZ_X, XYZ_Y, XYZ_Z), one row per specimen.
  int columnX = -1, columnY = -1, columnZ = -1, columnName = -1;
  if (hasHeader) {
    for (std::size_t c = 0; c < header.size(); ++c) {
      const std::string name = lower(header[c]);
      if (name == "x" || name == "xyz_x")
        columnX = static_cast<int>(c);
      else if (name == "y" || name == "xyz_y")
        columnY = static_cast<int>(c);
      else if (name == "z" || name == "xyz_z")
        columnZ = static_cast<int>(c);
      else if (columnName < 0)
        columnName = static_cast<int>(c);
    }
  }
  const bool tristimulus = columnX >= 0 && columnY >= 0 && columnZ >= 0;
  const std::size_t columns = header.size();
  if (!tristimulus && columns < 2) {
    throw InputError(path, static_cast<int>(first) + 1,
                     "expected a wavelength column and at least one specimen column");
  }
  if (!tristimulus) {
    raw.spectral = true;
    for (std::size_t c = 1; c < columns; ++c) {
      RawSpecimen specimen;
      specimen.name =
          hasHeader && !header[c].empty() ? header[c] : "column " + std::to_string(c + 1);
      raw.specimens.push_back(specimen);
    }
  }
  for (std::size_t i = hasHeader ? first + 1 : first; i < lines.size(); ++i) {
    if (isBlankOrComment(lines[i])) continue;
    const int line = static_cast<int>(i) + 1;
    const std::vector<std::string> fields = splitFields(lines[i], delimiter);
    if (fields.size() != columns) {
      throw InputError(path, line,
                       "expected " + std::to_string(columns) + " fields, found " +
                           std::to_string(fields.size()));
    }
    if (tristimulus) {
      RawSpecimen specimen;
      specimen.line = line;
      specimen.name = columnName >= 0 && !fields[static_cast<std::size_t>(columnName)].empty()
                          ? fields[static_cast<std::size_t>(columnName)]
                          : "row " + std::to_string(raw.specimens.size() + 1);
      specimen.xyz = std::array<double, 3>{
          parseValue(raw, line, fields[static_cast<std::size_t>(columnX)], "X"),
          parseValue(raw, line, fields[static_cast<std::size_t>(columnY)], "Y"),
          parseValue(raw, line, fields[static_cast<std::size_t>(columnZ)], "Z")};
      raw.specimens.push_back(specimen);
      continue;
    }
    int nm = 0;
    if (!parseWavelength(fields[0], nm)) {
      throw InputError(path, line, "not a wavelength in nm: \"" + fields[0] + "\"");
    }
    raw.wavelengths.push_back(nm);
    raw.wavelengthLines.push_back(line);
    for (std::size_t c = 1; c < columns; ++c) {
      RawSpecimen& specimen = raw.specimens[c - 1];
      if (specimen.line == 0) specimen.line = line;
      specimen.values.push_back(parseValue(raw, line, fields[c], specimen.name));
    }
  }
  if (raw.specimens.empty() || (raw.spectral && raw.wavelengths.empty())) {
    throw InputError(path, 0, "the file holds no data");
  }
  return raw;
}

// ---- CGATS -------------------------------------------------------------------------------

bool looksLikeCgats(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (trim(line) == "BEGIN_DATA_FORMAT") return true;
  }
  return false;
}

// Little CMS formats numbers it re-writes with the C library, so its calls run under the
// classic "C" locale of this thread, whatever the process locale is.
class ClassicLocaleScope {
 public:
  ClassicLocaleScope() : m_classic(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
    if (m_classic != static_cast<locale_t>(nullptr)) m_previous = uselocale(m_classic);
  }
  ~ClassicLocaleScope() {
    if (m_classic == static_cast<locale_t>(nullptr)) return;
    uselocale(m_previous);
    freelocale(m_classic);
  }
  ClassicLocaleScope(const ClassicLocaleScope&) = delete;
  ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

 private:
  locale_t m_classic;
  locale_t m_previous = static_cast<locale_t>(nullptr);
};

std::string g_lcmsMessage;

void collectLcmsMessage(cmsContext, cmsUInt32Number, const char* text) {
  if (g_lcmsMessage.empty() && text != nullptr) g_lcmsMessage = text;
}

// The wavelength of a spectral field name, or 0.
int spectralFieldWavelength(std::string_view field) {
  static const char* const kPrefixes[] = {"SPECTRAL_NM_", "SPECTRAL_NM", "SPECTRAL_",
                                          "SPEC_",        "R_",          "NM"};
  for (const char* prefix : kPrefixes) {
    if (!startsWithNoCase(field, prefix)) continue;
    const std::string_view rest = field.substr(std::strlen(prefix));
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
      continue;
    }
    int nm = 0;
    if (parseInt(rest, nm) && nm > 0) return nm;
  }
  return 0;
}

int lineOf(const std::vector<std::string>& lines, std::string_view keyword) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (trim(lines[i]) == keyword) return static_cast<int>(i) + 1;
  }
  return 0;
}

RawData readCgats(const std::string& path, const std::string& text) {
  RawData raw;
  raw.file = path;
  const std::vector<std::string> lines = splitLines(text);
  const int formatLine = lineOf(lines, "BEGIN_DATA_FORMAT");
  const int dataLine = lineOf(lines, "BEGIN_DATA");

  ClassicLocaleScope classic;
  g_lcmsMessage.clear();
  cmsSetLogErrorHandler(collectLcmsMessage);
  cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
  cmsSetLogErrorHandler(nullptr);
  if (it8 == nullptr) {
    // Little CMS reports "FILE: Line N, WHAT"; keep the line and the reason.
    std::string reason = g_lcmsMessage;
    int line = 0;
    if (const std::size_t at = reason.find("Line "); at != std::string::npos) {
      const std::size_t comma = reason.find(',', at);
      if (comma != std::string::npos && parseInt(reason.substr(at + 5, comma - at - 5), line)) {
        reason = std::string(trim(reason.substr(comma + 1)));
      }
    }
    throw InputError(
        path, line, "not a readable CGATS file" + (reason.empty() ? std::string() : ": " + reason));
  }
  struct Closer {
    cmsHANDLE handle;
    ~Closer() { cmsIT8Free(handle); }
  } closer{it8};

  char** names = nullptr;
  const int fieldCount = cmsIT8EnumDataFormat(it8, &names);
  int columnName = -1, columnId = -1;
  int columnXyz[3] = {-1, -1, -1};
  std::vector<std::pair<int, int>> spectralColumns;  // wavelength, column
  for (int c = 0; c < fieldCount; ++c) {
    const std::string field = names[c] != nullptr ? names[c] : "";
    const std::string upper = [&] {
      std::string u = field;
      for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return u;
    }();
    if (upper == "SAMPLE_NAME")
      columnName = c;
    else if (upper == "SAMPLE_ID")
      columnId = c;
    else if (upper == "XYZ_X")
      columnXyz[0] = c;
    else if (upper == "XYZ_Y")
      columnXyz[1] = c;
    else if (upper == "XYZ_Z")
      columnXyz[2] = c;
    else if (const int nm = spectralFieldWavelength(field); nm > 0)
      spectralColumns.push_back({nm, c});
  }
  std::sort(spectralColumns.begin(), spectralColumns.end());
  raw.spectral = !spectralColumns.empty();
  if (!raw.spectral && (columnXyz[0] < 0 || columnXyz[1] < 0 || columnXyz[2] < 0)) {
    throw InputError(path, formatLine,
                     "no spectral fields (SPEC_nnn, SPECTRAL_nnn, nmnnn, R_nnn) and no "
                     "XYZ_X, XYZ_Y, XYZ_Z fields");
  }
  for (const auto& [nm, column] : spectralColumns) {
    raw.wavelengths.push_back(nm);
    raw.wavelengthLines.push_back(formatLine);
  }
  if (const char* norm = cmsIT8GetProperty(it8, "SPECTRAL_NORM"); norm != nullptr) {
    double value = 0.0;
    if (parseDouble(norm, value) && value > 0.0) {
      raw.percentScale = 100.0 / value;
      raw.scaleStated = true;
    }
  }

  const double sets = cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS");
  if (!(sets >= 0.0 && sets <= INT_MAX) || sets != std::trunc(sets)) {
    throw InputError(path, dataLine,
                     "NUMBER_OF_SETS " + formatShortest(sets) + " is not a count of data sets");
  }
  const int rows = static_cast<int>(sets);
  for (int row = 0; row < rows; ++row) {
    RawSpecimen specimen;
    specimen.line = dataLine > 0 ? dataLine + 1 + row : 0;
    const auto cell = [&](int column) -> std::string {
      const char* value = cmsIT8GetDataRowCol(it8, row, column);
      return value != nullptr ? std::string(trim(value)) : std::string();
    };
    if (columnName >= 0 && !cell(columnName).empty())
      specimen.name = cell(columnName);
    else if (columnId >= 0 && !cell(columnId).empty())
      specimen.name = cell(columnId);
    else
      specimen.name = "row " + std::to_string(row + 1);
    if (raw.spectral) {
      for (const auto& [nm, column] : spectralColumns) {
        specimen.values.push_back(parseValue(raw, specimen.line, cell(column), names[column]));
      }
    } else {
      specimen.xyz =
          std::array<double, 3>{parseValue(raw, specimen.line, cell(columnXyz[0]), "XYZ_X"),
                                parseValue(raw, specimen.line, cell(columnXyz[1]), "XYZ_Y"),
                                parseValue(raw, specimen.line, cell(columnXyz[2]), "XYZ_Z")};
    }
    raw.specimens.push_back(specimen);
  }
  if (raw.specimens.empty()) throw InputError(path, dataLine, "the file holds no data sets");
  return raw;
}

RawData readRaw(const std::string& path) {
  const std::string text = readWholeFile(path);
  return looksLikeCgats(text) ? readCgats(path, text) : readCsv(path, text);
}

// Rising wavelengths in equal steps; returns the pitch (64-bit: the difference of two
// wavelengths of the int range may exceed it).
long long checkEvenSteps(const RawData& raw) {
  if (raw.wavelengths.size() < 2) {
    throw InputError(raw.file, raw.wavelengthLines.empty() ? 0 : raw.wavelengthLines[0],
                     "a spectrum needs at least two wavelengths");
  }
  const auto step = [&](std::size_t i) {
    return static_cast<long long>(raw.wavelengths[i]) - raw.wavelengths[i - 1];
  };
  const long long pitch = step(1);
  for (std::size_t i = 1; i < raw.wavelengths.size(); ++i) {
    if (step(i) != pitch || pitch <= 0) {
      throw InputError(
          raw.file, raw.wavelengthLines[i],
          "wavelengths must rise in equal steps: " + std::to_string(raw.wavelengths[i]) +
              " nm follows " + std::to_string(raw.wavelengths[i - 1]) + " nm");
    }
  }
  return pitch;
}

}  // namespace

std::vector<Specimen> readSpecimens(const std::string& path, const ReadOptions& options) {
  const RawData raw = readRaw(path);
  std::vector<Specimen> specimens;
  if (!raw.spectral) {
    for (const RawSpecimen& r : raw.specimens) {
      specimens.push_back({r.name, path + ":" + std::to_string(r.line), std::nullopt, r.xyz});
    }
    return specimens;
  }
  const long long pitch = checkEvenSteps(raw);
  const int start = raw.wavelengths.front();
  const int end = raw.wavelengths.back();
  if (pitch != kGridPitch) {
    throw InputError(path, raw.wavelengthLines[1],
                     "spectra must be on a 10 nm grid; this file has a pitch of " +
                         std::to_string(pitch) + " nm");
  }
  if (start % kGridPitch != 0) {
    throw InputError(
        path, raw.wavelengthLines[0],
        "wavelengths must be multiples of 10 nm; the first is " + std::to_string(start) + " nm");
  }
  if (start > kLastWavelength || end < kFirstWavelength) {
    throw InputError(path, raw.wavelengthLines[0],
                     "the wavelength range " + std::to_string(start) + "-" + std::to_string(end) +
                         " nm does not overlap 360-780 nm");
  }
  const double scale = options.fraction ? 100.0 : raw.percentScale;
  double largest = 0.0;
  for (const RawSpecimen& r : raw.specimens) {
    Spectrum spectrum{start, end, {}};
    for (const double v : r.values) {
      spectrum.percent.push_back(v * scale);
      largest = std::max(largest, v);
    }
    specimens.push_back({r.name, path + ":" + std::to_string(r.line), spectrum, std::nullopt});
  }
  if (!options.fraction && !raw.scaleStated && largest <= kFractionHint) {
    std::fprintf(stderr,
                 "tintrate: warning: %s: every reflectance is at most 1.5; if the values are "
                 "fractions of 1, pass --fraction\n",
                 path.c_str());
  }
  return specimens;
}

std::vector<double> readIlluminantSpd(const std::string& path) {
  const RawData raw = readRaw(path);
  if (!raw.spectral) throw InputError(path, 0, "the file holds no spectral data");
  const long long pitch = checkEvenSteps(raw);
  if (pitch != kSpdPitch) {
    throw InputError(path, raw.wavelengthLines[1],
                     "an illuminant needs values at 5 nm; this file has a pitch of " +
                         std::to_string(pitch) + " nm");
  }
  std::map<int, double> byWavelength;
  for (std::size_t i = 0; i < raw.wavelengths.size(); ++i) {
    byWavelength[raw.wavelengths[i]] = raw.specimens.front().values[i];
  }
  std::vector<double> spd;
  for (int nm = kFirstWavelength; nm <= kLastWavelength; nm += kSpdPitch) {
    const auto found = byWavelength.find(nm);
    if (found == byWavelength.end()) {
      throw InputError(path, 0,
                       "an illuminant needs every wavelength from 360 to 780 nm at 5 nm; " +
                           std::to_string(nm) + " nm is missing");
    }
    spd.push_back(found->second);
  }
  if (static_cast<int>(spd.size()) != kSpdCount) throw InputError(path, 0, "wrong value count");
  return spd;
}

void checkSameGrid(const std::vector<Specimen>& specimens) {
  if (specimens.empty()) return;
  const Specimen& first = specimens.front();
  for (const Specimen& s : specimens) {
    if (s.spectrum.has_value() != first.spectrum.has_value()) {
      throw InputError(s.origin + ": specimen \"" + s.name + "\" holds " +
                       (s.spectrum ? "a spectrum" : "tristimulus values") + " while \"" +
                       first.name + "\" (" + first.origin + ") holds " +
                       (first.spectrum ? "a spectrum" : "tristimulus values") +
                       "; all specimens must be of one kind");
    }
    if (s.spectrum &&
        (s.spectrum->start != first.spectrum->start || s.spectrum->end != first.spectrum->end)) {
      throw InputError(s.origin + ": specimen \"" + s.name + "\" is measured on " +
                       std::to_string(s.spectrum->start) + "-" + std::to_string(s.spectrum->end) +
                       " nm but \"" + first.name + "\" (" + first.origin + ") on " +
                       std::to_string(first.spectrum->start) + "-" +
                       std::to_string(first.spectrum->end) +
                       " nm; all specimens must share one wavelength grid");
    }
  }
}

}  // namespace tintrate::cli
