/*
 * Tests the weighting tables for 10 nm steps from 360 to 780 nm, both those built in and those
 * computed from a user's spectral distribution. The fixture tests go through one `WeightManager`:
 * they store a distribution in a slot where needed, ask for a table by observer and illuminant
 * number, and compare weights and white point with stored or published figures. User slot n is
 * read back as illuminant 16 + n, so slot 1 is 17 and slot 3 is 19. Rejected requests are checked
 * by filling the output with a sentinel first. The remaining tests cover the interpolation
 * routine, the colour matching tables, and the generator script, whose output must equal the
 * committed sources byte for byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "refdata/ColourMatchingFunctions.h"
#include "refdata/TempFolder.h"
#include "refdata/WeightManager.h"

namespace tintrate {
namespace {

using testing::TempFolder;

// If each of the 43 weights in a row is off by up to half a step of 0.001, the sum can drift by 43
// * 0.0005 = 0.0215, so the limit sits just above that.
constexpr double kRowSumTolerance = 0.03;    // built-in row sums against their white points
// Half a unit in the fourth decimal: a quoted 100.0077 accepts 100.00765 to 100.00775.
constexpr double kFourDecimals = 0.00005;    // user white points quoted to four decimals
constexpr double kScaleInvariance = 1e-12;   // relative change of a weight under scaling
constexpr double kThreeDecimalStep = 0.001;  // built-in weights are multiples of this
constexpr double kSentinel = -12345.0;       // marks output storage that must stay untouched

constexpr int kObservers[] = {2, 10};

// Output storage for one lookup: three rows for X, Y and Z, with column j at 360 + 10 * j nm.
// `fill` before a call and `all` after it show whether a refused request wrote even one element.
// The exact comparison is sound because the sentinel is only stored, never calculated with.
struct Table {
  double w[3][43];
  double white[3];
  void fill(double v) {
    for (auto& row : w)
      for (double& x : row) x = v;
    for (double& x : white) x = v;
  }
  bool all(double v) const {
    for (const auto& row : w)
      for (double x : row)
        if (x != v) return false;
    for (double x : white)
      if (x != v) return false;
    return true;
  }
};

/// Relative spectral power of CIE illuminant A (CIE 15:2004, Planckian radiator at 2856 K with
/// c2 = 1.435e-2 m·K), normalised to 100 at 560 nm, at 360, 365, ..., 780 nm.
std::vector<double> cieIlluminantA() {
  constexpr double c2 = 1.435e7;  // nm·K
  constexpr double t = 2848.0;    // K (2856 K on the old c2 scale)
  std::vector<double> s;
  // 85 points in steps of 5 nm: i = 0 is 360 nm, i = 40 is 560 nm and i = 84 is 780 nm.
  for (int i = 0; i < 85; ++i) {
    const double nm = 360.0 + 5.0 * i;
    // At 560 nm both factors become 1 and the result is 100; at 780 nm it is about 241.7. Only the
    // quotient c2 / t enters, so the two constants belong together and changing one alone shifts
    // the whole curve.
    s.push_back(100.0 * std::pow(560.0 / nm, 5) * std::expm1(c2 / (t * 560.0)) /
                std::expm1(c2 / (t * nm)));
  }
  return s;
}

class WeightManagerTest : public ::testing::Test {
 protected:
  // Must be declared before the manager: members are built in this order and destroyed in reverse,
  // so the folder exists before its path is used and outlives the manager.
  TempFolder m_folder;
  WeightManager m_manager{m_folder.path()};
};

TEST_F(WeightManagerTest, BuiltinWhitePointsAreTheStoredOnes) {
  struct Case {
    int observer, illuminant;
    double x, y, z;
  };
  const Case kCases[] = {
      {2, 1, 109.850, 100.000, 35.585},  {10, 1, 111.144, 100.000, 35.200},
      {2, 4, 95.047, 100.000, 108.883},  {10, 4, 94.811, 100.000, 107.304},
      {2, 11, 104.337, 100.000, 38.200}, {10, 14, 97.710, 100.000, 78.656},
      {2, 16, 93.950, 100.000, 108.474}, {10, 12, 95.799, 100.000, 90.926},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << "observer " << c.observer << " illuminant " << c.illuminant);
    Table t;
    ASSERT_TRUE(m_manager.getWeightingTable(c.observer, c.illuminant, t.w, t.white));
    // Exact equality is intended, since these numbers are stored and not computed.
    EXPECT_EQ(t.white[0], c.x);
    EXPECT_EQ(t.white[1], c.y);
    EXPECT_EQ(t.white[2], c.z);
    // The free function is held to the same figures, so the two ways of asking for a white point
    // cannot drift apart.
    double free[3];
    ASSERT_TRUE(builtinWhitePoint(c.observer, c.illuminant, free));
    EXPECT_EQ(free[0], c.x);
    EXPECT_EQ(free[2], c.z);
  }
}

TEST_F(WeightManagerTest, EveryBuiltinTableSumsToItsWhitePointInThreeDecimals) {
  for (int observer : kObservers) {
    for (int illuminant = 1; illuminant <= 16; ++illuminant) {
      SCOPED_TRACE(::testing::Message() << "observer " << observer << " illuminant " << illuminant);
      Table t;
      ASSERT_TRUE(m_manager.getWeightingTable(observer, illuminant, t.w, t.white));
      for (int c = 0; c < 3; ++c) {
        double sum = 0.0;
        for (int j = 0; j < 43; ++j) {
          sum += t.w[c][j];
          // 0.001 has no exact binary form, so a weight of 0.012 may give a quotient a hair away
          // from 12; hence a small tolerance instead of a test for a whole number.
          const double steps = t.w[c][j] / kThreeDecimalStep;
          EXPECT_NEAR(steps, std::round(steps), 1e-6) << "row " << c << " column " << j;
        }
        EXPECT_NEAR(sum, t.white[c], kRowSumTolerance) << "row " << c;
      }
    }
  }
}

TEST_F(WeightManagerTest, UnknownCombinationsCopyNothing) {
  struct Case {
    int observer, illuminant;
  };
  // 17 and 18 are user slots never set (85 zeros: K = 0).
  const Case kCases[] = {{2, 0}, {10, 20}, {2, -1}, {10, -100}, {2, 1000}, {0, 1},
                         {5, 4}, {-2, 1},  {0, 17}, {2, 17},    {10, 18}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << "observer " << c.observer << " illuminant " << c.illuminant);
    Table t;
    // Refilled for every case, so that a partial copy made before the refusal is noticed.
    t.fill(kSentinel);
    EXPECT_FALSE(m_manager.getWeightingTable(c.observer, c.illuminant, t.w, t.white));
    EXPECT_TRUE(t.all(kSentinel));
  }
  double white[3] = {kSentinel, kSentinel, kSentinel};
  // Illuminant 17 is a user slot, and the built-in lookup has to refuse it whatever the slot
  // holds.
  EXPECT_FALSE(builtinWhitePoint(2, 17, white));
  EXPECT_EQ(white[0], kSentinel);
}

TEST_F(WeightManagerTest, EqualEnergyUserIlluminant) {
  const std::vector<double> flat(85, 1.0);
  m_manager.setUserIlluminant(1, "E", flat.data());
  struct Case {
    int observer;
    double x, z;
  };
  const Case kCases[] = {{2, 100.0077, 100.0333}, {10, 99.9883, 100.0105}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.observer);
    Table t;
    ASSERT_TRUE(m_manager.getWeightingTable(c.observer, 17, t.w, t.white));
    EXPECT_NEAR(t.white[0], c.x, kFourDecimals);
    // Y is scaled to 100 for either observer, so its tolerance covers rounding error only, while X
    // and Z are compared with quoted decimals.
    EXPECT_NEAR(t.white[1], 100.0, 1e-9);
    EXPECT_NEAR(t.white[2], c.z, kFourDecimals);
  }
}

TEST_F(WeightManagerTest, UserWeightsDoNotDependOnTheScale) {
  const std::vector<double> a = cieIlluminantA();
  for (int observer : kObservers) {
    SCOPED_TRACE(observer);
    // Stored again for each observer, because the previous pass leaves the slot holding the curve
    // multiplied by 1e9.
    m_manager.setUserIlluminant(2, "A", a.data());
    Table ref;
    ASSERT_TRUE(m_manager.getWeightingTable(observer, 18, ref.w, ref.white));
    for (double factor : {1e-6, 3.0, 1e9}) {
      std::vector<double> scaled = a;
      for (double& v : scaled) v *= factor;
      m_manager.setUserIlluminant(2, "A", scaled.data());
      Table t;
      ASSERT_TRUE(m_manager.getWeightingTable(observer, 18, t.w, t.white));
      // The tolerance grows with the weight but never drops below 1e-12, which keeps weights at or
      // near zero comparable.
      for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 43; ++j)
          EXPECT_NEAR(t.w[c][j], ref.w[c][j], kScaleInvariance * (1.0 + std::fabs(ref.w[c][j])))
              << "factor " << factor << " row " << c << " column " << j;
    }
  }
}

// The CIE defining formula of illuminant A, run through the user-illuminant computation and
// rounded to three decimals, gives the built-in A/2° table in every place; this also pins the
// 770-780 nm interpolation coefficients (the 780-nm X weight is 0.001).
TEST_F(WeightManagerTest, CieFormulaOfIlluminantAReproducesTheBuiltinTable) {
  const std::vector<double> a = cieIlluminantA();
  m_manager.setUserIlluminant(3, "A formula", a.data());
  Table user, builtin;
  ASSERT_TRUE(m_manager.getWeightingTable(2, 19, user.w, user.white));
  ASSERT_TRUE(m_manager.getWeightingTable(2, 1, builtin.w, builtin.white));
  for (int c = 0; c < 3; ++c) {
    for (int j = 0; j < 43; ++j) {
      // Adding 0.0 turns a negative zero into a plain one: -0.0004 rounds to -0.0. The two compare
      // equal anyway, so this only tidies the values printed on failure.
      EXPECT_EQ(std::round(user.w[c][j] * 1000.0) / 1000.0 + 0.0, builtin.w[c][j] + 0.0)
          << "row " << c << " at " << 360 + 10 * j << " nm";
    }
  }
  EXPECT_EQ(builtin.w[0][42], 0.001);
}

TEST_F(WeightManagerTest, LookupFollowsTheSlotAndUnusableDistributionsFail) {
  const std::vector<double> flat(85, 1.0);
  const std::vector<double> a = cieIlluminantA();
  Table first, second;
  m_manager.setUserIlluminant(1, "flat", flat.data());
  ASSERT_TRUE(m_manager.getWeightingTable(2, 17, first.w, first.white));
  m_manager.setUserIlluminant(1, "A", a.data());
  ASSERT_TRUE(m_manager.getWeightingTable(2, 17, second.w, second.white));
  EXPECT_NEAR(second.white[0], 109.85, 0.01);
  EXPECT_NEAR(first.white[0], 100.0077, kFourDecimals);  // the earlier copy stays as it was

  struct Case {
    const char* what;
    std::vector<double> spd;
  };
  // A single bad sample among the 85 is enough for refusal: index 40 is 560 nm, and index 10 below
  // is 410 nm.
  std::vector<double> withNan = a;
  withNan[40] = std::nan("");
  std::vector<double> withInf = a;
  withInf[10] = HUGE_VAL;
  const Case kCases[] = {{"zeros", std::vector<double>(85, 0.0)},
                         {"tiny", std::vector<double>(85, 1e-300)},
                         {"negative", std::vector<double>(85, -1.0)},
                         {"nan", withNan},
                         {"inf", withInf}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(m_manager.calculateUserWeights(c.spd.data()));
    // The slot accepts the unusable curve and the failure shows up at lookup. Slot 1 held a good
    // curve before the first case, so a table left over from it would make the next check fail.
    m_manager.setUserIlluminant(1, c.what, c.spd.data());
    Table t;
    t.fill(kSentinel);
    EXPECT_FALSE(m_manager.getWeightingTable(10, 17, t.w, t.white));
    EXPECT_TRUE(t.all(kSentinel));
  }
  EXPECT_FALSE(m_manager.calculateUserWeights(nullptr));
}

TEST(InterpolateLagrange, ReproducesPolynomialsOfItsDegree) {
  // Unevenly spaced abscissas: a cubic is exact inside, a quadratic at both ends.
  const double xs[] = {0.0, 1.0, 2.5, 3.0, 4.5, 6.0};
  double cubic[6], quadratic[6];
  auto p3 = [](double x) { return 2.0 - x + 0.5 * x * x - 0.25 * x * x * x; };
  auto p2 = [](double x) { return 1.0 + 3.0 * x - 0.75 * x * x; };
  for (int i = 0; i < 6; ++i) {
    cubic[i] = p3(xs[i]);
    quadratic[i] = p2(xs[i]);
  }
  struct Case {
    double x;
    bool inside;  // cubic interval (x1 < x < x4)
  };
  // -0.5 and 7.0 lie outside the abscissas: they are extrapolated from the end points, not
  // refused.
  const Case kCases[] = {{-0.5, false}, {0.0, false}, {0.7, false}, {1.0, false},
                         {1.2, true},   {2.5, true},  {2.9, true},  {4.4, true},
                         {4.5, false},  {5.2, false}, {6.0, false}, {7.0, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    double y = kSentinel;
    ASSERT_TRUE(WeightManager::interpolateLagrange(c.x, &y, xs, quadratic, 6));
    EXPECT_NEAR(y, p2(c.x), 1e-12);
    if (c.inside) {
      ASSERT_TRUE(WeightManager::interpolateLagrange(c.x, &y, xs, cubic, 6));
      EXPECT_NEAR(y, p3(c.x), 1e-12);
    }
  }
  // One target in each end interval and one in the middle, all in a single call.
  const double targets[] = {0.5, 2.0, 5.5};
  double results[3];
  ASSERT_TRUE(WeightManager::interpolateLagrange(targets, results, 3, xs, quadratic, 6));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(results[i], p2(targets[i]), 1e-12);
}

TEST(InterpolateLagrange, FailsWithoutAnInterpolatingSet) {
  const double good[] = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0};
  const double repeated[] = {0.0, 1.0, 2.0, 2.0, 4.0, 5.0};
  const double ys[] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  struct Case {
    const char* what;
    double x;
    const double* xs;
    int count;
  };
  // 2.5 lies right after the doubled 2.0, so two equal abscissas are among its neighbours and
  // their difference, a Lagrange denominator, would be zero.
  const Case kCases[] = {{"repeated abscissa", 2.5, repeated, 6},
                         {"nan", std::nan(""), good, 6},
                         {"two points", 0.5, good, 2},
                         {"null abscissas", 0.5, nullptr, 6}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    double y = kSentinel;
    EXPECT_FALSE(WeightManager::interpolateLagrange(c.x, &y, c.xs, ys, c.count));
    EXPECT_EQ(y, kSentinel);
  }
  // The array form stops at the first failure and leaves later results untouched.
  const double targets[] = {0.5, std::nan(""), 3.5};
  double results[3] = {kSentinel, kSentinel, kSentinel};
  EXPECT_FALSE(WeightManager::interpolateLagrange(targets, results, 3, good, ys, 6));
  // The ordinates are x + 1, so 0.5 gives 1.5. The target 3.5 would give 4.5, but it comes after
  // the NaN and is not reached.
  EXPECT_NEAR(results[0], 1.5, 1e-12);
  EXPECT_EQ(results[2], kSentinel);
}

TEST(ColourMatchingFunctions, PublishedValuesAndSharedRange) {
  EXPECT_EQ(cmf::kCie1931_2deg[0][0], 0.0001299);
  // The tables step by 1 nm from 360 nm, so an index is the wavelength minus 360. The shorter
  // table starts at 380 nm, which explains the offset of 20 below.
  EXPECT_EQ(cmf::kCie1931_2deg[1][555 - 360], 1.0);
  EXPECT_EQ(cmf::kCie1964_10deg[0][0], 1.222e-07);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 401; ++i)
      ASSERT_EQ(cmf::kCie1931_2deg_380_780[c][i], cmf::kCie1931_2deg[c][i + 20]);
}

// Binary mode keeps line endings as they are on disk. A file that cannot be opened yields an empty
// string, not an error, so callers have to check for that.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GeneratedTables, GeneratorReproducesTheCommittedFiles) {
  const std::string data = TINTRATE_DATA_DIR;
  const std::string source = TINTRATE_SOURCE_DIR;
  const std::string python = TINTRATE_PYTHON;
  // Absent reference data or interpreter fails the test instead of skipping it.
  ASSERT_TRUE(std::filesystem::exists(data + "/illuminants")) << "no reference data in " << data;
  ASSERT_TRUE(std::filesystem::exists(python)) << "no " << python << " to run the generator";
  TempFolder out;
  ASSERT_FALSE(out.path().empty());
  const std::string command = python + " '" + source + "/tools/gen_weighting_tables.py' '" + data +
                              "' '" + out.path() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : {"BuiltinWeightingTables.cpp", "ColourMatchingFunctions.cpp"}) {
    SCOPED_TRACE(name);
    const std::string committed = readFile(source + "/src/refdata/tables/" + name);
    // Without this check, a missing committed file could match an equally empty output.
    ASSERT_FALSE(committed.empty());
    // Comparing inside `EXPECT_TRUE` keeps a mismatch from printing both files in full.
    EXPECT_TRUE(committed == out.read(name));
  }
}

}  // namespace
}  // namespace tintrate
