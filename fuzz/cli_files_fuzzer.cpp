// Fuzz harness of the tool's measurement files: the input's first byte picks a file format and
// a few options, the rest is the file. The harness writes it into its own folder, reads it as
// the tool does (readSpecimens; as an illuminant with readIlluminantSpd), runs the comparison of
// the first specimen with the others through a new facade, and writes the report as a table, as
// CSV and as JSON, the SVG pictures and the HTML page.
//
// Besides the sanitizers, the harness checks:
// - the readers fail only with InputError (the tool's "bad input" status);
// - every number of the report is finite or the invalid value, and the summary keeps no inf;
// - the JSON report parses, and the SVG documents and the HTML page are complete;
// - the reading thread's way (raw lines in blocks, read in pieces of a few bytes, each block
//   parsed in two ranges) gives the specimens, line numbers and error that read() gives.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Comparison.h"
#include "Errors.h"
#include "Html.h"
#include "OutputFile.h"
#include "PlotReport.h"
#include "PrivateFolder.h"
#include "ReadByLines.h"
#include "ReportWriter.h"
#include "SpecimenReader.h"
#include "Specimens.h"
#include "Svg.h"
#include "tintrate/TintrateControl.h"

namespace {

using namespace tintrate::cli;

/// The file formats the tool reads, by the file name they are given. A reader added to the tool
/// is fuzzed by adding its line here (and seeds in fuzz/corpus/cli_files_fuzzer/).
struct FileFormat {
  const char* name;
  const char* fileName;
};
const FileFormat kFormats[] = {
    {"CSV", "specimens.csv"},           {"CGATS", "specimens.cgats"},
    {"CGATS as .txt", "specimens.txt"}, {"CxF3", "specimens.cxf"},
    {"CxF3 as .mxf", "specimens.mxf"},
};
constexpr std::size_t kFormatCount = sizeof kFormats / sizeof kFormats[0];

std::string g_folder;  // this process's own folder, ending in '/'

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "cli_files_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

void checkNumber(double value, const char* what) {
  if (!std::isfinite(value) && value != tintrate::kInvalidValue) {
    fail("a reported number is neither finite nor the invalid value", what);
  }
}

void checkResult(const SpecimenResult& r) {
  for (const double v : r.values) checkNumber(v, "item value");
  for (const double v : r.lab) checkNumber(v, "L*a*b*");
  for (const double v : r.lch) checkNumber(v, "L*C*h");
}

/// Conditions chosen by the option byte: D65, then A and F11 for two or three conditions.
RunSetup setupFor(TintrateControl& control, std::uint8_t options, bool tristimulus) {
  RunSetup setup;
  setup.conditions.observer = (options & 2) ? 2 : 10;
  const int count = tristimulus ? 1 : 1 + (options >> 2) % 3;
  const char* const names[] = {"D65", "A", "F11"};
  for (int c = 0; c < count; ++c) {
    setup.conditions.illuminants.push_back(resolveIlluminant(control, names[c]));
  }
  setup.items = defaultItems(count);
  if (options & 16) setup.tolerances.push_back({-16001, 1.0});
  if (options & 32) {
    setup.cmcL = 1.0f;
    setup.cmcC = 1.0f;
  }
  return setup;
}

void compare(TintrateControl& control, const std::vector<Specimen>& specimens,
             std::uint8_t options) {
  const Catalogue catalogue(control);
  const RunSetup setup = setupFor(control, options, !specimens.front().spectrum.has_value());
  const std::vector<Specimen> samples(specimens.begin() + 1, specimens.end());
  const Report report = runComparison(control, catalogue, setup, specimens.front(), samples);
  checkResult(report.standard);
  for (const SpecimenResult& s : report.samples) checkResult(s);
  for (const SummaryRow& row : report.summary) {
    for (const double v : {row.mean, row.min, row.max, row.stdDev, row.passPercent}) {
      checkNumber(v, "summary");
    }
  }
  for (const Format format : {Format::kTable, Format::kCsv, Format::kJson}) {
    const std::string path = g_folder + "report";
    {
      const std::unique_ptr<OutputFile> file = OutputFile::open(path);
      const std::unique_ptr<TextReportSink> writer = makeReportWriter(format, *file);
      replay(report, {writer.get()});
      file->commit();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (format == Format::kJson && !nlohmann::json::accept(text)) fail("JSON report", text);
  }
  const std::string svg = renderSvg(report);
  if (svg.find("</svg>") == std::string::npos) fail("SVG", svg);
  // The pictures and the HTML page, fed as the tool feeds them.
  PlotSink plots;
  HtmlSink html;
  replay(report, {&plots, &html});
  if (plots.data() && renderSvgDocument(*plots.data()).find("</svg>") == std::string::npos) {
    fail("SVG document", "");
  }
  if (html.page().find("</html>") == std::string::npos) fail("HTML page", "");
}

// What a reader gives of a text: its specimens or the error that stopped it.
struct ReadOut {
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
  std::vector<int> lines;
  std::string error;
  bool operator==(const ReadOut&) const = default;
};

void append(ReadOut& out, const SpecimenBlock& block) {
  for (std::size_t i = 0; i < block.count; ++i) {
    out.names.push_back(block.names[i]);
    out.values.emplace_back(block.valuesOf(i), block.valuesOf(i) + block.stride());
    out.lines.push_back(block.lines[i]);
  }
}

// The text through read() (readLimit 0), or as compare's reading thread and workers take it
// (hostsupport::readRowsByLines, blocks of five) read in pieces of at most `readLimit` bytes.
// Nothing when the reader does not hand out lines (`streams` false).
ReadOut readOut(const FileFormat& format, const std::string& text, const ReadOptions& options,
                std::size_t readLimit, bool& streams) {
  ReadOut out;
  streams = false;
  try {
    const auto reader =
        openSpecimenText(format.fileName, text, options, InputFormat::kDetect, readLimit);
    streams = reader->streamsLines();
    if (!streams) return out;
    if (readLimit == 0) {
      SpecimenBlock block;
      while (reader->read(block, 5)) append(out, block);
    } else {
      tintrate::hostsupport::readRowsByLines(
          *reader, 5, [&](const SpecimenBlock& block) { append(out, block); });
    }
  } catch (const InputError& e) {
    out.error = e.what();
  }
  return out;
}

void checkRawLines(const FileFormat& format, const std::string& text, std::uint8_t options) {
  // Read in pieces, a text is told apart by its first 4096 bytes, not by all of it.
  if (text.size() > 4096) return;
  const std::size_t kReadLimits[] = {1, 3, 17, 4096};
  const ReadOptions readOptions{(options & 1) != 0};
  bool streams = false, streamsInPieces = false;
  const ReadOut whole = readOut(format, text, readOptions, 0, streams);
  const ReadOut inPieces =
      readOut(format, text, readOptions, kReadLimits[(options >> 6) & 3], streamsInPieces);
  if (streams != streamsInPieces) fail("raw lines", "one reader hands out lines, the other not");
  if (!(whole == inPieces)) {
    fail("raw lines", "read() gave \"" + whole.error + "\", the raw lines \"" + inPieces.error +
                          "\" (or other specimens)");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = tintrate::fuzz::privateFolder("tintrate-fuzz-files");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const FileFormat& format = kFormats[data[0] % kFormatCount];
  const std::uint8_t options = data[1];
  const std::string path = g_folder + format.fileName;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
  }
  try {
    const std::vector<Specimen> specimens = readSpecimens(path, ReadOptions{(options & 1) != 0});
    checkSameGrid(specimens);
    if (specimens.size() >= 2 && specimens.size() <= 64) {
      // A new facade for each input, as each run of the tool has its own.
      TintrateControl* control = TintrateControl::getTintrateControl();
      compare(*control, specimens, options);
      delete control;
    }
  } catch (const InputError&) {
    // Bad input is reported to the user; nothing else to check.
  }
  try {
    for (const double v : readIlluminantSpd(path)) checkNumber(v, "illuminant value");
  } catch (const InputError&) {
  }
  checkRawLines(format, std::string(reinterpret_cast<const char*>(data + 2), size - 2), options);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return 0;
}
