// Array routines: every element agrees with the formula members called the way the engine calls
// them, published CIEDE2000 values come out of the array call, and inputs or settings that make a
// result uncomputable give the invalid value for that element only.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <vector>

#include "routines/SharmaPairs.h"
#include "tintrate/ArrayRoutines.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::kInvalidValue;

// Half a unit in the fourth decimal, the most that rounding a reference value to four decimals can
// move it.
constexpr double kPublishedTolerance = 5e-5;
// The array routines may use numerically equivalent forms of the members' formulas.
constexpr double kEquivalence = 1e-12;

// The tolerance is relative above 1 and absolute below it: 5e-11 for v = 50 but 1e-12 for v = 0.2,
// so an expected zero still leaves room for rounding.
double scaledTolerance(double v) { return kEquivalence * std::max(1.0, std::fabs(v)); }

// Pairs over the range of surface colours, neutral and near-neutral colours, hues on both sides
// of 0° and 180°, and large differences.
const double kTargets[][3] = {{50, 2.5, 0},      {50, -2.49, 0.001}, {90, -2.08, 1.44},
                              {6.8, -0.3, -2.4}, {36.5, 47.9, 18.4}, {0, 0, 0},
                              {100, 0, 0},       {20, 60, -90},      {70, -100, -0.0001}};
// Row i is compared with row i of kTargets, and kPairCount is taken from kTargets alone, so both
// tables must keep the same number of rows. Row 6 holds the same colour in both and covers a zero
// difference.
const double kSamples[][3] = {{58, 24, 15},      {50, 2.49, -0.001}, {91.2, -1.64, 0.04},
                              {5.9, -0.1, -2.2}, {36.3, 50.5, 21.2}, {0.5, -0.2, 0.1},
                              {100, 0, 0},       {25, -60, 90},      {65, -100, 0.0001}};
constexpr std::size_t kPairCount = sizeof(kTargets) / sizeof(kTargets[0]);

// Lays the colours out as the array routines read them, L*, a*, b* of one colour after another, so
// colour i starts at index 3·i.
std::vector<double> flatten(const double (*colours)[3], std::size_t n) {
  std::vector<double> out;
  for (std::size_t i = 0; i < n; ++i) out.insert(out.end(), colours[i], colours[i] + 3);
  return out;
}

// ΔE of one pair through the formula members, as the engine's difference items compute it.
struct MemberDeltaE {
  double ab, cie94, cie2000, cmc, din99;
};

// The target t is the standard: CIE94 and CMC take their weights from lchT. The k and l:c factors
// are float here because the members take float, while the array routines take double.
MemberDeltaE memberDeltaE(const double* t, const double* s, const float* k94, const float* k00,
                          const float* lc) {
  CalculateRoutine r;
  double lchT[3], lchS[3], dLab[3], dLCh[3];
  r.Cal_LCH(t, lchT);
  r.Cal_LCH(s, lchS);
  r.Cal_Dlta(t, s, dLab);
  r.Cal_dLCH(lchT, lchS, dLab, dLCh);
  MemberDeltaE e{};
  r.Cal_dE(dLab, &e.ab);
  r.Cal_dE1994(lchT, dLCh, k94, &e.cie94);
  // The sample goes first here, unlike in the calls above. Swapping the two colours changes the
  // signs of the CIEDE2000 components but not ΔE.
  r.Cal_dE2000(s, t, lchS, lchT, k00, &e.cie2000);
  // Cal_CMC can return 0 and leave its output alone, so the return value is checked; otherwise the
  // zero from e{} would pass for a computed ΔE.
  EXPECT_EQ(r.Cal_CMC(lchT, dLCh, lc, &e.cmc), 1);
  double t99[3], s99[3], lch99[3], d99[3];
  // DIN99 is reached in two steps, L*a*b* to LCh99 and then to Lab99, where ΔE is the plain
  // Euclidean distance. lch99 serves both colours, so t99 has to be taken before the sample's
  // values overwrite it.
  r.Cal_LCH99(t, lch99, 1, 1);
  r.Cal_Lab99(lch99, t99);
  r.Cal_LCH99(s, lch99, 1, 1);
  r.Cal_Lab99(lch99, s99);
  r.Cal_Dlta(t99, s99, d99);
  r.Cal_dE(d99, &e.din99);
  return e;
}

TEST(ArrayRoutinesTest, DifferencesAgreeWithTheFormulaMembers) {
  struct Factors {
    double k94[3], k00[3], lc[2];
  };
  // These factors have exact float values, so the conversion below adds no error. A factor such as
  // 0.1 would change by about 1.5e-9 as a float, far more than kEquivalence allows. The unequal
  // factors of the second set also reveal arguments passed in the wrong order.
  const Factors kFactorSets[] = {{{1, 1, 1}, {1, 1, 1}, {2, 1}},
                                 {{2, 1, 1}, {2, 1.5, 0.5}, {1, 1}}};
  const std::vector<double> targets = flatten(kTargets, kPairCount);
  const std::vector<double> samples = flatten(kSamples, kPairCount);
  for (const Factors& f : kFactorSets) {
    std::vector<double> ab(kPairCount), e94(kPairCount), e00(kPairCount), cmc(kPairCount),
        e99(kPairCount);
    tintrate::deltaEab(targets.data(), samples.data(), kPairCount, ab.data());
    tintrate::deltaE94(targets.data(), samples.data(), kPairCount, f.k94[0], f.k94[1], f.k94[2],
                       e94.data());
    tintrate::deltaE2000(targets.data(), samples.data(), kPairCount, f.k00[0], f.k00[1], f.k00[2],
                         e00.data());
    tintrate::deltaECMC(targets.data(), samples.data(), kPairCount, f.lc[0], f.lc[1], cmc.data());
    tintrate::deltaE99(targets.data(), samples.data(), kPairCount, 1, 1, e99.data());
    const float k94[3] = {float(f.k94[0]), float(f.k94[1]), float(f.k94[2])};
    const float k00[3] = {float(f.k00[0]), float(f.k00[1]), float(f.k00[2])};
    const float lc[2] = {float(f.lc[0]), float(f.lc[1])};
    for (std::size_t i = 0; i < kPairCount; ++i) {
      const MemberDeltaE m = memberDeltaE(kTargets[i], kSamples[i], k94, k00, lc);
      EXPECT_NEAR(ab[i], m.ab, scaledTolerance(m.ab)) << "pair " << i;
      EXPECT_NEAR(e94[i], m.cie94, scaledTolerance(m.cie94)) << "pair " << i;
      EXPECT_NEAR(e00[i], m.cie2000, scaledTolerance(m.cie2000)) << "pair " << i;
      EXPECT_NEAR(cmc[i], m.cmc, scaledTolerance(m.cmc)) << "pair " << i;
      EXPECT_NEAR(e99[i], m.din99, scaledTolerance(m.din99)) << "pair " << i;
    }
  }
}

TEST(ArrayRoutinesTest, Ciede2000PublishedPairsInBothOrders) {
  std::vector<double> first, second;
  for (const auto& p : tintrate::test::kSharmaPairs) {
    first.insert(first.end(), p.lab1, p.lab1 + 3);
    second.insert(second.end(), p.lab2, p.lab2 + 3);
  }
  const std::size_t n = first.size() / 3;
  std::vector<double> forward(n), backward(n);
  tintrate::deltaE2000(first.data(), second.data(), n, 1, 1, 1, forward.data());
  tintrate::deltaE2000(second.data(), first.data(), n, 1, 1, 1, backward.data());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = tintrate::test::kSharmaPairs[i];
    // The published value can only be met to its four decimals, but the two orders are compared
    // with each other at 1e-12, since symmetry does not depend on printed digits.
    EXPECT_NEAR(forward[i], p.dE00, kPublishedTolerance) << "pair " << p.pair;
    EXPECT_NEAR(backward[i], forward[i], kEquivalence) << "pair " << p.pair;
  }
}

TEST(ArrayRoutinesTest, UncomputableElementsAreInvalidAndTheOthersAreNot) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Element 1 has a NaN, element 2 an infinity, element 3 the invalid value, element 4 an L*
  // below the DIN99 logarithm's domain (valid for every other formula).
  const std::vector<double> targets = {50, 10, 10, 50, nan, 10, 50, 10, 10, 50, 10, 10, -70, 5, 5};
  // Reading in threes, the infinity is the a* of element 2 and the invalid value is the L* of
  // element 3, so bad input is tried in both colours and in more than one component.
  const std::vector<double> samples = {52, 12, 9,   52, 12, 9, 52, inf, 9, kInvalidValue,
                                       12, 9,  -69, 6,  5};
  const std::size_t n = 5;
  struct Case {
    const char* formula;
    // Lambdas without captures convert to this plain function pointer. That gives the five
    // formulas one signature, with their differing factors fixed inside each lambda.
    void (*run)(const double*, const double*, std::size_t, double*);
    bool din99DomainFails;
  };
  const Case kCases[] = {
      {"ab",
       [](const double* t, const double* s, std::size_t c, double* o) {
         tintrate::deltaEab(t, s, c, o);
       },
       false},
      {"94",
       [](const double* t, const double* s, std::size_t c, double* o) {
         tintrate::deltaE94(t, s, c, 1, 1, 1, o);
       },
       false},
      {"00",
       [](const double* t, const double* s, std::size_t c, double* o) {
         tintrate::deltaE2000(t, s, c, 1, 1, 1, o);
       },
       false},
      {"CMC",
       [](const double* t, const double* s, std::size_t c, double* o) {
         tintrate::deltaECMC(t, s, c, 2, 1, o);
       },
       false},
      {"99",
       [](const double* t, const double* s, std::size_t c, double* o) {
         tintrate::deltaE99(t, s, c, 1, 1, o);
       },
       true},
  };
  for (const Case& c : kCases) {
    std::vector<double> dE(n, -1);
    c.run(targets.data(), samples.data(), n, dE.data());
    EXPECT_TRUE(std::isfinite(dE[0]) && dE[0] != kInvalidValue) << c.formula;
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(dE[i], kInvalidValue) << c.formula << " " << i;
    if (c.din99DomainFails) {
      EXPECT_EQ(dE[4], kInvalidValue) << c.formula;
    } else {
      EXPECT_TRUE(std::isfinite(dE[4]) && dE[4] != kInvalidValue) << c.formula;
    }
  }
  std::vector<double> dE(n, -1);
  // An unusable setting, unlike an unusable colour, affects the whole array: even element 0, which
  // gave a valid DIN99 result above, must now be invalid.
  tintrate::deltaE99(targets.data(), samples.data(), n, 0, 1, dE.data());
  for (double v : dE) EXPECT_EQ(v, kInvalidValue) << "kE = 0";
}

// Long arrays are processed in blocks: every element keeps its own result and its own validity,
// whatever block it falls in and wherever the array ends.
TEST(ArrayRoutinesTest, LongArraysGiveEachElementItsOwnResult) {
  const std::size_t n = 601;
  std::vector<double> targets(3 * n), samples(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) {
      // Targets repeat every 9 elements, their offsets every 7 and the samples every 27, so a
      // combination returns only after 189 elements. Elements 256 apart therefore hold different
      // pairs, and a result stored in the wrong place shows up.
      targets[3 * i + c] = kTargets[i % kPairCount][c] + 0.01 * static_cast<double>(i % 7);
      samples[3 * i + c] = kSamples[(i / 3) % kPairCount][c];
    }
  }
  // 255 and 256 lie on either side of a multiple of 256, 300 lies well inside a stretch, and 600
  // is the last element.
  const std::size_t kBroken[] = {255, 256, 300, 600};
  for (std::size_t i : kBroken) samples[3 * i + 1] = kInvalidValue;
  std::vector<double> all(n);
  tintrate::deltaE2000(targets.data(), samples.data(), n, 1, 1, 1, all.data());
  for (std::size_t i = 0; i < n; ++i) {
    double one;
    tintrate::deltaE2000(&targets[3 * i], &samples[3 * i], 1, 1, 1, 1, &one);
    // Exact equality is intended: an element must give the same bits alone as within the long
    // array, so its value may not depend on its position or its neighbours.
    EXPECT_EQ(all[i], one) << i;
  }
  for (std::size_t i : kBroken) EXPECT_EQ(all[i], kInvalidValue) << i;
}

TEST(ArrayRoutinesTest, SpectraAgreeWithTheIntegrationAndCielabMembers) {
  // The 129 weights are three rows of 43, for X, Y and Z, with the weight for point k of a row at
  // row · 43 + k.
  double weights[129], white[3];
  // ASSERT stops the test here on failure, because weights and white would otherwise be read
  // uninitialised.
  ASSERT_TRUE(tintrate::weightingTable(10, 4, weights, white));
  // A flat 100 % spectrum, a flat 0 %, and a sloped one.
  std::vector<double> spectra(3 * 43);
  for (int k = 0; k < 43; ++k) {
    spectra[k] = 100;
    spectra[43 + k] = 0;
    spectra[86 + k] = 5 + 2 * k;
  }
  std::vector<double> xyz(9), lab(9);
  tintrate::spectraToXYZ(spectra.data(), 3, weights, xyz.data());
  tintrate::spectraToLab(spectra.data(), 3, weights, white, lab.data());
  CalculateRoutine r;
  double table[3][43];
  for (int row = 0; row < 3; ++row) {
    for (int k = 0; k < 43; ++k) table[row][k] = weights[row * 43 + k];
  }
  for (int s = 0; s < 3; ++s) {
    double refl[43], xyzMember[3], labMember[3];
    // The member takes 100 % as 100000 where the array routine takes 100, yet both results must
    // come out on the same scale.
    for (int k = 0; k < 43; ++k) refl[k] = spectra[s * 43 + k] * 1000;  // 0.001 % units
    r.Cal_XYZ(table, refl, xyzMember);
    ASSERT_EQ(r.Cal_Lab(xyzMember, labMember, white), 1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(xyz[3 * s + i], xyzMember[i], scaledTolerance(xyzMember[i])) << s << " " << i;
      EXPECT_NEAR(lab[3 * s + i], labMember[i], scaledTolerance(labMember[i])) << s << " " << i;
    }
  }
  // The flat 100 % spectrum gives the row sums.
  for (int row = 0; row < 3; ++row) {
    double sum = 0;
    for (int k = 0; k < 43; ++k) sum += weights[row * 43 + k];
    // At 100 % each weight counts once in full, so X, Y and Z are the sums of their rows. The
    // first three entries of xyz belong to this first spectrum.
    EXPECT_NEAR(xyz[row], sum, scaledTolerance(sum));
  }
}

TEST(ArrayRoutinesTest, SpectraAndConversionsMarkUncomputableValuesInvalid) {
  double weights[129], white[3];
  ASSERT_TRUE(tintrate::weightingTable(2, 4, weights, white));
  // A usable spectrum, then a NaN, the invalid value and an infinity, the last two at the ends of
  // the range, where the weights are smallest.
  std::vector<double> spectra(4 * 43, 50.0);
  spectra[43 + 20] = std::numeric_limits<double>::quiet_NaN();
  spectra[2 * 43] = kInvalidValue;
  spectra[3 * 43 + 42] = std::numeric_limits<double>::infinity();
  std::vector<double> xyz(12, -1), lab(12, -1);
  tintrate::spectraToXYZ(spectra.data(), 4, weights, xyz.data());
  tintrate::spectraToLab(spectra.data(), 4, weights, white, lab.data());
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(xyz[i], kInvalidValue);
    EXPECT_NE(lab[i], kInvalidValue);
  }
  // Indices 3 to 11 cover spectra 1 to 3. A single bad point out of 43 spoils all three values of
  // its spectrum, however small its weight, and leaves spectrum 0 untouched.
  for (int i = 3; i < 12; ++i) {
    EXPECT_EQ(xyz[i], kInvalidValue) << i;
    EXPECT_EQ(lab[i], kInvalidValue) << i;
  }

  // Each white has one bad component: a zero Y, a tiny Z and a negative X. The 1e-38 is positive
  // and must still be refused, so a test for zero or sign alone is not enough.
  const double unusableWhites[][3] = {{95, 0, 108}, {95, 100, 1e-38}, {-1, 100, 100}};
  for (const auto& w : unusableWhites) {
    // Without this refill, the invalid values left by the previous pass would satisfy the check on
    // the next call's result.
    std::fill(lab.begin(), lab.end(), -1);
    tintrate::spectraToLab(spectra.data(), 4, weights, w, lab.data());
    for (double v : lab) EXPECT_EQ(v, kInvalidValue);
    tintrate::xyzToLab(xyz.data(), 1, w, lab.data());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lab[i], kInvalidValue);
  }
}

TEST(ArrayRoutinesTest, ConversionsWorkInPlaceAndRoundTrip) {
  double weights[129], white[3];
  ASSERT_TRUE(tintrate::weightingTable(2, 1, weights, white));
  // Both sides of the CIELAB linear-branch threshold.
  std::vector<double> xyz = {41.2, 21.3, 1.9, 0.5, 0.4, 0.1, white[0], white[1], white[2]};
  // The calls below write over their own input, so the starting values must be copied first.
  const std::vector<double> original = xyz;
  tintrate::xyzToLab(xyz.data(), 3, white, xyz.data());
  // The white relative to itself has ratios of 1, so L* = 116 · 1 − 16 = 100.
  EXPECT_NEAR(xyz[6], 100, 1e-12);
  // Each call reads the space the previous one left in the buffer, so the order is fixed. Input
  // and output are the same array, which requires a routine to read a whole triple before writing
  // any of it.
  tintrate::labToLCh(xyz.data(), 3, xyz.data());
  tintrate::lchToLab(xyz.data(), 3, xyz.data());
  tintrate::labToXYZ(xyz.data(), 3, white, xyz.data());
  for (std::size_t i = 0; i < xyz.size(); ++i) EXPECT_NEAR(xyz[i], original[i], 1e-9) << i;
}

TEST(ArrayRoutinesTest, WeightingTableLooksUpBuiltInTablesOnly) {
  struct Case {
    int observer, illuminant;
    bool found;
  };
  // Illuminants 1 and 16 are found, while 0 and 17 lie one step outside them. In the pair 4/4 the
  // observer is the cause, since illuminant 4 is found for both 2 and 10.
  const Case kCases[] = {{2, 1, true},   {10, 16, true}, {2, 0, false},
                         {2, 17, false}, {4, 4, false},  {10, -1, false}};
  for (const Case& c : kCases) {
    double weights[129], white[3] = {-1, -1, -1};
    EXPECT_EQ(tintrate::weightingTable(c.observer, c.illuminant, weights, white), c.found)
        << c.observer << "/" << c.illuminant;
    if (c.found) {
      EXPECT_GT(white[1], 99.9);
    } else {
      // A failed lookup must leave the caller's white point as it was, here at its starting value
      // of -1.
      EXPECT_EQ(white[0], -1);
    }
  }
  // D65 2°: the CIE 15 white point.
  double weights[129], white[3];
  ASSERT_TRUE(tintrate::weightingTable(2, 4, weights, white));
  EXPECT_NEAR(white[0], 95.047, 0.01);
  EXPECT_NEAR(white[2], 108.883, 0.01);
}

}  // namespace
