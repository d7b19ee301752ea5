// Whiteness, tint, yellowness, Rx Ry Rz and brightness indices.
//
// Reference whites are the ASTM E308 white points (Y = 100) of the observer/illuminant pairs; the
// white-point-based expectations (a perfect white has whiteness ≈ 100, yellowness ≈ 0 and
// Rx = Ry = Rz ≈ 100) follow from how ASTM E313, DIN 6167 and CIE 15 define their coefficients.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "routines/tables/BrightnessWeights.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

namespace {

using Obs = CalculateRoutine::observer_t;
using Ill = CalculateRoutine::illuminant_t;

constexpr double kExact = 1e-9;
constexpr double kSentinel = -12345.0;  // marks an output that must stay untouched

// ASTM E308 white points, XYZ.
constexpr double kWhiteC2[3] = {98.074, 100.0, 118.232};
constexpr double kWhiteD65_2[3] = {95.047, 100.0, 108.883};
constexpr double kWhiteC10[3] = {97.285, 100.0, 116.145};
constexpr double kWhiteD65_10[3] = {94.811, 100.0, 107.304};
constexpr double kWhiteA2[3] = {109.850, 100.0, 35.585};
constexpr double kWhiteA10[3] = {111.144, 100.0, 35.200};

std::array<double, 3> toYxy(const double* xyz) {
  const double s = xyz[0] + xyz[1] + xyz[2];
  return {xyz[1], xyz[0] / s, xyz[1] / s};
}

TEST(WhitenessTest, SimpleFormulasOfPublishedWhitesAndHandCases) {
  CalculateRoutine r;
  struct Case {
    const char* name;
    short (CalculateRoutine::*member)(const double*, double*);
    std::array<double, 3> in;
    double expected;
    double tolerance;
  };
  const Case kCases[] = {
      // The perfect white under C/2° scores about 100 on the E313-73 and Taube scales.
      {"WIa C/2 white", &CalculateRoutine::Cal_WIa, {98.074, 100.0, 118.232}, 100.570, 1e-3},
      {"Taube C/2 white", &CalculateRoutine::Cal_WI_TAUBE, {98.074, 100.0, 118.232}, 100.026, 1e-3},
      {"WIa sample", &CalculateRoutine::Cal_WIa, {80.0, 85.0, 90.0}, 49.92, kExact},
      {"WB C/2 white", &CalculateRoutine::Cal_WB, {98.074, 100.0, 118.232}, 100.112, 1e-3},
      // Hunter Lab: a 3-4-5 distance from the ideal white.
      {"Hunter ideal", &CalculateRoutine::Cal_WI_Hunter, {100.0, 0.0, 0.0}, 100.0, kExact},
      {"Hunter 3-4-5", &CalculateRoutine::Cal_WI_Hunter, {97.0, 0.0, -4.0}, 95.0, kExact},
      {"Hunter grey", &CalculateRoutine::Cal_WI_Hunter, {90.0, 0.0, 0.0}, 90.0, kExact},
      {"Stensby", &CalculateRoutine::Cal_WI_STENSBY, {95.0, -1.0, 2.0}, 86.0, kExact},
      {"Stensby bluish", &CalculateRoutine::Cal_WI_STENSBY, {94.0, 1.0, -3.0}, 106.0, kExact},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double out = kSentinel;
    EXPECT_EQ((r.*c.member)(c.in.data(), &out), 1);
    EXPECT_NEAR(out, c.expected, c.tolerance);
  }
}

TEST(WhitenessTest, BergerCoefficientsMakeThePerfectWhiteAbout100) {
  CalculateRoutine r;
  // The single-precision coefficients the index calculator passes.
  double wi = kSentinel;
  EXPECT_EQ(r.Cal_WIb(kWhiteD65_2, &wi, 3.4000000953674316, 3.8949999809265137), 1);
  EXPECT_NEAR(wi, 99.99, 0.02);
  EXPECT_EQ(r.Cal_WIb(kWhiteD65_10, &wi, 3.447999954223633, 3.9040000438690186), 1);
  EXPECT_NEAR(wi, 99.84, 0.02);
  // Order of the coefficients: c0 weighs Z, c1 weighs X.
  const double xyz[3] = {1.0, 10.0, 2.0};
  EXPECT_EQ(r.Cal_WIb(xyz, &wi, 3.0, 5.0), 1);
  EXPECT_NEAR(wi, 10.0 + 6.0 - 5.0, kExact);
}

TEST(WhitenessTest, CieWhitenessAndTint) {
  CalculateRoutine r;
  const auto white10 = toYxy(kWhiteD65_10);
  const auto white2 = toYxy(kWhiteD65_2);
  struct Case {
    const char* name;
    std::array<double, 3> yxy;
    const double* white;
    char observer;
    double wi, tint;
  };
  // A bluish white (90, 0.3, 0.31) against the D65/10° white point (0.313824, 0.331000):
  // dx = 0.013824, dy = 0.021 → WI = 90 + 800·dx + 1700·dy = 136.759; tint = 900·dx − 650·dy =
  // −1.208 (10°), 1000·dx − 650·dy = 0.174 with the 2° factor.
  const Case kCases[] = {
      {"perfect diffuser D65/10", {100.0, white10[1], white10[2]}, white10.data(), 1, 100.0, 0.0},
      {"grey at white point D65/2", {60.0, white2[1], white2[2]}, white2.data(), 0, 60.0, 0.0},
      {"bluish, 10° factor", {90.0, 0.3, 0.31}, white10.data(), 1, 136.759, -1.208},
      {"bluish, 2° factor", {90.0, 0.3, 0.31}, white10.data(), 0, 136.759, 0.174},
      {"any non-zero flag is 10°", {90.0, 0.3, 0.31}, white10.data(), 7, 136.759, -1.208},
      // No validity check: a dark, yellow specimen still succeeds.
      {"dark yellow", {5.0, 0.35, 0.36}, white10.data(), 1, -73.241, -13.708},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double out[2] = {kSentinel, kSentinel};
    EXPECT_EQ(r.Cal_WIc(c.yxy.data(), c.white, c.observer, out), 1);
    EXPECT_NEAR(out[0], c.wi, 1e-3);  // hand values to three decimals
    EXPECT_NEAR(out[1], c.tint, 1e-3);
  }
}

TEST(WhitenessTest, AstmE313WhitenessTintAndItsValidityRange) {
  CalculateRoutine r;
  struct Case {
    const char* name;
    int observer, illuminant;
    std::array<double, 3> yxy;
    short status;
    double wi, tint;
  };
  const Case kCases[] = {
      // At the tabulated white point WI = Y and tint 0.
      {"D50/2 white", 0, 2, {100.0, 0.3457, 0.3585}, 1, 100.0, 0.0},
      {"D50/10 white", 1, 2, {100.0, 0.3477, 0.3595}, 1, 100.0, 0.0},
      {"C/10 white", 1, 1, {100.0, 0.3104, 0.3191}, 1, 100.0, 0.0},
      {"D65/10 white", 1, 3, {100.0, 0.3138, 0.331}, 1, 100.0, 0.0},
      // C/2 (0.3101, 0.3161): dx 0.0051, dy 0.0061 → WI 80 + 4.08 + 10.37, T 5.1 − 3.965.
      {"C/2 bluish", 0, 1, {80.0, 0.305, 0.31}, 1, 94.45, 1.135},
      // D65/10 (0.3138, 0.331): dx 0.0038, dy 0.006 → WI 85 + 3.04 + 10.2, T 3.42 − 3.9.
      {"D65/10 bluish", 1, 3, {85.0, 0.31, 0.325}, 1, 98.24, -0.48},
      // An observer_t other than 0 selects the 10° column.
      {"observer 2 is 10°", 2, 3, {85.0, 0.31, 0.325}, 1, 98.24, -0.48},
      // The E313 limits are strict: WI = 40, WI = 5·Y − 280 and |T| ≥ 3 are outside.
      {"WI exactly 40", 0, 3, {40.0, 0.3127, 0.329}, 0, 40.0, 0.0},
      {"WI exactly 5Y-280", 0, 3, {70.0, 0.3127, 0.329}, 0, 70.0, 0.0},
      {"WI just inside 5Y-280", 0, 3, {70.0001, 0.3127, 0.329}, 1, 70.0001, 0.0},
      {"tint 2.9", 0, 3, {100.0, 0.3098, 0.329}, 1, 102.32, 2.9},
      {"tint 3.1", 0, 3, {100.0, 0.3096, 0.329}, 0, 102.48, 3.1},
      {"tint -3.1", 0, 3, {100.0, 0.3158, 0.329}, 0, 97.52, -3.1},
      {"yellow outside", 0, 3, {90.0, 0.33, 0.345}, 0, 90.0 - 13.84 - 27.2, -17.3 + 10.4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double out[2] = {kSentinel, kSentinel};
    EXPECT_EQ(r.Cal_WI_ASTM_E313_96(c.yxy.data(), static_cast<Obs>(c.observer),
                                    static_cast<Ill>(c.illuminant), out),
              c.status);
    EXPECT_NEAR(out[0], c.wi, 1e-9);  // written whatever the status
    EXPECT_NEAR(out[1], c.tint, 1e-9);
  }
  // Illuminant A (and anything outside C, D50, D65) has no E313 white: 0, nothing written.
  for (int ill : {0, 4, -1}) {
    SCOPED_TRACE(ill);
    double out[2] = {kSentinel, kSentinel};
    const double yxy[3] = {100.0, 0.3127, 0.329};
    EXPECT_EQ(r.Cal_WI_ASTM_E313_96(yxy, CalculateRoutine::OBSERVER_2, static_cast<Ill>(ill), out),
              0);
    EXPECT_EQ(out[0], kSentinel);
    EXPECT_EQ(out[1], kSentinel);
  }
}

TEST(WhitenessTest, GanzGriesserParameterOrder) {
  CalculateRoutine r;
  const double p[7] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
  const double yxy[3] = {10.0, 0.5, 0.25};
  double out[2] = {kSentinel, kSentinel};
  EXPECT_EQ(r.Cal_WI_Ganz(yxy, p, out), 1);
  EXPECT_NEAR(out[0], 10.0 + 1.0 + 0.75 + 4.0, kExact);
  EXPECT_NEAR(out[1], 2.5 + 1.5 + 7.0, kExact);
}

TEST(YellownessTest, PerfectWhitesAreNeutralAndHandCases) {
  CalculateRoutine r;
  enum Member { kE313_73, kD1925, kE313_96, kDin6167 };
  struct Case {
    const char* name;
    Member member;
    int observer, illuminant;
    const double* xyz;
    double expected;
    double tolerance;
  };
  static constexpr double kSample[3] = {80.0, 85.0, 70.0};
  const Case kCases[] = {
      // Perfect whites: the four-decimal E313-96 coefficients balance Cx·Xn = Cz·Zn to 0.001,
      // the three-decimal DIN 6167 ones to 0.06; E313-73 and D1925 are C/2° forms.
      {"E313-73 C/2 white", kE313_73, 0, 1, kWhiteC2, -0.142504, 1e-6},
      {"D1925 C/2 white", kD1925, 0, 1, kWhiteC2, 0.2088, 1e-6},
      {"E313-96 C/2 white", kE313_96, 0, 1, kWhiteC2, -0.0006438, 1e-6},
      {"E313-96 D65/2 white", kE313_96, 0, 3, kWhiteD65_2, -0.000351, 1e-6},
      {"E313-96 C/10 white", kE313_96, 1, 1, kWhiteC10, -0.000401, 1e-6},
      {"E313-96 D65/10 white", kE313_96, 1, 3, kWhiteD65_10, -0.0005849, 1e-6},
      {"DIN 6167 C/2 white", kDin6167, 0, 1, kWhiteC2, 0.03281, 1e-6},
      {"DIN 6167 D65/2 white", kDin6167, 0, 3, kWhiteD65_2, 0.006567, 1e-6},
      {"DIN 6167 D65/10 white", kDin6167, 1, 3, kWhiteD65_10, 0.056815, 1e-6},
      // A yellowish sample (80, 85, 70): 100·(1 − 0.847·70/85), 100·(1.28·80 − 1.06·70)/85,
      // 100·(1.2769·80 − 1.0592·70)/85, 100·(1.301·80 − 1.149·70)/85.
      {"E313-73 sample", kE313_73, 0, 1, kSample, 30.247058823529, 1e-9},
      {"D1925 sample", kD1925, 0, 1, kSample, 33.176470588235, 1e-9},
      {"E313-96 C/2 sample", kE313_96, 0, 1, kSample, 32.950588235294, 1e-9},
      {"DIN 6167 D65/10 sample", kDin6167, 1, 3, kSample, 27.823529411765, 1e-9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double yi = kSentinel;
    short status = 0;
    const auto obs = static_cast<Obs>(c.observer);
    const auto ill = static_cast<Ill>(c.illuminant);
    switch (c.member) {
      case kE313_73:
        status = r.Cal_YIe(c.xyz, &yi);
        break;
      case kD1925:
        status = r.Cal_YId(c.xyz, &yi);
        break;
      case kE313_96:
        status = r.Cal_YI_ASTM_E313_96(c.xyz, obs, ill, &yi);
        break;
      case kDin6167:
        status = r.Cal_YI_DIN6167(c.xyz, obs, ill, &yi);
        break;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NEAR(yi, c.expected, c.tolerance);
  }
}

TEST(YellownessTest, FailuresWriteNothing) {
  CalculateRoutine r;
  const double black[3] = {0.0, 0.0, 0.0};
  const double negativeY[3] = {1.0, -1.0, 1.0};
  const double tinyY[3] = {1.0, 1e-38, 1.0};
  struct Case {
    const char* name;
    short status;
    double yi;
  };
  double yi[8];
  for (double& v : yi) v = kSentinel;
  const Obs o2 = CalculateRoutine::OBSERVER_2;
  const Obs o10 = CalculateRoutine::OBSERVER_10;
  const Case kCases[] = {
      {"E313-73 Y = 0", r.Cal_YIe(black, &yi[0]), yi[0]},
      {"E313-73 Y below 1e-37", r.Cal_YIe(tinyY, &yi[1]), yi[1]},
      {"D1925 Y = 0", r.Cal_YId(black, &yi[2]), yi[2]},
      {"E313-96 Y = 0, supported pair",
       r.Cal_YI_ASTM_E313_96(black, o2, CalculateRoutine::ILLUMINANT_C, &yi[3]), yi[3]},
      {"E313-96 Y < 0",
       r.Cal_YI_ASTM_E313_96(negativeY, o2, CalculateRoutine::ILLUMINANT_C, &yi[4]), yi[4]},
      {"E313-96 observer 2",
       r.Cal_YI_ASTM_E313_96(kWhiteC2, static_cast<Obs>(2), CalculateRoutine::ILLUMINANT_C, &yi[5]),
       yi[5]},
      {"E313-96 D50", r.Cal_YI_ASTM_E313_96(kWhiteC2, o2, CalculateRoutine::ILLUMINANT_D50, &yi[6]),
       yi[6]},
      {"DIN 6167 C/10", r.Cal_YI_DIN6167(kWhiteC10, o10, CalculateRoutine::ILLUMINANT_C, &yi[7]),
       yi[7]},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status, 0);
  }
  for (double v : yi) EXPECT_EQ(v, kSentinel);
}

TEST(RxRyRzTest, WhitePointsGiveOneHundredAndUnsupportedPairsFail) {
  CalculateRoutine r;
  struct Case {
    const char* name;
    int observer, illuminant;
    const double* white;
  };
  const Case kCases[] = {
      {"A/2", 0, 0, kWhiteA2},   {"C/2", 0, 1, kWhiteC2},        {"D65/2", 0, 3, kWhiteD65_2},
      {"A/10", 1, 0, kWhiteA10}, {"D65/10", 1, 3, kWhiteD65_10},
  };
  // The three-decimal coefficients split each white point to within 0.1 of Rx = Rz = 100.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double out[3] = {kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(
        r.Cal_RxRyRz(c.white, static_cast<Obs>(c.observer), static_cast<Ill>(c.illuminant), out),
        1);
    EXPECT_NEAR(out[0], 100.0, 0.1);
    EXPECT_EQ(out[1], 100.0);
    EXPECT_NEAR(out[2], 100.0, 0.1);
  }
  // A hand case for C/2°: Rz = 59.1/1.182 = 50, Rx = (X − 0.198·Rz)/0.783.
  const double xyz[3] = {50.0, 40.0, 59.1};
  double out[3];
  ASSERT_EQ(r.Cal_RxRyRz(xyz, CalculateRoutine::OBSERVER_2, CalculateRoutine::ILLUMINANT_C, out),
            1);
  EXPECT_NEAR(out[2], 50.0, 1e-12);
  EXPECT_NEAR(out[0], (50.0 - 0.198 * 50.0) / 0.783, 1e-12);

  const struct {
    int observer, illuminant;
  } kUnsupported[] = {{1, 1}, {0, 2}, {1, 2}, {2, 3}, {0, 4}};
  for (const auto& u : kUnsupported) {
    SCOPED_TRACE(testing::Message() << u.observer << "/" << u.illuminant);
    double o[3] = {kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(
        r.Cal_RxRyRz(kWhiteC2, static_cast<Obs>(u.observer), static_cast<Ill>(u.illuminant), o), 0);
    EXPECT_EQ(o[0], kSentinel);
    EXPECT_EQ(o[1], kSentinel);
    EXPECT_EQ(o[2], kSentinel);
  }
}

TEST(BrightnessTest, WeightTablesMatchTheStandardsSums) {
  double iso = 0.0;
  double tappi = 0.0;
  for (int k = 0; k < tintrate::brightness::kCount; ++k) {
    iso += tintrate::brightness::kIso[k];
    tappi += tintrate::brightness::kTappi[k];
  }
  EXPECT_NEAR(iso, 468.5, 1e-9);
  EXPECT_NEAR(tappi, 937.4, 1e-9);
  EXPECT_EQ(tintrate::brightness::kIso[10], 100.0);      // 460 nm
  EXPECT_EQ(tintrate::brightness::kTappi[3], -0.18125);  // 390 nm
}

TEST(BrightnessTest, WeightedMeanOverTheBlueBand) {
  CalculateRoutine r;
  using Member = short (CalculateRoutine::*)(const double*, double*);
  struct Case {
    const char* name;
    Member member;
    double inBand;            // reflectance (0.001 %) where the weights are non-zero
    double outside;           // reflectance elsewhere (never weighted)
    int bandFirst, bandLast;  // indices of the non-zero weights
    double expected;
  };
  const Case kCases[] = {
      {"ISO flat 100 %", &CalculateRoutine::Cal_Brightness_ISO, 100000.0, 100000.0, 4, 15, 100.0},
      {"ISO 80 % in 400-510 nm", &CalculateRoutine::Cal_Brightness_ISO, 80000.0, 3.0e7, 4, 15,
       80.0},
      {"TAPPI flat 100 %", &CalculateRoutine::Cal_Brightness_TAPPI, 100000.0, 100000.0, 3, 16,
       100.0},
      {"TAPPI 80 % in 390-520 nm", &CalculateRoutine::Cal_Brightness_TAPPI, 80000.0, -5.0e6, 3, 16,
       80.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double refl[43];
    for (int k = 0; k < 43; ++k)
      refl[k] = (k >= c.bandFirst && k <= c.bandLast) ? c.inBand : c.outside;
    refl[41] = NAN;  // 770 and 780 nm are never read
    refl[42] = NAN;
    double b = kSentinel;
    EXPECT_EQ((r.*c.member)(refl, &b), 1);
    EXPECT_NEAR(b, c.expected, 1e-9);
  }
  // A reflectance equal to the wavelength in percent gives the weighted mean wavelength, the
  // effective wavelength of ISO 2470's R457 (Σ F·λ / Σ F = 457.14 nm).
  double ramp[43];
  for (int k = 0; k < 43; ++k) ramp[k] = (360.0 + 10.0 * k) * 1000.0;
  double b = 0.0;
  ASSERT_EQ(r.Cal_Brightness_ISO(ramp, &b), 1);
  EXPECT_NEAR(b, 457.144, 1e-3);
}

TEST(BrightnessTest, NonFiniteReflectanceFailsWithoutWriting) {
  CalculateRoutine r;
  double refl[43];
  for (double& v : refl) v = 100000.0;
  refl[10] = INFINITY;  // 460 nm
  double b = kSentinel;
  EXPECT_EQ(r.Cal_Brightness_ISO(refl, &b), 0);
  EXPECT_EQ(r.Cal_Brightness_TAPPI(refl, &b), 0);
  EXPECT_EQ(b, kSentinel);
}

}  // namespace
