// Grey-scale (ISO 105-A05) and staining (ISO 105-A04) ratings, NBS difference, 555 code and the
// NC / Ns ratings and their half-step grades of CalculateRoutine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

namespace {

// Put into the output before a call, so that a result left unwritten can be told from one that was
// written.
constexpr double kSentinel = -12345.0;
constexpr double kTolerance = 1e-9;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kWhiteC2[3] = {98.072, 100.0, 118.225};  // C/2° white of the NC/Ns items

TEST(GradingTest, IdenticalColoursRateAsNoChange) {
  // The same triples serve as L*C*h for the grey scale and as L*a*b* for the staining scale; with
  // identical inputs the reading makes no difference.
  const double kColours[][3] = {{50.0, 20.0, 30.0}, {95.0, 2.0, 100.0}, {30.0, 45.0, 280.0}};
  CalculateRoutine routine;
  for (const auto& c : kColours) {
    SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2]);
    double v = kSentinel;
    ASSERT_EQ(routine.Cal_GreyScale(c, c, &v), 1);
    EXPECT_DOUBLE_EQ(v, 5.0);
    ASSERT_EQ(routine.Cal_GreyScale_Rating(c, c, &v), 1);
    EXPECT_EQ(v, 5.0);
    ASSERT_EQ(routine.Cal_StainTest(c, c, &v), 1);  // used as L*a*b* here
    EXPECT_EQ(v, 5.0);
    const double tolerances[3] = {1.0, 1.0, 1.0};
    ASSERT_EQ(routine.Cal_555(c, c, tolerances, &v), 1);
    // Two decimal places per axis, 5 meaning no difference: 5·10000 + 5·100 + 5.
    EXPECT_EQ(v, 50505.0);
    ASSERT_EQ(routine.Cal_Ns(c, c, &v, kWhiteC2), 1);
    EXPECT_EQ(v, 5.5);
    ASSERT_EQ(routine.Cal_NC(c, c, &v, kWhiteC2), 1);
    EXPECT_EQ(v, 5.5);
  }
}

// For achromatic colours ΔEF is |ΔL|, which puts the grey-scale boundaries at exact inputs.
TEST(GradingTest, GreyScaleBoundaries) {
  struct Case {
    double dL;
    double rating;  // half-step rating
  };
  // Inputs on and around each threshold. 0.4 still rates 5.0, but from 1.25 on the threshold
  // itself takes the lower rating: 1.2 gives 4.5 and 1.25 gives 4.0. The half step is not the
  // continuous rating rounded to the nearest: 0.41 has 5 − 0.41/1.7 = 4.76, yet rates 4.5.
  const Case kCases[] = {
      {0.0, 5.0}, {0.4, 5.0}, {0.41, 4.5}, {1.2, 4.5},  {1.25, 4.0},
      {2.0, 4.0}, {2.1, 3.5}, {2.95, 3.0}, {4.0, 3.0},  {4.1, 2.5},
      {5.8, 2.0}, {8.2, 1.5}, {11.5, 1.5}, {11.6, 1.0}, {40.0, 1.0},
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dL);
    const double a[3] = {0.0, 0.0, 0.0};
    const double b[3] = {c.dL, 0.0, 0.0};
    double v = kSentinel;
    ASSERT_EQ(routine.Cal_GreyScale_Rating(a, b, &v), 1);
    EXPECT_EQ(v, c.rating);
    // The continuous rating: linear up to 3.4, logarithmic beyond.
    ASSERT_EQ(routine.Cal_GreyScale(a, b, &v), 1);
    // The continuous rating has no floor at 1: dL = 40 gives 5 − log2(47.06) = −0.56, while its
    // half-step rating stops at 1.0. The linear form also keeps dL = 0 away from the logarithm.
    const double expected = c.dL <= 3.4 ? 5.0 - c.dL / 1.7 : 5.0 - std::log2(c.dL / 0.85);
    EXPECT_NEAR(v, expected, kTolerance);
  }
  // ΔEF = 3.4 gives 3.0 from both branches.
  const double a[3] = {0.0, 0.0, 0.0};
  const double b[3] = {3.4, 0.0, 0.0};
  double v = 0.0;
  ASSERT_EQ(routine.Cal_GreyScale(a, b, &v), 1);
  EXPECT_DOUBLE_EQ(v, 3.0);
  // The logarithmic form worked out at the joint: 3.4/0.85 = 4, which is 2^2, so 5 − 2 = 3, the
  // same as 5 − 3.4/1.7.
  EXPECT_DOUBLE_EQ(5.0 - std::log10(3.4 / 0.85) / std::log10(2.0), 3.0);
}

// Chromatic pairs against an independent evaluation of ISO 105-A05 (ΔH = 2·√(C1·C2)·sin(Δh/2),
// mean hue across 0°/360°).
TEST(GradingTest, GreyScaleOfChromaticPairs) {
  struct Case {
    double lch1[3];
    double lch2[3];
    double rating;
    double halfStep;
  };
  // The first row traced: 5 − log2(3.689/0.85) = 2.88, and 3.689 lies between the thresholds 2.95
  // and 4.1, hence 3.0. The last row sits just under the threshold 11.6, so it rates 1.5 although
  // its continuous rating of 1.23 is nearer to 1.0.
  const Case kCases[] = {
      {{50, 20, 30}, {52, 23, 35}, 2.8823080337156486, 3.0},    // ΔEF 3.689
      {{60, 40, 280}, {58, 45, 290}, 2.380899258669208, 2.5},   // ΔEF 5.222, blue hue weight
      {{40, 10, 350}, {41, 12, 10}, 2.6504726100070006, 2.5},   // ΔEF 4.332, across 0°
      {{70, 30, 120}, {65, 22, 100}, 1.2298100073607947, 1.5},  // ΔEF 11.597
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.lch1[2] << " -> " << c.lch2[2]);
    double v = kSentinel;
    ASSERT_EQ(routine.Cal_GreyScale(c.lch1, c.lch2, &v), 1);
    EXPECT_NEAR(v, c.rating, kTolerance);
    ASSERT_EQ(routine.Cal_GreyScale(c.lch2, c.lch1, &v), 1);  // symmetric
    EXPECT_NEAR(v, c.rating, kTolerance);
    ASSERT_EQ(routine.Cal_GreyScale_Rating(c.lch1, c.lch2, &v), 1);
    EXPECT_EQ(v, c.halfStep);
  }
}

TEST(GradingTest, StainingScale) {
  // How the rows come about: a pure a* difference of 10 gives ΔEGS = 10 − 0.4·10 = 6 and 6.1 −
  // 1.45·ln 6 = 3.50. The last row has ΔE = √34 = 5.83 and 5 in the a*b* plane, so ΔEGS = 3.83 and
  // the linear form gives 4.12. At ΔEGS = 4 the two forms differ (4.08 against 4.09), so the first
  // row fixes which one applies.
  struct Case {
    double lab1[3];
    double lab2[3];
    double rating;
  };
  // ISO 105-A04: ΔEGS = ΔE − 0.4·ΔCab-plane; SSR = 6.1 − 1.45·ln ΔEGS, or 5 − 0.23·ΔEGS above 4.
  const Case kCases[] = {
      {{50, 0, 0}, {54, 0, 0}, 4.08},                  // ΔEGS 4: the linear form
      {{50, 0, 0}, {60, 0, 0}, 2.761251615158633},     // ΔEGS 10
      {{50, 0, 0}, {50, 10, 0}, 3.50194876961932},     // ΔEGS 6
      {{50, 10, -5}, {47, 13, -1}, 4.11888106418558},  // ΔEGS 3.83
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rating);
    double v = kSentinel;
    ASSERT_EQ(routine.Cal_StainTest(c.lab1, c.lab2, &v), 1);
    EXPECT_NEAR(v, c.rating, kTolerance);
  }
}

TEST(GradingTest, NbsDifference) {
  struct Case {
    double yxy1[3];
    double yxy2[3];
    // Multiplies the lightness term: √0.36 − √0.25 = 0.1 gives 10 with 100 and 20 with 200, as x
    // and y are equal in those rows.
    double factor;
    double dE;
  };
  // Judd–Hunter NBS unit: 100·Δ√(Y/100) lightness term (200 for the second item), 700·(Y/100)^¼
  // on the α, β chromaticness.
  const Case kCases[] = {
      {{25, 0.31, 0.32}, {36, 0.31, 0.32}, 100.0, 10.0},
      {{25, 0.31, 0.32}, {36, 0.31, 0.32}, 200.0, 20.0},
      {{30, 0.30, 0.33}, {30, 0.31, 0.32}, 100.0, 9.25625751563453},
      {{20, 0.40, 0.35}, {22, 0.41, 0.355}, 200.0, 5.8560448176838085},
      {{20, 0.40, 0.35}, {20, 0.40, 0.35}, 100.0, 0.0},
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dE);
    double v = kSentinel;
    ASSERT_EQ(routine.Cal_NBS(c.yxy1, c.yxy2, c.factor, &v), 1);
    EXPECT_NEAR(v, c.dE, kTolerance);
  }
}

TEST(GradingTest, NonFiniteRatingsFailWithTheInvalidValue) {
  CalculateRoutine routine;
  const double ok[3] = {50.0, 10.0, 30.0};
  const double bad[3] = {kNan, 10.0, 30.0};
  double v = kSentinel;
  EXPECT_EQ(routine.Cal_GreyScale(ok, bad, &v), 0);
  EXPECT_EQ(v, tintrate::kInvalidValue);
  // Reset before each call, or the invalid value left by the previous one would satisfy the next
  // check.
  v = kSentinel;
  EXPECT_EQ(routine.Cal_GreyScale_Rating(bad, ok, &v), 0);
  EXPECT_EQ(v, tintrate::kInvalidValue);
  v = kSentinel;
  EXPECT_EQ(routine.Cal_StainTest(ok, bad, &v), 0);
  EXPECT_EQ(v, tintrate::kInvalidValue);
  // The square root of a negative Y is NaN, so finite input can fail as well.
  const double negativeY[3] = {-5.0, 0.3, 0.3};
  v = kSentinel;
  EXPECT_EQ(routine.Cal_NBS(negativeY, ok, 100.0, &v), 0);
  EXPECT_EQ(v, tintrate::kInvalidValue);
}

TEST(GradingTest, Code555Digits) {
  struct Case {
    double d[3];           // sample − target
    double tolerances[3];  // L*, a*, b*
    double code;
  };
  // Each digit pair is 5 plus or minus ⌊|d|/tolerance + 0.5⌋, held within 0–10, so a full 10
  // carries into a third place: 10, 0, 5 reads 100005. In the last two rows quotients overflow to
  // infinity; they have to be limited before any conversion to an integer, which would be
  // undefined for them.
  const Case kCases[] = {
      {{1.5, -1.49, 0.0}, {1.0, 1.0, 1.0}, 70405.0},   // ⌊2.0⌋ = 2 → 7; ⌊1.99⌋ = 1 → 4
      {{6.0, -5.0, 0.49}, {1.0, 1.0, 1.0}, 100005.0},  // 11 → 10; 0 → 0; ⌊0.99⌋ → 5
      {{-6.0, 7.0, -4.0}, {1.0, 1.0, 1.0}, 1001.0},    // −1 → 0; 12 → 10; 1 stays 1
      {{0.75, -0.75, 3.0}, {0.5, 0.5, 2.0}, 70307.0},  // 1.5 steps each way
      {{1.0, 1.0, -1.0}, {0.0, 2.0, 0.0}, 600.0},      // a zero tolerance gives the digit 0
      {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.0},
      {{1.0, -1.0, 1e300}, {1e-300, 1e-300, 1e-300}, 100010.0},  // huge quotients, no overflow
      {{2.0, 0.0, 0.0}, {1e-320, 1.0, 1.0}, 100505.0},           // denormal tolerance
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    const double target[3] = {50.0, 10.0, -20.0};
    const double sample[3] = {50.0 + c.d[0], 10.0 + c.d[1], -20.0 + c.d[2]};
    double v = kSentinel;
    ASSERT_EQ(routine.Cal_555(target, sample, c.tolerances, &v), 1);
    EXPECT_EQ(v, c.code);
  }
}

TEST(GradingTest, Code555FailsOnNegativeOrNanInputWithoutWriting) {
  struct Case {
    double tolerances[3];
    double sampleL;
  };
  // One bad value at a time, in different positions. A zero tolerance is not among them: it is
  // accepted and gives the digit 0.
  const Case kCases[] = {
      {{-1.0, 1.0, 1.0}, 50.0},
      {{1.0, 1.0, -0.001}, 50.0},
      {{1.0, kNan, 1.0}, 50.0},
      {{1.0, 1.0, 1.0}, kNan},
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    const double target[3] = {50.0, 0.0, 0.0};
    const double sample[3] = {c.sampleL, 1.0, 1.0};
    double v = kSentinel;
    EXPECT_EQ(routine.Cal_555(target, sample, c.tolerances, &v), 0);
    // Unlike the ratings above, a failed 555 code leaves the caller's value untouched instead of
    // storing the invalid value.
    EXPECT_EQ(v, kSentinel);
  }
}

// NC and Ns against an evaluation of the same formulas: the chroma-factor saturation term read
// as (|ΔB|/25)·L1·(1 − L2/100), Ns truncated toward zero to two decimals.
TEST(GradingTest, NcAndNsValues) {
  struct Case {
    double target[3];
    double sample[3];
    double nc;
    double ns;
  };
  // The last row shows that Ns may go below 0 and that truncation is not a floor, which would turn
  // −0.774 into −0.78.
  const Case kCases[] = {
      {{50, 20, 30}, {50, 25, 30}, 3.3774390601989626, 3.55},  // chroma only: the B term
      {{50, 20, 30}, {52, 20, 30}, 3.9915992735517216, 3.58},  // lightness only
      {{60, 30, 200}, {58, 33, 210}, 2.023527037976339, 3.21},
      {{40, 15, 300}, {42, 14, 310}, 3.025149562926083, 3.09},
      {{20, 5, 60}, {80, 40, 60}, 0.11524393970225155, -0.77},  // −0.774 → −0.77
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.nc);
    double v = kSentinel;
    ASSERT_EQ(routine.Cal_NC(c.target, c.sample, &v, kWhiteC2), 1);
    EXPECT_NEAR(v, c.nc, kTolerance);
    ASSERT_EQ(routine.Cal_Ns(c.target, c.sample, &v, kWhiteC2), 1);
    // Tighter than for NC, since the expected Ns is complete at two decimals.
    EXPECT_NEAR(v, c.ns, 1e-12);
  }
}

TEST(GradingTest, NcAndNsFailWhenTheResultIsNotFinite) {
  struct Case {
    const char* why;
    double target[3];
    double sample[3];
    // Cal_NC fails in every row; Cal_Ns must still succeed in the first two, so the two ratings do
    // not share these failure conditions.
    bool nsFails;
  };
  const Case kCases[] = {
      {"black target: 0/0 in B", {0.0, 0.0, 0.0}, {30.0, 10.0, 40.0}, false},
      {"chroma factors of opposite sign (h = 100 exactly)",
       {50.0, 20.0, 100.0},
       {50.0, 20.0, 120.0},
       false},
      {"NaN lightness", {kNan, 20.0, 30.0}, {50.0, 20.0, 30.0}, true},
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    double v = kSentinel;
    EXPECT_EQ(routine.Cal_NC(c.target, c.sample, &v, kWhiteC2), 0);
    EXPECT_EQ(v, tintrate::kInvalidValue);
    v = kSentinel;
    EXPECT_EQ(routine.Cal_Ns(c.target, c.sample, &v, kWhiteC2), c.nsFails ? 0 : 1);
    if (c.nsFails) {
      EXPECT_EQ(v, tintrate::kInvalidValue);
    }
  }
}

TEST(GradingTest, HalfStepGrades) {
  struct Case {
    double value;
    double grade;
    short status;
  };
  // Values round down to a half step: 4.99 gives 4.5 and 3.7 gives 3.5. The grade is held to
  // 0.5–5.0, so 5.5, the rating of identical colours, becomes 5.0 and −3.0 becomes 0.5. Above 5.5
  // there is no limiting but a failure, even for 5.5000001.
  const Case kCases[] = {
      {5.5, 5.0, 1},
      {5.0, 5.0, 1},
      {4.99, 4.5, 1},
      {4.5, 4.5, 1},
      {4.0, 4.0, 1},
      {3.7, 3.5, 1},
      {3.0, 3.0, 1},
      {2.5, 2.5, 1},
      {2.2, 2.0, 1},
      {1.5, 1.5, 1},
      {1.0, 1.0, 1},
      {0.99, 0.5, 1},
      {0.2, 0.5, 1},
      {-3.0, 0.5, 1},
      {5.6, tintrate::kInvalidValue, 0},
      {5.5000001, tintrate::kInvalidValue, 0},
      {kNan, tintrate::kInvalidValue, 0},
      {std::numeric_limits<double>::infinity(), tintrate::kInvalidValue, 0},
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    double grade = kSentinel;
    EXPECT_EQ(routine.Cal_NC_Grade(c.value, &grade), c.status);
    EXPECT_EQ(grade, c.grade);
    grade = kSentinel;
    // Both grade routines are held to the same table, including the invalid value on failure.
    EXPECT_EQ(routine.Cal_Ns_Grade(c.value, &grade), c.status);
    EXPECT_EQ(grade, c.grade);
  }
}

}  // namespace
