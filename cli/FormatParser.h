// The format parsers behind SpecimenReader: each reads one file format's header and then hands
// out one specimen's raw values at a time, in the file's own units. Scales, ranges, resampling,
// names and conversions are the reader's (SpecimenReader.cpp), the same for every format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SpecimenReader.h"
#include "TextInput.h"

namespace tintrate::cli {

/// What a file holds, known once its header is read.
struct ParsedHeader {
  ColourData data = ColourData::kSpectrum;
  std::vector<double> wavelengths;       ///< spectra: nm of each value, rising
  std::vector<int> columns;              ///< column (from 1) of each value, for messages
  std::vector<std::string> columnNames;  ///< heading of each value's column, for messages
  int gridLine = 0;                      ///< the line that names the wavelengths
  std::vector<int> valueLines;  ///< line of each value, where values are not one per line
  double toPercent = 1.0;                ///< factor to percent stated by the file itself
  bool scaleStated = false;
  std::string scaleStatement;  ///< how the file states its scale, for messages
  DeclaredConditions declared;
};

/// One specimen as read: its name as the file writes it, the line of its data and its values
/// (one per wavelength, or three).
struct ParsedRecord {
  std::string name;
  int line = 0;
  std::vector<double> values;
};

/// A count the reading thread raises for every line while workers parse other lines with the
/// parser's read-only members: kept on a cache line of its own, so that the workers' reads do
/// not wait for the reading thread's writes.
struct alignas(64) LineCount {
  std::size_t value = 0;
};

/// Scratch space of one thread's line parsing.
struct LineFields {
  std::vector<std::string_view> fields;
  std::string scratch;
  std::vector<double> divisors;  // the quick CSV row reader's powers of ten, one per value
};

class FormatParser {
 public:
  virtual ~FormatParser() = default;
  virtual const ParsedHeader& header() const = 0;
  /// The next specimen; false at the end of the file. Throws InputError.
  virtual bool next(ParsedRecord& record) = 0;

  /// Formats read one specimen per line can hand out their data lines unparsed, so that other
  /// threads parse them: readDataLines() reads the next ones on the reading thread, and
  /// parseLine() turns one into a record on any thread. next() is the two in one.
  virtual bool streamsLines() const { return false; }
  /// The next data lines into `raw` (reset, its buffers kept), at most `capacity` of them, with
  /// raw.firstOrdinal the specimen number (from 1) of the first; none at the end of the file.
  /// Throws InputError for what lies between lines, such as a missing END_DATA, after adding
  /// the lines before it.
  virtual void readDataLines(RawLines& /*raw*/, std::size_t /*capacity*/) {}
  /// One data line as a record; safe on any thread. Throws InputError.
  virtual void parseLine(std::string_view /*line*/, int /*number*/, std::size_t /*ordinal*/,
                         ParsedRecord& /*record*/, LineFields& /*fields*/) const {}
  const std::string& path() const { return m_input->name(); }
  std::uint64_t bytesRead() const { return m_input->bytesRead(); }
  std::uint64_t size() const { return m_input->size(); }

 protected:
  explicit FormatParser(std::unique_ptr<TextInput> input) : m_input(std::move(input)) {}
  std::unique_ptr<TextInput> m_input;
};

std::unique_ptr<FormatParser> makeCsvParser(std::unique_ptr<TextInput> input);
std::unique_ptr<FormatParser> makeCgatsParser(std::unique_ptr<TextInput> input);
std::unique_ptr<FormatParser> makeCxfParser(std::unique_ptr<TextInput> input);

/// The parser for a file's format, told by its content and then by its extension.
std::unique_ptr<FormatParser> makeParser(std::unique_ptr<TextInput> input);

/// Throws InputError naming the file unless the wavelengths are a grid spectra can be taken
/// from: rising, a pitch (the largest step) of at most 20 nm, covering at least 400–700 nm.
void checkSpectralGrid(const std::string& path, int line, const std::vector<double>& wavelengths);

/// "5 nm from 380 to 730 nm" or "non-uniform steps (largest 7 nm) from 380 to 730 nm".
std::string describeGrid(const std::vector<double>& wavelengths);

/// A whole field as a number ("not a number" and non-finite values throw InputError naming the
/// file, line and column).
double parseNumberField(const std::string& path, int line, int column, std::string_view heading,
                        std::string_view text);

/// Columns (from 0) of X, Y, Z, of L*, a*, b* and of L*, C*, h in a table; −1 where absent.
struct ColourColumns {
  int xyz[3] = {-1, -1, -1};
  int lab[3] = {-1, -1, -1};
  int lch[3] = {-1, -1, -1};
};

/// The first complete set in the order X, Y, Z; L*, a*, b*; L*, C*, h: its kind into `data`
/// and its three columns into `picked`. False when no set is complete.
bool pickColourColumns(const ColourColumns& columns, ColourData& data, std::vector<int>& picked);

/// The wavelength a column heading or field name names ("550", "550nm", "nm550", "SPEC_550",
/// "SPECTRAL_550", "SPECTRAL_NM_550", "R_550", "R550"), or 0.
double wavelengthOfHeading(std::string_view heading);

}  // namespace tintrate::cli
