// Fuzz harness of the tool's measurement files: the input's first byte picks a file format and
// a few options, the rest is the file. The harness writes it into its own folder, reads it as
// the tool does (readSpecimens; as an illuminant with readIlluminantSpd), runs the comparison of
// the first specimen with the others through a new facade, and writes the report as a table, as
// CSV and as JSON, the SVG pictures and the HTML page.
//
// Besides the sanitizers, the harness checks:
// - the readers fail only with InputError (the tool's "bad input" status);
// - every number of the report is finite or the invalid value, and the summary keeps no inf;
// - the JSON report parses, and the SVG documents and the HTML page are complete.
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
#include "ReportWriter.h"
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
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return 0;
}
