// Colour strength (Kubelka-Munk), standard depth, Status densities, ȳ difference, triangle area.
//
// Hand values use KM(r) = (1 − r)²/(2·r): KM(0.5) = 0.25, KM(0.25) = 1.125, KM(0.2) = 1.6,
// KM(0.1) = 4.05, so a sample of 25 % against a target of 50 % has strength 450 %.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "routines/tables/StandardDepthSegments.h"
#include "routines/tables/StatusDensityWeights.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

namespace {

using Spectrum = std::array<double, 43>;

// The value is compared exactly, so it also serves in the expectation tables of several tests as
// the mark for a channel that has no number to compare.
constexpr double kSentinel = -12345.0;  // marks an output that must stay untouched
constexpr double kTight = 1e-9;

Spectrum flat(double v) {
  Spectrum s;
  s.fill(v);
  return s;
}

// Index on the 43-point grid of 10 nm steps from 360 nm: 500 gives 14 and 780 gives 42, the last
// one. There is no range check, and a wavelength between grid points is cut by the integer
// division, so 505 also gives 14.
int indexOf(int nm) { return (nm - 360) / 10; }

// A smooth absorption band: reflectance (0.001 %) with its minimum at `centreNm`.
Spectrum band(double centreNm, double depth) {
  Spectrum s;
  for (int k = 0; k < 43; ++k) {
    const double d = (360.0 + 10.0 * k - centreNm) / 40.0;
    // At the centre d is 0 and the value is 90000 − depth, so band(520, 60000) dips to 30000, or
    // 30 %. A depth of 90000 or more would bring the centre to zero or below, where K/S is not
    // usable.
    s[k] = 90000.0 - depth * std::exp(-d * d);
  }
  return s;
}

// A weighting table with x̄, ȳ, z̄-like bumps (values only need to be non-negative and distinct).
struct Table {
  // Rows are x̄, ȳ, z̄ in that order, and columns follow indexOf(). The member is passed directly
  // as the weights argument.
  double w[3][43];
};
// The Gaussians become very small but never reach 0 on this grid, so every wavelength has some
// weight in every channel. The failure cases with one bad wavelength depend on that.
Table bumps() {
  Table t{};
  for (int k = 0; k < 43; ++k) {
    const double nm = 360.0 + 10.0 * k;
    t.w[0][k] = 100.0 * std::exp(-std::pow((nm - 600.0) / 40.0, 2));
    t.w[1][k] = 100.0 * std::exp(-std::pow((nm - 555.0) / 45.0, 2));
    t.w[2][k] = 100.0 * std::exp(-std::pow((nm - 450.0) / 30.0, 2));
  }
  return t;
}

// Passing the same spectrum as target and sample makes each K/S ratio exactly 1, whatever the band
// looks like, which ties all the strength methods to one common reference value.
TEST(StrengthTest, IdenticalSpectraGiveOneHundredPercent) {
  CalculateRoutine r;
  const Spectrum s = band(520.0, 60000.0);
  const Table t = bumps();
  double v = kSentinel;
  EXPECT_EQ(r.Cal_Strength_max(s.data(), s.data(), &v), 1);
  EXPECT_NEAR(v, 100.0, kTight);
  EXPECT_EQ(r.Cal_Strength_user(s.data(), s.data(), indexOf(600), &v), 1);
  EXPECT_NEAR(v, 100.0, kTight);
  EXPECT_EQ(r.Cal_Strength_apparent(s.data(), s.data(), &v), 1);
  EXPECT_NEAR(v, 100.0, kTight);
  EXPECT_EQ(r.Cal_Strength_max_Wavelength(s.data(), s.data(), &v), 1);
  // The result is a wavelength in nm, not an index or a percentage, and it comes straight from the
  // grid, so an exact comparison holds.
  EXPECT_EQ(v, 520.0);
  double out[4];
  const double xyz[3] = {30.0, 25.0, 10.0};
  EXPECT_EQ(r.Cal_Strength_XYZ(xyz, xyz, out), 1);
  // The four outputs are the X, Y and Z ratios followed by the ratio of the sums X + Y + Z.
  for (double o : out) EXPECT_NEAR(o, 100.0, kTight);
  EXPECT_EQ(r.Cal_Strength_PseudoXYZ(s.data(), s.data(), t.w, out), 1);
  for (double o : out) EXPECT_NEAR(o, 100.0, kTight);
}

// K/S rises as reflectance falls, so the darker sample is the stronger one: 1.125 / 0.25 = 4.5, or
// 450 %. Swapping target and sample would give 22.2 % instead.
TEST(StrengthTest, KubelkaMunkRatios) {
  CalculateRoutine r;
  const Spectrum target = flat(50000.0);
  const Spectrum sample = flat(25000.0);
  const Table t = bumps();
  double v = kSentinel;
  // Indices 0 and 42 are the two ends of the accepted range. The neighbours −1 and 43 are rejected
  // in SingleWavelengthFailuresWriteNothing.
  EXPECT_EQ(r.Cal_Strength_user(target.data(), sample.data(), 0, &v), 1);
  EXPECT_NEAR(v, 450.0, kTight);
  EXPECT_EQ(r.Cal_Strength_user(target.data(), sample.data(), 42, &v), 1);
  EXPECT_NEAR(v, 450.0, kTight);
  EXPECT_EQ(r.Cal_Strength_apparent(target.data(), sample.data(), &v), 1);
  EXPECT_NEAR(v, 450.0, kTight);
  // A constant K/S ratio gives the same pseudo-tristimulus ratio on every channel.
  double out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  EXPECT_EQ(r.Cal_Strength_PseudoXYZ(target.data(), sample.data(), t.w, out), 1);
  for (double o : out) EXPECT_NEAR(o, 450.0, 1e-9);

  // Maximum absorption: the target's minimum (20 % at 500 nm) against a 10 % sample there.
  Spectrum t2 = flat(60000.0);
  Spectrum s2 = flat(60000.0);
  // Only 500 nm differs between the spectra. At the other wavelengths both are 60 % and the ratio
  // would be 100 %, so the expected 253.125 % can come only from the target's minimum.
  t2[indexOf(500)] = 20000.0;
  s2[indexOf(500)] = 10000.0;
  EXPECT_EQ(r.Cal_Strength_max(t2.data(), s2.data(), &v), 1);
  EXPECT_NEAR(v, 4.05 / 1.6 * 100.0, kTight);
  EXPECT_EQ(r.Cal_Strength_max_Wavelength(t2.data(), s2.data(), &v), 1);
  EXPECT_EQ(v, 500.0);
}

TEST(StrengthTest, MaximumAbsorptionSearchesFrom420To680AndKeepsTheFirstMinimum) {
  CalculateRoutine r;
  struct Case {
    const char* name;
    std::array<std::pair<int, double>, 3> dips;  // (nm, reflectance)
    double nm;
  };
  const Case kCases[] = {
      {"tie at 500 and 600 keeps 500", {{{500, 20000.0}, {600, 20000.0}, {650, 30000.0}}}, 500.0},
      {"strictly smaller later wins", {{{500, 20000.0}, {600, 19999.0}, {650, 30000.0}}}, 600.0},
      {"below 420 and above 680 ignored", {{{410, 100.0}, {690, 100.0}, {450, 40000.0}}}, 450.0},
      {"ends of the range", {{{420, 30000.0}, {680, 30000.0}, {550, 50000.0}}}, 420.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The 60 % background lies above every dip in the table, so a dip inside the search range
    // always decides the result.
    Spectrum t = flat(60000.0);
    // In the third case the dips at 410 and 690 nm are far deeper than the one at 450 nm. Widening
    // the search by a single step at either end would return one of them.
    for (const auto& [nm, v] : c.dips) t[indexOf(nm)] = v;
    double wl = kSentinel;
    EXPECT_EQ(r.Cal_Strength_max_Wavelength(t.data(), t.data(), &wl), 1);
    EXPECT_EQ(wl, c.nm);
  }
}

TEST(StrengthTest, SingleWavelengthFailuresWriteNothing) {
  CalculateRoutine r;
  const Spectrum good = flat(50000.0);
  Spectrum fullWhite = flat(50000.0);  // KM(1) = 0 at the chosen wavelength
  fullWhite[indexOf(500)] = 100000.0;
  Spectrum zero = flat(50000.0);
  zero[indexOf(500)] = 0.0;
  Spectrum negative = flat(50000.0);
  negative[indexOf(500)] = -5.0;
  Spectrum allWhite = flat(100000.0);
  struct Case {
    const char* name;
    const Spectrum* target;
    const Spectrum* sample;
    int index;
  };
  // The indices just outside the spectrum must be refused before any element is read. The other
  // rows put one unusable value exactly at the chosen wavelength, while the rest of the spectrum
  // stays at a valid 50 %.
  const Case kCases[] = {
      {"index 43", &good, &good, 43},
      {"index -1", &good, &good, -1},
      {"target 100 % (KM 0)", &fullWhite, &good, indexOf(500)},
      {"sample 0", &good, &zero, indexOf(500)},
      {"target 0", &zero, &good, indexOf(500)},
      {"sample negative", &good, &negative, indexOf(500)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double v = kSentinel;
    EXPECT_EQ(r.Cal_Strength_user(c.target->data(), c.sample->data(), c.index, &v), 0);
    EXPECT_EQ(v, kSentinel);
  }
  // Maximum strength: a target of 100 % everywhere has KM 0 at its minimum; a sample of 0 at the
  // target's minimum fails too.
  Spectrum dip = flat(60000.0);
  dip[indexOf(550)] = 20000.0;
  Spectrum sampleZero = flat(60000.0);
  sampleZero[indexOf(550)] = 0.0;
  // One sentinel check after the four calls is enough: a write by any of them would remain
  // visible, since nothing sets v back in between.
  double v = kSentinel;
  EXPECT_EQ(r.Cal_Strength_max(allWhite.data(), good.data(), &v), 0);
  EXPECT_EQ(r.Cal_Strength_max_Wavelength(allWhite.data(), good.data(), &v), 0);
  EXPECT_EQ(r.Cal_Strength_max(dip.data(), sampleZero.data(), &v), 0);
  EXPECT_EQ(r.Cal_Strength_max_Wavelength(dip.data(), sampleZero.data(), &v), 0);
  EXPECT_EQ(v, kSentinel);
}

TEST(StrengthTest, ApparentStrengthStopsAtTheFirstNonPositiveValue) {
  CalculateRoutine r;
  const Spectrum target = flat(50000.0);
  // 25 % up to 590 nm (ratio 450 %), 0 at 600 nm, then 80 % (which would change the ratio).
  Spectrum sample = flat(25000.0);
  // The sums cover the 18 wavelengths from 420 to 590 nm: 18 · 1.125 = 20.25 against 18 · 0.25 =
  // 4.5, which is 450 %. Skipping 600 nm and going on would add eight values of KM(0.8) = 0.025
  // and lower the ratio to about 315 %.
  sample[indexOf(600)] = 0.0;
  for (int nm = 610; nm <= 780; nm += 10) sample[indexOf(nm)] = 80000.0;
  double v = kSentinel;
  EXPECT_EQ(r.Cal_Strength_apparent(target.data(), sample.data(), &v), 0);
  // Status 0 does not mean an untouched output for this method. A caller has to look at the status
  // to tell a partial ratio from a complete one.
  EXPECT_NEAR(v, 450.0, kTight);  // the partial ratio is written
  // Values outside 420–680 nm take no part.
  Spectrum outside = flat(25000.0);
  outside[indexOf(410)] = 0.0;
  outside[indexOf(690)] = -1.0;
  EXPECT_EQ(r.Cal_Strength_apparent(target.data(), outside.data(), &v), 1);
  EXPECT_NEAR(v, 450.0, kTight);
  // Stopping at 420 nm leaves both sums at 0: failure with nothing written.
  Spectrum first = flat(25000.0);
  first[indexOf(420)] = 0.0;
  // The calls above wrote 450, so the sentinel must be restored before checking that nothing is
  // written.
  v = kSentinel;
  EXPECT_EQ(r.Cal_Strength_apparent(target.data(), first.data(), &v), 0);
  EXPECT_EQ(v, kSentinel);
  // A target of 100 % everywhere has a K/S sum of 0.
  const Spectrum white = flat(100000.0);
  // This sample also stops at 600 nm, but here the target sum up to that point is 0, so there is
  // no partial ratio to write either.
  EXPECT_EQ(r.Cal_Strength_apparent(white.data(), sample.data(), &v), 0);
  EXPECT_EQ(v, kSentinel);
}

// Each channel is judged on its own: a bad target component leaves its output untouched and sets
// the status to 0, while the other ratios are still written. With target Z = 0 the sum ratio is 60
// / 90, or 66.7 %.
TEST(StrengthTest, TristimulusStrength) {
  CalculateRoutine r;
  struct Case {
    const char* name;
    std::array<double, 3> target, sample;
    short status;
    std::array<double, 4> out;  // kSentinel: not written
  };
  // The sum takes components as they are, negative ones included: −1 + 50 + 11 = 60 gives 100 %. A
  // target sum of exactly FLT_MIN already counts as empty, although 100 / FLT_MIN, about 8.5e39,
  // would still fit in a double.
  const Case kCases[] = {
      {"ratios", {40.0, 50.0, 10.0}, {20.0, 25.0, 15.0}, 1, {50.0, 50.0, 150.0, 60.0}},
      {"target Z 0",
       {40.0, 50.0, 0.0},
       {20.0, 25.0, 15.0},
       0,
       {50.0, 50.0, kSentinel, 66.666666666666}},
      {"target X negative",
       {-1.0, 50.0, 11.0},
       {20.0, 25.0, 15.0},
       0,
       {kSentinel, 50.0, 1500.0 / 11.0, 100.0}},
      {"target sum 0",
       {0.0, 0.0, 0.0},
       {20.0, 25.0, 15.0},
       0,
       {kSentinel, kSentinel, kSentinel, kSentinel}},
      {"target sum FLT_MIN",
       {FLT_MIN, 0.0, 0.0},
       {1.0, 1.0, 1.0},
       0,
       {kSentinel, kSentinel, kSentinel, kSentinel}},
      // A tiny positive target component makes the ratio overflow: not written, status 0.
      {"ratio overflow",
       {1e-320, 50.0, 10.0},
       {1e10, 25.0, 5.0},
       0,
       {kSentinel, 50.0, 50.0, (1e10 + 30.0) / 60.0 * 100.0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(r.Cal_Strength_XYZ(c.target.data(), c.sample.data(), out), c.status);
    for (int i = 0; i < 4; ++i) {
      if (c.out[i] == kSentinel) {
        EXPECT_EQ(out[i], kSentinel) << i;
      } else {
        // The tolerance is relative because the expected values run from 50 up to about 1.7e10,
        // where an absolute 1e-9 would be finer than a double can resolve.
        EXPECT_NEAR(out[i], c.out[i], 1e-9 * std::fabs(c.out[i])) << i;
      }
    }
  }
}

// Unlike Cal_Strength_XYZ, this method is all or nothing: one unusable channel or reflectance
// leaves all four outputs untouched.
TEST(StrengthTest, PseudoTristimulusFailuresWriteNothing) {
  CalculateRoutine r;
  const Table t = bumps();
  // Synthetic table: X and Y weigh 500–700 nm only, Z weighs 360–450 nm only.
  Table split{};
  for (int k = 0; k < 43; ++k) {
    const int nm = 360 + 10 * k;
    // The weighted ranges do not overlap, so Z can be made 0 while X and Y stay positive, and the
    // reverse. With bumps() every channel weighs the whole spectrum, and noZ would still have a
    // positive pseudo-Z.
    split.w[0][k] = split.w[1][k] = (nm >= 500 && nm <= 700) ? 50.0 : 0.0;
    split.w[2][k] = nm <= 450 ? 80.0 : 0.0;
  }
  // A target that reflects 100 % (K/S = 0) wherever z̄ weighs has a pseudo-Z of 0.
  Spectrum noZ = flat(50000.0);
  for (int nm = 360; nm <= 450; nm += 10) noZ[indexOf(nm)] = 100000.0;
  Spectrum noXY = flat(50000.0);
  for (int nm = 500; nm <= 700; nm += 10) noXY[indexOf(nm)] = 100000.0;
  Spectrum zeroAt780 = flat(50000.0);
  // Index 42 is the last wavelength, so this shows that the spectrum is examined right to its end,
  // even where the weights are tiny.
  zeroAt780[42] = 0.0;
  const Spectrum good = flat(40000.0);
  struct Case {
    const char* name;
    const Spectrum* target;
    const Spectrum* sample;
    const Table* table;
  };
  const Case kCases[] = {
      {"target Z 0", &noZ, &good, &split},
      {"target X and Y 0", &noXY, &good, &split},
      {"target reflectance 0", &zeroAt780, &good, &t},
      {"sample reflectance 0", &good, &zeroAt780, &t},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(r.Cal_Strength_PseudoXYZ(c.target->data(), c.sample->data(), c.table->w, out), 0);
    for (double o : out) EXPECT_EQ(o, kSentinel);
  }
  // A tiny sample reflectance overflows the K/S sums: failure, not an infinite strength.
  Spectrum tiny = flat(40000.0);
  // The value is positive, so a test for zero or negative reflectance lets it pass. As a fraction
  // it is 1e-315, and 1 / (2 · 1e-315) = 5e314 exceeds the largest double.
  tiny[indexOf(550)] = 1e-310;
  double out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  EXPECT_EQ(r.Cal_Strength_PseudoXYZ(good.data(), tiny.data(), t.w, out), 0);
  for (double o : out) EXPECT_EQ(o, kSentinel);
}

// Worked case for C* 20 at hue 0: k = 6.54, 6·exp(−1.09) = 2.0173, and 2.0173 + 6.54 + 20.4 =
// 28.9573. With C* 0 the hue drops out and the value is 6 + 20.4. The 52 and 52.0001 rows show
// that a segment includes its upper bound.
TEST(StandardDepthTest, HandValuesAndSegmentBoundaries) {
  CalculateRoutine r;
  struct Case {
    const char* name;
    double c, h;
    double expected;
  };
  // value = 6·exp(−k/6) + k + 20.4, k = chroma factor of the hue segment × C*.
  const Case kCases[] = {
      {"C* 0", 0.0, 123.0, 26.4},
      {"h 0: k = 0.327·20", 20.0, 0.0, 28.957298962240},
      {"h 52 uses segment 0", 10.0, 52.0, 27.903759720665},
      {"h 52.0001 uses segment 1", 10.0, 52.0001, 27.901487860223},
      {"h 200, segment 3", 30.0, 200.0, 33.885649125368},
      {"h 300, segment 5", 40.0, 300.0, 28.684316762930},
      {"h 359, segment 7", 15.0, 359.0, 27.935660288900},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The order is L*, C*, h. L* stays at 50 because it has no part in the formula.
    const double lch[3] = {50.0, c.c, c.h};
    double v = kSentinel;
    EXPECT_EQ(r.Cal_StdDepth(lch, &v), 1);
    EXPECT_NEAR(v, c.expected, 1e-9);
  }
  // The segments join: at every upper bound the next segment's polynomial agrees to 0.002, so the
  // value moves by less than 0.1 across a boundary at C* = 50.
  for (const auto& s : tintrate::standard_depth::kSegments) {
    SCOPED_TRACE(s.hMax);
    const double below[3] = {50.0, 50.0, s.hMax};
    // The last segment ends at 360, and anything above lies in no segment, so its neighbour is
    // reached by wrapping round to hue 0.
    const double above[3] = {50.0, 50.0, s.hMax == 360.0 ? 0.0 : s.hMax + 1e-9};
    double a = 0.0;
    double b = 0.0;
    // Both results start at 0.0, so two failed calls would compare as equal. Asserting the status
    // keeps such a pair from passing as a smooth join.
    ASSERT_EQ(r.Cal_StdDepth(below, &a), 1);
    ASSERT_EQ(r.Cal_StdDepth(above, &b), 1);
    // The slope of the value over k is 1 − exp(−k/6), which is below 1, so a factor change of
    // 0.002 at C* 50 moves k by 0.1 and the value by less.
    EXPECT_LT(std::fabs(a - b), 0.1);
  }
  // A hue above 360° or not a number lies in no segment.
  for (double h : {360.5, static_cast<double>(NAN)}) {
    const double lch[3] = {50.0, 20.0, h};
    double v = kSentinel;
    EXPECT_EQ(r.Cal_StdDepth(lch, &v), 0);
    EXPECT_EQ(v, kSentinel);
  }
}

TEST(StatusDensityTest, WeightRowsAreNormalised) {
  // Each entry points to the first row of a table, so table[row][k] works for both without copying
  // them.
  const double(*tables[])[tintrate::status_density::kCount] = {tintrate::status_density::kStatusA,
                                                               tintrate::status_density::kStatusT};
  for (const auto* table : tables) {
    for (int row = 0; row < 3; ++row) {
      double sum = 0.0;
      for (int k = 0; k < tintrate::status_density::kCount; ++k) {
        EXPECT_GE(table[row][k], 0.0);
        sum += table[row][k];
      }
      // The row sum includes the conversion from 0.001 % to a fraction: a flat 100000 gives 1 and
      // density 0, and a flat 10000 gives 0.1 and density 1. Rescaling the rows to a sum of 1
      // would shift every density by −5.
      EXPECT_NEAR(sum, 0.00001, 1e-18) << row;
    }
  }
  // Peak positions (log 5.000): A 440/530/620 nm, T 460/530/600 nm.
  EXPECT_GT(tintrate::status_density::kStatusA[0][indexOf(440)],
            tintrate::status_density::kStatusA[0][indexOf(450)]);
  // Dividing two weights of one row cancels the normalisation and leaves 10^(5 − 1).
  EXPECT_NEAR(tintrate::status_density::kStatusT[2][indexOf(600)] /
                  tintrate::status_density::kStatusT[2][indexOf(560)],
              1e4, 1e-6);  // log 5.000 against log 1.000
}

TEST(StatusDensityTest, FlatAndBandLimitedSpectra) {
  CalculateRoutine r;
  struct Case {
    const char* name;
    char status;
    double level;      // reflectance (0.001 %) inside [fromNm, toNm]
    int fromNm, toNm;  // 0 outside
    // Here kSentinel stands for a channel expected to hold kInvalidValue, not for an untouched
    // output.
    std::array<double, 3> density;
    double tolerance;
  };
  const Case kCases[] = {
      {"A 100 %", 'A', 100000.0, 360, 780, {0.0, 0.0, 0.0}, 1e-6},
      {"T 100 %", 'T', 100000.0, 360, 780, {0.0, 0.0, 0.0}, 1e-12},
      {"A 10 %", 'A', 10000.0, 360, 780, {1.0, 1.0, 1.0}, 1e-6},
      {"T 10 %", 'T', 10000.0, 360, 780, {1.0, 1.0, 1.0}, 1e-12},
      {"T 1 %", 'T', 1000.0, 360, 780, {2.0, 2.0, 2.0}, 1e-12},
      // Status T carries no weight where its logarithms read 0.000 outside the bands: a white
      // only inside each band still has density 0 in that channel.
      {"T blue band only", 'T', 100000.0, 360, 540, {0.0, 0.13753, kSentinel}, 1e-5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Spectrum s = flat(0.0);
    for (int nm = c.fromNm; nm <= c.toNm; nm += 10) s[indexOf(nm)] = c.level;
    double out[3] = {kSentinel, kSentinel, kSentinel};
    const short status = r.Cal_Status(c.status, s.data(), out);
    // One channel without a finite density is enough for status 0, though the other two are still
    // written. In the blue band case green keeps 10^−0.13753, about 73 % of its weight, and red
    // has none.
    EXPECT_EQ(status, c.density[2] == kSentinel ? 0 : 1);
    for (int i = 0; i < 3; ++i) {
      if (c.density[i] == kSentinel) {
        EXPECT_EQ(out[i], tintrate::kInvalidValue) << i;
      } else {
        EXPECT_NEAR(out[i], c.density[i], c.tolerance) << i;
      }
    }
  }
  // A density of 0 means that the whole weight of a channel lies inside the lit range, so these
  // two spectra pin the extent of the green and red bands. Only the channel in question is
  // checked, not the status.
  Spectrum green = flat(0.0);
  for (int nm = 480; nm <= 620; nm += 10) green[indexOf(nm)] = 100000.0;
  Spectrum red = flat(0.0);
  for (int nm = 560; nm <= 710; nm += 10) red[indexOf(nm)] = 100000.0;
  double out[3];
  r.Cal_Status('T', green.data(), out);
  EXPECT_NEAR(out[1], 0.0, 1e-12);
  r.Cal_Status('T', red.data(), out);
  EXPECT_NEAR(out[2], 0.0, 1e-12);
}

// The two failures differ in what they leave behind: an unknown letter, lower case included,
// writes nothing, while a known letter with a dark spectrum writes kInvalidValue to all three
// channels.
TEST(StatusDensityTest, FailuresAndInvalidChannels) {
  CalculateRoutine r;
  const Spectrum white = flat(100000.0);
  for (char letter : {'a', 't', 'M', '\0'}) {
    double out[3] = {kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(r.Cal_Status(letter, white.data(), out), 0);
    for (double o : out) EXPECT_EQ(o, kSentinel);
  }
  // A black (or negative) spectrum reflects nothing: no finite density in any channel.
  for (double level : {0.0, -100.0}) {
    const Spectrum black = flat(level);
    double out[3] = {kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(r.Cal_Status('A', black.data(), out), 0);
    for (double o : out) EXPECT_EQ(o, tintrate::kInvalidValue);
  }
}

TEST(GrossTest, WeightedYDifference) {
  CalculateRoutine r;
  Table t{};
  t.w[1][0] = 1.0;  // ȳ weighs 360 nm only
  struct Case {
    const char* name;
    double a0, b0, ybar0;
    short status;
    double expected;
  };
  // In the limit rows A/1000 − B/1000 is 1, so G is simply 0.227·ȳ and the weight alone steers it
  // to −5, 1999.999 or 2000.001. A result that is clamped to 0 still counts as success, while one
  // above 2000 does not.
  const Case kCases[] = {
      // G = 0.227·(A/1000 − B/1000)·ȳ.
      {"positive", 50000.0, 10000.0, 1.0, 1, 0.227 * 40.0},
      {"equal spectra", 50000.0, 50000.0, 1.0, 1, 0.0},
      {"G exactly -5 clamps to 0", 1000.0, 0.0, -22.026431718061673, 1, 0.0},
      {"just below the limit", 1000.0, 0.0, 1999.999 / 0.227, 1, 1999.999},
      {"above the limit", 1000.0, 0.0, 2000.001 / 0.227, 0, tintrate::kInvalidValue},
      {"not a number", NAN, 0.0, 1.0, 0, tintrate::kInvalidValue},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Spectrum a = flat(0.0);
    Spectrum b = flat(0.0);
    a[0] = c.a0;
    b[0] = c.b0;
    // The table is shared by all cases, so its single weight has to be set again for each one.
    t.w[1][0] = c.ybar0;
    double v = kSentinel;
    EXPECT_EQ(r.Cal_Gross(t.w, a.data(), b.data(), &v), c.status);
    if (c.expected == tintrate::kInvalidValue) {
      EXPECT_EQ(v, tintrate::kInvalidValue);
    } else {
      EXPECT_NEAR(v, c.expected, 1e-9);
    }
  }
  // Only the ȳ row is used.
  Table xz{};
  // The spectra differ by 80 % at every wavelength, so any use of the x̄ or z̄ row would give a
  // large G. With ȳ all zero the result is exactly 0.
  for (int k = 0; k < 43; ++k) xz.w[0][k] = xz.w[2][k] = 100.0;
  const Spectrum a = flat(90000.0);
  const Spectrum b = flat(10000.0);
  double v = kSentinel;
  EXPECT_EQ(r.Cal_Gross(xz.w, a.data(), b.data(), &v), 1);
  EXPECT_EQ(v, 0.0);
}

TEST(SquareTest, TriangleAreas) {
  CalculateRoutine r;
  struct Case {
    const char* name;
    std::array<double, 3> p, q, s;  // components 1 and 2 span the plane
    short status;
    double area;
  };
  // The first component is ignored, as the 99 in the 3-4-5 row shows: the area is still 3 · 4 / 2
  // = 6. For NTSC, half of 0.46 · 0.25 + 0.53 · 0.38 = 0.3164 gives 0.1582. Points that span no
  // area count as a failure, not as an area of 0.
  const Case kCases[] = {
      // NTSC (1953) primaries R (0.67, 0.33), G (0.21, 0.71), B (0.14, 0.08) as Yxy.
      {"NTSC primaries", {30.0, 0.67, 0.33}, {59.0, 0.21, 0.71}, {11.0, 0.14, 0.08}, 1, 0.1582},
      {"NTSC reordered", {11.0, 0.14, 0.08}, {30.0, 0.67, 0.33}, {59.0, 0.21, 0.71}, 1, 0.1582},
      {"3-4-5 in a*b*", {50.0, 0.0, 0.0}, {50.0, 3.0, 0.0}, {99.0, 0.0, 4.0}, 1, 6.0},
      {"collinear",
       {50.0, 0.0, 0.0},
       {50.0, 1.0, 1.0},
       {50.0, 2.0, 2.0},
       0,
       tintrate::kInvalidValue},
      {"coincident",
       {50.0, 1.0, 2.0},
       {50.0, 1.0, 2.0},
       {50.0, 3.0, 0.0},
       0,
       tintrate::kInvalidValue},
      {"all equal",
       {50.0, 1.0, 1.0},
       {50.0, 1.0, 1.0},
       {50.0, 1.0, 1.0},
       0,
       tintrate::kInvalidValue},
      {"not a number",
       {50.0, NAN, 1.0},
       {50.0, 1.0, 0.0},
       {50.0, 0.0, 0.0},
       0,
       tintrate::kInvalidValue},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double area = kSentinel;
    EXPECT_EQ(r.Cal_Square(c.p.data(), c.q.data(), c.s.data(), &area), c.status);
    if (c.status == 0) {
      EXPECT_EQ(area, tintrate::kInvalidValue);
    } else {
      EXPECT_NEAR(area, c.area, 1e-12);
    }
  }
}

#ifdef TINTRATE_SOURCE_DIR
// The committed density table is what its generator writes.
TEST(StatusDensityTest, GeneratorReproducesTheCommittedTable) {
  // This test is built only when the build defines TINTRATE_SOURCE_DIR, and it then needs
  // TINTRATE_PYTHON and TINTRATE_DATA_DIR too. The last must be a string literal, since it is
  // joined to its neighbours at compile time.
  const std::string root = TINTRATE_SOURCE_DIR;
  const std::string python = TINTRATE_PYTHON;
  // The generator writes to the temporary directory, so a run never changes the committed header.
  const std::string out = testing::TempDir() + "StatusDensityWeights.h";
  const std::string cmd = python + " " + root + "/tools/gen_status_density.py " TINTRATE_DATA_DIR
                          " " + out + " > /dev/null 2>&1";
  // Without a successful run there is nothing meaningful to compare, so the test stops here and
  // shows the command.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  auto slurp = [](const std::string& path) {
    // Binary mode keeps line endings as they are, so the comparison is byte for byte.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  };
  EXPECT_EQ(slurp(out), slurp(root + "/src/routines/tables/StatusDensityWeights.h"));
  std::remove(out.c_str());
}
#endif

}  // namespace
