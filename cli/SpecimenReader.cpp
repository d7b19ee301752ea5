// The reader shared by every input format: the file's scale, the range check of reflectance,
// resampling onto the library's grid, names as valid UTF-8, CIELAB and LCh converted to X, Y, Z,
// and the notes and warnings the tool prints about a file.
#include "SpecimenReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "Errors.h"
#include "FormatParser.h"
#include "Numbers.h"
#include "tintrate/Resampling.h"

namespace tintrate::cli {

namespace {

constexpr double kLowestPercent = -5.0;    // reflectance below this is refused
constexpr double kHighestPercent = 200.0;  // above this too (fluorescent samples stay below)
constexpr double kFractionHint = 1.5;      // largest percent value that still looks like a fraction
constexpr double kCoarsestPitch = 20.0;    // nm
constexpr double kShortestFirst = 400.0;   // nm: spectra must cover at least 400–700 nm
constexpr double kShortestLast = 700.0;
constexpr double kLowestHeading = 200.0;  // nm: a heading outside this range is no wavelength
constexpr double kHighestHeading = 2500.0;

std::string lowerCase(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, which bytes above 0x7F would be
  // where char is signed; hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Two decimals are enough for a message: 3.3333 is shown as "3.33 nm", and 400 as "400 nm" without
// trailing zeros.
std::string nm(double value) {
  return formatShortest(std::round(value * 100.0) / 100.0) + " nm";
}

// From a million upwards the shortest form is used, so that a value like 1e300 does not fill the
// message with hundreds of digits.
std::string percentText(double value) {
  return std::fabs(value) < 1e6 ? formatFixed(value, 2) : formatShortest(value);
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// Returns 0 for a heading that is no wavelength, which cannot be confused with a result because
// accepted values start at 200. "SPECTRAL_NM_400" loses its prefix and "400 nm" its unit, and both
// give 400.
double wavelengthOfHeading(std::string_view heading) {
  std::string text = lowerCase(trim(heading));
  static const char* const kPrefixes[] = {"spectral_nm_", "spectral_nm", "spectral_", "spec_",
                                          "r_", "nm_", "nm", "r"};
  for (const char* prefix : kPrefixes) {
    const std::string_view p(prefix);
    // A prefix is removed only when a digit follows it, so "r_400" becomes "400" while "rough" is
    // left whole and then refused for not starting with a digit.
    if (text.size() > p.size() && text.compare(0, p.size(), p) == 0 &&
        std::isdigit(static_cast<unsigned char>(text[p.size()])) != 0) {
      text.erase(0, p.size());
      break;
    }
  }
  if (endsWith(text, "nm")) text.erase(text.size() - 2);
  text = std::string(trim(text));
  // Requiring a digit in front also refuses signs, so "-400" and "+400" are not taken as
  // wavelengths.
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) == 0) return 0.0;
  double value = 0.0;
  if (!parseDouble(text, value) || value < kLowestHeading || value > kHighestHeading) return 0.0;
  return value;
}

double parseNumberField(const std::string& path, int line, int column, std::string_view heading,
                        std::string_view text) {
  // The common cases first: a short plain decimal, then any number filling the field.
  double fast = 0.0;
  if (parsePlainDecimal(text, fast)) return fast;
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and may stop early, so the number must reach the end of the field.
  // It also accepts "inf" and "nan", which isfinite sends on to the messages below.
  if (!text.empty() && text.front() != '+') {
    const auto result = std::from_chars(text.data(), end, fast);
    if (result.ec == std::errc() && result.ptr == end && std::isfinite(fast)) return fast;
  }
  // Built only after both quick attempts have failed, so that ordinary fields do not pay for the
  // string. The heading comes from the file and is made valid UTF-8 before it is shown.
  const std::string where = "column " + std::to_string(column) +
                            (heading.empty() ? std::string() : " (" + validUtf8(heading) + ")");
  const std::string_view field = trim(text);
  if (field.empty()) throw InputError(path, line, where + ": the value is missing");
  double value = 0.0;
  if (parseDouble(field, value)) return value;
  // At most 40 bytes of the field are quoted. The cut may fall inside a character, which is one
  // more reason to pass the piece through validUtf8.
  const std::string shown = validUtf8(field.substr(0, 40));
  const std::string lower = lowerCase(field);
  if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos) {
    throw InputError(path, line, where + ": \"" + shown + "\" is not a finite number");
  }
  // A comma without a point, as in "45,3", suggests a decimal comma and earns the explanation.
  // "1,234.5" has both and gets the general message.
  if (field.find(',') != std::string_view::npos && field.find('.') == std::string_view::npos) {
    throw InputError(path, line,
                     where + ": \"" + shown +
                         "\" is not a number (numbers are read with a decimal point)");
  }
  // A number too large for a double (1e400) parses as out of range.
  throw InputError(path, line, where + ": \"" + shown + "\" is not a number");
}

bool pickColourColumns(const ColourColumns& columns, ColourData& data, std::vector<int>& picked) {
  // The order is the preference when a file holds several sets: X, Y, Z needs no conversion and
  // comes first.
  const struct {
    const int* set;
    ColourData data;
  } kOrder[] = {{columns.xyz, ColourData::kXyz},
                {columns.lab, ColourData::kLab},
                {columns.lch, ColourData::kLch}};
  for (const auto& candidate : kOrder) {
    // A negative index means that the column was not found. An incomplete set is passed over, so a
    // file with X and Y but no Z, and a full L*a*b*, is read as L*a*b*. If no set is complete,
    // data and picked keep their old contents.
    if (candidate.set[0] >= 0 && candidate.set[1] >= 0 && candidate.set[2] >= 0) {
      data = candidate.data;
      picked.assign(candidate.set, candidate.set + 3);
      return true;
    }
  }
  return false;
}

// Gives for example "10 nm from 400 nm to 700 nm". On a non-uniform grid the pitch is the largest
// step, and the text says so.
std::string describeGrid(const std::vector<double>& wavelengths) {
  const SpectralGrid grid = describeSpectralGrid(wavelengths.data(), wavelengths.size());
  if (!grid.valid) return "an unusable grid";
  const std::string range = " from " + nm(grid.first) + " to " + nm(grid.last);
  if (grid.uniform) return nm(grid.pitch) + range;
  return "non-uniform steps (largest " + nm(grid.pitch) + ")" + range;
}

void checkSpectralGrid(const std::string& path, int line,
                       const std::vector<double>& wavelengths) {
  if (wavelengths.size() < 2) {
    throw InputError(path, line, "a spectrum needs at least two wavelengths");
  }
  for (std::size_t i = 1; i < wavelengths.size(); ++i) {
    // Written as a negated comparison so that equal neighbours and NaN are refused too, not only
    // falling values.
    if (!(wavelengths[i] > wavelengths[i - 1])) {
      throw InputError(path, line,
                       "wavelengths must rise: " + nm(wavelengths[i]) + " follows " +
                           nm(wavelengths[i - 1]));
    }
  }
  const SpectralGrid grid = describeSpectralGrid(wavelengths.data(), wavelengths.size());
  // On a non-uniform grid this tests the largest step, so one wide gap is enough to refuse the
  // file. The small margin lets a pitch of 20 nm pass when its computation left a rounding error.
  if (grid.pitch > kCoarsestPitch + 1e-9) {
    throw InputError(path, line,
                     "spectra at " + describeGrid(wavelengths) +
                         ": a pitch above 20 nm is too coarse to compute colour from");
  }
  // Both ends must be reached: 400 to 700 nm is accepted exactly, while 410 to 700 nm is refused.
  if (grid.first > kShortestFirst || grid.last < kShortestLast) {
    throw InputError(path, line,
                     "spectra from " + nm(grid.first) + " to " + nm(grid.last) +
                         ": at least 400 to 700 nm must be measured");
  }
}

std::unique_ptr<FormatParser> makeParser(std::unique_ptr<TextInput> input) {
  const std::string name = lowerCase(input->name());
  // The name is copied and the head examined before input is moved into a parser; neither may be
  // fetched from input afterwards.
  const std::string_view head = input->head();
  const std::size_t first = head.find_first_not_of(" \t\r\n");
  const bool xml = first != std::string_view::npos && head[first] == '<';
  // XML is recognised first, by its content or its extension, and wins over the other tests.
  if (xml || endsWith(name, ".cxf") || endsWith(name, ".mxf")) {
    return makeCxfParser(std::move(input));
  }
  bool cgats = false;
  for (std::size_t at = head.find("BEGIN_DATA_FORMAT"); at != std::string_view::npos && !cgats;
       at = head.find("BEGIN_DATA_FORMAT", at + 1)) {
    // The keyword counts only at the start of the text or after white space. One embedded in a
    // longer word or directly after a quote does not, and the search goes on with the next
    // occurrence.
    cgats = at == 0 || head[at - 1] == '\n' || head[at - 1] == '\r' || head[at - 1] == ' ' ||
            head[at - 1] == '\t';
  }
  static const char* const kCgatsExtensions[] = {".ti1", ".ti2", ".ti3", ".cie",
                                                 ".sp",  ".it8", ".cgats"};
  for (const char* extension : kCgatsExtensions) cgats = cgats || endsWith(name, extension);
  // CSV is the fallback for whatever was not recognised, so an unknown file is refused, if at all,
  // by the CSV parser.
  return cgats ? makeCgatsParser(std::move(input)) : makeCsvParser(std::move(input));
}

SpecimenReader::SpecimenReader(std::unique_ptr<FormatParser> parser, const ReadOptions& options)
    : m_parser(std::move(parser)), m_options(options) {
  const ParsedHeader& header = m_parser->header();
  // Tristimulus data has neither a reflectance scale nor a wavelength grid, so the rest of the
  // setup does not apply.
  if (header.data != ColourData::kSpectrum) return;
  // Only a real contradiction is refused. A file that states fractions has a factor of 100, which
  // agrees with --fraction.
  if (options.fraction && header.scaleStated && header.toPercent != 100.0) {
    throw InputError(path(), 0,
                     "the file states its scale (" + header.scaleStatement +
                         "), which --fraction contradicts: drop --fraction");
  }
  m_scaleStated = header.scaleStated;
  // The file's own statement comes first, then the option, and without either the values are taken
  // as percent. A reading of 0.45 becomes 45 % with --fraction and stays 0.45 % without.
  m_toPercent = header.scaleStated ? header.toPercent : (options.fraction ? 100.0 : 1.0);
  checkGrid();
}

SpecimenReader::~SpecimenReader() = default;

const std::string& SpecimenReader::path() const { return m_parser->path(); }

ColourData SpecimenReader::data() const { return m_parser->header().data; }

SpecimenKind SpecimenReader::kind() const {
  return data() == ColourData::kSpectrum ? SpecimenKind::kSpectrum : SpecimenKind::kTristimulus;
}

const DeclaredConditions& SpecimenReader::declared() const {
  return m_parser->header().declared;
}

std::string SpecimenReader::origin(int line) const {
  return line > 0 ? path() + ":" + std::to_string(line) : path();
}

std::uint64_t SpecimenReader::bytesRead() const { return m_parser->bytesRead(); }
std::uint64_t SpecimenReader::fileSize() const { return m_parser->size(); }

void SpecimenReader::checkGrid() {
  const ParsedHeader& header = m_parser->header();
  m_wavelengths = header.wavelengths;
  checkSpectralGrid(path(), header.gridLine, m_wavelengths);
  const SpectralGrid grid = describeSpectralGrid(m_wavelengths.data(), m_wavelengths.size());
  // The range is narrowed to the grid steps that were really measured: with a step of 10 nm, data
  // from 395 to 703 nm gives 400 and 700. The margin of 1e-9 keeps an end that is a step but for
  // rounding from losing one.
  const double first = std::ceil(grid.first / kGridStepNm - 1e-9) * kGridStepNm;
  const double last = std::floor(grid.last / kGridStepNm + 1e-9) * kGridStepNm;
  m_firstNm = static_cast<int>(std::clamp(first, double{kGridFirstNm}, double{kGridLastNm}));
  m_lastNm = static_cast<int>(std::clamp(last, double{kGridFirstNm}, double{kGridLastNm}));
  const ResamplingMethod method =
      chooseResamplingMethod(grid, kGridFirstNm, kGridStepNm, kGridPoints);
  if (method == ResamplingMethod::kIdentity || method == ResamplingMethod::kDecimation) {
    // The index of the measured value each grid point takes (the ends carried outward).
    m_pick.resize(kGridPoints);
    for (std::size_t o = 0; o < kGridPoints; ++o) {
      const double at = kGridFirstNm + kGridStepNm * static_cast<double>(o);
      // The position of the grid point counted in measured steps. For data from 400 nm at 5 nm,
      // 410 nm gives 2, and 360 nm gives -8, which is clamped to 0 and so takes the first value.
      const double t = std::clamp((at - grid.first) / grid.pitch, 0.0,
                                  static_cast<double>(m_wavelengths.size() - 1));
      m_pick[o] = static_cast<std::size_t>(std::lround(t));
    }
    // Having as many values as grid points is not enough; point o must also take value o, or a
    // shifted range would be copied unshifted. Only then may convert() write straight into its
    // output.
    m_onGrid = m_wavelengths.size() == kGridPoints;
    for (std::size_t o = 0; o < kGridPoints && m_onGrid; ++o) m_onGrid = m_pick[o] == o;
  }
  // The other methods replace or select measured values, so the user is told once, when the file
  // is opened.
  if (method != ResamplingMethod::kIdentity) {
    std::fprintf(stderr, "tintrate: note: %s: spectra at %s resampled to 10 nm by %s\n",
                 validUtf8(path()).c_str(), describeGrid(m_wavelengths).c_str(),
                 resamplingMethodName(method));
  }
  m_percent.resize(m_wavelengths.size());
}

// Results go to the arguments and counts to the tally, and no member is changed. That is why the
// scratch vector is passed in: read() lends m_percent, while parseLines brings its own.
void SpecimenReader::convert(ParsedRecord& record, double* out, std::string& name,
                             std::vector<double>& percentValues, ParseTally& tally) const {
  const ParsedHeader& header = m_parser->header();
  if (header.data == ColourData::kSpectrum) {
    const std::size_t n = m_wavelengths.size();
    // The loops below index by wavelength, so the count must match. A mismatch is a fault in a
    // parser, not in the user's file, hence logic_error instead of InputError.
    if (record.values.size() != n) {
      throw std::logic_error("a parser returned the wrong number of values");
    }
    // In percent, straight into `out` where the values are on the library's grid; the range
    // is checked for all of them at once, the first one outside it named afterwards.
    double* percent = out;
    if (!m_onGrid) {
      percentValues.resize(n);
      percent = percentValues.data();
    }
    bool inRange = true;
    double largest = -HUGE_VAL;
    for (std::size_t i = 0; i < n; ++i) {
      const double value = record.values[i] * m_toPercent;
      percent[i] = value;
      // The tests are combined without branches, and a NaN fails both comparisons, so it counts as
      // out of range.
      inRange = inRange & (value >= kLowestPercent) & (value <= kHighestPercent);
      largest = std::max(largest, value);
    }
    if (!inRange) {
      for (std::size_t i = 0; i < n; ++i) {
        const double value = percent[i];
        if (value >= kLowestPercent && value <= kHighestPercent) continue;
        std::string hint;
        const double asPercent = record.values[i];
        // With --fraction a reading of 45 becomes 4500 %. As 45 itself lies within the limits, the
        // option is the likely cause and the message says so.
        if (m_options.fraction && !m_scaleStated && asPercent >= kLowestPercent &&
            asPercent <= kHighestPercent) {
          hint = "; the values look like percent: drop --fraction";
        } else if (m_scaleStated) {
          hint = " on the file's own scale (" + header.scaleStatement + ")";
        }
        // Formats that give each value a line of its own supply valueLines, so the message can
        // point at the value instead of the record.
        const int line = header.valueLines.empty() ? record.line : header.valueLines[i];
        throw InputError(path(), line,
                         "column " + std::to_string(header.columns[i]) + " (" +
                             validUtf8(header.columnNames[i]) + "): reflectance " +
                             percentText(value) + " % is outside -5 % to 200 %" + hint);
      }
    }
    // A filled m_pick means that measured values are copied by index; an empty one means that they
    // must be interpolated. On the library's grid neither is needed, since `out` already holds
    // them.
    if (!m_onGrid && !m_pick.empty()) {
      // On part of the grid or decimated: the measured values, as resampleSpectrum() takes
      // them.
      for (std::size_t o = 0; o < kGridPoints; ++o) out[o] = percentValues[m_pick[o]];
    } else if (!m_onGrid) {
      resampleSpectrum(m_wavelengths.data(), percentValues.data(), percentValues.size(),
                       kGridFirstNm, kGridStepNm, kGridPoints, out);
    }
    // Judged on all measured values before resampling. A spectrum that peaks at 0.87 is counted as
    // possibly a fraction but still accepted; finish() decides whether to warn.
    if (largest <= kFractionHint) {
      if (tally.fractionLooking == 0) {
        tally.firstFractionLooking =
            "\"" + validUtf8(record.name) + "\" (" + origin(record.line) + ")";
      }
      ++tally.fractionLooking;
    }
  } else if (header.data == ColourData::kXyz) {
    std::copy(record.values.begin(), record.values.begin() + 3, out);
  } else {
    // The conversion must be set before the first CIELAB or LCh record is read; X, Y, Z is copied
    // without it.
    if (!m_toXyz) throw std::logic_error("CIELAB data read without a conversion to XYZ");
    const double in[3] = {record.values[0], record.values[1], record.values[2]};
    if (!m_toXyz(header.data, in, out) || !std::isfinite(out[0]) || !std::isfinite(out[1]) ||
        !std::isfinite(out[2])) {
      throw InputError(path(), record.line,
                       std::string(header.data == ColourData::kLab ? "L*a*b*" : "L*C*h") +
                           " values that cannot be converted to X, Y, Z");
    }
  }
  bool converted = false;
  assignValidUtf8(record.name, name, &converted);
  // Only the first converted name of a tally is kept, as an example for the note, with its line.
  if (converted && !tally.converted) {
    tally.converted = true;
    tally.firstConverted = name;
    tally.firstConvertedLine = record.line;
  }
}

// Tallies must be handed over in file order, because the first one that has something to report
// supplies the specimen named in the messages.
void SpecimenReader::account(const ParseTally& tally) {
  if (tally.fractionLooking > 0) {
    // Tested before the count is raised, since a count of 0 is what marks that no example has been
    // stored yet.
    if (m_fractionLooking == 0) m_firstFractionLooking = tally.firstFractionLooking;
    m_fractionLooking += tally.fractionLooking;
  }
  if (tally.converted && !m_notedEncoding) {
    std::fprintf(stderr,
                 "tintrate: note: %s: names that are not UTF-8 are read as Windows-1252 "
                 "(first: \"%s\", line %d)\n",
                 validUtf8(path()).c_str(), tally.firstConverted.c_str(),
                 tally.firstConvertedLine);
    m_notedEncoding = true;
  }
}

bool SpecimenReader::read(SpecimenBlock& block, std::size_t capacity) {
  block.kind = kind();
  block.count = 0;
  // A capacity of 0 would read nothing, which looks like the end of the file and would trigger
  // finish().
  if (capacity == 0) capacity = 1;
  // Names and lines only grow, so a block used again keeps its strings and their memory. Entries
  // from block.count onwards may be left over from an earlier call.
  if (block.names.size() < capacity) block.names.resize(capacity);
  if (block.lines.size() < capacity) block.lines.resize(capacity);
  block.values.resize(capacity * block.stride());
  ParsedRecord record;
  while (block.count < capacity && m_parser->next(record)) {
    const std::size_t index = block.count;
    ParseTally tally;
    convert(record, block.values.data() + index * block.stride(), block.names[index], m_percent,
            tally);
    account(tally);
    block.lines[index] = record.line;
    ++block.count;
    ++m_specimens;
  }
  // The closing checks run only when a call finds no further record, so a caller has to read until
  // false is returned to get the warnings and the error for a file without measurements.
  if (block.count == 0) finish();
  return block.count > 0;
}

bool SpecimenReader::streamsLines() const {
  // CIELAB and LCh, which convert() sends through m_toXyz, are left to read() even when the parser
  // could deliver lines.
  return m_parser->streamsLines() &&
         (data() == ColourData::kSpectrum || data() == ColourData::kXyz);
}

bool SpecimenReader::readLines(RawLines& raw, std::size_t capacity) {
  raw.reset();
  if (capacity == 0) capacity = 1;
  try {
    m_parser->readDataLines(raw, capacity);
  } catch (...) {
    // The error is kept with the lines read before it, so that these can still be processed first,
    // and an earlier fault among them can be reported ahead of it.
    raw.error = std::current_exception();
  }
  // Specimens are counted here because parseLines is const and leaves the members alone.
  m_specimens += raw.count;
  // True is returned for an error without lines too, or the caller would take the failure for the
  // end of the file.
  return raw.count > 0 || raw.error != nullptr;
}

void SpecimenReader::parseLines(const RawLines& raw, std::size_t from, std::size_t to,
                                SpecimenBlock& block, std::size_t at, ParseTally& tally) const {
  ParsedRecord record;
  LineFields fields;
  std::vector<double> percent;
  const std::size_t stride = block.stride();
  for (std::size_t i = from; i < to; ++i) {
    const int line = raw.lineNumber(i);
    const std::size_t row = at + (i - from);
    m_parser->parseLine(raw.line(i), line, raw.ordinal(i), record, fields);
    convert(record, block.values.data() + row * stride, block.names[row], percent, tally);
    block.lines[row] = line;
  }
}

void SpecimenReader::finishLines() { finish(); }

void SpecimenReader::finish() {
  // read() may be called again after the end; the flag keeps the checks and warnings from being
  // repeated.
  if (m_finished) return;
  m_finished = true;
  if (m_specimens == 0) throw InputError(path(), 0, "the file holds no measurements");
  // The warning is only for spectra whose scale was assumed. With --fraction or a stated scale,
  // low values are simply dark samples.
  if (data() != ColourData::kSpectrum || m_options.fraction || m_scaleStated ||
      m_fractionLooking == 0) {
    return;
  }
  // If all 120 of 120 spectra are low, the whole file is probably in fractions and the option is
  // suggested. If only 3 of 120 are, the option would spoil the others, so the text asks for a
  // check and names the first one.
  if (m_fractionLooking == m_specimens) {
    std::fprintf(stderr,
                 "tintrate: warning: %s: every reflectance is at most 1.5 %%; if the values are "
                 "fractions of 1, pass --fraction\n",
                 validUtf8(path()).c_str());
  } else {
    std::fprintf(stderr,
                 "tintrate: warning: %s: %zu of %zu spectra, the first %s, stay at or below "
                 "1.5 %% while the others do not; check that the file does not mix fractions of "
                 "1 with percent\n",
                 validUtf8(path()).c_str(), m_fractionLooking, m_specimens,
                 m_firstFractionLooking.c_str());
  }
}

std::unique_ptr<SpecimenReader> openSpecimenReader(const std::string& path,
                                                   const ReadOptions& options) {
  return std::make_unique<SpecimenReader>(makeParser(TextInput::openFile(path)), options);
}

std::unique_ptr<SpecimenReader> openSpecimenText(const std::string& name, std::string text,
                                                 const ReadOptions& options, InputFormat format,
                                                 std::size_t readLimit) {
  // The name stands in for a path: it appears in messages, and with kDetect its extension helps
  // makeParser to choose. An explicit format skips that detection.
  auto input = TextInput::fromMemory(name, std::move(text), readLimit);
  switch (format) {
    case InputFormat::kCsv:
      return std::make_unique<SpecimenReader>(makeCsvParser(std::move(input)), options);
    case InputFormat::kCgats:
      return std::make_unique<SpecimenReader>(makeCgatsParser(std::move(input)), options);
    case InputFormat::kCxf:
      return std::make_unique<SpecimenReader>(makeCxfParser(std::move(input)), options);
    case InputFormat::kDetect:
      break;
  }
  return std::make_unique<SpecimenReader>(makeParser(std::move(input)), options);
}

}  // namespace tintrate::cli
