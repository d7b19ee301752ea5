// Tristimulus integration, the forward and inverse colour-space conversions and the sRGB display
// colour of CalculateRoutine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "tintrate/CalculateRoutine.h"

namespace {

// Checks the conversions against hand-derived sums, published reference colours and round trips
// through the matching inverse. Each test creates its own routine object and hands it plain
// arrays. The tested conversions return 1 on success and 0 on unusable input; for a failing case
// the output is first filled with a sentinel and then compared, which shows that nothing was
// written. Only the display conversion is judged by its output alone. D65 serves both as specimen
// and as reference white, and used as both it gives ratios of 1 and so a neutral colour.
constexpr double kD65[3] = {95.047, 100.0, 108.883};  // CIE 15:2004 D65, 2° observer
// Absolute, on XYZ values of up to about 109, so it asks for a relative agreement of roughly
// 1e-11.
constexpr double kRoundTripTolerance = 1e-9;
// Sentinel written into outputs to prove that a failing member leaves them untouched.
constexpr double kSentinel = -12345.0;

// Call this again after a successful conversion; otherwise expectUntouched would compare earlier
// results instead of the sentinel.
void fill(double* out, int n = 3) {
  for (int i = 0; i < n; ++i) out[i] = kSentinel;
}

// Exact comparison is right here because the sentinel is only stored and read back, never computed
// with.
void expectUntouched(const double* out) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], kSentinel) << "component " << i;
}

TEST(ColourSpacesTest, IntegrationGivesRowSumsZeroAndClampsNegativeRows) {
  CalculateRoutine routine;
  double table[3][43];
  double rowSum[3] = {0, 0, 0};
  for (int k = 0; k < 43; ++k) {
    table[0][k] = 0.5 + 0.01 * k;
    table[1][k] = 2.0 - 0.03 * k;   // sums to a positive total
    // k % 3 adds up to 42 over the 43 entries, so the row totals -0.25 · 42 = -10.5 and must be
    // clamped.
    table[2][k] = -0.25 * (k % 3);  // a negative row
    for (int i = 0; i < 3; ++i) rowSum[i] += table[i][k];
  }
  double white[43], black[43];
  for (int k = 0; k < 43; ++k) {
    // A constant spectrum of 100000 has to give the plain row sums, so this value counts as a
    // weight of 1 in the integration.
    white[k] = 100000.0;
    black[k] = 0.0;
  }
  double xyz[3];
  EXPECT_EQ(routine.Cal_XYZ(table, white, xyz), 1);
  EXPECT_NEAR(xyz[0], rowSum[0], 1e-12);
  EXPECT_NEAR(xyz[1], rowSum[1], 1e-12);
  EXPECT_EQ(xyz[2], 0.0);  // the negative total becomes 0, the other rows are kept

  EXPECT_EQ(routine.Cal_XYZ(table, black, xyz), 1);
  for (double v : xyz) EXPECT_EQ(v, 0.0);
}

TEST(ColourSpacesTest, RadiometricIntegrationHasNoScaleFactors) {
  CalculateRoutine routine;
  // Static storage keeps the roughly 13 KB of both arrays off the stack; the loop below sets every
  // entry before use.
  static double table[3][401];
  static double spectrum[401];
  for (int k = 0; k < 401; ++k) {
    table[0][k] = 1.0;
    // A single non-zero entry picks out one spectrum sample, so the Y result is 1 · 2 = 2.
    table[1][k] = k == 175 ? 1.0 : 0.0;  // 555 nm
    table[2][k] = -1.0;
    spectrum[k] = 2.0;
  }
  double xyz[3];
  EXPECT_EQ(routine.Cal_XYZ_Rad(table, spectrum, xyz), 1);
  // 401 products of 1 · 2 give 802; a step width or normalising factor would show up here. The
  // third row would total -802 and is clamped to 0.
  EXPECT_DOUBLE_EQ(xyz[0], 802.0);
  EXPECT_DOUBLE_EQ(xyz[1], 2.0);
  EXPECT_EQ(xyz[2], 0.0);
}

TEST(ColourSpacesTest, ChromaticityAndItsInverse) {
  CalculateRoutine routine;
  double yxy[3];
  ASSERT_EQ(routine.Cal_Yxy(kD65, yxy), 1);
  EXPECT_EQ(yxy[0], 100.0);
  // x = 95.047 / (95.047 + 100 + 108.883) = 95.047 / 303.93 = 0.31273.
  EXPECT_NEAR(yxy[1], 0.31273, 1e-5);  // CIE 15:2004 D65 chromaticity (0.3127, 0.3290)
  EXPECT_NEAR(yxy[2], 0.32902, 1e-5);
  double xyz[3];
  ASSERT_EQ(routine.YxyToXYZ(yxy, xyz), 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], kD65[i], kRoundTripTolerance);

  // X + Y + Z is the divisor of both chromaticities, so black has none and the call must fail.
  const double black[3] = {0, 0, 0};
  fill(yxy);
  EXPECT_EQ(routine.Cal_Yxy(black, yxy), 0);
  expectUntouched(yxy);
  // The zero that matters is the chromaticity y in the last slot, the divisor of the inverse; the
  // luminance is 50.
  const double zeroY[3] = {50, 0.3, 0.0};
  fill(xyz);
  EXPECT_EQ(routine.YxyToXYZ(zeroY, xyz), 0);
  expectUntouched(xyz);
}

TEST(ColourSpacesTest, LabOfReferenceColours) {
  struct Case {
    const char* name;
    double xyz[3];
    double lab[3];
    double tolerance;
  };
  // sRGB primaries and grey (IEC 61966-2-1 matrix) against their published CIELAB under D65.
  const Case kCases[] = {
      {"white point", {95.047, 100.0, 108.883}, {100.0, 0.0, 0.0}, 1e-12},
      {"sRGB red", {41.2456, 21.2673, 1.9334}, {53.2408, 80.0925, 67.2032}, 0.01},
      {"sRGB green", {35.7576, 71.5152, 11.9192}, {87.7347, -86.1827, 83.1793}, 0.01},
      {"sRGB blue", {18.0437, 7.2175, 95.0304}, {32.2970, 79.1875, -107.8602}, 0.01},
      {"black", {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 1e-12},
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    double lab[3];
    // ASSERT ends the test on failure, since lab would otherwise be compared without having been
    // written.
    ASSERT_EQ(routine.Cal_Lab(c.xyz, lab, kD65), 1) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(lab[i], c.lab[i], c.tolerance) << c.name << " " << i;
  }
}

TEST(ColourSpacesTest, LabThresholdRatioTakesTheLinearBranch) {
  CalculateRoutine routine;
  // A white of 1 makes each ratio equal to the XYZ value itself, so the threshold is hit without
  // any rounding from a division.
  const double unitWhite[3] = {1.0, 1.0, 1.0};
  const double xyz[3] = {0.008856, 0.008856, 0.008856};
  double lab[3];
  ASSERT_EQ(routine.Cal_Lab(xyz, lab, unitWhite), 1);
  EXPECT_DOUBLE_EQ(lab[0], 116 * (7.787 * 0.008856 + 0.13793103448275862) - 16);
  // The two branches almost meet at the threshold: both give L* near 7.9996 and differ by only
  // about 4e-5, so a loose tolerance could not tell them apart.
  EXPECT_NE(lab[0], 116 * std::pow(0.008856, 0.3333333333333333) - 16);
  EXPECT_EQ(lab[1], 0.0);
  EXPECT_EQ(lab[2], 0.0);
}

TEST(ColourSpacesTest, LabFailsOnUnusableWhiteComponent) {
  struct Case {
    double white[3];
  };
  // 1e-38 is positive yet must be refused, so testing for zero or a negative sign is not enough,
  // and the check must also reject NaN.
  const Case kCases[] = {{{0, 100, 100}},
                         {{95, 1e-38, 100}},
                         {{95, 100, -1}},
                         {{95, 100, std::numeric_limits<double>::quiet_NaN()}}};
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    double lab[3];
    fill(lab);
    EXPECT_EQ(routine.Cal_Lab(kD65, lab, c.white), 0) << c.white[0] << " " << c.white[1];
    expectUntouched(lab);
  }
}

TEST(ColourSpacesTest, LabToXyzInvertsLabOnBothSidesOfTheThreshold) {
  // Ratios 0.002..0.005 and 0.02..0.9 (linear and cube-root branch, mixed per component).
  const double kXyz[][3] = {{0.19, 0.3, 0.5},  {2.0, 3.0, 5.0},        {0.19, 50.0, 0.4},
                            {60.0, 0.4, 90.0}, {95.047, 100, 108.883}, {20.0, 30.0, 1.0}};
  CalculateRoutine routine;
  // The last triple has Z / Zn = 1 / 108.883 = 0.00918, just above the threshold of 0.008856. In
  // the mixed triples the inverse has to choose the branch for each component separately.
  for (const auto& xyz : kXyz) {
    double lab[3], back[3];
    ASSERT_EQ(routine.Cal_Lab(xyz, lab, kD65), 1);
    ASSERT_EQ(routine.LabToXYZ(lab, back, kD65), 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], xyz[i], kRoundTripTolerance) << xyz[0];
  }
}

TEST(ColourSpacesTest, LchHueAndChroma) {
  struct Case {
    double lab[3];
    double C;
    double h;
  };
  // atan2 gives -90 for (0, -10), which must come out as 270. The 1e-38 pair would have an angle
  // of 135 but counts as grey, with chroma and hue 0.
  const Case kCases[] = {
      {{50, 0, 0}, 0, 0},          {{50, 0, -10}, 10, 270},
      {{50, -1e-38, 1e-38}, 0, 0}, {{50, 3, 4}, 5, 53.13010235415598},
      {{50, -10, 0}, 10, 180},     {{50, 0, 10}, 10, 90},
      {{50, 1, -1e-20}, 1, 0},  // an angle that rounds to 360 is folded to 0
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    double lch[3];
    ASSERT_EQ(routine.Cal_LCH(c.lab, lch), 1);
    EXPECT_EQ(lch[0], 50.0);
    EXPECT_NEAR(lch[1], c.C, 1e-12) << c.lab[1] << "," << c.lab[2];
    EXPECT_NEAR(lch[2], c.h, 1e-12) << c.lab[1] << "," << c.lab[2];
    EXPECT_LT(lch[2], 360.0);
    // The way back need not restore tiny components exactly: the case folded to hue 0 returns b =
    // 0 for -1e-20, well within the tolerance.
    double lab[3];
    ASSERT_EQ(routine.LCHToLab(lch, lab), 1);
    EXPECT_NEAR(lab[1], c.lab[1], 1e-12);
    EXPECT_NEAR(lab[2], c.lab[2], 1e-12);
  }
}

TEST(ColourSpacesTest, Din99) {
  CalculateRoutine routine;
  double out[3];
  const double lab[3] = {50, 20, -30};
  // Each factor is set to zero while the other stays valid, so either one alone must cause the
  // failure.
  const double kBadFactors[][2] = {{0.0, 1.0}, {1.0, 0.0}, {-1.0, 1.0}};
  for (const auto& k : kBadFactors) {
    fill(out);
    EXPECT_EQ(routine.Cal_LCH99(lab, out, k[0], k[1]), 0) << k[0] << "," << k[1];
    expectUntouched(out);
  }

  const double grey[3] = {100, 0, 0};
  ASSERT_EQ(routine.Cal_LCH99(grey, out, 1.0, 1.0), 1);
  EXPECT_NEAR(out[0], 100.0, 0.01);  // DIN 6176 scales L99(100) to 100
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(out[2], 0.0);

  // h99 equals atan2(f, e) in [0, 360) in every quadrant; C99 follows G.
  const double kAb[][2] = {{20, 5}, {-20, 5}, {-20, -5}, {20, -30}, {0, 40}, {0, -40}};
  // The constant is 16° in radians, the angle by which the a, b axes are turned to give e and f.
  const double c16 = std::cos(0.2792526803190927), s16 = std::sin(0.2792526803190927);
  for (const auto& ab : kAb) {
    const double in[3] = {50, ab[0], ab[1]};
    ASSERT_EQ(routine.Cal_LCH99(in, out, 1.0, 1.0), 1);
    const double e = ab[0] * c16 + ab[1] * s16;
    const double f = 0.7 * (ab[1] * c16 - ab[0] * s16);
    double h = std::atan2(f, e) * 180 / std::numbers::pi;
    // atan2 returns -180 to 180. For (0, -40), e = -11.03 and f = -26.92 give -112.3, which
    // becomes 247.7.
    if (h < 0) h += 360;
    EXPECT_NEAR(out[2], h, 1e-9) << ab[0] << "," << ab[1];
    // For (0, 40) the length of (e, f) is 29.09, so C99 = ln(1 + 0.045 · 29.09) / 0.045 = 18.6.
    EXPECT_NEAR(out[1], std::log(1 + 0.045 * std::hypot(e, f)) / 0.045, 1e-9);
    double lab99[3];
    ASSERT_EQ(routine.Cal_Lab99(out, lab99), 1);
    EXPECT_EQ(lab99[0], out[0]);
    EXPECT_NEAR(std::hypot(lab99[1], lab99[2]), out[1], 1e-9);
  }

  // L* so negative that 1 + 0.0158·L* ≤ 0 has no logarithm: failure, not NaN.
  const double tooDark[3] = {-70, 0, 0};
  // 1 + 0.0158 · (-70) = -0.106. The refill is needed because out still holds the last result of
  // the loop.
  fill(out);
  EXPECT_EQ(routine.Cal_LCH99(tooDark, out, 1.0, 1.0), 0);
  expectUntouched(out);
}

TEST(ColourSpacesTest, HunterLab) {
  CalculateRoutine routine;
  double hlab[3];
  ASSERT_EQ(routine.Cal_HLab(kD65, hlab, kD65), 1);
  EXPECT_DOUBLE_EQ(hlab[0], 100.0);
  EXPECT_EQ(hlab[1], 0.0);
  EXPECT_EQ(hlab[2], 0.0);

  // Inverse round trip.
  const double kXyz[][3] = {{41.24, 21.26, 1.93}, {18.05, 7.22, 95.05}, {5.0, 4.0, 30.0}};
  for (const auto& xyz : kXyz) {
    double back[3];
    ASSERT_EQ(routine.Cal_HLab(xyz, hlab, kD65), 1);
    ASSERT_EQ(routine.HLabToXYZ(hlab, back, kD65), 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], xyz[i], kRoundTripTolerance);
  }

  // Illuminant C form: Y = 100 white of C gives L = 100 and a, b close to 0.
  const double illC[3] = {98.074, 100.0, 118.232};
  ASSERT_EQ(routine.Cal_HLab_2C(illC, hlab), 1);
  EXPECT_DOUBLE_EQ(hlab[0], 100.0);
  // The divisor 10 is the square root of Y = 100. 1.02 · 98.074 = 100.035, so a is about 0.062
  // rather than exactly 0.
  EXPECT_NEAR(hlab[1], 17.5 * (1.02 * 98.074 - 100) / 10, 1e-12);
  EXPECT_NEAR(hlab[2], 0.7 * (100 - 0.847 * 118.232), 1e-12);

  const double zeroY[3] = {10, 0, 10};
  const double badWhite[3] = {0, 100, 100};
  fill(hlab);
  EXPECT_EQ(routine.Cal_HLab(zeroY, hlab, kD65), 0);
  expectUntouched(hlab);
  // No refill is needed, because the check just above proved that hlab still holds the sentinel.
  EXPECT_EQ(routine.Cal_HLab(kD65, hlab, badWhite), 0);
  expectUntouched(hlab);
  double xyz[3];
  fill(xyz);
  EXPECT_EQ(routine.HLabToXYZ(hlab, xyz, badWhite), 0);
  expectUntouched(xyz);
}

TEST(ColourSpacesTest, LuvAndUprimeVprime) {
  CalculateRoutine routine;
  double luv[3];
  ASSERT_EQ(routine.Cal_Luv(kD65, luv, kD65), 1);
  EXPECT_DOUBLE_EQ(luv[0], 100.0);
  EXPECT_NEAR(luv[1], 0.0, 1e-12);
  EXPECT_NEAR(luv[2], 0.0, 1e-12);

  // sRGB red under D65: CIELUV (53.24, 175.01, 37.76).
  const double red[3] = {41.2456, 21.2673, 1.9334};
  ASSERT_EQ(routine.Cal_Luv(red, luv, kD65), 1);
  EXPECT_NEAR(luv[0], 53.2408, 0.01);
  EXPECT_NEAR(luv[1], 175.0151, 0.02);
  EXPECT_NEAR(luv[2], 37.7564, 0.02);

  double luvd[3];
  ASSERT_EQ(routine.Cal_LuvD(kD65, luvd, kD65), 1);
  // The common denominator is X + 15Y + 3Z = 1921.696, so u′ = 4 · 95.047 / 1921.696 = 0.19784 and
  // v′ = 9 · 100 / 1921.696 = 0.46834.
  EXPECT_NEAR(luvd[1], 0.19784, 1e-5);  // CIE 15:2004 D65 (u′, v′) = (0.1978, 0.4683)
  EXPECT_NEAR(luvd[2], 0.46834, 1e-5);

  // (Y, u′, v′) back to XYZ.
  const double yuv[3] = {kD65[1], luvd[1], luvd[2]};
  double xyz[3];
  ASSERT_EQ(routine.YuvToXYZ(yuv, xyz), 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], kD65[i], kRoundTripTolerance);

  struct Fail {
    const char* name;
    double xyz[3];
    double white[3];
  };
  // The last case has no zero sum of magnitudes: 15 + 15 · (-1) + 3 · 0 cancels to 0, so the
  // denominator itself must be tested, not the components.
  const Fail kFails[] = {{"zero Yn", {10, 10, 10}, {95, 0, 100}},
                         {"zero denominator", {0, 0, 0}, {95.047, 100, 108.883}},
                         {"cancelling denominator", {15, -1, 0}, {95.047, 100, 108.883}}};
  for (const Fail& f : kFails) {
    fill(luv);
    EXPECT_EQ(routine.Cal_Luv(f.xyz, luv, f.white), 0) << f.name;
    expectUntouched(luv);
    fill(luvd);
    EXPECT_EQ(routine.Cal_LuvD(f.xyz, luvd, f.white), 0) << f.name;
    expectUntouched(luvd);
  }
  // Yn is 1 here, so only the white's denominator, -15 + 15 · 1 + 0 = 0, can cause the failure.
  const double zeroWhiteDenominator[3] = {-15, 1, 0};
  fill(luv);
  EXPECT_EQ(routine.Cal_Luv(kD65, luv, zeroWhiteDenominator), 0);
  expectUntouched(luv);

  // v′ is the divisor of the inverse; u′ = 0 is refused as well.
  const double kBadYuv[][3] = {{50, 0, 0.4}, {50, 0.2, 0}};
  for (const auto& y : kBadYuv) {
    fill(xyz);
    EXPECT_EQ(routine.YuvToXYZ(y, xyz), 0);
    expectUntouched(xyz);
  }
}

TEST(ColourSpacesTest, DisplayColour) {
  struct Case {
    const char* name;
    double xyz[3];
    // Red is in the lowest byte, then green times 256 and blue times 65536. Channels are
    // truncated, not rounded: 0.48453 · 255 = 123.56 gives 123.
    unsigned long rgb;
  };
  const Case kCases[] = {
      {"black", {0, 0, 0}, 0},
      // 1.055·1 − 0.055 is just below 1 in double precision, so a full channel is 254.
      {"D65 white", {95.047, 100, 108.883}, 254 + 254 * 256 + 254 * 65536},
      {"saturated red", {41.24, 21.26, 1.93}, 254},
      {"over-range white", {190, 200, 220}, 254 + 254 * 256 + 254 * 65536},
      // Linear 0.2 → 1.055·0.2^(1/2.4) − 0.055 = 0.48453 → 123 (all channels; grey).
      {"mid grey", {95.047 * 0.2, 20.0, 108.883 * 0.2}, 123 + 123 * 256 + 123 * 65536},
      // Linear 0.002 lies in the linear segment: 12.92·0.002·255 = 6.59 → 6.
      {"dark grey", {95.047 * 0.002, 0.2, 108.883 * 0.002}, 6 + 6 * 256 + 6 * 65536},
      {"not a number", {std::numeric_limits<double>::quiet_NaN(), 0, 0}, 0},
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    // 99 matches no expected value, so a call that left rgb unwritten would be noticed even for
    // black and NaN.
    unsigned long rgb = 99;
    routine.convertXYZtoRGB(c.xyz, &rgb);
    EXPECT_EQ(rgb, c.rgb) << c.name;
  }
}

}  // namespace
