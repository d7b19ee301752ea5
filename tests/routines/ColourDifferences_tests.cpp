// Colour-difference formulas of CalculateRoutine: component and polar differences, CIE94,
// CIEDE2000, CMC(l:c), the auto-tolerance members, FMC-2, DIN 6175, DIN99, JND, metamerism
// index, the Orvalle formulas and the colour assessments.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "routines/SharmaPairs.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::kInvalidValue;

constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kSentinel = -12345.0;
// Published values carry four decimals.
constexpr double kPublishedTolerance = 5e-5;
// Float factors carry about seven significant digits.
constexpr double kFloatTolerance = 1e-6;

// L*C*h of both colours and the differences the engine passes, sample minus target.
struct PairValues {
  double lchT[3], lchS[3], dLab[3], dLCh[3];
};

PairValues makePair(CalculateRoutine& r, const double* labT, const double* labS) {
  PairValues p;
  r.Cal_LCH(labT, p.lchT);
  r.Cal_LCH(labS, p.lchS);
  r.Cal_Dlta(labT, labS, p.dLab);
  r.Cal_dLCH(p.lchT, p.lchS, p.dLab, p.dLCh);
  return p;
}

TEST(ColourDifferencesTest, ComponentDifferencesAndDeltaE) {
  CalculateRoutine r;
  const double a[3] = {50, 10, -20}, b[3] = {53, 6, -20};
  double d[3], dE, di;
  EXPECT_EQ(r.Cal_Dlta(a, b, d), 1);
  EXPECT_EQ(d[0], 3.0);
  EXPECT_EQ(d[1], -4.0);
  EXPECT_EQ(d[2], 0.0);
  EXPECT_EQ(r.Cal_dE(d, &dE), 1);
  EXPECT_EQ(dE, 5.0);
  EXPECT_EQ(r.Cal_dIndex(&a[1], &b[1], &di), 1);
  EXPECT_EQ(di, -4.0);
  const double u[3] = {50, 0.003, 0.004};
  double jnd;
  EXPECT_EQ(r.Cal_JND(u, &jnd), 1);
  EXPECT_DOUBLE_EQ(jnd, 1.25);  // 0.005 in u′v′ is 1.25 steps of 0.004
}

TEST(ColourDifferencesTest, PolarDifferenceSignsTheHueDifference) {
  struct Case {
    double hT, hS;
    bool positive;
  };
  const Case kCases[] = {
      {350, 10, true}, {10, 350, false}, {0, 180, true}, {100, 120, true}, {120, 100, false}};
  CalculateRoutine r;
  for (const Case& c : kCases) {
    const double lchT[3] = {50, 20, c.hT}, lchS[3] = {55, 30, c.hS};
    double labT[3], labS[3], dLab[3], out[3];
    r.LCHToLab(lchT, labT);
    r.LCHToLab(lchS, labS);
    r.Cal_Dlta(labT, labS, dLab);
    ASSERT_EQ(r.Cal_dLCH(lchT, lchS, dLab, out), 1);
    EXPECT_DOUBLE_EQ(out[0], 5.0);
    EXPECT_DOUBLE_EQ(out[1], 10.0);
    // ΔH = 2·√(C1·C2)·sin(Δh/2) in magnitude.
    const double dh =
        std::fabs(c.hS - c.hT) > 180 ? 360 - std::fabs(c.hS - c.hT) : std::fabs(c.hS - c.hT);
    const double magnitude = 2 * std::sqrt(20.0 * 30.0) * std::sin(dh * std::numbers::pi / 360);
    EXPECT_NEAR(out[2], c.positive ? magnitude : -magnitude, 1e-9) << c.hT << " → " << c.hS;
  }
}

TEST(ColourDifferencesTest, Din99HueDifference) {
  CalculateRoutine r;
  // ΔH99 = 2·√(C1·C2)·sin(Δh/2) for hue differences below 180°, signed like the hue difference.
  const double lch1[3] = {60, 20, 30}, lch2[3] = {62, 25, 50};
  double d[3];
  ASSERT_EQ(r.Cal_dLCH99(lch1, lch2, d), 1);
  EXPECT_DOUBLE_EQ(d[0], 2.0);
  EXPECT_DOUBLE_EQ(d[1], 5.0);
  EXPECT_NEAR(d[2], 2 * std::sqrt(500.0) * std::sin(10 * std::numbers::pi / 180), 1e-9);
  ASSERT_EQ(r.Cal_dLCH99(lch2, lch1, d), 1);
  EXPECT_NEAR(d[2], -2 * std::sqrt(500.0) * std::sin(10 * std::numbers::pi / 180), 1e-9);

  // Zero divisor: opposite hues of equal chroma, or two neutral colours. The output keeps the
  // component differences with the hue-angle difference in [2].
  struct Fail {
    double lch1[3], lch2[3];
  };
  const Fail kFails[] = {{{50, 10, 0}, {50, 10, 180}}, {{50, 0, 0}, {60, 0, 0}}};
  for (const Fail& f : kFails) {
    EXPECT_EQ(r.Cal_dLCH99(f.lch1, f.lch2, d), 0);
    EXPECT_EQ(d[0], f.lch2[0] - f.lch1[0]);
    EXPECT_EQ(d[1], f.lch2[1] - f.lch1[1]);
    EXPECT_EQ(d[2], f.lch2[2] - f.lch1[2]);
  }
}

// CIE94 and CMC reference values computed independently from the published formulas
// (CIE 116-1995; BS 6923:1988) with ΔH* from ΔE*ab² − ΔL*² − ΔC*², the first colour the standard.
struct WeightedCase {
  double labT[3], labS[3];
  double dE94_111, dE94_211, cmc11, cmc21;
};
const WeightedCase kWeightedCases[] = {
    {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 1.395039, 1.395039, 1.738736, 1.738736},
    {{60.2574, -34.0099, 36.2677},
     {60.4626, -34.1751, 39.4387},
     1.390995,
     1.379596,
     1.428230,
     1.420486},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.248, -4.962}, 1.297958, 1.292356, 1.768381, 1.765559},
    {{35.0831, -44.1164, 3.7933},
     {35.0232, -40.0716, 1.5901},
     1.820451,
     1.819712,
     2.025834,
     2.024991},
    {{90.8027, -2.0831, 1.441}, {91.1528, -1.6435, 0.0447}, 1.419453, 1.386693, 1.900952, 1.889083},
    {{10, 20, 10}, {12, 18, 14}, 3.892787, 3.486229, 6.066570, 5.031336},  // L < 16
    {{70, -10, 60}, {68, -12, 62}, 2.257937, 1.448544, 1.982624, 1.452042},
};

TEST(ColourDifferencesTest, Cie94AgainstIndependentValues) {
  CalculateRoutine r;
  const float k111[3] = {1, 1, 1}, k211[3] = {2, 1, 1};
  for (const WeightedCase& c : kWeightedCases) {
    const PairValues p = makePair(r, c.labT, c.labS);
    double dE, comps[3];
    ASSERT_EQ(r.Cal_dE1994(p.lchT, p.dLCh, k111, &dE), 1);
    EXPECT_NEAR(dE, c.dE94_111, 1e-6) << c.labT[0];
    ASSERT_EQ(r.Cal_dE1994(p.lchT, p.dLCh, k211, &dE, comps), 1);
    EXPECT_NEAR(dE, c.dE94_211, 1e-6) << c.labT[0];
    EXPECT_DOUBLE_EQ(comps[0], p.dLCh[0] / 2);
    EXPECT_NEAR(std::sqrt(comps[0] * comps[0] + comps[1] * comps[1] + comps[2] * comps[2]), dE,
                1e-12);
  }
}

TEST(ColourDifferencesTest, CmcAgainstIndependentValues) {
  CalculateRoutine r;
  const float lc11[2] = {1, 1}, lc21[2] = {2, 1};
  for (const WeightedCase& c : kWeightedCases) {
    const PairValues p = makePair(r, c.labT, c.labS);
    double dE, comps[3];
    ASSERT_EQ(r.Cal_CMC(p.lchT, p.dLCh, lc11, &dE), 1);
    EXPECT_NEAR(dE, c.cmc11, 1e-6) << c.labT[0];
    ASSERT_EQ(r.Cal_CMC(p.lchT, p.dLCh, lc21, &dE, comps), 1);
    EXPECT_NEAR(dE, c.cmc21, 1e-6) << c.labT[0];
    EXPECT_NEAR(std::sqrt(comps[0] * comps[0] + comps[1] * comps[1] + comps[2] * comps[2]), dE,
                1e-12);
  }
}

TEST(ColourDifferencesTest, CmcBranchesAndFailure) {
  CalculateRoutine r;
  const float lc[2] = {1, 1};
  const double dLCh[3] = {0, 0, 1};  // a pure hue difference reads 1/SH
  auto hueTerm = [&](double L, double C, double h) {
    const double lch[3] = {L, C, h};
    double dE = kSentinel;
    EXPECT_EQ(r.Cal_CMC(lch, dLCh, lc, &dE), 1);
    return dE;
  };
  // SH = SC·(F·T + 1 − F) with T from the 0.56 branch at exactly 164° and 345°.
  struct Case {
    double h, T;
  };
  const Case kCases[] = {
      {164, 0.56 + std::fabs(0.2 * std::cos((164 + 168) * std::numbers::pi / 180))},
      {345, 0.56 + std::fabs(0.2 * std::cos((345 + 168) * std::numbers::pi / 180))},
      {163.9, 0.36 + std::fabs(0.4 * std::cos((163.9 + 35) * std::numbers::pi / 180))},
      {345.1, 0.36 + std::fabs(0.4 * std::cos((345.1 + 35) * std::numbers::pi / 180))},
  };
  const double C = 30;
  const double SC = 0.0638 * C / (1 + 0.0131 * C) + 0.638;
  const double F = std::sqrt(C * C * C * C / (1900 + C * C * C * C));
  for (const Case& c : kCases) {
    EXPECT_NEAR(hueTerm(50, C, c.h), 1 / (SC * (F * c.T + 1 - F)), 1e-12) << c.h;
  }
  // SL: 0.511 below L = 16, the formula from 16 on.
  const double dL[3] = {1, 0, 0};
  struct LCase {
    double L, SL;
  };
  const LCase kLCases[] = {{15.99, 0.511}, {16, 0.040975 * 16 / (1 + 0.01765 * 16)}};
  for (const LCase& c : kLCases) {
    const double lch[3] = {c.L, 10, 100};
    double dE;
    ASSERT_EQ(r.Cal_CMC(lch, dL, lc, &dE), 1);
    EXPECT_NEAR(dE, 1 / c.SL, 1e-12) << c.L;
  }
  // Negative factors l and c: ΔE is still the length of the three terms, whose signs follow
  // the factors (a fuzzed input once gave −ΔE and −∞).
  const double lchN[3] = {50, 30, 200};
  const double dN[3] = {1.5, -0.7, 0.4};
  const float kNegative[][2] = {{-2, 1}, {2, -1}, {-1, -1}, {-1e-30f, 1}};
  double SLn, SCn, SHn;
  {
    const float unit[2] = {1, 1};
    double unitDE, t[3];
    ASSERT_EQ(r.Cal_CMC(lchN, dN, unit, &unitDE, t), 1);
    SLn = dN[0] / t[0];
    SCn = dN[1] / t[1];
    SHn = dN[2] / t[2];
  }
  for (const auto& f : kNegative) {
    const double tL = dN[0] / (f[0] * SLn), tC = dN[1] / (f[1] * SCn), tH = dN[2] / SHn;
    const double literal = std::sqrt(tL * tL + tC * tC + tH * tH);
    double dEn = kSentinel, t[3];
    ASSERT_EQ(r.Cal_CMC(lchN, dN, f, &dEn, t), 1) << f[0] << " " << f[1];
    EXPECT_NEAR(dEn, literal, 1e-12 * literal) << f[0] << " " << f[1];
    EXPECT_NEAR(t[0], tL, 1e-12 * std::fabs(tL));
    EXPECT_NEAR(t[1], tC, 1e-12 * std::fabs(tC));
  }
  // A negative chroma of about −9.3 or below makes SC negative: failure, outputs untouched.
  const double bad[3] = {50, -10, 100};
  double dE = kSentinel, comps[3] = {kSentinel, kSentinel, kSentinel};
  EXPECT_EQ(r.Cal_CMC(bad, dL, lc, &dE, comps), 0);
  EXPECT_EQ(dE, kSentinel);
  EXPECT_EQ(comps[0], kSentinel);
}

TEST(ColourDifferencesTest, AutoTolerances) {
  CalculateRoutine r;
  const double lch[3] = {50, 30, 120};
  const double E = 1.0;

  // CIE94: the tolerances become ×√3 in place (twice when called twice); the factors make a
  // difference equal to the original tolerances read exactly E.
  double tol[3] = {0.8, 1.2, 0.5};
  float k[3];
  ASSERT_EQ(r.Cal_dE1994_AutoTolerance(lch, tol, k, E), 1);
  EXPECT_DOUBLE_EQ(tol[0], 0.8 * kSqrt3);
  EXPECT_DOUBLE_EQ(tol[2], 0.5 * kSqrt3);
  const double original[3] = {0.8, 1.2, 0.5};
  double dE;
  ASSERT_EQ(r.Cal_dE1994(lch, original, k, &dE), 1);
  EXPECT_NEAR(dE, E, kFloatTolerance);
  ASSERT_EQ(r.Cal_dE1994_AutoTolerance(lch, tol, k, E), 1);
  EXPECT_DOUBLE_EQ(tol[1], 1.2 * 3);

  // CIEDE2000 with two identical colours at L* = 50: SL = 1, so kL = tolL·√3/E.
  const double lab[3] = {50, 20, 20};
  double lch00[3];
  r.Cal_LCH(lab, lch00);
  double tol00[3] = {0.6, 1.0, 0.4};
  float k00[3];
  ASSERT_EQ(r.Cal_dE2000_AutoTolerance(lab, lab, lch00, lch00, k00, 2.0, tol00), 1);
  EXPECT_DOUBLE_EQ(tol00[0], 0.6 * kSqrt3);
  EXPECT_DOUBLE_EQ(tol00[1], 1.0 * kSqrt3);
  EXPECT_NEAR(k00[0], 0.6 * kSqrt3 / 2.0, kFloatTolerance);
  EXPECT_LT(k00[1], tol00[1] / 2.0);  // SC > 1 for a chromatic colour
  ASSERT_EQ(r.Cal_dE2000_AutoTolerance(lab, lab, lch00, lch00, k00, 2.0, tol00), 1);
  EXPECT_DOUBLE_EQ(tol00[2], 0.4 * kSqrt3 * kSqrt3);

  // CMC: tolerances unchanged; the tolerance triple reads the commercial factor.
  const double tolC[3] = {0.8, 1.2, 0.5};
  float lc[2];
  double cf = kSentinel;
  ASSERT_EQ(r.Cal_CMC_AutoTolerance(lch, tolC, lc, &cf), 1);
  EXPECT_EQ(tolC[0], 0.8);
  EXPECT_EQ(tolC[2], 0.5);
  ASSERT_EQ(r.Cal_CMC(lch, tolC, lc, &dE), 1);
  EXPECT_NEAR(dE, cf, kFloatTolerance);

  // A zero hue tolerance gives a zero commercial factor and no finite l, c: failure.
  const double zeroH[3] = {0.8, 1.2, 0.0};
  float lcKept[2] = {7, 7};
  cf = kSentinel;
  EXPECT_EQ(r.Cal_CMC_AutoTolerance(lch, zeroH, lcKept, &cf), 0);
  EXPECT_EQ(cf, kSentinel);
  EXPECT_EQ(lcKept[0], 7.0f);
}

TEST(ColourDifferencesTest, Ciede2000SharmaTestData) {
  CalculateRoutine r;
  const float k[3] = {1, 1, 1};
  for (const tintrate::test::SharmaPair& p : tintrate::test::kSharmaPairs) {
    double lch1[3], lch2[3], dE, comps[3];
    r.Cal_LCH(p.lab1, lch1);
    r.Cal_LCH(p.lab2, lch2);
    ASSERT_EQ(r.Cal_dE2000(p.lab1, p.lab2, lch1, lch2, k, &dE), 1);
    EXPECT_NEAR(dE, p.dE00, kPublishedTolerance) << "pair " << p.pair;
    // Swapping the colours changes only the signs of the components.
    double dE21, comps21[3];
    ASSERT_EQ(r.Cal_dE2000(p.lab1, p.lab2, lch1, lch2, k, &dE, comps), 1);
    ASSERT_EQ(r.Cal_dE2000(p.lab2, p.lab1, lch2, lch1, k, &dE21, comps21), 1);
    EXPECT_NEAR(dE21, dE, 1e-12) << "pair " << p.pair;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(comps21[i], -comps[i], 1e-12) << "pair " << p.pair;
  }
}

TEST(ColourDifferencesTest, Ciede2000HueWrapAndFactors) {
  CalculateRoutine r;
  // Hues 2° and 188° are 186° apart: the wrapped difference is −174° or +174° by the order.
  const double lch1[3] = {50, 20, 2}, lch2[3] = {52, 22, 188};
  double lab1[3], lab2[3];
  r.LCHToLab(lch1, lab1);
  r.LCHToLab(lch2, lab2);
  const float k[3] = {1, 1, 1};
  double dE12, dE21, c12[3], c21[3];
  ASSERT_EQ(r.Cal_dE2000(lab1, lab2, lch1, lch2, k, &dE12, c12), 1);
  ASSERT_EQ(r.Cal_dE2000(lab2, lab1, lch2, lch1, k, &dE21, c21), 1);
  EXPECT_NEAR(dE12, dE21, 1e-12);
  EXPECT_GT(c12[2], 0.0);  // h′1 − h′2 = 2 − 188 + 360 = +174
  EXPECT_NEAR(c21[2], -c12[2], 1e-12);

  // The factors divide their terms.
  const float k2[3] = {2, 1, 4};
  double dE, c[3];
  ASSERT_EQ(r.Cal_dE2000(lab1, lab2, lch1, lch2, k2, &dE, c), 1);
  EXPECT_NEAR(c[0], c12[0] / 2, 1e-12);
  EXPECT_NEAR(c[1], c12[1], 1e-12);
  EXPECT_NEAR(c[2], c12[2] / 4, 1e-12);
}

TEST(ColourDifferencesTest, IdenticalColoursGiveZeroEverywhere) {
  CalculateRoutine r;
  const double lab[3] = {45, -20, 35};
  const PairValues p = makePair(r, lab, lab);
  const float k3[3] = {1, 1, 1};
  const float lc[2] = {2, 1};
  double dE;
  ASSERT_EQ(r.Cal_dE(p.dLab, &dE), 1);
  EXPECT_EQ(dE, 0.0);
  ASSERT_EQ(r.Cal_dE1994(p.lchT, p.dLCh, k3, &dE), 1);
  EXPECT_EQ(dE, 0.0);
  ASSERT_EQ(r.Cal_CMC(p.lchT, p.dLCh, lc, &dE), 1);
  EXPECT_EQ(dE, 0.0);
  ASSERT_EQ(r.Cal_dE2000(lab, lab, p.lchT, p.lchT, k3, &dE), 1);
  EXPECT_EQ(dE, 0.0);
  double din[2];
  ASSERT_EQ(r.Cal_DIN6175(lab, lab, 45, din), 1);
  EXPECT_EQ(din[0], 0.0);
  EXPECT_EQ(din[1], 0.0);
  double mi;
  ASSERT_EQ(r.Cal_MI(lab, lab, lab, lab, &mi), 1);
  EXPECT_EQ(mi, 0.0);
  double o;
  ASSERT_EQ(r.Cal_Orvalle_A(lab, lab, 1.589, 1.252, 1.0, 0.018, 0.045, 0.015, 75.0, &o), 1);
  EXPECT_EQ(o, 0.0);
  const double xyz[3] = {30, 32, 20};
  double fmc[4];
  ASSERT_EQ(r.Cal_FMC2(xyz, xyz, fmc), 1);
  for (double v : fmc) EXPECT_EQ(v, 0.0);
}

TEST(ColourDifferencesTest, Fmc2) {
  CalculateRoutine r;
  const double target[3] = {30, 32, 20};
  const double lighter[3] = {33, 35.2, 22};  // the same chromaticity, 10 % more luminous
  double out[4];
  ASSERT_EQ(r.Cal_FMC2(target, lighter, out), 1);
  EXPECT_GT(out[1], 0.0);
  EXPECT_NEAR(out[0] * out[0], out[1] * out[1] + out[2] * out[2] + out[3] * out[3], 1e-9);
  EXPECT_NEAR(out[2], 0.0, 1e-9);  // no red-green change along the same P:Q direction

  const double black[3] = {0, 0, 0};
  double kept[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  EXPECT_EQ(r.Cal_FMC2(black, lighter, kept), 0);
  for (double v : kept) EXPECT_EQ(v, kSentinel);
}

TEST(ColourDifferencesTest, Din6175) {
  CalculateRoutine r;
  double out[2];
  const double lab1[3] = {50, 100, 0}, lab2[3] = {50, 99, 0};
  EXPECT_EQ(r.Cal_DIN6175(lab1, lab2, 45, nullptr), 0);
  out[0] = out[1] = kSentinel;
  EXPECT_EQ(r.Cal_DIN6175(lab1, lab2, 0, out), 0);
  EXPECT_EQ(out[0], kSentinel);

  // A high-chroma pair differing in a* only: the weight is 0 and the result is |Δa|/SC with
  // SC = 0.48·√C̄ − 0.35·√C̄ + ⌊42/n⌋ (or 0.7 when below).
  struct Case {
    int angle, q42;
  };
  const Case kCases[] = {{25, 1}, {45, 0}, {75, 0}, {15, 2}};
  const double rootCm = std::sqrt(std::sqrt(100.0 * 99.0));
  for (const Case& c : kCases) {
    ASSERT_EQ(r.Cal_DIN6175(lab1, lab2, c.angle, out), 1);
    const double SC = 0.48 * rootCm - 0.35 * rootCm + c.q42;
    EXPECT_NEAR(out[0], 1 / SC, 1e-9) << c.angle;
    EXPECT_NEAR(out[1], 1 / (1.8 * SC), 1e-9) << c.angle;
  }

  // A neutral pair differing in L* only: the weight is 1 and the second factor set halves it.
  const double grey1[3] = {50, 0, 0}, grey2[3] = {49, 0, 0};
  ASSERT_EQ(r.Cal_DIN6175(grey1, grey2, 45, out), 1);
  const double SL = 31.5 / 45 + 0.15 * std::sqrt(std::sqrt(50.0 * 49.0));
  EXPECT_NEAR(out[0], 1 / SL, 1e-7);
  EXPECT_NEAR(out[1], out[0] / 2, 1e-12);

  // L1·L2 < 0 has no root: failure instead of NaN.
  const double negative[3] = {-5, 0, 0};
  out[0] = out[1] = kSentinel;
  EXPECT_EQ(r.Cal_DIN6175(negative, grey2, 45, out), 0);
  EXPECT_EQ(out[1], kSentinel);
}

TEST(ColourDifferencesTest, MetamerismIndex) {
  CalculateRoutine r;
  // Pair difference (1, 2, 2) under the test condition, (1, 0, 0) under the reference one.
  const double a[3] = {50, 10, 10}, b[3] = {51, 12, 12};
  const double c[3] = {60, 5, 5}, d[3] = {61, 5, 5};
  double mi;
  ASSERT_EQ(r.Cal_MI(a, b, c, d, &mi), 1);
  EXPECT_DOUBLE_EQ(mi, std::sqrt(8.0));
}

TEST(ColourDifferencesTest, OrvalleFormulas) {
  CalculateRoutine r;
  struct Case {
    const char* name;
    double lab1[3], lab2[3];
    double expected;
  };
  // With KL = KC = KH = 1 and P = Q = R = 0 the A formula is ΔE*ab.
  const Case kA[] = {
      {"plain", {50, 10, 20}, {47, 6, 20}, 5.0},
      {"limit", {50, 99.99, 0}, {50, 0, 0}, 99.99},
      {"150", {50, 90, 0}, {50, -60, 0}, kInvalidValue},
      {"marker", {50, 290.0, 0}, {50, 0, 0}, 290.0},
      {"marker second", {50, 1, 0}, {40, 0, 290.0}, 290.0},
  };
  for (const Case& c : kA) {
    double v = kSentinel;
    ASSERT_EQ(r.Cal_Orvalle_A(c.lab1, c.lab2, 1, 1, 1, 0, 0, 0, 75, &v), 1) << c.name;
    if (c.expected == kInvalidValue) {
      EXPECT_EQ(v, kInvalidValue) << c.name;
    } else {
      EXPECT_NEAR(v, c.expected, 1e-9) << c.name;
    }
  }
  // The lightness weight 1 + P·|√(L1·L2) − S|: at √(L1·L2) = 60 and S = 75, P = 0.018 gives 1.27.
  const double l1[3] = {60, 0, 0}, l2[3] = {60, 0, 0};
  const double l3[3] = {72, 0, 0}, l4[3] = {50, 0, 0};  // √(72·50) = 60
  double v;
  ASSERT_EQ(r.Cal_Orvalle_A(l1, l2, 1.589, 1, 1, 0.018, 0, 0, 75, &v), 1);
  EXPECT_EQ(v, 0.0);
  ASSERT_EQ(r.Cal_Orvalle_A(l3, l4, 1.589, 1, 1, 0.018, 0, 0, 75, &v), 1);
  EXPECT_NEAR(v, 22 / (1.27 * 1.589), 1e-9);

  const Case kY[] = {
      {"neutral", {50, 0, 0}, {50, 0, 0}, 3.0379},
      {"lightness", {50, 10, 0}, {40, 10, 0}, 0.011635 * 10 - 0.275883 * 10 + 3.0379},
      {"below limit", {100, 0, 0}, {-300, 0, 0}, kInvalidValue},
      {"marker", {290.0, 0, 0}, {50, 0, 0}, 290.0},
  };
  for (const Case& c : kY) {
    double y = kSentinel;
    ASSERT_EQ(r.Cal_Orvalle_Y(c.lab1, c.lab2, &y), 1) << c.name;
    if (c.expected == kInvalidValue) {
      EXPECT_EQ(y, kInvalidValue) << c.name;
    } else {
      EXPECT_NEAR(y, c.expected, 1e-12) << c.name;
    }
  }
}

TEST(ColourDifferencesTest, HueDirectionAssessment) {
  struct Case {
    double ht, hs, code;
  };
  const Case kCases[] = {
      {0, 200, 40000},           {180, 10, 20000},        {90, 100, 30000},  {270, 300, 10000},
      {45, 100, 20000},          {45, 30, 10000},         {135, 200, 30000}, {135, 100, 20000},
      {225, 200, 30000},         {225, 300, 40000},       {315, 300, 40000}, {315, 10, 10000},
      {360, 300, 40000},  // 360 belongs to the 270 < ht ≤ 360 row
      {361, 300, kInvalidValue}, {-1, 10, kInvalidValue},
  };
  CalculateRoutine r;
  const double dLCh[3] = {1.5, -2.5, -0.75};
  for (const Case& c : kCases) {
    const double lchT[3] = {50, 20, c.ht}, lchS[3] = {50, 20, c.hs};
    double out[3];
    ASSERT_EQ(r.Cal_ColorAssessment(lchT, lchS, dLCh, out), 1);
    EXPECT_EQ(out[0], 1.5);
    EXPECT_EQ(out[1], -2.5);
    EXPECT_EQ(out[2], c.code == kInvalidValue ? kInvalidValue : 0.75 + c.code)
        << c.ht << " → " << c.hs;
  }
}

TEST(ColourDifferencesTest, AxisDirectionAssessment) {
  struct Case {
    double lab[3];
    double dLab[3];
    double out0, out1;
  };
  const Case kCases[] = {
      {{50, 10, -10}, {0, 0, 0}, 50000, 50000},                // hue 315, no difference
      {{50, 10, 10}, {0, 2, -1}, 10002, 20001},                // farther out in a*, nearer in b*
      {{50, -10, -10}, {0, -2, 1}, 30002, 40001},              // negative half-axes
      {{50, -10, 10}, {0, 0.5, 0.5}, 40000.5, 10000.5},        // second quadrant
      {{50, 10, 0}, {0, 1, 1}, kInvalidValue, kInvalidValue},  // on the a* axis
  };
  CalculateRoutine r;
  for (const Case& c : kCases) {
    double lch[3], out[2];
    r.Cal_LCH(c.lab, lch);
    ASSERT_EQ(r.Cal_ColorAssessmentAB(lch, c.lab, c.dLab, out), 1);
    EXPECT_EQ(out[0], c.out0) << c.lab[1] << "," << c.lab[2];
    EXPECT_EQ(out[1], c.out1) << c.lab[1] << "," << c.lab[2];
  }
  // Signs that do not match the hue.
  const double lab[3] = {50, 10, 10};
  const double wrongHue[3] = {50, 14.1, 200};
  double out[2];
  ASSERT_EQ(r.Cal_ColorAssessmentAB(wrongHue, lab, lab, out), 1);
  EXPECT_EQ(out[0], kInvalidValue);
}

}  // namespace
