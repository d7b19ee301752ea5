// Spectrum locus tables, dominant / complementary wavelength and excitation purity (CIE 15), and
// the correlated colour temperature with Duv of CalculateRoutine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "routines/tables/SpectrumLocus.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

namespace {

using Chromaticity = CalculateRoutine::Chromaticity;

constexpr int kLocusCount = 69;
constexpr double kSentinel = -12345.0;

// White points as Yxy (CIE 15:2004 chromaticities).
struct White {
  const char* name;
  double yxy[3];
};
const White kWhites[] = {
    {"D65", {100.0, 0.31271, 0.32902}},   {"A", {100.0, 0.44757, 0.40745}},
    {"C", {100.0, 0.31006, 0.31616}},     {"D50", {100.0, 0.34567, 0.35850}},
    {"E", {100.0, 1.0 / 3.0, 1.0 / 3.0}},
};

Chromaticity* locusOf(CalculateRoutine& routine, std::int16_t observer) {
  Chromaticity* locus = nullptr;
  EXPECT_EQ(routine.Get_Batei_data(observer, &locus), 1);
  return locus;
}

double wavelengthOf(int index) { return 380.0 + 5.0 * index; }

TEST(SpectrumLocusTest, TellingRowsOfBothObservers) {
  struct Case {
    int nm;
    Chromaticity deg2;
    Chromaticity deg10;
  };
  // CIE 1931 2° and CIE 1964 10° chromaticities ·100000 at selected wavelengths.
  const Case kCases[] = {
      {380, {17411, 496}, {18141, 1927}},    {450, {15664, 1770}, {15100, 3644}},
      {500, {817, 53842}, {559, 67454}},     {520, {7430, 83380}, {12524, 81019}},
      {550, {30160, 69231}, {34730, 65009}}, {580, {51249, 48659}, {53856, 46144}},
      {630, {70792, 29203}, {69548, 30452}}, {715, {73467, 26533}, {72017, 27983}},
      {720, {73467, 26533}, {71996, 28004}},
  };
  CalculateRoutine routine;
  const Chromaticity* deg2 = locusOf(routine, 0);
  const Chromaticity* deg10 = locusOf(routine, 1);
  EXPECT_EQ(locusOf(routine, 10), deg10);  // any observer other than 0 selects 10°
  EXPECT_EQ(locusOf(routine, -1), deg10);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.nm);
    const int i = (c.nm - 380) / 5;
    EXPECT_EQ(deg2[i].x, c.deg2.x);
    EXPECT_EQ(deg2[i].y, c.deg2.y);
    EXPECT_EQ(deg10[i].x, c.deg10.x);
    EXPECT_EQ(deg10[i].y, c.deg10.y);
  }
  EXPECT_EQ(spectrum_locus::kCount, kLocusCount);
}

// The direction angle (millidegrees) is observed as angle[0] of the table: with the white point
// set to locus[0] − direction, the first locus point lies in exactly that direction, and no other
// entry can change angle[0].
TEST(SpectrumLocusTest, DirectionAngleInMillidegrees) {
  struct Case {
    int dx, dy;
    long angle;
  };
  const Case kCases[] = {
      {1, 0, 0},       {0, 1, 90000}, {-1, -1, 225000}, {0, -1, 270000},
      {-1, 0, 180000}, {1, 1, 45000}, {3, -4, 306870},  // 360 − 53.130102° → 306869.9
  };
  CalculateRoutine routine;
  const Chromaticity* locus = locusOf(routine, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "(" << c.dx << ", " << c.dy << ")");
    double white[3] = {100.0, (locus[0].x - c.dx) / 100000.0, (locus[0].y - c.dy) / 100000.0};
    long angles[kLocusCount];
    ASSERT_EQ(routine.Cal_batei_degree(locus, white, angles), 1);
    EXPECT_EQ(angles[0], c.angle);
  }
}

TEST(SpectrumLocusTest, AngleTableNeverIncreasesAndSpansLessThanATurn) {
  CalculateRoutine routine;
  for (std::int16_t observer : {0, 1}) {
    const Chromaticity* locus = locusOf(routine, observer);
    for (const White& w : kWhites) {
      SCOPED_TRACE(testing::Message() << w.name << " observer " << observer);
      double white[3] = {w.yxy[0], w.yxy[1], w.yxy[2]};
      long angles[kLocusCount];
      ASSERT_EQ(routine.Cal_batei_degree(locus, white, angles), 1);
      for (int i = 1; i < kLocusCount; ++i) EXPECT_LE(angles[i], angles[i - 1]) << i;
      EXPECT_LT(angles[0] - angles[kLocusCount - 1], 360000);
      EXPECT_GE(angles[0], 0);
      EXPECT_LE(angles[0], 360000);
    }
  }
}

TEST(SpectrumLocusTest, WhitePointOnTheLocusFails) {
  CalculateRoutine routine;
  const Chromaticity* locus = locusOf(routine, 0);
  double white[3] = {100.0, locus[40].x / 100000.0, locus[40].y / 100000.0};  // 580 nm
  long angles[kLocusCount];
  EXPECT_EQ(routine.Cal_batei_degree(locus, white, angles), 0);
}

// Independent reference: the first crossing of the ray white + t·d (t > 0) with the polyline of
// the locus, by exact segment intersection in doubles; gives the wavelength and the purity.
struct Crossing {
  bool found = false;
  double nm = 0.0;
  double t = 0.0;  // white + t·d is the crossing point, so purity = 100/t
};

Crossing crossLocus(const Chromaticity* locus, double wx, double wy, double dx, double dy,
                    int first, int last) {
  Crossing best;
  for (int i = first; i < last; ++i) {
    const double ax = locus[i].x - wx, ay = locus[i].y - wy;
    const double ex = locus[i + 1].x - locus[i].x, ey = locus[i + 1].y - locus[i].y;
    const double den = dx * ey - dy * ex;
    if (den == 0.0) continue;
    const double t = (ax * ey - ay * ex) / den;  // along the ray
    const double s = (ax * dy - ay * dx) / den;  // along the segment
    if (t > 0.0 && s >= 0.0 && s <= 1.0 && (!best.found || t < best.t)) {
      best = {true, wavelengthOf(i) + 5.0 * s, t};
    }
  }
  return best;
}

Crossing crossPurples(const Chromaticity* locus, double wx, double wy, double dx, double dy) {
  const Chromaticity& a = locus[0];
  const Chromaticity& b = locus[kLocusCount - 1];
  const double ax = a.x - wx, ay = a.y - wy;
  const double ex = b.x - a.x, ey = b.y - a.y;
  const double den = dx * ey - dy * ex;
  const double t = (ax * ey - ay * ex) / den;
  return {t > 0.0, 0.0, t};
}

// Colours on rings around each white point: the wavelength agrees with the geometric crossing
// (within the difference between interpolating in angle and along the segment), the purity with
// the distance ratio, and the sign tells dominant from complementary.
TEST(DominantWavelengthTest, AgreesWithGeometricCrossingAroundTheWhitePoint) {
  // Interpolating linearly in angle rather than along the segment differs by up to 0.28 nm.
  constexpr double kWavelengthTolerance = 0.3;  // nm
  constexpr double kPurityTolerance = 1e-9;     // %, same segment as the reference
  CalculateRoutine routine;
  int dominant = 0;
  int complementary = 0;
  for (std::int16_t observer : {0, 1}) {
    const Chromaticity* locus = locusOf(routine, observer);
    for (const White& w : kWhites) {
      double white[3] = {w.yxy[0], w.yxy[1], w.yxy[2]};
      long angles[kLocusCount];
      ASSERT_EQ(routine.Cal_batei_degree(locus, white, angles), 1);
      const double wx = std::floor(w.yxy[1] * 100000.0 + 0.5);
      const double wy = std::floor(w.yxy[2] * 100000.0 + 0.5);
      for (int step = 0; step < 72; ++step) {
        const double phi = step * 5.0 * 3.14159265358979323846 / 180.0 + 0.01;
        const double radius = 0.02;  // well inside the locus for every white
        double specimen[3] = {30.0, w.yxy[1] + radius * std::cos(phi),
                              w.yxy[2] + radius * std::sin(phi)};
        const double dx = std::floor(specimen[1] * 100000.0 + 0.5) - wx;
        const double dy = std::floor(specimen[2] * 100000.0 + 0.5) - wy;
        const Crossing forward = crossLocus(locus, wx, wy, dx, dy, 0, kLocusCount - 1);
        const Crossing purple = crossPurples(locus, wx, wy, dx, dy);
        const bool isPurple = purple.found && (!forward.found || purple.t < forward.t);
        const Crossing ref =
            isPurple ? crossLocus(locus, wx, wy, -dx, -dy, 0, kLocusCount - 1) : forward;
        ASSERT_TRUE(ref.found);
        // Stay clear of the folded ends of the locus, where the table holds its angle.
        if (ref.nm < 430.0 || ref.nm > 690.0) continue;
        SCOPED_TRACE(testing::Message()
                     << w.name << " obs " << observer << " step " << step << " ref " << ref.nm);
        double out[3] = {kSentinel, kSentinel, kSentinel};
        ASSERT_EQ(routine.Cal_domi(locus, angles, specimen, white, out), 1);
        EXPECT_EQ(out[2], isPurple ? -1.0 : 1.0);
        EXPECT_NEAR(out[0], ref.nm, kWavelengthTolerance);
        EXPECT_NEAR(std::round(out[0] * 100.0), out[0] * 100.0, 1e-6);  // two decimals
        const double refPurity = 100.0 / (isPurple ? purple.t : forward.t);
        EXPECT_NEAR(out[1], refPurity, kPurityTolerance);
        ++(isPurple ? complementary : dominant);
      }
    }
  }
  EXPECT_GT(dominant, 300);
  EXPECT_GT(complementary, 60);
}

TEST(DominantWavelengthTest, LocusPointsGiveTheirWavelengthAndFullPurity) {
  CalculateRoutine routine;
  const Chromaticity* locus = locusOf(routine, 0);
  double white[3] = {100.0, 0.31271, 0.32902};  // D65
  long angles[kLocusCount];
  ASSERT_EQ(routine.Cal_batei_degree(locus, white, angles), 1);
  for (int nm : {450, 480, 500, 520, 550, 580, 600, 630, 660}) {
    SCOPED_TRACE(nm);
    const int i = (nm - 380) / 5;
    double specimen[3] = {20.0, locus[i].x / 100000.0, locus[i].y / 100000.0};
    double out[3];
    ASSERT_EQ(routine.Cal_domi(locus, angles, specimen, white, out), 1);
    EXPECT_DOUBLE_EQ(out[0], nm);
    EXPECT_NEAR(out[1], 100.0, 1e-9);
    EXPECT_EQ(out[2], 1.0);
  }
}

TEST(DominantWavelengthTest, PurpleOnTheLineOfPurplesHasFullPurity) {
  CalculateRoutine routine;
  const Chromaticity* locus = locusOf(routine, 0);
  double white[3] = {100.0, 0.31271, 0.32902};
  long angles[kLocusCount];
  ASSERT_EQ(routine.Cal_batei_degree(locus, white, angles), 1);
  // A point on the line of purples (a quarter of the way from 380 nm to 720 nm) and halfway to it.
  const double px = (3 * locus[0].x + locus[68].x) / 4.0;
  const double py = (3 * locus[0].y + locus[68].y) / 4.0;
  struct Case {
    double fraction;  // of the way from the white to the line of purples
    double purity;
  };
  const Case kCases[] = {{1.0, 100.0}, {0.5, 50.0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fraction);
    double specimen[3] = {10.0, (31271 + c.fraction * (px - 31271)) / 100000.0,
                          (32902 + c.fraction * (py - 32902)) / 100000.0};
    double out[3];
    ASSERT_EQ(routine.Cal_domi(locus, angles, specimen, white, out), 1);
    EXPECT_EQ(out[2], -1.0);
    EXPECT_NEAR(out[1], c.purity, 0.01);
    EXPECT_GT(out[0], 490.0);  // the complementary lies in the green
    EXPECT_LT(out[0], 570.0);
  }
}

TEST(DominantWavelengthTest, SpecimenAtTheWhitePointFails) {
  CalculateRoutine routine;
  const Chromaticity* locus = locusOf(routine, 1);
  double white[3] = {100.0, 0.31382, 0.33100};  // D65, 10°
  long angles[kLocusCount];
  ASSERT_EQ(routine.Cal_batei_degree(locus, white, angles), 1);
  const double kSpecimens[][3] = {
      {50.0, 0.31382, 0.33100}, {5.0, 0.313823, 0.330996},  // rounds to the white point
  };
  for (const auto& s : kSpecimens) {
    double specimen[3] = {s[0], s[1], s[2]};
    double out[3] = {kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(routine.Cal_domi(locus, angles, specimen, white, out), 0);
    for (double v : out) EXPECT_EQ(v, kSentinel);
  }
}

TEST(DominantWavelengthTest, NonNumericChromaticitiesFailWithoutConversion) {
  CalculateRoutine routine;
  const Chromaticity* locus = locusOf(routine, 0);
  double white[3] = {100.0, 0.31271, 0.32902};
  long angles[kLocusCount];
  ASSERT_EQ(routine.Cal_batei_degree(locus, white, angles), 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double kSpecimens[][3] = {{1.0, nan, 0.3}, {1.0, 0.3, tintrate::kInvalidValue}};
  for (const auto& s : kSpecimens) {
    double specimen[3] = {s[0], s[1], s[2]};
    double out[3] = {kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(routine.Cal_domi(locus, angles, specimen, white, out), 0);
  }
  double badWhite[3] = {100.0, nan, 0.3};
  EXPECT_EQ(routine.Cal_batei_degree(locus, badWhite, angles), 0);
}

// Published correlated colour temperatures (CIE 15:2004 table of illuminants; Robertson's
// method): A 2856 K, D65 6504 K with Duv ≈ +0.0032, D50 5003 K with Duv ≈ +0.0033. The
// polynomial approximation lands within the tolerances below.
TEST(ColourTemperatureTest, StandardIlluminants) {
  constexpr double kCctTolerance = 15.0;    // K
  constexpr double kDuvTolerance = 0.0005;  // CIE 1960 UCS
  struct Case {
    const char* name;
    double x, y;
    double cct, duv;
  };
  const Case kCases[] = {
      {"A", 0.44757, 0.40745, 2856.0, 0.0000},
      {"D65", 0.31271, 0.32902, 6504.0, 0.0032},
      {"D50", 0.34567, 0.35850, 5003.0, 0.0033},
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const double yxy[3] = {100.0, c.x, c.y};
    double out[3] = {kSentinel, kSentinel, kSentinel};
    ASSERT_EQ(routine.Cal_Tduv(yxy, out), 1);
    EXPECT_NEAR(out[0], c.cct, kCctTolerance);
    EXPECT_NEAR(out[1], c.duv, kDuvTolerance);
    EXPECT_EQ(out[2], kSentinel);  // the third output is not written on success
  }
}

TEST(ColourTemperatureTest, OutsideTheValidRangeEveryOutputIsInvalid) {
  struct Case {
    const char* why;
    double yxy[3];
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case kCases[] = {
      {"u >= 0.286 (deep red)", {20.0, 0.60, 0.35}}, {"v <= 0.27 (blue)", {20.0, 0.30, 0.20}},
      {"T above 20000 K", {20.0, 0.25, 0.25}},       {"|Duv| >= 0.1 (green)", {20.0, 0.20, 0.60}},
      {"all negative", {-1.0, -0.1, -0.1}},          {"NaN", {20.0, nan, 0.33}},
      {"zero denominator", {20.0, 1.5, 0.0}},
  };
  CalculateRoutine routine;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    double out[3] = {kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(routine.Cal_Tduv(c.yxy, out), 0);
    for (double v : out) EXPECT_EQ(v, tintrate::kInvalidValue);
  }
}

}  // namespace
