// The tool on real files nobody on this project wrote: the reference files of Debian's
// argyll-ref package (a colour-management project's illuminant spectra, test-chart references
// with X, Y, Z or L*a*b*). Every illuminant spectrum is stored as a user illuminant and gives
// finite colours; every chart reference is read, or refused with a clear message where its
// header contradicts itself.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace tintrate::testing {
namespace {

namespace fs = std::filesystem;
const fs::path kCorpus = "/usr/share/color/argyll/ref";

std::vector<fs::path> corpusFiles(const std::vector<std::string>& extensions) {
  std::vector<fs::path> files;
  EXPECT_TRUE(fs::is_directory(kCorpus))
      << kCorpus << " is missing: install Debian's argyll-ref package (tools/bootstrap.sh does)";
  if (!fs::is_directory(kCorpus)) return files;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    for (const std::string& e : extensions) {
      if (entry.path().extension() == e) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

using Corpus = ToolTest;

TEST_F(Corpus, EveryIlluminantSpectrumBecomesAUserIlluminantWithFiniteColours) {
  // A flat 50 % grey and a tan under the stored illuminant: finite X, Y, Z and L*a*b*.
  std::string grey = "nm,grey,tan\n";
  for (int nm = 400; nm <= 700; nm += 10) {
    grey += std::to_string(nm) + ",50," + std::to_string(20 + (nm - 400) / 10) + "\n";
  }
  write("grey.csv", grey);
  const std::vector<fs::path> files = corpusFiles({".sp"});
  EXPECT_GE(files.size(), 20u);
  for (const fs::path& file : files) {
    const ToolRun set = run({"illuminant", "set", "1", "corpus", file.string()});
    ASSERT_EQ(set.status, 0) << file << "\n" << set.err;
    const ToolRun r = run({"compare", "grey.csv", "-i", "USER1", "--items",
                           "X,Y,Z,L*,a*,b*,dE00", "--format", "json"});
    ASSERT_EQ(r.status, 0) << file << "\n" << r.err;
    const nlohmann::json report = nlohmann::json::parse(r.out);
    for (const auto* side : {&report["standard"]["values"], &report["samples"][0]["values"]}) {
      for (const auto& [id, value] : side->items()) {
        ASSERT_TRUE(value.is_number()) << file << " item " << id << ": " << value;
        EXPECT_TRUE(std::isfinite(value.get<double>())) << file << " item " << id;
      }
    }
    // Grey under any light: Y = 50 and a* = b* = 0 (the white point is the illuminant's own).
    EXPECT_NEAR(report["standard"]["values"]["11002"].get<double>(), 50.0, 0.01) << file;
    EXPECT_NEAR(report["standard"]["values"]["11102"].get<double>(), 0.0, 0.01) << file;
  }
}

TEST_F(Corpus, ChartReferencesAreReadOrRefusedClearly) {
  // Files whose NUMBER_OF_FIELDS disagrees with the fields their data format names are refused
  // (their sets have as many values as the names, but the header is self-contradictory).
  struct Refused {
    const char* file;
    const char* message;
  };
  const Refused kRefused[] = {
      {"ColorChecker.ti2",
       "ColorChecker.ti2:23: CGATS syntax error: NUMBER_OF_FIELDS says 9 but BEGIN_DATA_FORMAT "
       "names 8 fields"},
      {"FograStrip3.ti1",
       "FograStrip3.ti1:16: CGATS syntax error: NUMBER_OF_FIELDS says 9 but BEGIN_DATA_FORMAT "
       "names 8 fields"},
  };
  const std::vector<fs::path> files = corpusFiles({".cie", ".ti1", ".ti2", ".ti3"});
  EXPECT_GE(files.size(), 15u);
  for (const fs::path& file : files) {
    const std::string name = file.filename().string();
    const Refused* refused = nullptr;
    for (const Refused& r : kRefused) {
      if (name == r.file) refused = &r;
    }
    const ToolRun r = run({"compare", file.string(), "-i", "D50", "--observer", "2", "--items",
                           "L*,a*,b*", "--format", "json"});
    if (refused != nullptr) {
      EXPECT_EQ(r.status, 2) << name;
      EXPECT_NE(r.err.find(refused->message), std::string::npos) << r.err;
      continue;
    }
    ASSERT_EQ(r.status, 0) << name << "\n" << r.err;
    const nlohmann::json report = nlohmann::json::parse(r.out);
    EXPECT_GE(report["samples"].size(), 3u) << name;
    const double l = report["standard"]["values"]["11101"].get<double>();
    EXPECT_TRUE(l >= 0.0 && l <= 101.0) << name << ": L* " << l;
  }
}

TEST_F(Corpus, LabReferenceMatchesItsOwnXyz) {
  // QPcard_202.cie gives both X, Y, Z and L*a*b* (D50/2°) per patch: read as L*a*b* alone
  // (by dropping its X, Y, Z columns) it gives the same L*a*b* back.
  const fs::path file = kCorpus / "QPcard_202.cie";
  ASSERT_TRUE(fs::exists(file)) << "install Debian's argyll-ref package (tools/bootstrap.sh)";
  const std::string text = readFile(file);
  std::string labOnly;
  std::size_t at = 0;
  bool data = false;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("SAMPLE_ID", 0) == 0) line = "SAMPLE_ID LAB_L LAB_A LAB_B";
    if (line.rfind("NUMBER_OF_FIELDS", 0) == 0) line = "NUMBER_OF_FIELDS 4";
    if (line.rfind("END_DATA", 0) == 0 && line.rfind("END_DATA_FORMAT", 0) != 0) data = false;
    if (data) {
      std::istringstream fields(line);
      std::string id, x, y, z, l, a, b;
      fields >> id >> x >> y >> z >> l >> a >> b;
      line = id + " " + l + " " + a + " " + b;
    }
    if (line.rfind("BEGIN_DATA", 0) == 0 && line.rfind("BEGIN_DATA_FORMAT", 0) != 0) data = true;
    labOnly += line + "\n";
  }
  write("lab.cie", labOnly);
  const auto values = [&](const std::string& name) {
    const ToolRun r = run({"compare", name, "-i", "D50", "--observer", "2", "--items",
                           "L*,a*,b*", "--format", "json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out)["samples"];
  };
  const nlohmann::json fromXyz = values(file.string());
  const nlohmann::json fromLab = values("lab.cie");
  ASSERT_EQ(fromXyz.size(), fromLab.size());
  for (std::size_t s = 0; s < fromXyz.size(); ++s) {
    for (const char* id : {"11101", "11102", "11103"}) {
      // The file's L*a*b* were computed from its X, Y, Z with a D50 white that differs from the
      // library's in the fourth digit: they agree to 0.03.
      EXPECT_NEAR(fromXyz[s]["values"][id].get<double>(), fromLab[s]["values"][id].get<double>(),
                  0.03)
          << fromXyz[s]["name"] << " " << id;
    }
  }
}

}  // namespace
}  // namespace tintrate::testing
