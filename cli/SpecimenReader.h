// Streaming reading of measurement files. A reader opened on one file hands out its specimens
// block by block in file order, each block's values contiguous and on the library's grid, so
// that a batch of any size is read with constant memory:
//
//   auto reader = openSpecimenReader("batch.ti3", options);
//   SpecimenBlock block;
//   while (reader->read(block, 4096)) {
//     compare(block.values.data(), block.count);   // block.count × block.stride() values
//   }
//
// Formats (told apart by content, then by extension): CSV, CGATS.17 text (as spectrophotometer
// software and ArgyllCMS write it) and CxF3 (ISO 17972-1, .cxf/.mxf). What the readers accept
// and refuse is described in README.md ("Input files").
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TextInput.h"

namespace tintrate::cli {

/// The library's reflectance grid: 43 values, 360 to 780 nm in 10 nm steps.
inline constexpr int kGridFirstNm = 360;
inline constexpr int kGridLastNm = 780;
inline constexpr int kGridStepNm = 10;
inline constexpr std::size_t kGridPoints = 43;

/// What the reader hands out per specimen.
enum class SpecimenKind {
  kSpectrum,     ///< 43 reflectances in percent on the library's grid
  kTristimulus,  ///< X, Y, Z (perfect white Y = 100)
};

/// The colour values a file holds, before conversion.
enum class ColourData { kSpectrum, kXyz, kLab, kLch };

struct ReadOptions {
  bool fraction = false;  ///< --fraction: reflectance given as fractions of 1
};

/// What a file states about the illuminant and observer of its colour values; empty / 0 where
/// it says nothing.
struct DeclaredConditions {
  std::string illuminant;  ///< as the file writes it ("D50")
  int observer = 0;        ///< 2 or 10
  int line = 0;            ///< where it says so, for messages
};

/// Converts a CIELAB (kLab) or CIE LCh (kLch) triple to X, Y, Z; false when it cannot.
using ToXyz = std::function<bool(ColourData from, const double in[3], double xyz[3])>;

/// Specimens in file order. The vectors keep their capacity between reads.
struct SpecimenBlock {
  SpecimenKind kind = SpecimenKind::kSpectrum;
  std::size_t count = 0;
  std::vector<std::string> names;  ///< names[0 .. count − 1], valid UTF-8
  std::vector<int> lines;          ///< line of each specimen's data in the file (0: none)
  /// count × stride() values: reflectance in percent at 360, 370 … 780 nm (the measured end
  /// values carried outward), or X, Y, Z.
  std::vector<double> values;

  std::size_t stride() const { return kind == SpecimenKind::kSpectrum ? kGridPoints : 3; }
  const double* valuesOf(std::size_t i) const { return values.data() + i * stride(); }
};

/// Data lines as the reading thread found them, not yet parsed: the bytes of the file as read
/// into the block's own buffer, and where each line lies in them. Line i is at file line
/// lineNumber(i) and is specimen number ordinal(i) of the file. `error` is what stopped the
/// reading after these lines, if anything.
struct RawLines {
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
  };

  std::size_t count = 0;
  TextBlock text;
  std::vector<Span> spans;  // [0, count) in use
  int firstLine = 0;        // file line of line 0
  std::vector<int> lines;   // file line of every line; empty while they follow firstLine
  std::size_t firstOrdinal = 0;
  std::exception_ptr error;

  std::string_view line(std::size_t i) const { return text.text(spans[i].begin, spans[i].end); }
  int lineNumber(std::size_t i) const {
    return lines.empty() ? firstLine + static_cast<int>(i) : lines[i];
  }
  std::size_t ordinal(std::size_t i) const { return firstOrdinal + i; }

  void reset() {
    count = 0;
    lines.clear();
    error = nullptr;
  }
  /// Line text.text(begin, end), at file line `number`.
  void add(std::size_t begin, std::size_t end, int number) {
    if (count == spans.size()) spans.resize(std::max<std::size_t>(64, 2 * count));
    if (count == 0) {
      firstLine = number;
    } else if (lines.empty() && number != firstLine + static_cast<int>(count)) {
      // A line between data lines (blank, a comment): the numbers are kept one by one.
      for (std::size_t i = 0; i < count; ++i) lines.push_back(firstLine + static_cast<int>(i));
    }
    if (!lines.empty()) lines.push_back(number);
    spans[count] = {begin, end};
    ++count;
  }
};

/// What parsing a run of specimens noticed, handed back to the reader in file order.
struct ParseTally {
  std::size_t fractionLooking = 0;  ///< spectra whose reflectance stays ≤ 1.5 %
  std::string firstFractionLooking;
  bool converted = false;  ///< a name was not UTF-8
  std::string firstConverted;
  int firstConvertedLine = 0;
};

class FormatParser;
struct ParsedRecord;

/// One open measurement file. Every error throws InputError naming the file and, where there is
/// one, the line (and column) in the tool's own words.
class SpecimenReader {
 public:
  SpecimenReader(std::unique_ptr<FormatParser> parser, const ReadOptions& options);
  ~SpecimenReader();
  SpecimenReader(const SpecimenReader&) = delete;
  SpecimenReader& operator=(const SpecimenReader&) = delete;

  const std::string& path() const;
  SpecimenKind kind() const;
  ColourData data() const;
  /// Spectra: the measured part of the 10 nm grid (for instance 400 … 700); 0 for tristimulus
  /// data.
  int measuredFirstNm() const { return m_firstNm; }
  int measuredLastNm() const { return m_lastNm; }
  /// The file's own statement of illuminant and observer (CGATS keywords, CxF3 TristimulusSpec).
  const DeclaredConditions& declared() const;
  /// The conversion of CIELAB and LCh data; needed before read() when data() is kLab or kLch.
  void setToXyz(ToXyz convert) { m_toXyz = std::move(convert); }

  /// Replaces the content of `block` with the next specimens, at most `capacity` (≥ 1) of
  /// them; false, with block.count = 0, when the file holds no more.
  bool read(SpecimenBlock& block, std::size_t capacity);

  /// Parsing on other threads, for files of one specimen per line (CSV rows, CGATS) holding
  /// spectra or X, Y, Z: readLines() (the reading thread) hands out raw lines in file order,
  /// parseLines() (any thread, several at once) turns a range of them into the block's rows
  /// exactly as read() would, account() (one thread, in file order) takes back what each range
  /// noticed, and finishLines() makes the end-of-file checks once the last range is accounted.
  bool streamsLines() const;
  /// The next data lines, at most `capacity`; false when there are none and nothing went wrong.
  bool readLines(RawLines& raw, std::size_t capacity);
  /// Rows [at, at + to − from) of `block` (sized for at least that many rows of kind()) from
  /// lines [from, to). Throws InputError at the first line that cannot be read.
  void parseLines(const RawLines& raw, std::size_t from, std::size_t to, SpecimenBlock& block,
                  std::size_t at, ParseTally& tally) const;
  void account(const ParseTally& tally);
  void finishLines();

  /// "FILE:LINE" (or "FILE" for line 0), for messages about one specimen.
  std::string origin(int line) const;
  /// Bytes read so far and the file's size (0 when unknown), for progress reports.
  std::uint64_t bytesRead() const;
  std::uint64_t fileSize() const;

 private:
  void checkGrid();
  void finish();
  // One record into `out` and its name into `name`; `percent` is scratch.
  void convert(ParsedRecord& record, double* out, std::string& name, std::vector<double>& percent,
               ParseTally& tally) const;

  std::unique_ptr<FormatParser> m_parser;
  ReadOptions m_options;
  ToXyz m_toXyz;
  int m_firstNm = 0;
  int m_lastNm = 0;
  double m_toPercent = 1.0;
  bool m_scaleStated = false;
  std::vector<double> m_wavelengths;
  std::vector<double> m_percent;    // one specimen's values in percent, before resampling
  std::vector<std::size_t> m_pick;  // identity and decimation: the value each grid point takes
  bool m_onGrid = false;            // the values are the library's grid, each in its place
  std::size_t m_specimens = 0;
  std::size_t m_fractionLooking = 0;  // specimens whose reflectance stays ≤ 1.5 %
  std::string m_firstFractionLooking;
  bool m_notedEncoding = false;
  bool m_finished = false;
};

/// Opens a measurement file and reads its header. Prints a note on standard error when its
/// spectra are resampled onto the library's grid.
std::unique_ptr<SpecimenReader> openSpecimenReader(const std::string& path,
                                                   const ReadOptions& options);
/// The input formats; kDetect tells them apart by content, then by the name's extension.
enum class InputFormat { kDetect, kCsv, kCgats, kCxf };

/// The same for text in memory; `name` is used in messages. The fuzz harnesses enter the
/// readers here, one line per format:
///   auto reader = openSpecimenText("fuzz", text, {}, InputFormat::kCgats);
///   reader->setToXyz(anyConversion);  // CIELAB and LCh data need one
///   while (reader->read(block, 64)) {}
/// With `readLimit` > 0 the text is taken as a file read in pieces of at most that many bytes
/// (TextInput::fromMemory).
std::unique_ptr<SpecimenReader> openSpecimenText(const std::string& name, std::string text,
                                                 const ReadOptions& options,
                                                 InputFormat format = InputFormat::kDetect,
                                                 std::size_t readLimit = 0);

}  // namespace tintrate::cli
