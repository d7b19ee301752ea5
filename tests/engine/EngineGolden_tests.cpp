// The engine's answers for every catalogue item, reflectance and spectral id, over fixtures that
// reach every route (tools/EngineGolden.h), compared bit for bit with the recorded answers in
// golden/engine_golden.txt. Regenerate that file with build/tools/gen_engine_golden only for a
// change that is meant to move a value, and say in the commit which value moved and why.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EngineGolden.h"

namespace {

const char* const kGoldenFile = TINTRATE_SOURCE_DIR "/tests/engine/golden/engine_golden.txt";
constexpr int kReportedDifferences = 40;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(EngineGoldenTest, EveryAnswerMatchesTheRecordedOneBitForBit) {
  std::ifstream file(kGoldenFile, std::ios::binary);
  ASSERT_TRUE(file.good()) << "missing " << kGoldenFile;
  std::stringstream recorded;
  recorded << file.rdbuf();
  const std::vector<std::string> expected = lines(recorded.str());
  const std::vector<std::string> actual = lines(tintrate::golden::goldenText());
  ASSERT_EQ(actual.size(), expected.size()) << "the fixtures or the id list changed";
  std::string block;
  int reported = 0;
  for (std::size_t i = 0; i < expected.size() && reported < kReportedDifferences; ++i) {
    if (expected[i].rfind("# ", 0) == 0) block = expected[i];
    if (actual[i] != expected[i]) {
      ++reported;
      ADD_FAILURE() << block << "\n  recorded: " << expected[i] << "\n  now:      " << actual[i];
    }
  }
}

// No answer is a NaN or an infinity: a value that cannot be computed is the invalid value.
TEST(EngineGoldenTest, NoAnswerIsNanOrInfinite) {
  const std::vector<int> ids = tintrate::golden::goldenIds();
  for (const tintrate::golden::Fixture& f : tintrate::golden::goldenFixtures()) {
    for (int observer : {2, 10}) {
      const auto values = tintrate::golden::answer(f, observer, ids);
      for (std::size_t i = 0; i < ids.size(); ++i) {
        for (double v : values[i]) {
          EXPECT_TRUE(std::isfinite(v)) << f.name << " observer " << observer << " id " << ids[i];
        }
      }
    }
  }
}

}  // namespace
