// CMelaninCalc: the least-squares skin-chromophore fit, its constants and its failure cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "routines/MelaninCalc.h"
#include "tintrate/TintrateControl.h"

namespace {

// The failure cases below place 500, 600 and 700 nm at indexes 0, 10 and kN - 1, so the arrays
// hold 21 values in 10 nm steps.
constexpr int kN = skin::kSampleCount;
constexpr double kFitTolerance = 1e-9;  // the fit matrix is held to twelve digits

// Reflectance (in 0.001 %, 100 % = 100000) whose absorbance log10(100 %/R) is
// a + m·E_mel + o·E_oxy + r·E_red.
void synthetic(double a, double m, double o, double r, double* refl) {
  for (int i = 0; i < kN; ++i) {
    const skin::Absorption& e = skin::kAbsorption[i];
    // For a = 0.7, m = 1, o = 0.5, r = 0.25 the 500 nm row gives A = 0.7 + 0.305 + 0.025 + 0.01 =
    // 1.04, a reflectance of about 9.12 % stored as about 9120.
    const double A = a + m * e.melanin + o * e.oxy + r * e.reduced;
    refl[i] = 100.0 * std::pow(10.0, -A) * 1000.0;
  }
}

TEST(MelaninCalcTest, AbsorptionSpectraTellingRows) {
  struct Case {
    int nm;
    skin::Absorption e;
  };
  const Case kCases[] = {
      {500, {0.305, 0.05, 0.04}}, {540, {0.22, 0.13, 0.09}}, {570, {0.19, 0.115, 0.105}},
      {580, {0.18, 0.135, 0.07}}, {640, {0.12, 0.0, 0.01}},  {700, {0.10, 0.0, 0.0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.nm);
    // The wavelength becomes a table index by its offset from the first one, so 540 nm reads entry
    // (540 - 500) / 10 = 4.
    const skin::Absorption& e = skin::kAbsorption[(c.nm - skin::kFirstWavelength) / skin::kStep];
    EXPECT_EQ(e.melanin, c.e.melanin);
    EXPECT_EQ(e.oxy, c.e.oxy);
    EXPECT_EQ(e.reduced, c.e.reduced);
  }
}

// The fit matrix is the inverse of the population covariance matrix of the three spectra.
TEST(MelaninCalcTest, FitMatrixInvertsTheCovarianceOfTheSpectra) {
  // Covariance takes one contiguous array per variable, so the table of per-wavelength rows is
  // transposed into one array per chromophore.
  double E[3][kN];
  for (int i = 0; i < kN; ++i) {
    E[0][i] = skin::kAbsorption[i].melanin;
    E[1][i] = skin::kAbsorption[i].oxy;
    E[2][i] = skin::kAbsorption[i].reduced;
  }
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double product = 0.0;
      for (int k = 0; k < 3; ++k) {
        // Element (r, c) of fit matrix times covariance matrix, which must come out as the
        // identity.
        product += skin::kFitMatrix[r][k] * CMelaninCalc::Covariance(E[k], E[c], kN);
      }
      EXPECT_NEAR(product, r == c ? 1.0 : 0.0, 1e-10) << r << "," << c;
      // A covariance matrix is symmetric and so is its inverse; the stored constants must mirror
      // each other exactly, so an edit to one off-diagonal entry needs the same edit to its twin.
      EXPECT_EQ(skin::kFitMatrix[r][c], skin::kFitMatrix[c][r]);
    }
  }
}

TEST(MelaninCalcTest, CovarianceUsesThePopulationDivisor) {
  const double x[] = {1.0, 2.0, 3.0};
  const double y[] = {2.0, 4.0, 9.0};
  // The deviations of x are -1, 0, 1, so the squares sum to 2; dividing by n = 3 gives 2/3, where
  // n - 1 would give 1.
  EXPECT_NEAR(CMelaninCalc::Covariance(x, x, 3), 2.0 / 3.0, 1e-15);
  EXPECT_NEAR(CMelaninCalc::Covariance(x, y, 3), 7.0 / 3.0, 1e-15);  // Σ(dx·dy) = 7
}

TEST(MelaninCalcTest, RecoversTheAmountsOfASyntheticAbsorbance) {
  struct Case {
    double a, m, o, r;
    // Expected saturation in percent, 100·o / (o + r): 0.5 / 0.75 gives 66.7 and -0.1 / 0.5 gives
    // -20, so the result is not clamped to 0-100.
    double so2;
  };
  const Case kCases[] = {
      {0.7, 1.0, 0.5, 0.25, 200.0 / 3.0},  // reflectance about 9.1 % to 15.8 %
      {0.3, 2.0, 0.1, 0.4, 20.0},
      {0.7, -0.5, 0.0, 0.3, 0.0},  // melanin may be negative (absorbance rising with λ)
      {1.2, 0.8, -0.1, 0.6, -20.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.m << " " << c.o << " " << c.r);
    double refl[kN];
    synthetic(c.a, c.m, c.o, c.r, refl);
    CMelaninCalc calc;
    ASSERT_TRUE(calc.Compute(refl, kN));
    EXPECT_NEAR(calc.GetMelanin(), c.m, kFitTolerance);
    EXPECT_NEAR(calc.GetOxHemoglobin(), c.o, kFitTolerance);
    EXPECT_NEAR(calc.GetReHemoglobin(), c.r, kFitTolerance);
    EXPECT_NEAR(calc.GetHemoglobin(), c.o + c.r, kFitTolerance);
    // The tolerance is wider here because the percentage multiplies errors in the amounts by 100
    // and divides them by the haemoglobin sum.
    EXPECT_NEAR(calc.GetSO2(), c.so2, 1e-7);

    // A common factor (another reflectance unit) changes nothing.
    double scaled[kN];
    // Scaling by 1e-5 adds a constant 5 to every absorbance; an offset drops out of the
    // covariances, so the fitted amounts stay the same up to rounding.
    for (int i = 0; i < kN; ++i) scaled[i] = refl[i] * 0.00001;
    CMelaninCalc other;
    ASSERT_TRUE(other.Compute(scaled, kN));
    EXPECT_NEAR(other.GetMelanin(), calc.GetMelanin(), 1e-11);
    EXPECT_NEAR(other.GetOxHemoglobin(), calc.GetOxHemoglobin(), 1e-11);
    EXPECT_NEAR(other.GetReHemoglobin(), calc.GetReHemoglobin(), 1e-11);
  }
}

// Saturation is left unchecked, since it would be the ratio of two rounding residues.
TEST(MelaninCalcTest, MelaninOnlyAbsorbanceHasNoHaemoglobin) {
  for (double m : {1.5, -0.8}) {
    SCOPED_TRACE(m);
    double refl[kN];
    synthetic(0.5, m, 0.0, 0.0, refl);
    CMelaninCalc calc;
    ASSERT_TRUE(calc.Compute(refl, kN));
    EXPECT_NEAR(calc.GetMelanin(), m, kFitTolerance);
    EXPECT_NEAR(calc.GetOxHemoglobin(), 0.0, kFitTolerance);
    EXPECT_NEAR(calc.GetReHemoglobin(), 0.0, kFitTolerance);
  }
}

TEST(MelaninCalcTest, FlatSpectrumHasNoOxygenSaturation) {
  double refl[kN];
  // Equal reflectances give equal absorbances with no deviation from their mean, so the amounts
  // are compared with exact zero and the saturation, having a zero denominator, must be the
  // invalid marker.
  for (double& v : refl) v = 43210.0;
  CMelaninCalc calc;
  ASSERT_TRUE(calc.Compute(refl, kN));
  EXPECT_EQ(calc.GetMelanin(), 0.0);
  EXPECT_EQ(calc.GetHemoglobin(), 0.0);
  EXPECT_EQ(calc.GetSO2(), tintrate::kInvalidValue);
}

TEST(MelaninCalcTest, NoAbsorbanceWithoutPositiveReflectance) {
  struct Case {
    const char* why;
    int index;
    double value;
    int count;
  };
  const Case kCases[] = {
      {"zero at 500 nm", 0, 0.0, kN},
      {"negative at 700 nm", kN - 1, -10.0, kN},
      {"NaN at 600 nm", 10, std::numeric_limits<double>::quiet_NaN(), kN},
      {"invalid value at 550 nm", 5, tintrate::kInvalidValue, kN},
      {"fewer than 21 values", 0, 50000.0, kN - 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    double refl[kN];
    synthetic(0.7, 1.0, 0.5, 0.25, refl);
    // The last case writes a valid 50000 here, so only its count of kN - 1 can make Compute fail;
    // in the others a single bad sample among good ones must be enough.
    refl[c.index] = c.value;
    CMelaninCalc calc;
    EXPECT_FALSE(calc.Compute(refl, c.count));
    // After a failure the amounts too read as invalid, unlike the zeros of an object that has not
    // computed yet.
    EXPECT_EQ(calc.GetMelanin(), tintrate::kInvalidValue);
    EXPECT_EQ(calc.GetOxHemoglobin(), tintrate::kInvalidValue);
    EXPECT_EQ(calc.GetReHemoglobin(), tintrate::kInvalidValue);
    EXPECT_EQ(calc.GetHemoglobin(), tintrate::kInvalidValue);
    EXPECT_EQ(calc.GetSO2(), tintrate::kInvalidValue);
  }
}

TEST(MelaninCalcTest, FreshObjectHoldsZeroAmounts) {
  const CMelaninCalc calc;
  EXPECT_EQ(calc.GetMelanin(), 0.0);
  EXPECT_EQ(calc.GetOxHemoglobin(), 0.0);
  EXPECT_EQ(calc.GetReHemoglobin(), 0.0);
  EXPECT_EQ(calc.GetSO2(), tintrate::kInvalidValue);
}

}  // namespace
