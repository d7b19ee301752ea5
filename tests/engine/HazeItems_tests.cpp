// Haze from the tagged pair of records and the constants of setHazeConstant.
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

// Used twice by expectValue, as a relative factor and as an absolute floor, so that an expected
// value of 0 still has some allowance.
constexpr double kTolerance = 1e-12;

// The invalid value must match exactly, since a number merely close to it would be a computed
// result and not a refusal. For an expected 0.05 the allowance is 1.05e-12.
void expectValue(double actual, double expected, const std::string& what) {
  if (expected == kInvalidValue) {
    EXPECT_EQ(actual, kInvalidValue) << what;
  } else {
    EXPECT_NEAR(actual, expected, kTolerance * std::fabs(expected) + kTolerance) << what;
  }
}

// A series of `count` values from `start` nm at 10 nm, onto the 43-point grid in percent: the
// first value carried down to 360 nm and the last up to 780 nm.
std::vector<double> onGrid(const std::vector<double>& series, int start) {
  std::vector<double> grid;
  for (int k = 0; k < 43; ++k) {
    // For 31 values from 400 nm, k = 0 gives i = -4 and reads value 0, while k = 42 gives i = 38
    // and reads value 30, the one at 700 nm.
    const int i = (360 + 10 * k - start) / 10;
    const int clamped = i < 0 ? 0 : (i >= static_cast<int>(series.size()) ? series.size() - 1 : i);
    grid.push_back(series[360 + 10 * k < start ? 0 : clamped]);
  }
  return grid;
}

// A straight line over the index: series(31, 90.0, -0.5) falls from 90 to 75.
std::vector<double> series(int count, double level, double slope) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(level + slope * i);
  return v;
}

// No condition is selected here. A spectral series can be integrated under A and under C, so one
// call sets both constants, each with the 2° table.
TEST(HazeItemsTest, ConstantsFromTheCalibrationSeries) {
  struct Case {
    const char* name;
    unsigned count;
    int start;
  };
  // The engine is given only the number of values, so the start wavelength has to follow from it:
  // 31 means 400 nm and 39 means 360 nm.
  const Case kCases[] = {{"400-700 nm", 31, 400}, {"360-740 nm", 39, 360}};
  for (const Case& c : kCases) {
    Engine m;
    const auto first = series(c.count, 90.0, -0.5);
    const auto second = series(c.count, 4.0, 0.1);
    m->setHazeConstant(first.data(), second.data(), c.count);
    for (int illuminant : {1, 2}) {
      Direct d(*m, 2, illuminant);
      const double expected = d.xyz(onGrid(second, c.start))[1] / d.xyz(onGrid(first, c.start))[1];
      const double k = illuminant == 1 ? m->settings().hazeA : m->settings().hazeC;
      expectValue(k, expected, std::string(c.name) + ", illuminant " + std::to_string(illuminant));
    }
  }
}

// Three values are read as X, Y, Z and the constant is the ratio of the Y values, 4.5 / 90 = 0.05.
// It is stored for A or C alone, whichever the first condition uses with the 2° observer; the
// other constant stays invalid.
TEST(HazeItemsTest, ConstantsFromTristimulusValuesFollowTheFirstCondition) {
  const double first[3] = {85.0, 90.0, 95.0};
  const double second[3] = {4.0, 4.5, 5.0};
  const double zero[3] = {0.0, 0.0, 0.0};
  struct Case {
    const char* name;
    int observer;
    int illuminant;  // of the first condition
    unsigned count;
    const double* firstSeries;
    double a, c;
  };
  const Case kCases[] = {
      {"A, 2°", 2, 1, 3, first, 0.05, kInvalidValue},
      {"C, 2°", 2, 2, 3, first, kInvalidValue, 0.05},
      {"D65, 2°", 2, 4, 3, first, kInvalidValue, kInvalidValue},
      {"A, 10°", 10, 1, 3, first, kInvalidValue, kInvalidValue},
      {"Y of the first series 0", 2, 1, 3, zero, kInvalidValue, kInvalidValue},
      {"five values", 2, 1, 5, first, kInvalidValue, kInvalidValue},
  };
  for (const Case& c : kCases) {
    Engine m;
    // The condition has to be selected before the constants are set, because the three values
    // carry no illuminant of their own.
    select(*m, c.observer, {c.illuminant});
    m->setHazeConstant(c.firstSeries, second, c.count);
    expectValue(m->settings().hazeA, c.a, std::string(c.name) + ", A");
    expectValue(m->settings().hazeC, c.c, std::string(c.name) + ", C");
  }
}

// Haze is (Y of record 1 / Y of record 0 - constant) * 100 and belongs to the pair, so both
// records report the same number. The target is well formed in every case and loses its haze only
// when the constants are missing.
TEST(HazeItemsTest, HazeOfTheTaggedPair) {
  const auto s0 = spectrum(0.0, 1.1);
  const auto s1 = spectrum(40.0, 0.08);
  const auto t0 = spectrum(5.0, 1.0);
  const auto t1 = spectrum(30.0, 0.06);
  const double calibration0[3] = {85.0, 100.0, 95.0};
  const double calibration1[3] = {4.0, 2.0, 5.0};  // constant 0.02 for A
  struct Case {
    const char* name;
    int sampleTag1;
    bool thirdRecord;
    bool constants;
    bool zeroRecord0;
  };
  const Case kCases[] = {
      {"tags 401 and 402", 402, false, true, false},  {"second tag wrong", 7, false, true, false},
      {"three records", 402, true, true, false},      {"no constants", 402, false, false, false},
      {"Y of record 0 is 0", 402, false, true, true},
  };
  for (const Case& c : kCases) {
    Engine m;
    select(*m, 2, {1, 2});
    m->addTargetData(0, 1, 10, 360, 780, 401, t0);
    m->addTargetData(1, 1, 10, 360, 780, 402, t1);
    m->addSampleData(0, 1, 10, 360, 780, 401, c.zeroRecord0 ? std::vector<double>(43, 0.0) : s0);
    m->addSampleData(1, 1, 10, 360, 780, c.sampleTag1, s1);
    if (c.thirdRecord) m->addSampleData(2, 1, 10, 360, 780, 403, s1);
    if (c.constants) m->setHazeConstant(calibration0, calibration1, 3);
    Direct d(*m, 2, 1);
    auto haze = [&](const std::vector<double>& r0, const std::vector<double>& r1) {
      return (d.xyz(r1)[1] / d.xyz(r0)[1] - 0.02) * 100.0;
    };
    // The sample needs exactly two records tagged 401 and 402, a constant, and a Y of record 0
    // that can be divided by.
    const bool valid = c.sampleTag1 == 402 && !c.thirdRecord && c.constants && !c.zeroRecord0;
    const double sample = valid ? haze(s0, s1) : kInvalidValue;
    const double target = c.constants ? haze(t0, t1) : kInvalidValue;
    for (int r = 0; r < 2; ++r) {
      const std::string what = std::string(c.name) + ", record " + std::to_string(r);
      expectValue(item(*m, false, r, 12911), sample, what + ", sample");
      // The id names condition 2, which is C here, yet code 2911 is still the haze under A.
      expectValue(item(*m, true, r, 22911), target, what + ", target");
      // The difference exists on the sample side only. A valid sample implies that the constants
      // are set, so the target value is valid here too.
      expectValue(item(*m, false, r, -12911),
                  sample == kInvalidValue ? kInvalidValue : sample - target, what + ", difference");
      EXPECT_EQ(item(*m, true, r, -12911), kInvalidValue) << what;
      // The constant for C was not set by tristimulus values under A.
      EXPECT_EQ(item(*m, false, r, 12912), kInvalidValue) << what;
    }
  }
}

TEST(HazeItemsTest, ClearingEitherSpecimenResetsTheConstants) {
  Engine m;
  select(*m, 2, {2});
  const auto first = series(31, 90.0, 0.0);
  const auto second = series(31, 3.0, 0.0);
  m->setHazeConstant(first.data(), second.data(), 31);
  m->addSampleData(0, 1, 10, 360, 780, 401, spectrum());
  m->addSampleData(1, 1, 10, 360, 780, 402, spectrum(30.0, 0.05));
  ASSERT_NE(item(*m, false, 0, 12912), kInvalidValue);
  ASSERT_NE(item(*m, false, 0, 12911), kInvalidValue);
  // The sample records survive this call, as the valid haze after the next setHazeConstant shows,
  // so the invalid values come from the lost constants.
  m->clearTargetData();
  EXPECT_EQ(item(*m, false, 0, 12912), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, 12911), kInvalidValue);
  m->setHazeConstant(first.data(), second.data(), 31);
  ASSERT_NE(item(*m, false, 1, 12912), kInvalidValue);
  m->clearSampleData();
  EXPECT_EQ(item(*m, false, 1, 12912), kInvalidValue);
  // Tristimulus calibration under D65: no constant, every haze item invalid.
  select(*m, 2, {4});
  m->addSampleData(0, 1, 10, 360, 780, 401, spectrum());
  m->addSampleData(1, 1, 10, 360, 780, 402, spectrum(30.0, 0.05));
  // With a count of 3 only the first three values of each series are used, as X, Y, Z.
  m->setHazeConstant(first.data(), second.data(), 3);
  for (int id : {12911, 12912, -12911, -12912}) {
    EXPECT_EQ(item(*m, false, 0, id), kInvalidValue) << id;
  }
}

}  // namespace
