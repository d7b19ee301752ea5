/*
 * Carries out the command line's subcommands: the demo and compare reports, the item list, the
 * quick colour conversion, and setting or listing user illuminants. The run functions check their
 * option text, throw InputError for values they reject and otherwise return the exit status. They
 * work on one control object that keeps its settings and data between calls, so conditions have to
 * be set before anything is computed. The two comparison commands fill a RunSetup and a list of
 * specimen streams and hand both to report(), which runs the comparison and commits the output
 * files. The others build rows and print them to standard output.
 */
#include "Commands.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Catalogue.h"
#include "Comparison.h"
#include "DemoData.h"
#include "Errors.h"
#include "Html.h"
#include "Numbers.h"
#include "OutputFile.h"
#include "PlotMarkup.h"
#include "PlotReport.h"
#include "ReportWriter.h"
#include "Specimens.h"
#include "Svg.h"
#include "TextInput.h"
#include "tintrate/BatchComparison.h"
#include "tintrate/TintrateControl.h"

namespace tintrate::cli {

namespace {

// One illuminant makes one condition. The message in runCompare spells this limit out as "three"
// and has to change with it.
constexpr int kMaxConditions = 3;
// Slots count from 1, so slot s has illuminant id 17 + s - 1, which gives ids 17 to 19. The
// message in runIlluminantSet lists the slots by hand.
constexpr int kUserSlots = 3;
constexpr int kFirstUserIlluminant = 17;
// runIlluminantList reads this many doubles through a bare pointer from the control, so the value
// must not exceed the length of the curve behind it.
constexpr int kSpdValues = 85;
// The verdict when no --tolerance is given: ΔE CMC(l:c) under condition 1 at most 1.0.
constexpr double kDefaultTolerance = 1.0;
// By the id scheme ±(10000 n + |c|) this is code -6001 under condition 1.
constexpr int kDefaultToleranceId = -16001;
// The path built from this name appears in messages; it is not passed to the control when an
// illuminant is stored.
const char* const kUserIlluminantFile = "UserIlluminant";

// Callers get a reference to an object they do not own, and what one of them sets on it is what
// the next one finds.
TintrateControl& facade() { return *TintrateControl::getTintrateControl(); }

// Splits at the first colon, so "2:1" gives l = 2 and c = 1. Both outputs are assigned after all
// checks, so they keep their old values when this throws.
void parseCmc(const std::string& text, float& l, float& c) {
  const std::size_t colon = text.find(':');
  double dl = 0.0, dc = 0.0;
  // The test for a missing colon has to come first: npos + 1 wraps to 0, and both substr calls
  // would then take the whole text.
  if (colon == std::string::npos || !parseDouble(text.substr(0, colon), dl) ||
      !parseDouble(text.substr(colon + 1), dc) || dl <= 0 || dc <= 0) {
    throw InputError("--cmc: expected L:C with two positive numbers, got \"" + text + "\"");
  }
  l = static_cast<float>(dl);
  c = static_cast<float>(dc);
}

// Call this once the conditions and the items are in the setup. The number of conditions is passed
// to parseTolerance, and the loop at the end compares against the items already chosen; items
// assigned later would drop the ones added here.
void addTolerances(const Catalogue& catalogue, const std::vector<std::string>& arguments,
                   RunSetup& setup) {
  const int conditions = static_cast<int>(setup.conditions.illuminants.size());
  // The default stands in only when no tolerance is given; a single argument replaces it instead
  // of adding to it.
  if (arguments.empty()) setup.tolerances.push_back({kDefaultToleranceId, kDefaultTolerance});
  for (const std::string& argument : arguments) {
    // One argument can stand for several tolerances, for instance one for each of several
    // conditions.
    for (const Tolerance& t : parseTolerance(catalogue, argument, conditions)) {
      setup.tolerances.push_back(t);
    }
  }
  // A judged item is always reported.
  for (const Tolerance& t : setup.tolerances) {
    // The scan includes ids appended earlier in this loop, so two tolerances on the same missing
    // item add it once.
    bool present = false;
    for (const int id : setup.items) present = present || id == t.id;
    if (!present) setup.items.push_back(t.id);
  }
}

// The parametric factors the library applies to ΔE94 and ΔE00, for the pictures.
DeltaEFactors deltaEFactors() {
  DeltaEFactors factors;
  facade().getDeltaE94(factors.cie94[0], factors.cie94[1], factors.cie94[2]);
  facade().getDeltaE00(factors.ciede2000[0], factors.ciede2000[1], factors.ciede2000[2]);
  return factors;
}

// Runs the comparison into the report file (or standard output) and, with --svg and --html,
// the picture and the page.
RunTotals report(TintrateControl& control, const Catalogue& catalogue, const RunSetup& setup,
                 const std::function<std::string(const std::string&)>& title,
                 std::vector<std::unique_ptr<SpecimenStream>>& sources,
                 const ReportOptions& options, Format format) {
  // The memory of the summary's values is given back while the outputs are committed.
  AfterRun afterRun;
  // The options hold a bare pointer to afterRun, which therefore has to outlive the run. As the
  // first local it is also destroyed last, after the sinks and the outputs.
  RunOptions run;
  run.afterRun = &afterRun;
  run.threads = options.threads;
  run.summary = !options.noSummary;
  // The page needs the picture data too, so either option turns it on.
  run.picture = !options.svg.empty() || !options.html.empty();
  // Every output is written before any replaces what was there.
  OutputSet outputs;
  // Null means the output was not asked for. The pointers are kept across further add() calls, so
  // OutputSet must not move the files it already holds.
  OutputFile* picture = options.svg.empty() ? nullptr : &outputs.add(options.svg);
  OutputFile* page = options.html.empty() ? nullptr : &outputs.add(options.html);
  // The report is added even when no name was given. In the thread setting below, 0 stands for the
  // default count, so a machine whose default is 1 also goes without the write-back thread.
  OutputFile& reportFile = outputs.add(options.output);
  // One thread does it all when one is asked for.
  reportFile.setWriteBackThread(
      (options.threads == 0 ? BatchComparison::defaultThreadCount() : options.threads) > 1);
  // Declared after the outputs, so it is destroyed before the file it was made for.
  const std::unique_ptr<TextReportSink> writer = makeReportWriter(format, reportFile);
  PlotSink plots(deltaEFactors());
  HtmlSink html(deltaEFactors());
  // The sinks are bare pointers to locals of this function. The text report is always among them;
  // the other two join on request.
  std::vector<ReportSink*> sinks{writer.get()};
  if (!options.svg.empty()) sinks.push_back(&plots);
  if (!options.html.empty()) sinks.push_back(&html);
  const RunTotals totals = runComparison(control, catalogue, setup, title, sources, sinks, run);
  // data() has to be tested before it is dereferenced; without plot data nothing is written to the
  // picture.
  if (picture != nullptr && plots.data()) picture->write(renderSvgDocument(*plots.data()));
  if (page != nullptr) page->write(html.page());
  // This stays last: an exception from the run or from rendering leaves the function before
  // anything is committed.
  outputs.commitAll();
  return totals;
}

// The result keeps its trailing slash so that a file name can be appended directly:
// "/opt/bin/tool" gives "/opt/bin/".
std::string executableFolder() {
  char buffer[PATH_MAX];
  // readlink does not terminate the text with a zero, which is why the string below is built from
  // the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // Falls back to the current directory when the link cannot be read.
  if (n <= 0) return "./";
  std::string path(buffer, static_cast<std::size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1);
}

// The fifteen values of the quick conversion, with the item whose decimal places they take.
struct QuickValue {
  const char* space;
  const char* component;
  int decimalsId;
};
// The order matters: names, keys and decimals are matched by position with the values from
// getCalculateData. The space is part of the JSON key because components repeat, as Y does in "XYZ
// Y" and "Yxy Y".
constexpr QuickValue kQuickValues[] = {
    {"XYZ", "X", 11001},        {"XYZ", "Y", 11002},        {"XYZ", "Z", 11003},
    {"L*a*b*", "L*", 11101},    {"L*a*b*", "a*", 11102},    {"L*a*b*", "b*", 11103},
    {"Hunter Lab", "L", 11601}, {"Hunter Lab", "a", 11602}, {"Hunter Lab", "b", 11603},
    {"Yxy", "Y", 11301},        {"Yxy", "x", 11302},        {"Yxy", "y", 11303},
    {"L*u'v'", "L*", 11101},    {"L*u'v'", "u'", 11502},    {"L*u'v'", "v'", 11503},
};

// The marker for a missing value is compared exactly, so values must arrive here without prior
// arithmetic or rounding.
std::string valueText(double value, int decimals) {
  return value == kInvalidValue ? "n/a" : formatFixed(value, decimals);
}

// Needs one name per row, and at least as many decimals and keys as a row has values; the header
// has one cell more, for the name column. A missing value becomes null in JSON, an empty cell in
// CSV and "n/a" in the table.
std::string writeRows(const std::vector<std::string>& header,
                      const std::vector<std::vector<double>>& rows,
                      const std::vector<std::string>& names, const std::vector<int>& decimals,
                      const std::vector<std::string>& keys, Format format) {
  if (format == Format::kJson) {
    nlohmann::json out = nlohmann::json::array();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      nlohmann::json object;
      // A conversion of typed numbers has no name, and its object then has no "name" member.
      if (!names[r].empty()) object["name"] = names[r];
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        // The value is rounded but stays a number, so 41.2 with two decimals is not padded to
        // 41.20 as text would be. The object sorts its keys, so they do not follow the column
        // order.
        object[keys[c]] = rows[r][c] == kInvalidValue
                              ? nlohmann::json(nullptr)
                              : nlohmann::json(roundTo(rows[r][c], decimals[c]));
      }
      out.push_back(object);
    }
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw.
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  }
  std::vector<std::vector<std::string>> table{header};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::string> line{names[r]};
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      line.push_back(format == Format::kCsv && rows[r][c] == kInvalidValue
                         ? ""
                         : valueText(rows[r][c], decimals[c]));
    }
    table.push_back(line);
  }
  if (format == Format::kCsv) {
    std::string text;
    for (const auto& line : table) text += csvLine(line);
    return text;
  }
  return alignedTable(table);
}

}  // namespace

// Follows the same path as runCompare but with built-in specimens and fixed conditions. It returns
// 0 whatever the verdicts are.
int runDemo(const ReportOptions& options) {
  const Format format = parseFormat(options.format);
  TintrateControl& control = facade();
  const Catalogue catalogue(control);
  RunSetup setup;
  setup.conditions.observer = 10;
  // The position sets the condition number: D65 is condition 1, A is 2 and F11 is 3. The default
  // tolerance therefore judges under D65.
  for (const char* name : {"D65", "A", "F11"}) {
    setup.conditions.illuminants.push_back(resolveIlluminant(control, name));
  }
  parseCmc(options.cmc, setup.cmcL, setup.cmcC);
  setup.items = defaultItems(static_cast<int>(setup.conditions.illuminants.size()));
  addTolerances(catalogue, options.tolerances, setup);

  std::vector<Specimen> specimens;
  for (const DemoSpecimen& demo : kDemoSpecimens) {
    Spectrum spectrum{kDemoStart, kDemoEnd, {demo.percent.begin(), demo.percent.end()}};
    specimens.push_back({demo.name, "demo", spectrum, std::nullopt});
  }
  std::vector<std::unique_ptr<SpecimenStream>> sources;
  sources.push_back(memoryStream("demo", std::move(specimens)));
  report(
      control, catalogue, setup,
      [](const std::string&) { return "Tintrate demo: a tan standard and three batch samples"; },
      sources, options, format);
  return 0;
}

// Checks the format, the files and the number of illuminants before opening anything, so a mistake
// there costs no reading.
int runCompare(const CompareOptions& options) {
  const Format format = parseFormat(options.report.format);
  if (options.files.empty()) throw InputError("compare: give the standard's file");
  if (options.illuminants.size() > static_cast<std::size_t>(kMaxConditions)) {
    throw InputError("--illuminant: at most three illuminants (conditions 1 to 3)");
  }
  const ReadOptions readOptions{options.fraction};
  // All files are opened before the conditions are chosen, because chooseConditions takes the
  // readers into account.
  std::vector<std::unique_ptr<SpecimenReader>> readers;
  for (const std::string& file : options.files) {
    readers.push_back(openSpecimenReader(file, readOptions));
  }
  TintrateControl& control = facade();
  RunSetup setup;
  setup.conditions = chooseConditions(control, readers, options.observer, options.illuminants);
  // Uses the first illuminant, that is condition 1, so the chosen conditions must hold at least
  // one.
  const ToXyz toXyz =
      libraryToXyz(control, setup.conditions.observer, setup.conditions.illuminants.front().id);
  // The samples stream from the files; a standard chosen by name comes out of the first file,
  // which is then read whole.
  std::vector<std::unique_ptr<SpecimenStream>> streams;
  for (std::size_t f = 0; f < readers.size(); ++f) {
    // Has to happen before specimens are read and before the reader is moved into a stream.
    readers[f]->setToXyz(toXyz);
    if (f == 0 && !options.standard.empty()) {
      std::vector<Specimen> first = readAllSpecimens(*readers[f]);
      const std::size_t count = first.size();
      moveStandardFirst(first, count, options.standard);
      streams.push_back(memoryStream(readers[f]->path(), std::move(first)));
    } else {
      // The stream takes the reader over and leaves a null pointer in the list, so readers must
      // not be used after this loop.
      streams.push_back(readerStream(std::move(readers[f])));
    }
  }
  const Catalogue catalogue(control);
  const int conditions = static_cast<int>(setup.conditions.illuminants.size());
  parseCmc(options.report.cmc, setup.cmcL, setup.cmcC);
  // Items that are asked for replace the default set, and one argument may resolve to several ids.
  if (options.items.empty()) {
    setup.items = defaultItems(conditions);
  } else {
    for (const std::string& argument : options.items) {
      for (const int id : resolveItems(catalogue, argument, conditions)) setup.items.push_back(id);
    }
  }
  addTolerances(catalogue, options.report.tolerances, setup);

  // The title names the first file alone, even when samples come from several.
  const std::string file = validUtf8(fileNameOf(options.files.front()));
  const RunTotals totals = report(
      control, catalogue, setup,
      [&](const std::string& standard) {
        return "Comparison with " + standard + " (" + file + ")";
      },
      streams, options.report, format);
  // With check set, 9 passed out of 10 samples gives kExitFailure. With no samples at all the two
  // counts are equal and the result is 0.
  return options.check && totals.passed != totals.samples ? kExitFailure : 0;
}

int runItems(const std::string& formatText) {
  const Format format = parseFormat(formatText);
  TintrateControl& control = facade();
  const Catalogue catalogue(control);
  // Turns a bare code into its id under condition 1, keeping the sign outside the sum: 1101
  // becomes 11101 and -6001 becomes -16001.
  const auto decimalsOf = [&](int code) {
    return control.getSignificantFigure(code < 0 ? -(10000 + -code) : 10000 + code);
  };
  if (format == Format::kJson) {
    nlohmann::json root;
    nlohmann::json items = nlohmann::json::array();
    for (const ItemMap& entry : catalogue.entries()) {
      items.push_back({{"code", entry.id},
                       {"name", entry.name},
                       {"shortName", catalogue.shortName(entry.id)},
                       {"decimals", decimalsOf(entry.id)}});
    }
    root["items"] = items;
    // The JSON lists carry the control's entries unfiltered, whereas the text output below skips
    // an observer with id 0.
    const auto list = [](const std::vector<ItemMap>& entries) {
      nlohmann::json out = nlohmann::json::array();
      for (const ItemMap& e : entries) out.push_back({{"id", e.id}, {"name", e.name}});
      return out;
    };
    root["observers"] = list(control.getObserverList());
    root["illuminants"] = list(control.getIlluminantList());
    std::cout << root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return 0;
  }
  std::vector<std::vector<std::string>> rows{{"code", "short name", "decimals", "name"}};
  for (const ItemMap& entry : catalogue.entries()) {
    rows.push_back({std::to_string(entry.id), catalogue.shortName(entry.id),
                    std::to_string(decimalsOf(entry.id)), entry.name});
  }
  if (format == Format::kCsv) {
    std::string text;
    for (const auto& row : rows) text += csvLine(row);
    std::cout << text;
    return 0;
  }
  // The bytes C2 B1 are the plus-minus sign in UTF-8.
  std::string text =
      "Items (ask for code c under condition n with the id \xC2\xB1(10000 n + |c|),"
      " e.g. 11101 is L* under condition 1)\n\n";
  text += alignedTable(rows, rows.front().size());
  text += "\nObservers:";
  for (const ItemMap& e : control.getObserverList()) {
    if (e.id != 0) text += " " + std::to_string(e.id) + " (" + e.name + ")";
  }
  text += "\nIlluminants: see tintrate illuminant list\n";
  std::cout << text;
  return 0;
}

namespace {

// The rows of a conversion as the writers take them.
struct ConvertTable {
  // Starts with the cell for the name column, so a complete header is one longer than keys and
  // decimals.
  std::vector<std::string> header{""};
  std::vector<std::string> keys;
  std::vector<int> decimals;
  std::vector<std::vector<double>> rows;
  std::vector<std::string> names;
};

// The input of a conversion: the specimens of one file (from spectrum) or three numbers.
void readConvertInput(const ConvertOptions& options, std::vector<Specimen>& spectra,
                      std::array<double, 3>& input) {
  if (options.from == "spectrum") {
    if (options.values.size() != 1) throw InputError("convert spectrum: give one file");
    spectra = readSpecimens(options.values.front(), ReadOptions{options.fraction});
    for (const Specimen& s : spectra) {
      // Checked for the whole file up front, because quickConversions dereferences each spectrum
      // without a test.
      if (!s.spectrum) throw InputError(s.origin + ": convert spectrum needs spectral data");
    }
    return;
  }
  // The name of the space is not checked here; with three valid numbers an unknown one gets as far
  // as conversionToXyz, which rejects it.
  if (options.values.size() != 3) {
    throw InputError("convert " + options.from + ": give three values");
  }
  for (std::size_t k = 0; k < 3; ++k) {
    if (!parseDouble(options.values[k], input[k])) {
      throw InputError("convert: \"" + options.values[k] + "\" is not a number");
    }
  }
}

// X, Y, Z (or each spectrum's) with all fifteen values of the quick conversion.
void quickConversions(TintrateControl& control, const ConvertOptions& options,
                      const std::array<double, 3>& input, std::vector<Specimen>& spectra,
                      ConvertTable& t) {
  // Takes a copy, so the control is handed an array of its own and not the caller's input. Setting
  // and reading belong together, since the result is for the data set last.
  const auto quick = [&](const std::string& name, std::array<double, 3> xyz) {
    control.setDataForCalculate(xyz.data());
    std::vector<double> values;
    control.getCalculateData(values);
    t.rows.push_back(values);
    t.names.push_back(name);
  };
  for (const QuickValue& q : kQuickValues) {
    t.header.push_back(std::string(q.component) + " (" + q.space + ")");
    t.keys.push_back(std::string(q.space) + " " + q.component);
    t.decimals.push_back(control.getSignificantFigure(q.decimalsId));
  }
  t.header[0] = options.from == "xyz" ? "" : "specimen";
  if (options.from == "xyz") quick("", input);
  // The list is empty when converting from xyz, so a run adds either the single typed row or one
  // row per specimen.
  for (Specimen& s : spectra) {
    // The spectrum's X, Y, Z, then the quick conversion of those for all fifteen values.
    std::vector<double> values = s.spectrum->percent;
    control.setDataForCalculate(values, 10, s.spectrum->start, s.spectrum->end, 1);
    std::vector<double> out;
    control.getCalculateData(out);
    // This replaces the data held by the control, which is why the spectrum's result is read into
    // out first. It must hold at least three values.
    quick(s.name, {out[0], out[1], out[2]});
  }
}

// X, Y, Z of three values of another space.
void conversionToXyz(TintrateControl& control, const ConvertOptions& options, int observer,
                     const Illuminant& illuminant, const std::array<double, 3>& input,
                     ConvertTable& t) {
  double in[3] = {input[0], input[1], input[2]};
  // A component that a converter leaves alone would show up as missing and not as a stray number.
  double xyz[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  bool ok = false;
  if (options.from == "yxy") {
    ok = control.convertYxyToXYZ(in, xyz);
  } else if (options.from == "yuv") {
    ok = control.convertYuvToXYZ(in, xyz);
  } else if (options.from == "lab") {
    ok = control.convertLabToXYZ(in, xyz);
  } else if (options.from == "hlab") {
    ok = control.convertHLabToXYZ(in, xyz);
  } else if (options.from == "lch") {
    // This branch applies the conditions first and then names condition 1, the observer and the
    // illuminant in the call; the other branches pass just the three values.
    Conditions conditions;
    conditions.observer = observer;
    conditions.illuminants.push_back(illuminant);
    applyConditions(control, conditions);
    ok = control.convertLChToXYZ(in, xyz, 1, observer, illuminant.id);
  } else {
    throw InputError("convert: \"" + options.from +
                     "\" is not one of yxy, lab, lch, hlab, yuv, xyz, spectrum");
  }
  // A refused conversion ends in an error, so no row is printed for it.
  if (!ok) {
    throw InputError("convert " + options.from + ": the values cannot be converted");
  }
  t.header = {"", "X", "Y", "Z"};
  t.keys = {"X", "Y", "Z"};
  t.decimals = {control.getSignificantFigure(11001), control.getSignificantFigure(11002),
                control.getSignificantFigure(11003)};
  t.rows.push_back({xyz[0], xyz[1], xyz[2]});
  t.names.push_back("");
}

}  // namespace

int runConvert(const ConvertOptions& options) {
  const Format format = parseFormat(options.format);
  const int observer = parseObserver(options.observer);
  std::vector<Specimen> spectra;
  std::array<double, 3> input{};
  readConvertInput(options, spectra, input);
  TintrateControl& control = facade();
  const Illuminant illuminant = resolveIlluminant(control, options.illuminant);
  // quickConversions is not given the observer or the illuminant, so they have to be set on the
  // control before it runs.
  control.setObsIll(observer, illuminant.id);

  ConvertTable t;
  if (options.from == "xyz" || options.from == "spectrum") {
    quickConversions(control, options, input, spectra, t);
  } else {
    conversionToXyz(control, options, observer, illuminant, input, t);
  }
  std::string text = writeRows(t.header, t.rows, t.names, t.decimals, t.keys, format);
  // The heading goes with the table alone; in front of CSV or JSON it would break parsing.
  if (format == Format::kTable) {
    text = "Observer " + std::to_string(observer) + "\xC2\xB0, illuminant " + illuminant.name +
           "\n" + text;
  }
  std::cout << text;
  return 0;
}

int runIlluminantSet(const std::string& slotText, const std::string& name,
                     const std::string& file) {
  int slot = 0;
  if (!parseInt(slotText, slot) || slot < 1 || slot > kUserSlots) {
    throw InputError("illuminant set: the slot must be 1, 2 or 3, not \"" + slotText + "\"");
  }
  if (name.empty()) throw InputError("illuminant set: give the illuminant a name");
  // The file is read before the control is touched, so an unreadable one leaves the stored slot as
  // it was. Only a bare pointer is passed on below, so the vector must hold the full curve.
  const std::vector<double> spd = readIlluminantSpd(file);
  TintrateControl& control = facade();

  const std::string path = executableFolder() + kUserIlluminantFile;
  bool converted = false;
  const std::string stored = validUtf8(name, &converted);
  // The note goes to standard error, apart from the result on standard output.
  if (converted) {
    std::cerr << "tintrate: note: the illuminant's name is not UTF-8; it is read as "
                 "Windows-1252: \""
              << stored << "\"\n";
  }
  control.setUserIlluminant(slot, stored, spd.data());
  // The outcome of saving is asked for separately and concerns the latest attempt, so this check
  // must directly follow the call that stores the illuminant.
  if (!control.lastUserIlluminantSaved()) {
    throw OutputError("the user illuminant could not be saved to " + path +
                      " (is the folder writable and the file readable?)");
  }
  // Slot 2, for example, is reported as illuminant id 18.
  std::cout << "User illuminant " << slot << " (illuminant id " << kFirstUserIlluminant + slot - 1
            << ") is now \"" << stored << "\", saved in " << path << "\n";
  return 0;
}

// Illuminants that cannot be used are still listed, with available set to false.
int runIlluminantList(const std::string& formatText) {
  const Format format = parseFormat(formatText);
  TintrateControl& control = facade();
  struct Row {
    int id;
    std::string name;
    std::string use;  // what to pass to --illuminant
    bool available;
  };
  std::vector<Row> rows;
  for (const ItemMap& entry : control.getIlluminantList()) {
    if (entry.id == 0) continue;
    Row row{entry.id, entry.name, std::to_string(entry.id), true};
    // Ids from 17 upward are taken as user slots: 17 is slot 1, to be passed as USER1.
    if (entry.id >= kFirstUserIlluminant) {
      const int slot = entry.id - kFirstUserIlluminant + 1;
      std::string userName;
      const double* spd = control.getUserIlluminant(slot, userName);
      bool set = spd != nullptr;
      if (set) {
        set = false;
        // A slot counts as set when at least one value of its curve differs from zero; an all-zero
        // curve is shown like an empty slot.
        for (int i = 0; i < kSpdValues; ++i) set = set || spd[i] != 0.0;
      }
      row.available = set;
      row.name = set ? validUtf8(userName) : "(not set)";
      row.use = "USER" + std::to_string(slot);
    } else {
      try {
        // Resolving also serves as the test for availability: an InputError marks the row as
        // unavailable and leaves the id as its spelling. Other exceptions are passed on.
        const Illuminant resolved = resolveIlluminant(control, std::to_string(entry.id));
        // The short spelling where there is one (D65), else the id.
        if (resolved.name.find(' ') == std::string::npos) row.use = resolved.name;
      } catch (const InputError&) {
        row.available = false;
      }
    }
    rows.push_back(row);
  }
  if (format == Format::kJson) {
    nlohmann::json out = nlohmann::json::array();
    for (const Row& r : rows) {
      out.push_back({{"id", r.id}, {"name", r.name}, {"use", r.use}, {"available", r.available}});
    }
    std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return 0;
  }
  std::vector<std::vector<std::string>> table{{"id", "--illuminant", "name"}};
  // The available flag appears only in JSON; in the table and in CSV an empty user slot is
  // recognised by its "(not set)" name.
  for (const Row& r : rows) table.push_back({std::to_string(r.id), r.use, r.name});
  if (format == Format::kCsv) {
    std::string text;
    for (const auto& line : table) text += csvLine(line);
    std::cout << text;
    return 0;
  }
  std::cout << alignedTable(table, 3);
  return 0;
}

}  // namespace tintrate::cli
