// Large batches through the built tool: files of 100 001 and 200 000 specimens generated in the
// test's folder come out in input order on many threads, with the facade's values; a truncated
// file and a bad cell deep inside a batch stop the run with the file and line, and leave no
// output file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "tintrate/TintrateControl.h"

namespace {

namespace fs = std::filesystem;
using tintrate::kInvalidValue;
using tintrate::kUnsetValue;
using tintrate::testing::ToolRun;

constexpr int kD65 = 4;
constexpr int kA = 1;
constexpr int kObserver = 10;
constexpr int kUsageStatus = 2;
// The items asked for, and the number of rows whose values are checked against the facade.
const std::vector<int> kItems = {11101, 11102, 11103, -16000, -16001, -16003, -26003, 22100};
constexpr std::size_t kRowStep = 9973;

TintrateControl& facade() { return *TintrateControl::getTintrateControl(); }

class List : public ItemIterator {
 public:
  explicit List(std::vector<int> ids) : m_ids(std::move(ids)) {}
  void moveFirst() override { m_at = 0; }
  ItemMap nextItem() override {
    return m_at < m_ids.size() ? ItemMap{m_ids[m_at++], {}, 0} : ItemMap{};
  }
  std::int32_t isDone() override { return m_at >= m_ids.size() ? 1 : 0; }

 private:
  std::vector<int> m_ids;
  std::size_t m_at = 0;
};

// Specimen i's reflectance in percent at nm, rounded to what the file holds.
double reflectance(std::size_t i, int nm) {
  const double peak = 420.0 + static_cast<double>(i % 331);
  const double level = 10.0 + static_cast<double>(i % 17);
  const double v = level + 55.0 * std::exp(-std::pow((nm - peak) / 80.0, 2.0));
  return std::round(v * 1e4) / 1e4;
}

std::string number(double v) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  return std::string(buffer, end);
}

struct Grid {
  int first;
  int last;
  std::size_t points() const { return static_cast<std::size_t>((last - first) / 10 + 1); }
};

// One specimen per line: a name column and one column per wavelength.
std::string csvBatch(std::size_t count, const Grid& grid) {
  std::string text = "name";
  for (int nm = grid.first; nm <= grid.last; nm += 10) text += "," + std::to_string(nm);
  text += "\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += "s" + std::to_string(i);
    for (int nm = grid.first; nm <= grid.last; nm += 10) text += "," + number(reflectance(i, nm));
    text += "\n";
  }
  return text;
}

// A CGATS.17 batch with spectral fields.
std::string cgatsBatch(std::size_t count, const Grid& grid) {
  std::string text = "CGATS.17\nNUMBER_OF_FIELDS " + std::to_string(grid.points() + 1) +
                     "\nBEGIN_DATA_FORMAT\nSAMPLE_NAME";
  for (int nm = grid.first; nm <= grid.last; nm += 10) text += " SPECTRAL_NM" + std::to_string(nm);
  text += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(count) + "\nBEGIN_DATA\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += "s" + std::to_string(i);
    for (int nm = grid.first; nm <= grid.last; nm += 10) text += " " + number(reflectance(i, nm));
    text += "\n";
  }
  return text + "END_DATA\n";
}

// The facade's values of kItems for specimen i against specimen 0.
std::vector<double> facadeValues(std::size_t i, const Grid& grid) {
  const auto spectrum = [&](std::size_t s) {
    std::vector<double> v;
    for (int nm = grid.first; nm <= grid.last; nm += 10) v.push_back(reflectance(s, nm));
    return v;
  };
  facade().clearTargetData();
  facade().setTargetData(1, 10, grid.first, grid.last, 0, spectrum(0));
  facade().clearSampleData();
  facade().setSampleData(1, 10, grid.first, grid.last, 0, spectrum(i));
  std::vector<ItemValue> items;
  for (const int id : kItems) items.push_back({id, kUnsetValue});
  facade().tintrate(0, items);
  std::vector<double> out;
  for (const ItemValue& v : items) out.push_back(v.value == kUnsetValue ? kInvalidValue : v.value);
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream split(line);
  std::string field;
  while (std::getline(split, field, ',')) out.push_back(field);
  if (!line.empty() && line.back() == ',') out.push_back("");
  return out;
}

std::vector<std::string> itemArguments() {
  std::string list;
  for (const int id : kItems) list += (list.empty() ? "" : ",") + std::to_string(id);
  return {"--items", list};
}

class BatchToolTest : public tintrate::testing::ToolTest {};

TEST_F(BatchToolTest, LargeBatchesKeepTheirOrderAndTheFacadesValues) {
  struct Case {
    const char* what;
    const char* file;
    std::function<std::string(std::size_t, const Grid&)> content;
    std::size_t specimens;  // the standard and the samples
    Grid grid;
  };
  const Case cases[] = {
      {"200 000-line CSV, 360-780 nm", "big.csv", csvBatch, 200000, {360, 780}},
      {"100 001-set CGATS, 400-700 nm", "big.cgats", cgatsBatch, 100001, {400, 700}},
  };
  {
    List observers({kObserver});
    List illuminants({kD65, kA});
    facade().setObserverAndIlluminant(&observers, &illuminants);
    facade().setCmc(2.0f, 1.0f, 2.0f, 1.0f);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(c.file, c.content(c.specimens, c.grid));
    std::vector<std::string> args{"compare", c.file, "-i", "D65", "-i", "A", "--format", "csv"};
    const std::vector<std::string> items = itemArguments();
    args.insert(args.end(), items.begin(), items.end());
    std::vector<std::string> many = args, one = args;
    for (const char* a : {"--threads", "8", "--output", "many.csv"}) many.push_back(a);
    for (const char* a : {"--threads", "1", "--output", "one.csv"}) one.push_back(a);
    const ToolRun manyRun = run(many);
    ASSERT_EQ(manyRun.status, 0) << manyRun.err;
    const ToolRun oneRun = run(one);
    ASSERT_EQ(oneRun.status, 0) << oneRun.err;
    const std::string output = tintrate::testing::readFile(path("many.csv"));
    ASSERT_TRUE(output == tintrate::testing::readFile(path("one.csv")))
        << "eight threads and one give different reports";

    std::istringstream lines(output);
    std::string line;
    std::getline(lines, line);  // header
    std::size_t row = 0;        // 0: the standard
    while (std::getline(lines, line)) {
      const std::vector<std::string> f = fields(line);
      ASSERT_EQ(f.size(), kItems.size() + 3) << line;
      ASSERT_EQ(f[0], "s" + std::to_string(row)) << "rows out of input order";
      if (row > 0 && (row % kRowStep == 0 || row + 1 == c.specimens)) {
        const std::vector<double> want = facadeValues(row, c.grid);
        for (std::size_t i = 0; i < kItems.size(); ++i) {
          const double half = 0.5 * std::pow(10.0, -facade().getSignificantFigure(kItems[i]));
          if (want[i] == kInvalidValue) {
            EXPECT_EQ(f[i + 2], "") << "row " << row << " item " << kItems[i];
          } else {
            EXPECT_NEAR(std::stod(f[i + 2]), want[i], half + 1e-9)
                << "row " << row << " item " << kItems[i];
          }
        }
      }
      ++row;
    }
    EXPECT_EQ(row, c.specimens);
  }
}

TEST_F(BatchToolTest, AFaultDeepInABatchNamesFileAndLineAndLeavesNoOutput) {
  const Grid grid{360, 780};
  const std::string good = csvBatch(150000, grid);
  // The line of specimen i is i + 2 (the header is line 1).
  const auto lineStartOf = [](const std::string& text, std::size_t line) {
    std::size_t at = 0;
    for (std::size_t l = 1; l < line; ++l) at = text.find('\n', at) + 1;
    return at;
  };
  const auto lineStart = [&](std::size_t line) { return lineStartOf(good, line); };
  // A cell of `line` that is no number.
  const auto spoil = [&](std::string text, std::size_t line, char separator) {
    const std::size_t cell = text.find(separator, lineStartOf(text, line) + 1) + 1;
    text.replace(cell, text.find(separator, cell) - cell, "12.5x");
    return text;
  };
  const std::size_t badLine = 100000;
  const std::string badCell = spoil(good, badLine, ',');
  const std::size_t cutLine = 123457;
  const std::string truncated = good.substr(0, lineStart(cutLine) + 60);
  std::string cgats = cgatsBatch(120000, grid);
  cgats = cgats.substr(0, cgats.size() / 2);
  // Two faults: the first in the file is the one named, whichever thread meets it first. A
  // second bad cell some hundred lines on (another worker's part of the same block), a file
  // cut short a block later, and a CGATS file both cut short and spoiled before the cut.
  const std::string twoCells = spoil(spoil(good, badLine + 700, ','), badLine, ',');
  const std::string cellThenCut = badCell.substr(0, lineStartOf(badCell, badLine + 3000) + 60);
  const std::size_t cgatsBad = 40000;
  const std::string cgatsCellThenCut = spoil(cgats, cgatsBad, ' ');

  struct Case {
    const char* what;
    const char* file;
    const std::string& content;
    std::string where;     // expected in the message
    std::string notWhere;  // a later fault, not named
  };
  const std::string later = "bad.csv:" + std::to_string(badLine + 700) + ":";
  const Case cases[] = {
      {"a bad cell", "bad.csv", badCell, "bad.csv:" + std::to_string(badLine) + ":", ""},
      {"a truncated CSV file", "cut.csv", truncated, "cut.csv:" + std::to_string(cutLine) + ":",
       ""},
      {"a truncated CGATS file", "cut.cgats", cgats, "cut.cgats:", ""},
      {"two bad cells", "bad.csv", twoCells, "bad.csv:" + std::to_string(badLine) + ":", later},
      {"a bad cell, then the end of a cut file", "cut.csv", cellThenCut,
       "cut.csv:" + std::to_string(badLine) + ":", "cut.csv:" + std::to_string(badLine + 3000)},
      {"a bad CGATS set, then the end of a cut file", "cut.cgats", cgatsCellThenCut,
       "cut.cgats:" + std::to_string(cgatsBad) + ":", "END_DATA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(c.file, c.content);
    for (const char* format : {"csv", "json", "table"}) {
      const ToolRun r = run({"compare", c.file, "--format", format, "--threads", "4", "--output",
                             "report.out", "--svg", "picture.svg"});
      EXPECT_EQ(r.status, kUsageStatus) << r.err;
      EXPECT_NE(r.err.find(c.where), std::string::npos) << r.err;
      if (!c.notWhere.empty()) {
        EXPECT_EQ(r.err.find(c.notWhere), std::string::npos) << r.err;
      }
      EXPECT_TRUE(r.out.empty());
      for (const auto& entry : fs::directory_iterator(m_dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name != "report.out" && name != "picture.svg" &&
                    name.find(".tmp") == std::string::npos)
            << format << ": " << name << " was left behind";
      }
    }
  }
}

// Batches of every size against the block and chunk sizes (fewer samples than threads, one
// more than a block, several blocks and a part) give the one-thread report on many threads,
// summary included.
TEST_F(BatchToolTest, AnyBatchSizeGivesTheOneThreadReportOnManyThreads) {
  for (const std::size_t samples : {1, 2, 14, 33, 2049, 7000}) {
    SCOPED_TRACE(std::to_string(samples) + " samples");
    write("batch.csv", csvBatch(samples + 1, {360, 780}));
    for (const char* format : {"csv", "json", "table"}) {
      std::string reports[2];
      const char* threads[] = {"1", "15"};
      for (int t = 0; t < 2; ++t) {
        const ToolRun r = run({"compare", "batch.csv", "-i", "D65", "-i", "A", "-i", "F11",
                               "--format", format, "--threads", threads[t], "--output", "out"});
        ASSERT_EQ(r.status, 0) << r.err;
        reports[t] = tintrate::testing::readFile(path("out"));
      }
      EXPECT_TRUE(reports[0] == reports[1]) << format << ": 15 threads differ from one";
    }
  }
}

// With a picture and an HTML page beside the text report, the rows are read again after the
// workers formatted them (they stay in the blocks' arrays): all three reports are the
// one-thread ones on many threads.
TEST_F(BatchToolTest, PicturesAndPagesBesideTheReportAreTheOneThreadOnesOnManyThreads) {
  write("batch.csv", csvBatch(4500, {400, 700}));
  std::string reports[2][3];
  const char* threads[] = {"1", "8"};
  for (int t = 0; t < 2; ++t) {
    const ToolRun r = run({"compare", "batch.csv", "-i", "D65", "-i", "A", "--tolerance",
                           "dE00=0.5", "--format", "csv", "--threads", threads[t], "--output",
                           "out", "--svg", "out.svg", "--html", "out.html"});
    ASSERT_EQ(r.status, 0) << r.err;
    reports[t][0] = tintrate::testing::readFile(path("out"));
    reports[t][1] = tintrate::testing::readFile(path("out.svg"));
    reports[t][2] = tintrate::testing::readFile(path("out.html"));
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_FALSE(reports[0][k].empty()) << k;
    EXPECT_TRUE(reports[0][k] == reports[1][k]) << "report " << k << ": 8 threads differ from one";
  }
}

// A report of tens of megabytes, whose bytes are handed to the disk's write-back as it is
// written, is committed whole: the same bytes on many threads as on one.
TEST_F(BatchToolTest, AReportLargerThanTheWriteBehindStepIsCommittedWhole) {
  write("batch.csv", csvBatch(60001, {360, 780}));
  std::string reports[2];
  const char* threads[] = {"1", "8"};
  for (int t = 0; t < 2; ++t) {
    const ToolRun r = run({"compare", "batch.csv", "-i", "D65", "-i", "A", "-i", "F11", "--format",
                           "table", "--threads", threads[t], "--output", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    reports[t] = tintrate::testing::readFile(path("out"));
  }
  ASSERT_GT(reports[0].size(), std::size_t{1} << 25) << "the fixture no longer spans two steps";
  EXPECT_TRUE(reports[0] == reports[1]) << "8 threads differ from one";
  EXPECT_NE(reports[0].find("samples pass"), std::string::npos) << "the summary's last line";
}

// Repeated items and tolerances on several of them (values judged, one item's statistics fed
// twice per block) give the one-thread summary on many threads, on one file and over several.
TEST_F(BatchToolTest, RepeatedItemsAndTolerancesGiveTheOneThreadSummaryOnManyThreads) {
  write("batch.csv", csvBatch(5001, {360, 780}));
  write("more.csv", csvBatch(3000, {360, 780}));
  for (const bool twoFiles : {false, true}) {
    std::string reports[2];
    const char* threads[] = {"1", "12"};
    for (int t = 0; t < 2; ++t) {
      std::vector<std::string> args{
          "compare",     "batch.csv", "-i",          "D65",
          "-i",          "A",         "--items",     "L*,L*,dE00,a*@2,dE00",
          "--tolerance", "dE00=0.6",  "--tolerance", "L*@1=70",
          "--format",    "json",      "--threads",   threads[t],
          "--output",    "out"};
      if (twoFiles) args.insert(args.begin() + 2, "more.csv");
      const ToolRun r = run(args);
      ASSERT_EQ(r.status, 0) << r.err;
      reports[t] = tintrate::testing::readFile(path("out"));
    }
    EXPECT_NE(reports[0].find("\"summary\""), std::string::npos);
    EXPECT_TRUE(reports[0] == reports[1])
        << (twoFiles ? "two files" : "one file") << ": 12 threads differ from one";
  }
}

// A write that fails while a large batch streams out on many threads fails the run with its
// message, and comes before a bad cell in the next block of the input, as on one thread.
TEST_F(BatchToolTest, AWriteThatFailsMidwayIsTheRunsError) {
  std::string text = csvBatch(60000, {360, 780});
  const std::size_t cell = text.find(',', text.find("\ns2500,") + 1) + 1;
  text.replace(cell, text.find(',', cell) - cell, "bad");
  write("bad.csv", text);
  write("good.csv", csvBatch(60000, {360, 780}));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string redirect;
  };
  const Case cases[] = {
      {"report file", {"compare", "good.csv", "--output", "/dev/full"}, ""},
      {"standard output", {"compare", "good.csv", "--output", "-"}, ">/dev/full"},
      {"report file, a bad cell later", {"compare", "bad.csv", "--output", "/dev/full"}, ""},
  };
  for (const Case& c : cases) {
    for (const char* threads : {"1", "8"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + threads + " threads");
      std::vector<std::string> args = c.args;
      for (const char* a : {"--format", "csv", "--threads", threads}) args.push_back(a);
      const ToolRun r = run(args, c.redirect);
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("bad.csv"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
