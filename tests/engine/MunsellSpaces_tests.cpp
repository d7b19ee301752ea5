// Munsell notation under C (1700) and D65 (1800): the source of the L*C*h, the first condition's
// entry, colorimetric data, and records that cannot be converted.
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineTestSupport.h"

namespace {

using enginetest::Direct;
using enginetest::Engine;
using enginetest::item;
using enginetest::select;
using enginetest::spectrum;
using tintrate::kInvalidValue;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;

// The notation of a spectrum in percent by the formulas directly: XYZ with the 2° table of the
// illuminant, CIELAB with its white point, L*C*h, Cal_Munsell.
std::vector<double> munsellOf(CalculateManager& m, int illuminant, const std::vector<double>& p) {
  Direct d(m, 2, illuminant);
  std::vector<double> out(3);
  if (d.f.Cal_Munsell(d.lch(d.lab(d.xyz(p))).data(), out.data(), illuminant == 2 ? 1 : 0) == 0) {
    return std::vector<double>(3, kInvalidValue);
  }
  return out;
}

TEST(MunsellSpacesTest, ThirdConditionRequestComesFromTheFirstConditionsLCh) {
  Engine m;
  select(*m, 2, {2, 4, 1});
  m->addSampleData(0, 1, 10, 360, 780, 0, spectrum(8.0));
  double v[3];
  for (int k = 0; k < 3; ++k) v[k] = item(*m, false, 0, 31701 + k);
  double lch[3];
  for (int k = 0; k < 3; ++k) lch[k] = m->readSpaceValue(0, 1200, 0, kSample, k);
  double expected[3];
  CalculateRoutine f;
  ASSERT_EQ(f.Cal_Munsell(lch, expected, 1), 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(v[k], expected[k]) << k;
    EXPECT_EQ(m->readSpaceValue(0, 1700, 0, kSample, k), expected[k]) << k;
  }
  EXPECT_FALSE(m->cache().entry(2, 1700).computed(kSample));
}

TEST(MunsellSpacesTest, SourceConditionOrBuiltInTable) {
  struct Case {
    const char* name;
    int observer;
    std::vector<int> illuminants;
    int code;
    int source;  // condition index whose L*C*h is used; -1 for the built-in table
  };
  const Case kCases[] = {
      {"C at the second condition, 2°", 2, {4, 2}, 1700, 1},
      {"no C condition, 10°", 10, {4, 1}, 1700, -1},
      {"C condition but 10°", 10, {2}, 1700, -1},
      {"D65 first, 2°", 2, {4, 2}, 1800, 0},
      {"D65 third, 2°", 2, {1, 2, 4}, 1800, 2},
      {"no condition selected", 0, {}, 1800, -1},
  };
  const auto t = spectrum(-20.0, 0.9);
  const auto s = spectrum(15.0);
  for (const Case& c : kCases) {
    Engine m;
    if (c.observer != 0) select(*m, c.observer, c.illuminants);
    m->addTargetData(0, 1, 10, 360, 780, 0, t);
    m->addSampleData(0, 1, 10, 360, 780, 0, s);
    const int illuminant = c.code == 1700 ? 2 : 4;
    const auto et = munsellOf(*m, illuminant, t);
    const auto es = munsellOf(*m, illuminant, s);
    for (int k = 0; k < 3; ++k) {
      // Any condition number, also one that is not set: no condition check.
      EXPECT_DOUBLE_EQ(item(*m, true, 0, 30000 + c.code + 1 + k), et[k]) << c.name << " " << k;
      EXPECT_DOUBLE_EQ(item(*m, false, 0, 10000 + c.code + 1 + k), es[k]) << c.name << " " << k;
    }
    for (int cond = 0; cond < 3; ++cond) {
      EXPECT_EQ(m->cache().entry(cond, 1200).computed(kSample), cond == c.source)
          << c.name << ", condition " << cond;
    }
    // Munsell notation has no difference.
    EXPECT_EQ(item(*m, false, 0, -10000 - c.code - 1), tintrate::kUnsetValue) << c.name;
  }
}

TEST(MunsellSpacesTest, ColorimetricDataNeedTheirOwnIlluminantAnd2Degrees) {
  const std::vector<double> xyz = {40.0, 42.0, 30.0};
  struct Case {
    const char* name;
    int observer;    // stored with the data
    int illuminant;  // stored with the data
    int id;
    bool computed;
  };
  const Case kCases[] = {
      {"C data, 2°", 2, 2, 11701, true},
      {"C data, no observer given", 0, 2, 11701, false},
      {"C data, no illuminant given", 2, 0, 11701, false},
      {"C data asked under D65", 2, 2, 11801, false},
  };
  for (const Case& c : kCases) {
    Engine m;
    select(*m, 2, {4, 2});  // C is the second condition
    m->addSampleData(0, 2, c.observer, c.illuminant, 0, xyz);
    const double v = item(*m, false, 0, c.id);
    if (c.computed) {
      Direct d(*m, 2, 2);
      double out[3];
      ASSERT_EQ(d.f.Cal_Munsell(d.lch(d.lab(xyz)).data(), out, 1), 1);
      EXPECT_DOUBLE_EQ(v, out[0]) << c.name;
    } else {
      EXPECT_EQ(v, kInvalidValue) << c.name;
    }
  }
}

TEST(MunsellSpacesTest, RecordsThatCannotBeConvertedAndClearedData) {
  Engine m;
  select(*m, 10, {4});  // built-in tables
  std::vector<double> bad(43, 50.0);
  bad[0] = kInvalidValue;
  m->addSampleData(0, 1, 10, 360, 780, 0, spectrum());
  m->addSampleData(1, 1, 10, 360, 780, 0, bad);
  m->addTargetData(0, 1, 10, 360, 780, 0, std::vector<double>(43, 0.0));  // L* = 0: no notation
  EXPECT_DOUBLE_EQ(item(*m, false, 0, 11702), munsellOf(*m, 2, spectrum())[1]);
  EXPECT_EQ(item(*m, false, 1, 11702), kInvalidValue);
  EXPECT_EQ(item(*m, true, 0, 11801), kInvalidValue);
  EXPECT_EQ(item(*m, false, 4, 11702), kInvalidValue);  // outside the record count
  m->clearSampleData();
  EXPECT_EQ(item(*m, false, 0, 11702), kInvalidValue);
  m->addSampleData(0, 3, 1, 380, 780, 0, std::vector<double>(401, 50.0));
  EXPECT_EQ(item(*m, false, 0, 11702), kInvalidValue);
}

}  // namespace
