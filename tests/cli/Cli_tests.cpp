// End-to-end tests of the tintrate tool. Each test writes its input files into a fresh folder,
// runs the built tool and checks what it prints against the same computation done here through
// the library's facade, as a host would do it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "DemoData.h"
#include "Numbers.h"
#include "OutputFile.h"
#include "ReportWriter.h"
#include "Svg.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tintrate::kInvalidValue;
using tintrate::kUnsetValue;
using tintrate::cli::kDemoSpecimens;

// Observers and illuminants are ids of two separate lists: kObserver10 and kF11 are both 10, and
// the argument position alone tells the facade which is meant. Swapping the two arguments would
// still compile.
constexpr int kObserver10 = 10;
constexpr int kD65 = 4;
constexpr int kA = 1;
constexpr int kF11 = 10;
// Status of a run refused for its arguments or its input. It is kept apart from 1, which the tests
// below expect when --check finds a failing sample or when the output file can't be created.
constexpr int kUsageStatus = 2;
// Codes of the default report, as the tool documents them.
constexpr int kDefaultCodes[] = {1101,  1102,  1103,  1202,  1203,  -1101, -1102,
                                 -1103, -1202, -1203, -6000, -6001, -6003};
// This code compares two conditions, so defaultIds() adds it from condition 2 up, as 22100 and
// 32100. It is positive although the standard has no such value, which is why expectReportValues()
// has to name it beside the negative ids.
constexpr int kMetamerismCode = 2100;

// ---- Running the tool ----------------------------------------------------------------------

struct ToolRun {
  // Stays -1 unless the shell that ran the tool exited normally, so a run that never got that far
  // can't pass for status 0.
  int status = -1;
  std::string out;
  std::string err;
};

// Makes one shell word of any text: inside single quotes the shell leaves every character alone
// except the quote itself, which is written by closing the quotes, adding an escaped quote and
// opening them again. So it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Reads the bytes unchanged. A file that can't be opened gives an empty string and no error, so a
// test that needs the file to exist must look for some content in it or ask fs::exists().
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Replaces whatever the file held. The stream is closed on return, so a tool started next reads
// the complete text.
void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Fixture for tests that run the tool. GoogleTest builds a new object for each test, so SetUp()
// gives every test its own folder and its own copy of the executable, and files written by one
// test can't change the result of another.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the chosen name over the X characters, so the pattern must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/tintrate-cli-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    // A private copy of the tool: the user-illuminant and customisation files next to the
    // built tool do not reach the tests.
    m_tool = m_dir / "tintrate";
    // copy_file() carries the permissions over, so the copy can be executed, and it throws when
    // the source is missing, which fails the test before any command is run.
    fs::copy_file(TINTRATE_CLI_PATH, m_tool);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  fs::path path(const std::string& name) const { return m_dir / name; }

  // Runs the tool with `args`; `environment` is prefixed to the command ("LC_ALL=… ").
  ToolRun run(const std::vector<std::string>& args, const std::string& environment = "") const {
    // The shell changes into the test folder first, so plain file names in `args` resolve there.
    // `environment` goes in unquoted on purpose: it is shell text, either assignments such as
    // LC_ALL=C or a prefix such as "ulimit -v 2000000; timeout 20". The arguments are quoted one
    // by one and reach the tool unchanged.
    std::string command =
        "cd " + quoted(m_dir.string()) + " && " + environment + " " + quoted(m_tool.string());
    for (const std::string& a : args) command += " " + quoted(a);
    // Both streams go to files of fixed names in the test folder, so each run overwrites the
    // output of the one before, and a test that lists the folder will find these two files as
    // well.
    command +=
        " >" + quoted(path("stdout.txt").string()) + " 2>" + quoted(path("stderr.txt").string());
    // system() returns a wait status, not an exit code: the macros below take the code out of it.
    // The shell hands on the status of its last command, so a tool that ran out of time under
    // `timeout` shows up as a non-zero status here.
    const int raw = std::system(command.c_str());
    ToolRun result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readFile(path("stdout.txt"));
    result.err = readFile(path("stderr.txt"));
    return result;
  }

  json runJson(const std::vector<std::string>& args) const {
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // json can't do. A failed run is therefore recorded and parsing is still tried. Text that is
    // no JSON gives a null value, which expectReportValues() catches with its is_object() check.
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    try {
      return json::parse(r.out);
    } catch (const json::exception& e) {
      ADD_FAILURE() << "not JSON: " << e.what() << "\n" << r.out;
      return json();
    }
  }

  fs::path m_dir;
  fs::path m_tool;
};

// ---- The same computation through the facade -------------------------------------------------

class List : public ItemIterator {
 public:
  // Wraps plain ids as the iterator the facade takes for observers and illuminants. The order is
  // kept and it matters: the first illuminant becomes condition 1, the second condition 2.
  explicit List(std::vector<int> ids) {
    for (const int id : ids) m_items.push_back({id, {}, 0});
  }
  void moveFirst() override { m_next = 0; }
  // Past the end this gives an empty ItemMap instead of reading outside the vector, so a caller
  // may ask once too often without harm.
  ItemMap nextItem() override { return m_next < m_items.size() ? m_items[m_next++] : ItemMap{}; }
  std::int32_t isDone() override { return m_next >= m_items.size() ? 1 : 0; }

 private:
  std::vector<ItemMap> m_items;
  std::size_t m_next = 0;
};

// The helpers below depend on getting the same object from call to call: select() sets the
// conditions, enter() the data, and ask() reads the result. What one test leaves in it is still
// there for the next one in the same process, so each computation has to set its conditions first.
TintrateControl& facade() { return *TintrateControl::getTintrateControl(); }

// One specimen in one of two forms. With `percent` filled it is a spectrum with one value per 10
// nm from start to end, both included: 360 to 780 gives (780 - 360) / 10 + 1 = 43 values. With
// `percent` empty, `xyz` counts and start and end are ignored.
struct Measurement {
  std::string name;
  int start = 360;
  int end = 780;
  std::vector<double> percent;  // empty for tristimulus values
  std::array<double, 3> xyz{};
};

// The demo specimens in their own order, which the callers rely on: expected() takes the first as
// the standard and the rest as samples.
std::vector<Measurement> demoMeasurements() {
  std::vector<Measurement> out;
  for (const auto& d : kDemoSpecimens) {
    out.push_back({d.name, 360, 780, {d.percent.begin(), d.percent.end()}, {}});
  }
  return out;
}

// The demo spectra restricted to start..end nm.
std::vector<Measurement> demoMeasurements(int start, int end) {
  std::vector<Measurement> out = demoMeasurements();
  for (Measurement& m : out) {
    // The bounds must be multiples of 10 within 360 to 780. For 400 to 700 the slice runs from
    // index 4 up to, but not including, 35, which is 31 values. The new vector is complete before
    // it replaces the one its iterators point into.
    m.percent = std::vector<double>(m.percent.begin() + (start - 360) / 10,
                                    m.percent.begin() + (end - 360) / 10 + 1);
    m.start = start;
    m.end = end;
  }
  return out;
}

// Sets the conditions that later calls of ask() are computed under: illuminants[0] is condition 1,
// and so on. The two lists are locals that end with this function. The CMC factors are set along
// with them, so each selection starts from the same factors.
void select(int observer, const std::vector<int>& illuminants) {
  List observers({observer});
  List list(illuminants);
  facade().setObserverAndIlluminant(&observers, &list);
  facade().setCmc(2.0f, 1.0f, 2.0f, 1.0f);
}

// Enters one specimen as the standard or as the current sample, clearing the previous one first so
// that no data of it remains. `observer` and `illuminant` are used for tristimulus values, which
// mean something only under the condition they were computed for; a spectrum needs neither.
void enter(bool target, const Measurement& m, int observer, int illuminant) {
  TintrateControl& c = facade();
  if (target)
    c.clearTargetData();
  else
    c.clearSampleData();
  // The form of the data picks the overload: a spectrum goes in with its pitch of 10 nm and its
  // range, X, Y, Z with the observer and the illuminant.
  if (!m.percent.empty()) {
    if (target)
      c.setTargetData(1, 10, m.start, m.end, 0, m.percent);
    else
      c.setSampleData(1, 10, m.start, m.end, 0, m.percent);
    return;
  }
  const std::vector<double> xyz(m.xyz.begin(), m.xyz.end());
  if (target)
    c.setTargetData(1, observer, illuminant, 0, xyz);
  else
    c.setSampleData(1, observer, illuminant, 0, xyz);
}

// Returns the values in the order of `ids`. The items start as kUnsetValue, so one the facade
// didn't fill can be recognised afterwards; it is turned into kInvalidValue, and callers have a
// single marker to test for. The first argument of tintrate() is 1 for the target and 0 for the
// sample.
std::vector<double> ask(bool target, const std::vector<int>& ids) {
  std::vector<ItemValue> items;
  for (const int id : ids) items.push_back({id, kUnsetValue});
  facade().tintrate(target ? 1 : 0, items);
  std::vector<double> values;
  for (const ItemValue& i : items)
    values.push_back(i.value == kUnsetValue ? kInvalidValue : i.value);
  return values;
}

// Values of `ids` for every specimen (the first is the standard: its values are the target's).
std::vector<std::vector<double>> expected(int observer, const std::vector<int>& illuminants,
                                          const std::vector<Measurement>& specimens,
                                          const std::vector<int>& ids) {
  // The order matters: conditions first, then the standard, then the samples one at a time, since
  // the difference items are computed against the standard entered before. Neither `specimens` nor
  // `illuminants` may be empty, as the first element of both is read here.
  select(observer, illuminants);
  enter(true, specimens[0], observer, illuminants[0]);
  // Row 0 holds the standard's own values. Difference items have no meaning in that row, and
  // expectReportValues() doesn't compare them.
  std::vector<std::vector<double>> out{ask(true, ids)};
  for (std::size_t s = 1; s < specimens.size(); ++s) {
    enter(false, specimens[s], observer, illuminants[0]);
    out.push_back(ask(false, ids));
  }
  return out;
}

// An item id is the condition number times 10000 plus the code, with the sign of the code kept:
// -6001 under condition 2 is -(20000 + 6001) = -26001. Three conditions give 3 * 13 + 2 = 41 ids.
// The order is part of the result, because the report's item list is compared with it element by
// element.
std::vector<int> defaultIds(int conditions) {
  std::vector<int> ids;
  for (int n = 1; n <= conditions; ++n) {
    for (const int code : kDefaultCodes)
      ids.push_back((code < 0 ? -1 : 1) * (10000 * n + std::abs(code)));
  }
  // Starts at 2 because the metamerism item sets a further condition against the first; a report
  // under one illuminant has none.
  for (int n = 2; n <= conditions; ++n) ids.push_back(10000 * n + kMetamerismCode);
  return ids;
}

// Largest distance between an exact value and the same value rounded for the report: with two
// decimals 0.5 * 0.01 = 0.005. The extra 1e-9 takes up the binary rounding error of the comparison
// itself, so a value rounded exactly at the half doesn't fail.
double halfUnit(int id) { return 0.5 * std::pow(10.0, -facade().getSignificantFigure(id)) + 1e-9; }

// Checks every value of a comparison report against `want` (standard first).
void expectReportValues(const json& report, const std::vector<int>& ids,
                        const std::vector<std::vector<double>>& want, const std::string& what) {
  // The ASSERTs here leave this helper but not the calling test, which goes on with its next case;
  // `what` is in the messages so that the failing case can be told.
  ASSERT_TRUE(report.is_object()) << what;
  std::vector<int> reported;
  for (const json& item : report["items"]) reported.push_back(item["id"].get<int>());
  // The items must match in content and order before any value is looked at, since the loops below
  // use the position in `ids` to find the expected value.
  ASSERT_EQ(reported, ids) << what;
  // `want` has one row more than the report has samples, because its row 0 is the standard. Sample
  // s of `want` is therefore samples[s - 1] of the report.
  ASSERT_EQ(report["samples"].size() + 1, want.size()) << what;
  for (std::size_t s = 0; s < want.size(); ++s) {
    const json& values = s == 0 ? report["standard"]["values"] : report["samples"][s - 1]["values"];
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::string key = std::to_string(ids[i]);
      // Differences (negative ids) and metamerism (22100 % 10000 = 2100) exist for samples only.
      // For the standard the key must be missing altogether, not null.
      const bool sampleOnly = ids[i] < 0 || (ids[i] % 10000) == kMetamerismCode;
      if (s == 0 && sampleOnly) {
        EXPECT_FALSE(values.contains(key)) << what << " standard " << key;
        continue;
      }
      ASSERT_TRUE(values.contains(key)) << what << " specimen " << s << " item " << key;
      // A value that can't be computed keeps its key and is written as null, so a reader can tell
      // it from an item that wasn't asked for.
      if (want[s][i] == kInvalidValue) {
        EXPECT_TRUE(values[key].is_null()) << what << " specimen " << s << " item " << key;
      } else {
        ASSERT_TRUE(values[key].is_number()) << what << " specimen " << s << " item " << key;
        EXPECT_NEAR(values[key].get<double>(), want[s][i], halfUnit(ids[i]))
            << what << " specimen " << s << " item " << key;
      }
    }
  }
}

// ---- Writing input files -----------------------------------------------------------------------

std::string number(double v) {
  // Ten significant digits hide the binary noise of a scaled value such as 12.3 * 0.01, and the
  // error they add is far below the half unit the values are later compared with.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.10g", v);  // the test process keeps the "C" locale
  return buffer;
}

// One column per specimen and one line per wavelength. The first specimen's start and number of
// values serve for the whole file, so the specimens must share one range. Names go in unquoted and
// must not hold the delimiter. A `scale` of 0.01 would write fractions instead of percent.
std::string csvSpectra(const std::vector<Measurement>& specimens, char delimiter, double scale) {
  std::string text = "nm";
  for (const Measurement& m : specimens) text += delimiter + m.name;
  text += "\n";
  for (std::size_t i = 0; i < specimens[0].percent.size(); ++i) {
    text += std::to_string(specimens[0].start + 10 * static_cast<int>(i));
    for (const Measurement& m : specimens) text += delimiter + number(m.percent[i] * scale);
    text += "\n";
  }
  return text;
}

std::string cgatsSpectra(const std::vector<Measurement>& specimens, const std::string& prefix,
                         double scale) {
  // The number of fields is the wavelengths plus two, for SAMPLE_ID and SAMPLE_NAME: 31
  // wavelengths declare 33 fields. It must match the names listed after it and the values of each
  // set.
  const std::size_t n = specimens[0].percent.size();
  std::string text = "CGATS.17\nORIGINATOR \"tintrate tests\"\nNUMBER_OF_FIELDS " +
                     std::to_string(n + 2) + "\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME";
  for (std::size_t i = 0; i < n; ++i)
    text += " " + prefix + std::to_string(specimens[0].start + 10 * static_cast<int>(i));
  text +=
      "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(specimens.size()) + "\nBEGIN_DATA\n";
  for (std::size_t s = 0; s < specimens.size(); ++s) {
    // The name is quoted so that one with blanks in it stays a single field; otherwise the set
    // would have more fields than the format declares.
    text += std::to_string(s + 1) + " \"" + specimens[s].name + "\"";
    for (const double v : specimens[s].percent) text += " " + number(v * scale);
    text += "\n";
  }
  return text + "END_DATA\n";
}

// The demo measurements as X, Y, Z under D65/10° (computed through the facade).
std::vector<Measurement> demoTristimulus() {
  std::vector<Measurement> spectra = demoMeasurements();
  const std::vector<std::vector<double>> xyz =
      expected(kObserver10, {kD65}, spectra, {11001, 11002, 11003});
  std::vector<Measurement> out;
  for (std::size_t s = 0; s < spectra.size(); ++s) {
    Measurement m{spectra[s].name, 0, 0, {}, {}};
    // The value takes the same way as the one in the input file, written with ten digits and read
    // back, so both sides start from the same double. Using the unrounded one would make the
    // facade compute from slightly other data than the tool.
    for (std::size_t k = 0; k < 3; ++k) m.xyz[k] = std::stod(number(xyz[s][k]));
    out.push_back(m);
  }
  return out;
}

std::string cgatsTristimulus(const std::vector<Measurement>& specimens) {
  std::string text =
      "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_NAME XYZ_X XYZ_Y XYZ_Z\n"
      "END_DATA_FORMAT\nNUMBER_OF_SETS " +
      std::to_string(specimens.size()) + "\nBEGIN_DATA\n";
  for (const Measurement& m : specimens) {
    text += "\"" + m.name + "\" " + number(m.xyz[0]) + " " + number(m.xyz[1]) + " " +
            number(m.xyz[2]) + "\n";
  }
  return text + "END_DATA\n";
}

std::string csvTristimulus(const std::vector<Measurement>& specimens) {
  std::string text = "name,X,Y,Z\n";
  for (const Measurement& m : specimens) {
    text +=
        m.name + "," + number(m.xyz[0]) + "," + number(m.xyz[1]) + "," + number(m.xyz[2]) + "\n";
  }
  return text;
}

// ---- Tests
// ---------------------------------------------------------------------------------------

TEST_F(CliTest, CompareMatchesTheLibraryForEveryInputFormat) {
  // `illuminants` tells the facade what `extraArgs` tells the tool, and the two must agree in
  // order as well, since the position gives the condition number. The last case passes no
  // illuminant at all, so it checks that D65 is the one used by default.
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    std::vector<Measurement> specimens;
    std::vector<std::string> extraArgs;
    std::vector<int> illuminants;
  };
  const std::vector<Measurement> demo = demoMeasurements();
  const std::vector<Measurement> visible = demoMeasurements(400, 700);
  const std::vector<Measurement> tristimulus = demoTristimulus();
  const Case cases[] = {
      {"CSV percent, three illuminants",
       "batch.csv",
       csvSpectra(demo, ',', 1.0),
       demo,
       {"-i", "D65", "-i", "A", "-i", "F11"},
       {kD65, kA, kF11}},
      {"CSV with semicolons, 400-700 nm",
       "batch.csv",
       csvSpectra(visible, ';', 1.0),
       visible,
       {"-i", "d65", "-i", "a"},
       {kD65, kA}},
      {"CGATS SPEC_ fields",
       "batch.cgats",
       cgatsSpectra(demo, "SPEC_", 1.0),
       demo,
       {"-i", "D65", "-i", "F11"},
       {kD65, kF11}},
      {"CGATS nm fields as fractions",
       "batch.txt",
       cgatsSpectra(visible, "nm", 0.01),
       visible,
       {"--fraction", "-i", "A"},
       {kA}},
      {"CGATS R_ fields, 2° observer",
       "batch.cgats",
       cgatsSpectra(demo, "R_", 1.0),
       demo,
       {"--observer", "2", "-i", "D65"},
       {kD65}},
      {"CGATS tristimulus values",
       "xyz.cgats",
       cgatsTristimulus(tristimulus),
       tristimulus,
       {"-i", "D65"},
       {kD65}},
      {"CSV tristimulus values", "xyz.csv", csvTristimulus(tristimulus), tristimulus, {}, {kD65}},
  };
  for (const Case& c : cases) {
    writeFile(path(c.file), c.content);
    std::vector<std::string> args{"compare", c.file, "--format", "json"};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    const json report = runJson(args);
    // The observer is read from the arguments: a bare "2" occurs in them only as the value of
    // --observer. Without it the tool's default of 10° is expected.
    const int observer = std::find(c.extraArgs.begin(), c.extraArgs.end(), "2") != c.extraArgs.end()
                             ? 2
                             : kObserver10;
    const std::vector<int> ids = defaultIds(static_cast<int>(c.illuminants.size()));
    expectReportValues(report, ids, expected(observer, c.illuminants, c.specimens, ids), c.what);
  }
}

TEST_F(CliTest, DemoReportsTheLibraryValuesVerdictsAndStatistics) {
  const json report = runJson({"demo", "--format", "json"});
  const std::vector<int> ids = defaultIds(3);
  const std::vector<std::vector<double>> want =
      expected(kObserver10, {kD65, kA, kF11}, demoMeasurements(), ids);
  expectReportValues(report, ids, want, "demo");

  // Verdicts: ΔE CMC(2:1) under D65 at most 1.0; the summary from the library's statistics.
  const int set = 2;
  // The facade outlives the single test, so the set is emptied first; values already in it would
  // shift the mean and the pass percentage.
  facade().clearData(set);
  // Index of the judged item, 11 in the default order. It serves for the values and for the
  // summary alike, because both follow the order of `ids`.
  const std::size_t cmc = std::find(ids.begin(), ids.end(), -16001) - ids.begin();
  for (std::size_t s = 1; s < want.size(); ++s) {
    const bool pass = std::fabs(want[s][cmc]) <= 1.0;
    EXPECT_EQ(report["samples"][s - 1]["verdict"], pass ? "pass" : "fail") << s;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // The last argument carries the judgement: 0 for a pass and 1 for a fail on the judged item,
      // 3 for the items that have no tolerance.
      facade().addData(set, ids[i], want[s][i], i == cmc ? (pass ? 0 : 1) : 3);
    }
  }
  ASSERT_EQ(report["summary"].size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const json& row = report["summary"][i];
    ASSERT_EQ(row["id"], ids[i]);
    if (!facade().IsStatistics(ids[i], set)) {
      EXPECT_TRUE(row["mean"].is_null()) << ids[i];
      continue;
    }
    // Pairs a key of the JSON summary with the facade's getter for it. The getters share one
    // signature, so a member pointer lets a single loop check them all.
    struct Statistic {
      const char* key;
      int (TintrateControl::*get)(const int&, const int&, double&);
    };
    const Statistic kStatistics[] = {{"mean", &TintrateControl::getAverage},
                                     {"min", &TintrateControl::getMin},
                                     {"max", &TintrateControl::getMax},
                                     {"stdDev", &TintrateControl::getStdDiv}};
    for (const Statistic& st : kStatistics) {
      double value = 0.0;
      (facade().*st.get)(set, ids[i], value);
      EXPECT_NEAR(row[st.key].get<double>(), value, halfUnit(ids[i])) << st.key << " " << ids[i];
    }
  }
  double okPercent = 0.0;
  facade().getOKPercent(set, -16001, okPercent);
  EXPECT_NEAR(report["summary"][cmc]["passPercent"].get<double>(), okPercent, 0.05);
  // The facade gives a percentage, the report a count of the three demo samples: two of three is
  // 66.67 %, and 66.67 * 3 / 100 = 2.0001 is rounded to 2. Plain truncation could lose one when
  // the product falls just below the whole number.
  EXPECT_EQ(report["passed"].get<int>(), static_cast<int>(std::lround(okPercent * 3 / 100)));
}

// A user-illuminant file written by another program with a name that is not UTF-8: the JSON
// list is still written, the name read as Windows-1252 as the tool reads such names.
TEST_F(CliTest, JsonListOfAUserIlluminantNameThatIsNotUtf8) {
  // Bytes of one slot of the file: a length byte, the name, then 85 doubles in the machine's own
  // byte order, one per 5 nm from 360 to 780 nm ((780 - 360) / 5 + 1 = 85). The four-byte name
  // used below makes a slot of 1 + 4 + 680 = 685 bytes.
  const auto slot = [](const std::string& name, double value) {
    std::string bytes(1, static_cast<char>(name.size()));
    bytes += name;
    for (int k = 0; k < 85; ++k) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
  };
  // The file has three slots, of which two are left empty with a name of length 0. The byte FC is
  // ü in Windows-1252 but can't stand alone in UTF-8; in the output it must have become the pair
  // C3 BC.
  writeFile(path("UserIlluminant"), slot("Gr\xFCn", 100.0) + slot("", 0.0) + slot("", 0.0));
  const ToolRun r = run({"illuminant", "list", "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(json::accept(r.out)) << r.out;
  EXPECT_NE(r.out.find("\"Gr\xC3\xBCn\""), std::string::npos) << r.out;
}

TEST_F(CliTest, TableAndCsvCarryTheSameValuesAsJson) {
  const json report = runJson({"demo", "--format", "json"});
  const ToolRun table = run({"demo"});
  ASSERT_EQ(table.status, 0) << table.err;
  // Each sample's row: its name, then its verdict.
  for (const json& sample : report["samples"]) {
    const std::string name = sample["name"];
    const std::string verdict = sample["verdict"] == "pass" ? "pass" : "FAIL";
    // The leading line break and the trailing blank tie the match to the start of a row and to the
    // whole name, so a mention of the name elsewhere in the table, or a longer name, isn't taken.
    const std::size_t at = table.out.find("\n" + name + " ");
    ASSERT_NE(at, std::string::npos) << name << "\n" << table.out;
    std::istringstream row(table.out.substr(at + 1 + name.size()));
    std::string first;
    row >> first;
    EXPECT_EQ(first, verdict) << name << "\n" << table.out;
  }
  EXPECT_NE(table.out.find("D65/10\xC2\xB0"), std::string::npos);
  EXPECT_NE(table.out.find("F11/10\xC2\xB0"), std::string::npos);

  const ToolRun csv = run({"demo", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);  // header
  std::vector<std::vector<std::string>> rows;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, ',')) fields.push_back(field);
    // getline() gives no field after a trailing delimiter: "a,b," would split into two fields. The
    // empty last one is added here so that the column count stays right.
    if (!line.empty() && line.back() == ',') fields.push_back("");
    rows.push_back(fields);
  }
  ASSERT_EQ(rows.size(), 4u);
  const json& items = report["items"];
  for (std::size_t s = 1; s < rows.size(); ++s) {
    // Besides the items a row has three columns: name and role in front, the verdict at the end.
    // The value of item i is therefore in column i + 2.
    ASSERT_EQ(rows[s].size(), items.size() + 3) << line;
    EXPECT_EQ(rows[s][0], report["samples"][s - 1]["name"]);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const json& value =
          report["samples"][s - 1]["values"][std::to_string(items[i]["id"].get<int>())];
      if (value.is_null()) {
        EXPECT_EQ(rows[s][i + 2], "");
      } else {
        // The tolerance is far below the last decimal written, so this asks for the same rounded
        // number in both formats, not merely for a close one.
        EXPECT_NEAR(std::stod(rows[s][i + 2]), value.get<double>(), 1e-9) << items[i]["id"];
      }
    }
  }
}

// The table holds one line per condition for each specimen, and every value ends under the end
// of its item's heading: a sample's ΔE00 under A is on its "A" line, in the ΔE00 column.
TEST_F(CliTest, TableLinesUpEveryConditionUnderOneRowOfHeadings) {
  const json report = runJson({"demo", "--format", "json"});
  const ToolRun table = run({"demo"});
  ASSERT_EQ(table.status, 0) << table.err;
  std::vector<std::string> lines;
  {
    std::istringstream in(table.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // Display columns, counting UTF-8 characters.
  const auto columns = [](const std::string& text, std::size_t bytes) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < bytes && i < text.size(); ++i) {
      // Bytes of the form 10xxxxxx continue a character and aren't counted. "ΔE00" is five bytes
      // but four columns wide, so byte offsets would put everything to the right of it one column
      // off.
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    }
    return n;
  };
  const auto headings =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("specimen", 0) == 0; });
  ASSERT_NE(headings, lines.end()) << table.out;
  const auto headingEnd = [&](const std::string& heading) {
    // The last occurrence of " heading" followed by a blank or the end of the line.
    std::size_t at = std::string::npos;
    for (std::size_t p = headings->find(" " + heading); p != std::string::npos;
         p = headings->find(" " + heading, p + 1)) {
      const std::size_t end = p + 1 + heading.size();
      // Accepts a match only where the heading ends as a word, so one that merely begins a longer
      // heading is passed over.
      if (end == headings->size() || (*headings)[end] == ' ') at = end;
    }
    // `at` is a byte offset and is turned into a display column, the unit in which the values'
    // ends are measured below. A heading that isn't there stays npos, and the caller asserts on
    // it.
    return at == std::string::npos ? std::string::npos : columns(*headings, at);
  };
  for (const json& sample : report["samples"]) {
    const std::string name = sample["name"];
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(name + " ", 0) == 0;
    });
    ASSERT_NE(first, lines.end()) << name;
    for (const json& item : report["items"]) {
      const std::string condition = item["condition"];
      const json& value = sample["values"][std::to_string(item["id"].get<int>())];
      ASSERT_FALSE(value.is_null());
      // The sample's line of this condition: its block runs until the next named line.
      auto line = first;
      // Walks the sample's block line by line until the condition matches. A line that begins with
      // something other than a blank belongs to the next specimen and ends the search. On the
      // first line the name is cut off before splitting, since it may hold blanks itself, and the
      // verdict is skipped.
      for (; line != lines.end(); ++line) {
        if (line != first && !line->empty() && (*line)[0] != ' ') break;
        std::istringstream words(line == first ? line->substr(name.size()) : *line);
        std::string word;
        words >> word;
        if (line == first) words >> word;  // the verdict
        if (word == condition) break;
      }
      // The loop ends in three ways: at the condition, at the next specimen's line or at the end
      // of the table. This lets only the first one through, so a missing line can't be checked
      // against a neighbour's values.
      ASSERT_TRUE(line != lines.end() && (line == first || (*line)[0] == ' '))
          << name << " has no line for " << condition << "\n" << table.out;
      const std::string text = tintrate::cli::formatFixed(value.get<double>(), item["decimals"].get<int>());
      const std::size_t end = headingEnd(item["shortName"]);
      ASSERT_NE(end, std::string::npos) << item["shortName"];
      bool found = false;
      // The same number may stand in several columns of one line, so each occurrence is tried, and
      // one that ends in the heading's column is enough.
      for (std::size_t p = line->find(text); p != std::string::npos; p = line->find(text, p + 1)) {
        if (columns(*line, p + text.size()) == end) found = true;
      }
      EXPECT_TRUE(found) << name << " " << condition << " " << item["shortName"] << " " << text
                         << "\n" << *line << "\n" << *headings;
    }
  }
}

TEST_F(CliTest, OutputDoesNotDependOnADecimalCommaLocale) {
  const fs::path locales = path("locales");
  fs::create_directories(locales);
  const std::string make = "localedef -i de_DE -f UTF-8 " +
                           quoted((locales / "de_DE.UTF-8").string()) + " >/dev/null 2>&1";
  const int made = std::system(make.c_str());
  // LOCPATH makes the C library look for locales in the test folder, so the test doesn't depend on
  // a German locale being installed on the machine.
  const std::string environment = "LOCPATH=" + quoted(locales.string()) + " LC_ALL=de_DE.UTF-8";
  const std::string probe = environment + " locale -k decimal_point 2>/dev/null | grep -q '\",\"'";
  // Without a working decimal-comma locale the program would simply stay in the "C" locale, and
  // the comparison would hold without having tested anything. Skipping makes that visible.
  if (made != 0 || std::system(probe.c_str()) != 0) {
    GTEST_SKIP() << "no decimal-comma locale could be made (localedef with the de_DE source of the "
                    "Debian locales package is needed)";
  }
  writeFile(path("batch.csv"), csvSpectra(demoMeasurements(), ',', 1.0));
  struct Case {
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {{"demo", "--format", "csv"}},
      {{"demo", "--format", "json"}},
      {{"compare", "batch.csv", "--format", "csv", "-i", "A"}},
      {{"convert", "lab", "50.5", "10.25", "-20.125", "--format", "json"}},
  };
  for (const Case& c : cases) {
    // The same arguments run in both locales and the outputs must agree byte for byte. The compare
    // case reads a file with decimal points as well, so parsing is covered along with printing.
    const ToolRun plain = run(c.args, "LC_ALL=C");
    const ToolRun comma = run(c.args, environment);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(comma.status, 0) << comma.err;
    EXPECT_EQ(comma.out, plain.out) << c.args[0] << " " << c.args[1];
  }
}

// A CSV of two specimens, one per column, from `first` to `last` nm; `row` replaces the line of
// wavelength `at` (for a bad cell).
std::string smallCsv(int first = 400, int last = 700, int step = 10, int at = 0,
                     const std::string& row = "") {
  std::string text = "nm,std,s1\n";
  for (int nm = first; nm <= last; nm += step) {
    text += nm == at ? row + "\n" : std::to_string(nm) + ",10,11\n";
  }
  return text;
}

// `first` followed by `count` copies of `part`.
std::string repeated(const std::string& first, const std::string& part, int count) {
  // Builds a set of a chosen length: a name followed by 30 values is 31 fields, one fewer than
  // smallCgats() declares, which leaves room for a bad last field or makes a set that is too
  // short.
  std::string text = first;
  for (int i = 0; i < count; ++i) text += part;
  return text;
}

// A CGATS file of two spectra from 400 to 700 nm; `sets` replaces the data lines.
std::string smallCgats(const std::string& sets, const std::string& keywords = "") {
  std::string text = "CGATS.17\n" + keywords + "NUMBER_OF_FIELDS 32\nBEGIN_DATA_FORMAT\nSAMPLE_NAME";
  std::string a = "\"a\"", b = "\"b\"";
  for (int nm = 400; nm <= 700; nm += 10) {
    text += " SPEC_" + std::to_string(nm);
    a += " 10";
    b += " 11";
  }
  text += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n";
  // Replacement sets must bring their own line breaks, since END_DATA follows directly.
  return text + (sets.empty() ? a + "\n" + b + "\n" : sets) + "END_DATA\n";
}

TEST_F(CliTest, BadInputGivesAClearErrorAndStatusTwo) {
  // One refused run. A null `file` means that nothing is written beforehand; `message` is a part
  // of the error text, so wording around it may change without failing the test.
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    std::vector<std::string> args;
    const char* message;  // expected in stderr
  };
  const std::string ok = smallCsv();
  const Case cases[] = {
      {"missing file", nullptr, "", {"compare", "absent.csv"}, "absent.csv: no such file"},
      {"non-numeric value",
       "bad.csv",
       smallCsv(400, 700, 10, 410, "410,10,abc"),
       {"compare", "bad.csv"},
       "bad.csv:3: column 3 (s1): \"abc\" is not a number"},
      {"missing CSV field",
       "short.csv",
       smallCsv(400, 700, 10, 410, "410,10"),
       {"compare", "short.csv"},
       "short.csv:3: expected 3 fields"},
      {"grid too coarse",
       "coarse.csv",
       smallCsv(400, 700, 25),
       {"compare", "coarse.csv"},
       "coarse.csv:2: spectra at 25 nm from 400 nm to 700 nm: a pitch above 20 nm is too coarse"},
      {"range too short",
       "narrow.csv",
       smallCsv(420, 700),
       {"compare", "narrow.csv"},
       "narrow.csv:2: spectra from 420 nm to 700 nm: at least 400 to 700 nm must be measured"},
      {"falling wavelengths",
       "falling.csv",
       smallCsv(400, 700, 10, 500, "490,10,11"),
       {"compare", "falling.csv"},
       "falling.csv:12: wavelengths must rise: 490 nm follows 490 nm"},
      {"specimens of different ranges",
       "a.csv",
       smallCsv(400, 720),
       {"compare", "a.csv", "b.csv"},
       "must share one wavelength range"},
      {"unknown item",
       "ok.csv",
       ok,
       {"compare", "ok.csv", "--items", "NoSuchItem"},
       "unknown item \"NoSuchItem\""},
      {"bare code is not an item id",
       "ok.csv",
       ok,
       {"compare", "ok.csv", "--items", "1101"},
       "1101 is not an item id"},
      {"condition not selected",
       "ok.csv",
       ok,
       {"compare", "ok.csv", "--items", "21101"},
       "asks for condition 2"},
      {"the most negative int as an item",
       "ok.csv",
       ok,
       {"compare", "ok.csv", "--items", "-2147483648"},
       "asks for condition 214748 "},
      {"unknown illuminant",
       "ok.csv",
       ok,
       {"compare", "ok.csv", "-i", "D66"},
       "unknown illuminant \"D66\""},
      {"empty user illuminant",
       "ok.csv",
       ok,
       {"compare", "ok.csv", "-i", "USER3"},
       "user illuminant 3 is not set"},
      {"bad tolerance",
       "ok.csv",
       ok,
       {"compare", "ok.csv", "--tolerance", "-16001"},
       "expected ITEM=VALUE"},
      {"bad observer",
       "ok.csv",
       ok,
       {"compare", "ok.csv", "--observer", "5"},
       "use 2 or 10"},
      {"tristimulus under two illuminants",
       "xyz.csv",
       "name,X,Y,Z\nstd,30,29,20\ns1,31,29,20\n",
       {"compare", "xyz.csv", "-i", "D65", "-i", "A"},
       "give a single --illuminant"},
      {"CGATS syntax error",
       "broken.cgats",
       smallCgats("\"a 10 10\n"),
       {"compare", "broken.cgats"},
       "broken.cgats:8: CGATS syntax error: a quoted text is not closed"},
      {"CGATS non-numeric value",
       "word.cgats",
       smallCgats(repeated("\"a\"", " 10", 30) + " many\n" + repeated("\"b\"", " 11", 31) + "\n"),
       {"compare", "word.cgats"},
       "word.cgats:8: column 32 (SPEC_700): \"many\" is not a number"},
      {"CGATS short set",
       "short.cgats",
       smallCgats(repeated("\"a\"", " 10", 31) + "\n" + repeated("\"b\"", " 11", 30) + "\n"),
       {"compare", "short.cgats"},
       "short.cgats:9: expected 32 fields (as BEGIN_DATA_FORMAT names them), found 31"},
      {"CGATS count of sets beyond the int range",
       "many.cgats",
       "CGATS.17\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\nSAMPLE_NAME SPEC_400 SPEC_410\n"
       "END_DATA_FORMAT\nNUMBER_OF_SETS 22147500000\nBEGIN_DATA\n\"a\" 1 2\n\"b\" 1 3\nEND_DATA\n",
       {"compare", "many.cgats"},
       "many.cgats:6: CGATS syntax error: NUMBER_OF_SETS needs a whole number, not "
       "\"22147500000\""},
      {"wavelength beyond the int range",
       "far.csv",
       "nm,std,s1\n1e30,10,11\n410,10,11\n",
       {"compare", "far.csv"},
       "far.csv:2: column 1: 1e+30 is not a wavelength in nm"},
      {"wavelengths whose difference leaves the int range",
       "apart.csv",
       "nm,std,s1\n2000000000,10,11\n-2000000000,10,11\n",
       {"compare", "apart.csv"},
       "apart.csv:2: column 1: 2e+09 is not a wavelength in nm"},
      {"CGATS without colour fields",
       "plain.cgats",
       "CGATS.17\nNUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_NAME RGB_R\nEND_DATA_FORMAT\n"
       "NUMBER_OF_SETS 1\nBEGIN_DATA\n\"a\" 1\nEND_DATA\n",
       {"compare", "plain.cgats"},
       "plain.cgats:3: no colour values"},
      {"unknown option", nullptr, "", {"compare", "x.csv", "--bogus"}, "--bogus"},
      {"no subcommand", nullptr, "", {}, "subcommand"},
      {"bad format", nullptr, "", {"demo", "--format", "xml"}, "xml"},
      {"illuminant slot",
       "spd.csv",
       "nm,power\n360,1\n365,1\n",
       {"illuminant", "set", "4", "x", "spd.csv"},
       "the slot must be 1, 2 or 3"},
      {"illuminant too short",
       "spd.csv",
       "nm,power\n360,1\n370,1\n380,1\n",
       {"illuminant", "set", "1", "x", "spd.csv"},
       "spd.csv:2: spectra from 360 nm to 380 nm: at least 400 to 700 nm must be measured"},
      {"convert needs three values",
       nullptr,
       "",
       {"convert", "lab", "50", "1"},
       "give three values"},
  };
  // Second file of the case with two ranges: it covers 400 to 700 nm while a.csv goes to 720 nm.
  // Each file is fine alone, and the error comes from combining them.
  writeFile(path("b.csv"), ok);
  for (const Case& c : cases) {
    if (c.file != nullptr) writeFile(path(c.file), c.content);
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, kUsageStatus) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    // Nothing may appear on standard output when a run is refused, so that a program reading the
    // report from a pipe never gets half of one.
    EXPECT_TRUE(r.out.empty()) << c.what << ": " << r.out;
  }
}

TEST_F(CliTest, OutputFilesAreReplacedWholeOrLeftAlone) {
  // The old report is the witness of the first run: the bad cell must leave its text untouched,
  // and the picture asked for in the same run must not appear either.
  writeFile(path("report.txt"), "previous report\n");
  writeFile(path("bad.csv"), "nm,std,s1\n400,10,11\n410,10,x\n");
  ToolRun r = run({"compare", "bad.csv", "--output", "report.txt", "--svg", "picture.svg"});
  EXPECT_EQ(r.status, kUsageStatus);
  EXPECT_EQ(readFile(path("report.txt")), "previous report\n");
  EXPECT_FALSE(fs::exists(path("picture.svg")));

  r = run({"demo", "--output", "missing-folder/report.txt"});
  // An output file that can't be created gives 1, not the status for bad arguments: the command
  // itself was in order.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing-folder/report.txt"), std::string::npos) << r.err;

  r = run({"demo", "--format", "json", "--output", "report.txt", "--svg", "picture.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(json::parse(readFile(path("report.txt")))["count"], 3);
  struct stat info {};
  ASSERT_EQ(::stat(path("report.txt").c_str(), &info), 0);
  // The mask can be read only by setting it, so it is set to 0 and put back at once. The tool
  // inherits the same mask: with 022 a new file gets 0666 & ~022 = 0644. A file created with
  // private permissions and then renamed over the report would fail here.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "a report gets the permissions of a new file";
  for (const auto& entry : fs::directory_iterator(m_dir)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(CliTest, SvgShowsTheCurvesSamplesAndEllipse) {
  const ToolRun r = run({"demo", "--svg", "demo.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = readFile(path("demo.svg"));
  ASSERT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
  const auto count = [&](const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = svg.find(needle); at != std::string::npos; at = svg.find(needle, at + 1))
      ++n;
    return n;
  };
  // One curve for the standard and one for each of the three samples.
  EXPECT_EQ(count("<polyline class=\"curve"), 4u);
  // The default verdict judges ΔE CMC under D65 only: one region, in the D65 panel.
  EXPECT_EQ(count("<path class=\"region\""), 1u);
  EXPECT_NE(svg.find("E CMC(2:1) = 1.00</title>"), std::string::npos);
  for (const auto& d : kDemoSpecimens) EXPECT_NE(svg.find(d.name), std::string::npos) << d.name;

  // Tristimulus values have no curve to draw: the picture must say so and still show the tolerance
  // region, which needs only the colours.
  writeFile(path("xyz.csv"), csvTristimulus(demoTristimulus()));
  ASSERT_EQ(run({"compare", "xyz.csv", "--svg", "xyz.svg"}).status, 0);
  const std::string xyzSvg = readFile(path("xyz.svg"));
  EXPECT_NE(xyzSvg.find("no spectral data"), std::string::npos);
  EXPECT_NE(xyzSvg.find("<path class=\"region\""), std::string::npos);
}

// Colours far from the origin of a*b* with samples close to the standard: the grid step is
// below the spacing of doubles there. The picture must still be finished (the run is bounded
// in time and, outside sanitizer builds, in memory so that a regression fails instead of
// exhausting the machine).
TEST_F(CliTest, SvgOfFarOutColoursIsFinished) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Passed to run() as the text in front of the command. Sanitizer builds reserve far more address
  // space than they use, so a limit on it would stop the tool from starting; they are bounded in
  // time only. The other builds get about 2 GB, as ulimit counts in units of 1024 bytes.
  const std::string bounded = "timeout 20";
#else
  const std::string bounded = "ulimit -v 2000000; timeout 20";
#endif
  const char* const kFiles[] = {
      "name,X,Y,Z\nstd,40,42,-6.7e21\ns1,40,42,-6.7e21\n",
      "name,X,Y,Z\nstd,-6.7e21,42,40\ns1,-6.7e21,42,40\ns2,-6.7e21,42.0001,40\n",
  };
  for (const char* content : kFiles) {
    SCOPED_TRACE(content);
    writeFile(path("far.csv"), content);
    // Removes the picture of the previous case. If this run wrote none, the old one would
    // otherwise be read and pass the check.
    fs::remove(path("far.svg"));
    const ToolRun r = run({"compare", "far.csv", "--svg", "far.svg"}, bounded);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string svg = readFile(path("far.svg"));
    EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
    EXPECT_LT(svg.size(), 1000000u);
  }
}

// Checks the half-axes from cmcEllipse() against the library's own formula: points are taken on
// the ellipse they span, and the colour difference of each must come out as the tolerance.
TEST(CmcEllipseTest, EveryPointOfTheEllipseIsAtTheTolerance) {
  struct Case {
    std::array<double, 3> lch;
    float l, c;
    double tolerance;
  };
  const Case cases[] = {
      {{61.15, 15.91, 57.32}, 2.0f, 1.0f, 1.0},
      {{40.0, 45.0, 200.0}, 1.0f, 1.0f, 0.8},
      {{80.0, 2.0, 300.0}, 2.0f, 1.0f, 1.5},
  };
  CalculateRoutine routine;
  for (const Case& c : cases) {
    double chroma = 0.0, hue = 0.0;
    ASSERT_TRUE(tintrate::cli::cmcEllipse(c.lch, c.l, c.c, c.tolerance, chroma, hue));
    // Angle 0 lies on the chroma axis and tests that half-axis alone; the other four fall one in
    // each quadrant, so both signs of the chroma and the hue difference occur.
    for (const double t : {0.0, 0.7, 1.9, 3.3, 5.1}) {
      double lch[3] = {c.lch[0], c.lch[1], c.lch[2]};
      // Differences in lightness, chroma and hue, in this order. Lightness is 0 because the
      // ellipse is the section of the tolerance region at the standard's own lightness, so the l
      // factor has no effect on the result.
      double d[3] = {0.0, chroma * std::cos(t), hue * std::sin(t)};
      const float lc[2] = {c.l, c.c};
      double dE = 0.0;
      ASSERT_EQ(routine.Cal_CMC(lch, d, lc, &dE), 1);
      EXPECT_NEAR(dE, c.tolerance, 1e-9) << c.lch[2] << " at " << t;
    }
  }
}

// An item asked for twice gets a column of its own each time in the table, as in CSV and JSON:
// the two values never run together in one cell.
TEST_F(CliTest, TableGivesARepeatedItemAColumnEachTime) {
  writeFile(path("batch.csv"), csvSpectra(demoMeasurements(), ',', 1.0));
  const json report = runJson(
      {"compare", "batch.csv", "-i", "D65", "--items", "11101,11101,11102", "--format", "json"});
  const ToolRun table = run({"compare", "batch.csv", "-i", "D65", "--items", "11101,11101,11102"});
  ASSERT_EQ(table.status, 0) << table.err;
  std::istringstream in(table.out);
  std::string headings;
  // Reads on until the line of headings and leaves it in `headings`; the loop needs no body.
  while (std::getline(in, headings) && headings.rfind("specimen", 0) != 0) {
  }
  std::istringstream words(headings);
  std::vector<std::string> names;
  for (std::string w; words >> w;) names.push_back(w);
  const std::string lightness = facade().getColorSpaceShortName(1101);
  ASSERT_GE(names.size(), 5u) << table.out;
  // Three columns come before the items: the specimen, its verdict and the condition. The first
  // item therefore has index 3 and its repetition index 4.
  EXPECT_EQ(names[3], lightness) << headings;
  EXPECT_EQ(names[4], lightness) << headings;
  for (const json& sample : report["samples"]) {
    const std::string name = sample["name"];
    std::string line;
    for (std::istringstream rows(table.out); std::getline(rows, line);) {
      if (line.rfind(name + " ", 0) == 0) break;
    }
    std::istringstream cells(line.substr(name.size()));
    std::string verdict, condition, first, second, third;
    cells >> verdict >> condition >> first >> second >> third;
    const double l = sample["values"]["11101"];
    const double a = sample["values"]["11102"];
    EXPECT_NEAR(std::stod(first), l, 0.006) << line;
    // Compared as text: both columns must print the same value in the same way, not two values
    // that are merely close.
    EXPECT_EQ(second, first) << line;
    EXPECT_NEAR(std::stod(third), a, 0.006) << line;
  }
}

TEST_F(CliTest, ItemsSelectionToleranceAndCheckStatus) {
  writeFile(path("batch.csv"), csvSpectra(demoMeasurements(), ',', 1.0));
  const json report =
      runJson({"compare", "batch.csv", "-i", "D65", "-i", "A", "--items", "21101,-16003,450",
               "--tolerance", "-26001=0.5", "--format", "json"});
  // Condition 2 under CMC is judged but not listed in --items, so the report appends it after the
  // items asked for.
  const std::vector<int> ids{21101, -16003, 450, -26001};  // the judged item is reported too
  expectReportValues(report, ids, expected(kObserver10, {kD65, kA}, demoMeasurements(), ids),
                     "items");
  for (std::size_t s = 0; s < report["samples"].size(); ++s) {
    const double cmc = report["samples"][s]["values"]["-26001"];
    EXPECT_EQ(report["samples"][s]["verdict"], cmc <= 0.5 ? "pass" : "fail");
  }
  // Short names stand for every selected condition.
  const std::string lightness = facade().getColorSpaceShortName(1101);
  ASSERT_FALSE(lightness.empty());
  const json byName = runJson(
      {"compare", "batch.csv", "-i", "D65", "-i", "A", "--items", lightness, "--format", "json"});
  std::vector<int> named;
  for (const json& item : byName["items"]) named.push_back(item["id"]);
  // A name without a condition gives one item for each illuminant. The last id is the default
  // tolerance's item, appended because the command names no other tolerance.
  EXPECT_EQ(named, (std::vector<int>{11101, 21101, -16001}));

  // The two runs differ in the tolerance alone: the same batch fails at the default 1.0 and passes
  // at 5, so the status follows the verdicts and not the data as such.
  EXPECT_EQ(run({"compare", "batch.csv", "--check"}).status, 1) << "batch 3 fails ΔE CMC 1.0";
  EXPECT_EQ(run({"compare", "batch.csv", "--check", "--tolerance", "-16001=5"}).status, 0);
}

TEST_F(CliTest, ConvertMatchesTheLibrary) {
  // Pairs the tool's name for a colour space with the library's conversion from it. The
  // conversions share one signature, so a member pointer lets one loop run them.
  struct Case {
    const char* from;
    std::array<double, 3> in;
    bool (TintrateControl::*convert)(double*, double*);
  };
  const Case cases[] = {
      {"lab", {50.0, 10.0, -20.0}, &TintrateControl::convertLabToXYZ},
      {"hlab", {40.0, -5.0, 12.0}, &TintrateControl::convertHLabToXYZ},
      {"yxy", {30.0, 0.31, 0.33}, &TintrateControl::convertYxyToXYZ},
      {"yuv", {30.0, 0.2, 0.47}, &TintrateControl::convertYuvToXYZ},
  };
  for (const Case& c : cases) {
    const json out = runJson({"convert", c.from, number(c.in[0]), number(c.in[1]), number(c.in[2]),
                              "-i", "A", "--observer", "2", "--format", "json"});
    // Must agree with "-i A --observer 2" above, since the conversions called in this loop take no
    // condition of their own and use the one set here.
    facade().setObsIll(2, kA);
    double in[3] = {c.in[0], c.in[1], c.in[2]};
    double xyz[3] = {0, 0, 0};
    ASSERT_TRUE((facade().*c.convert)(in, xyz)) << c.from;
    const char* keys[] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(out[0][keys[k]].get<double>(), xyz[k], halfUnit(11001 + k)) << c.from << keys[k];
    }
  }
  // L*C*h goes through condition 1.
  const json lch = runJson({"convert", "lch", "50", "20", "30", "--format", "json"});
  // convertLChToXYZ() is given condition number 1, so that condition must first be set to D65 and
  // 10°, which are also the tool's defaults.
  select(kObserver10, {kD65});
  double in[3] = {50, 20, 30}, xyz[3] = {0, 0, 0};
  ASSERT_TRUE(facade().convertLChToXYZ(in, xyz, 1, kObserver10, kD65));
  EXPECT_NEAR(lch[0]["Y"].get<double>(), xyz[1], halfUnit(11002));

  // The quick conversion of one X, Y, Z and of a spectrum into fifteen values.
  const json quick = runJson({"convert", "xyz", "41.24", "21.26", "1.93", "--format", "json"});
  facade().setObsIll(kObserver10, kD65);
  double xyzIn[3] = {41.24, 21.26, 1.93};
  facade().setDataForCalculate(xyzIn);
  std::vector<double> values;
  facade().getCalculateData(values);
  ASSERT_EQ(values.size(), 15u);
  // The fifteen values are five colour spaces of three numbers each. Index 4 = 3 * 1 + 1 is the
  // second number of the second space, a*; index 10 = 3 * 3 + 1 is the x of Yxy, and 14 is the
  // last one, v'.
  EXPECT_NEAR(quick[0]["L*a*b* a*"].get<double>(), values[4], halfUnit(11102));
  EXPECT_NEAR(quick[0]["Yxy x"].get<double>(), values[10], halfUnit(11302));
  EXPECT_NEAR(quick[0]["L*u'v' v'"].get<double>(), values[14], halfUnit(11503));

  writeFile(path("one.csv"), csvSpectra(demoMeasurements(), ',', 1.0));
  const json spectra = runJson({"convert", "spectrum", "one.csv", "--format", "json"});
  ASSERT_EQ(spectra.size(), kDemoSpecimens.size());
  const std::vector<std::vector<double>> lab =
      expected(kObserver10, {kD65}, demoMeasurements(), {11101, 11102, 11103});
  // Converting knows no standard, so row 0 is compared like the others. The ids asked for are
  // absolute values, which expected() also delivers for the first specimen.
  for (std::size_t s = 0; s < lab.size(); ++s) {
    EXPECT_EQ(spectra[s]["name"], kDemoSpecimens[s].name);
    EXPECT_NEAR(spectra[s]["L*a*b* b*"].get<double>(), lab[s][2], halfUnit(11103)) << s;
  }
}

TEST_F(CliTest, ItemsListsTheCatalogue) {
  const json out = runJson({"items", "--format", "json"});
  const std::vector<ItemMap> list = facade().getColorSpaceList();
  ASSERT_EQ(out["items"].size(), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& item = out["items"][i];
    EXPECT_EQ(item["code"], list[i].id);
    EXPECT_EQ(item["shortName"], facade().getColorSpaceShortName(list[i].id)) << list[i].id;
    // The catalogue lists bare codes, while the number of decimals is asked for by item id, so the
    // code is put under condition 1: 1101 becomes 11101, and -6001 becomes -(10000 + 6001) =
    // -16001.
    const int id = list[i].id < 0 ? -(10000 - list[i].id) : 10000 + list[i].id;
    EXPECT_EQ(item["decimals"], facade().getSignificantFigure(id)) << list[i].id;
  }
  EXPECT_EQ(out["illuminants"].size(), facade().getIlluminantList().size());
  EXPECT_EQ(out["observers"].size(), facade().getObserverList().size());
}

TEST_F(CliTest, UserIlluminantIsStoredListedAndUsed) {
  // The user-illuminant file lives next to the executable: the tool's copy in the test folder.
  std::string spd = "nm,power\n";
  std::vector<double> power;
  // The file reaches beyond both ends of what a slot stores, so the tool has to cut it to 360 to
  // 780 nm. `power` collects just those 85 values for the comparison further down.
  for (int nm = 300; nm <= 830; nm += 5) {
    const double p = 40.0 + 0.15 * (nm - 300) + 8.0 * std::sin(nm / 37.0);
    if (nm >= 360 && nm <= 780) power.push_back(p);
    spd += std::to_string(nm) + "," + number(p) + "\n";
  }
  writeFile(path("spd.csv"), spd);
  ToolRun r = run({"illuminant", "set", "2", "Warm LED", "spd.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(path("UserIlluminant")));

  const json list = json::parse(run({"illuminant", "list", "--format", "json"}).out);
  // Slot 2 is listed as illuminant 18, the id under which the facade is asked for the same
  // illuminant below.
  bool listed = false;
  for (const json& entry : list)
    listed = listed || (entry["id"] == 18 && entry["name"] == "Warm LED");
  EXPECT_TRUE(listed) << list.dump();

  writeFile(path("batch.csv"), csvSpectra(demoMeasurements(), ',', 1.0));
  // Written in lower case although it was stored as "Warm LED": the name must be found regardless
  // of case.
  r = run({"compare", "batch.csv", "-i", "warm led", "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same illuminant for this process's facade, written into its slot in memory only
  // (setUserIlluminant would save a file next to the test program).
  std::string slotName;
  double* slot = facade().getUserIlluminant(2, slotName);
  ASSERT_NE(slot, nullptr);
  // Writes the 85 values straight into the facade's storage through the returned pointer. This has
  // to come before expected() below, which selects illuminant 18 and computes from what the slot
  // then holds.
  std::copy(power.begin(), power.end(), slot);
  const std::vector<int> ids = defaultIds(1);
  expectReportValues(json::parse(r.out), ids, expected(kObserver10, {18}, demoMeasurements(), ids),
                     "user illuminant");
}

}  // namespace

namespace {

// The tool reports a user illuminant that could not be saved: the file beside it exists but
// cannot be read (here a folder holds its name), so it is left alone.
TEST_F(CliTest, UserIlluminantThatCannotBeSavedIsReported) {
  std::string spd = "nm,power\n";
  for (int nm = 360; nm <= 780; nm += 5) spd += std::to_string(nm) + ",100\n";
  writeFile(path("spd.csv"), spd);
  // A folder of that name can't be opened as a file even by root, whereas a file made unreadable
  // by its permissions would still open for root and the test would then depend on who runs it.
  fs::create_directory(path("UserIlluminant"));
  const ToolRun r = run({"illuminant", "set", "1", "Flat", "spd.csv"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("could not be saved"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_directory(path("UserIlluminant")));
}

// The short-decimal reader accepts exactly the plain decimals of up to 15 significant digits and
// gives std::from_chars's double, bit for bit, on a spread of random ones (every digit count and
// point position, both signs, zeros) and on the published hard cases near a rounding boundary.
// Each text is read alone and as the start of a longer row, followed by a delimiter and more
// digits, where the reader takes eight characters at a time: it must stop at the delimiter
// with the same double, and decline the same texts (or stop before their end).
TEST(NumbersTest, PlainDecimalsReadAsFromCharsReadsThem) {
  // `plain` says whether the short reader must take the text. The limit of 15 counts digits as
  // written, leading and trailing zeros included: "0000000.00000001" has 7 + 8 = 15 and is taken,
  // "1000000000000000" has 16 and is declined.
  struct Case {
    const char* text;
    bool plain;
  };
  const Case kCases[] = {
      {"12.5", true},
      {"-0", true},
      {"0.1", true},
      {"65", true},
      {"-31.2959", true},
      {"999999999999999", true},
      {"0.30000000000000", true},
      {"8.98846567431158", true},
      {"1234567", true},
      {"12345678", true},
      {"-1234567.1234567", true},
      {"1.12345678", true},
      {"12345678.1234567", true},
      {"0000000.00000001", true},
      {"-0.0000000", true},
      {"1000000000000000", false},
      {"1e5", false},
      {"+1", false},
      {"1.", false},
      {".5", false},
      {"", false},
      {"-", false},
      {"1.2.3", false},
      {" 1", false},
      {"1 ", false},
      {"0x1", false},
      {"nan", false},
      {"2.2250738585072014", false},
      {"1,5", false},
      {"1234567.123456789", false},
      {"-12345678.12345678", false},
      {"1234567.", false},
      {"-.5", false},
      {"1:5", false},
      {"1/5", false},
  };
  // Compares the bits, since == takes -0.0 and 0.0 for equal and would miss a lost sign.
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // `text` read alone and at the start of a row; false when either disagrees with `plain`.
  const auto check = [&same](const std::string& text, bool plain) {
    // A value the reader wouldn't produce by chance. When a text is declined, `expected` keeps it
    // too, so the comparison below also demands that the reader left its output alone.
    double value = -7.0;
    if (tintrate::cli::parsePlainDecimal(text, value) != plain) return false;
    double expected = -7.0;
    if (plain) std::from_chars(text.data(), text.data() + text.size(), expected);
    if (!same(value, expected)) return false;
    // The tails differ in length on purpose: long ones let the reader take eight characters at
    // once, ";" leaves it close to the end of the row, where it can't.
    for (const char* rest : {",9876543210987654", "\t0.000000000000000", ";", ",12", ",1234567"}) {
      const std::string row = text + rest;
      double inRow = -7.0;
      const char* end = tintrate::cli::readPlainDecimal(row.data(), row.data() + row.size(), inRow);
      // The end pointer tells the two outcomes apart: it must stand right behind the text exactly
      // when the text is plain. "1,5" is read as 1 and stops at the comma, before the end of the
      // text, which counts as declined here.
      const bool whole = end == row.data() + text.size();
      if (whole != plain || (plain && !same(inRow, expected))) return false;
    }
    return true;
  };
  for (const Case& c : kCases) EXPECT_TRUE(check(c.text, c.plain)) << c.text;
  unsigned state = 2024u;
  // A linear congruential generator with a fixed start value: unsigned arithmetic wraps by
  // definition, so the same texts are tried in each run and on each platform, and a failure can be
  // repeated.
  const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  int accepted = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string text = next() % 2 == 0 ? "-" : "";
    const unsigned whole = 1 + next() % 15;
    const unsigned decimals = next() % 17;
    for (unsigned d = 0; d < whole; ++d) text += static_cast<char>('0' + next() % 10);
    if (decimals > 0) text += '.';
    for (unsigned d = 0; d < decimals; ++d) text += static_cast<char>('0' + next() % 10);
    // 1 to 15 digits stand before the point and 0 to 16 behind it, so totals from 1 to 31 occur on
    // both sides of the limit. The sign and the point don't count.
    const bool plain = whole + decimals <= 15;
    ASSERT_TRUE(check(text, plain)) << text;
    if (plain) ++accepted;
  }
  // Guards the test itself: 120 of the 255 pairs of digit counts stay within 15, so nearly half of
  // the texts should be accepted. Far fewer would mean that the generator no longer tests the
  // accepting side.
  EXPECT_GT(accepted, 50000);
}

// Fixed notation is std::to_chars's correctly rounded text ("-0.00" written "0.00"), byte for
// byte, for every number of decimals: random magnitudes from 1e-20 to 1e20, exact ties (k + 1/2
// units of the last place, which go to the even digit), values a hair either side of a tie,
// the ends of the fast range, and powers of ten, runs of nines and their neighbours, where
// rounding carries into a new digit and the text's length changes.
TEST(NumbersTest, FixedNotationIsTheCorrectlyRoundedText) {
  const auto reference = [](double value, int decimals) {
    // The longest text here is 1e300 with 17 decimals: 301 digits, a point and 17 more make 319
    // characters, plus a sign.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                   decimals).ptr;
    std::string text(buffer, end);
    // Drops the minus when nothing but zeros is left after rounding: -0.005 with no decimals
    // becomes "0", not "-0".
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
    return text;
  };
  // Picked by hand: both zeros, ties such as 2.5 and 0.125, values like 1.005 that look like a tie
  // but aren't one in binary, the odd integers beside 2^52, from where doubles have no fractional
  // part, and magnitudes far outside the usual range.
  std::vector<double> values = {0.0,    -0.0,   0.5,    1.5,     2.5,     -2.5,   0.125,
                                0.375,  -0.625, 0.005,  0.015,   1.005,   1e-300, -1e-300,
                                4503599627370495.0, 4503599627370497.0, 9.5e15, 1e300, -1e22};
  for (int k = -18; k <= 17; ++k) {
    const double power = std::pow(10.0, k);
    // Values just below a power of ten carry when rounded: 0.9999999 * 10 = 9.999999 is "10.00"
    // with two decimals, one character longer than the "9.99" it starts from.
    for (const double v : {power, 0.95 * power, 0.995 * power, 0.9999999 * power}) {
      for (const double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)}) {
        values.push_back(w);
        values.push_back(-w);
      }
    }
  }
  unsigned state = 77u;
  const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int n = 0; n < 100000; ++n) {
    const double mantissa = static_cast<double>(next()) / 4294967296.0;
    const int exponent = static_cast<int>(next() % 41) - 20;
    values.push_back((next() % 2 == 0 ? 1 : -1) * mantissa * std::pow(10.0, exponent));
    // An exact tie at some number of decimals, and its neighbours.
    const double tie = (static_cast<double>(next() % 100000) + 0.5) / std::ldexp(1.0, next() % 8);
    // Dividing k + 1/2 by a power of two is exact, and the result ends in a 5 one place behind
    // some number of decimals: 0.5 / 4 = 0.125 is a tie with two decimals and must give "0.12".
    // Its neighbours have to round down and up.
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 0.0));
    values.push_back(std::nextafter(tie, 1e30));
  }
  for (const double value : values) {
    for (int decimals = 0; decimals <= 17; ++decimals) {
      std::string text;
      tintrate::cli::appendFixed(text, value, decimals);
      // Stops at the first difference, since some 400 000 values with 18 settings each could
      // otherwise flood the log.
      ASSERT_EQ(text, reference(value, decimals)) << value << " with " << decimals << " decimals";
    }
  }
}

// A specimen's name in a CSV row is quoted (RFC 4180) exactly when it holds a delimiter, a
// quote or a line break, and a quote inside it is doubled.
TEST(NumbersTest, CsvRowsQuoteTheNamesThatNeedIt) {
  using namespace tintrate::cli;
  // `field` is the name as it must appear in the row. Semicolons, tabs and blanks stay unquoted
  // because the writer's delimiter is the comma.
  struct Case {
    std::string name;
    std::string field;
  };
  const Case kCases[] = {
      {"s1", "s1"},
      {"", ""},
      {"a b;c\td", "a b;c\td"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rx", "\"cr\rx\""},
      {"\xC3\xA9t\xC3\xA9,", "\"\xC3\xA9t\xC3\xA9,\""},
  };
  // This test has no fixture, so it makes its own folder; the process id in the name keeps test
  // programs running side by side apart.
  const fs::path dir =
      fs::temp_directory_path() / ("tintrate-csv-name-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    ReportHeader header;
    ItemColumn column;
    column.decimals = 2;
    header.columns.push_back(column);
    const auto out = OutputFile::open((dir / "r.csv").string());
    const auto writer = makeReportWriter(Format::kCsv, *out);
    // The writer takes the columns and their decimals from the header, so begin() must come before
    // the first row is formatted.
    writer->begin(header);
    const std::vector<double> values = {1.0};
    for (const Case& c : kCases) {
      ReportRow row;
      row.name = c.name;
      row.values = values;
      std::string text;
      // The row is checked in the string that formatSample() fills, not in the file. The block
      // around the writer and its file ends before the folder is removed.
      writer->formatSample(row, text);
      EXPECT_EQ(text, c.field + ",sample,1.00,pass\n") << c.name;
    }
  }
  fs::remove_all(dir);
}

// A CSV row is the name, the role and each column's value in fixed notation: rows longer than
// the writer's buffer, and values the short notation declines (huge, non-finite, decimals out
// of range) in the middle of a row, give the text of appendFixed value by value. Columns with
// decimals from -2 to 20 mixed, and every column with the same number (which the writer takes
// as a constant from 0 to 4).
TEST(NumbersTest, CsvRowsWriteEveryValueAsFixedNotationDoes) {
  using namespace tintrate::cli;
  // 17 values against decimals that repeat after 23 columns: the two periods share no factor, so
  // the pairs of value and decimals don't repeat within the 300 columns of a row.
  const double kValues[] = {0.0,       -0.0,      12.345,       -0.005,   2.5,
                            1e300,     -1e22,     99.99,        1e-300,   7.0,
                            -123.4,    0.125,     std::nan(""), HUGE_VAL, tintrate::kInvalidValue,
                            12345.678, -99999.995};
  const fs::path dir = fs::temp_directory_path() / ("tintrate-csv-row-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // -1 stands for mixed decimals. 5 is the first number beyond those the writer treats as a
  // constant, so the step from one way to the other is covered too.
  for (const int same : {-1, 0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE("decimals " + (same < 0 ? std::string("mixed") : std::to_string(same)));
    ReportHeader header;
    std::vector<double> values;
    for (int i = 0; i < 300; ++i) {
      ItemColumn column;
      column.id = i;
      column.heading = "c" + std::to_string(i);
      column.decimals = same >= 0 ? same : i % 23 - 2;  // -2 .. 20: clamped to 0 .. 17
      header.columns.push_back(column);
      // The factor 1, 2 or 3 varies the digits, as in 12.345, 24.69 and 37.035. The expected text
      // is built from the stored product, so a multiple of kInvalidValue is judged by what it has
      // become.
      values.push_back(kValues[i % std::size(kValues)] * (1 + i % 3));
    }
    std::string expected = "s,sample";
    for (std::size_t i = 0; i < values.size(); ++i) {
      expected += ',';
      // An invalid value leaves an empty field between its commas, so the columns behind it keep
      // their places.
      if (values[i] != tintrate::kInvalidValue) {
        appendFixed(expected, values[i], header.columns[i].decimals);
      }
    }
    expected += ",fail\n";
    const auto out = OutputFile::open((dir / "r.csv").string());
    const auto writer = makeReportWriter(Format::kCsv, *out);
    writer->begin(header);
    ReportRow row;
    row.index = 1;
    row.name = "s";
    row.values = values;
    row.pass = false;
    std::string text;
    writer->formatSample(row, text);
    EXPECT_EQ(text, expected);
  }
  fs::remove_all(dir);
}

}  // namespace
