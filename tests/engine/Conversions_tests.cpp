// Direct conversions: the condition checks, the table of setObsIll, and the quick conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "engine/EngineTestSupport.h"
#include "refdata/ColourMatchingFunctions.h"

namespace {

using enginetest::Engine;
using enginetest::select;
using enginetest::spectrum;
using tintrate::kInvalidValue;

constexpr double kRoundTrip = 1e-9;

// Condition arguments must agree with what select stored: under observer 2, condition 1 holds
// illuminant 4, condition 2 holds 1 and condition 3 holds 2. A conversion that names another
// pairing returns false.
TEST(ConversionsTest, ConditionedConversionsCheckObserverAndIlluminant) {
  Engine m;
  select(*m, 2, {4, 1, 2});
  CalculateRoutine f;
  double white[3];
  double table[3][43];
  // Called for the white point; the weights are not read here. The same white goes into LabToXYZ
  // below, so the expected XYZ comes from the bare formula.
  m->weights().getWeightingTable(2, 4, table, white);
  struct Case {
    const char* name;
    int condition, observer, illuminant;
    bool ok;
  };
  // Illuminant 1 is selected, but for condition 2, so asking for it under condition 1 fails.
  // Conditions 4 and 0 lie outside 1..3.
  const Case kCases[] = {
      {"matching condition 1", 1, 2, 4, true}, {"illuminant of condition 2", 1, 2, 1, false},
      {"other observer", 1, 10, 4, false},     {"condition 3 with C", 3, 2, 2, true},
      {"condition 4", 4, 2, 4, false},         {"condition 0", 0, 2, 4, false},
  };
  for (const Case& c : kCases) {
    double lab[3] = {50.0, 10.0, -20.0};
    double xyz[3] = {-1, -1, -1};
    EXPECT_EQ(m->convertLabToXYZ(lab, xyz, c.condition, c.observer, c.illuminant), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(xyz[0], -1) << c.name;  // output untouched
    }
  }
  double lab[3] = {50.0, 10.0, -20.0};
  double xyz[3];
  double expected[3];
  ASSERT_TRUE(m->convertLabToXYZ(lab, xyz, 1, 2, 4));
  f.LabToXYZ(lab, expected, white);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], expected[i], kRoundTrip);
  // L*C*h of an achromatic colour converts like its L*a*b*.
  double lch[3] = {50.0, 0.0, 0.0};
  double grey[3] = {50.0, 0.0, 0.0};
  double a[3], b[3];
  ASSERT_TRUE(m->convertLChToXYZ(lch, a, 1, 2, 4));
  ASSERT_TRUE(m->convertLabToXYZ(grey, b, 1, 2, 4));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], kRoundTrip);
  double yuv[3] = {20.0, 0.2, 0.45};
  EXPECT_TRUE(m->convertYuvToXYZ(yuv, xyz, 3, 2, 2));
  EXPECT_FALSE(m->convertYuvToXYZ(yuv, xyz, 3, 2, 4));
  // Getting X and Z back from x, y divides by y, so this input is refused although condition,
  // observer and illuminant match.
  double yxy[3] = {20.0, 0.3, 0.0};
  EXPECT_FALSE(m->convertYxyToXYZ(yxy, xyz, 1, 2, 4));  // y = 0
  double hlab[3] = {50.0, 5.0, 5.0};
  EXPECT_TRUE(m->convertHLabToXYZ(hlab, xyz, 2, 2, 1));
}

// Every direct conversion either succeeds with three finite values or fails and leaves the
// output as it was: NaN, infinite or far-out inputs, in any of the three places.
TEST(ConversionsTest, NonFiniteResultsAreRefused) {
  Engine m;
  select(*m, 2, {4, 1, 2});
  // Loads the table for the forms below that take no condition; the others are checked against the
  // selection above.
  m->setObsIll(2, 4);
  using Form = std::function<bool(double*, double*)>;
  const std::pair<const char*, Form> kForms[] = {
      {"Yxy under condition 1",
       [&](double* in, double* out) { return m->convertYxyToXYZ(in, out, 1, 2, 4); }},
      {"Lab under condition 1",
       [&](double* in, double* out) { return m->convertLabToXYZ(in, out, 1, 2, 4); }},
      {"LCh under condition 2",
       [&](double* in, double* out) { return m->convertLChToXYZ(in, out, 2, 2, 1); }},
      {"Hunter Lab under condition 3",
       [&](double* in, double* out) { return m->convertHLabToXYZ(in, out, 3, 2, 2); }},
      {"Yu'v' under condition 1",
       [&](double* in, double* out) { return m->convertYuvToXYZ(in, out, 1, 2, 4); }},
      {"Yxy", [&](double* in, double* out) { return m->convertYxyToXYZ(in, out); }},
      {"Lab with the loaded table",
       [&](double* in, double* out) { return m->convertLabToXYZ(in, out); }},
      {"Hunter Lab with the loaded table",
       [&](double* in, double* out) { return m->convertHLabToXYZ(in, out); }},
      {"Yu'v'", [&](double* in, double* out) { return m->convertYuvToXYZ(in, out); }},
  };
  // 1e120 is finite on its own, but L*a*b* to XYZ cubes a term of about 1e120 / 116, which passes
  // the double limit near 1.8e308. The last value feeds the library's own invalid marker in as
  // input.
  const double kFarOut[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 1e120, kInvalidValue};
  const double kOrdinary[3] = {50.0, 0.3, 0.3};
  for (const auto& [name, convert] : kForms) {
    for (int place = 0; place < 3; ++place) {
      for (const double v : kFarOut) {
        double in[3] = {kOrdinary[0], kOrdinary[1], kOrdinary[2]};
        in[place] = v;
        double out[3] = {-1.0, -2.0, -3.0};
        // Either outcome is accepted for a given input; what counts is that the return value and
        // the output agree. A success that delivers kInvalidValue would read as a failure, so it
        // counts as an error too.
        const bool ok = convert(in, out);
        SCOPED_TRACE(std::string(name) + ", place " + std::to_string(place) + ", value " +
                     std::to_string(v));
        if (ok) {
          for (const double x : out) {
            EXPECT_TRUE(std::isfinite(x) && x != kInvalidValue) << x;
          }
        } else {
          EXPECT_EQ(out[0], -1.0);
          EXPECT_EQ(out[1], -2.0);
          EXPECT_EQ(out[2], -3.0);
        }
      }
    }
  }
}

// An unset condition is stored with illuminant 0, so the arguments here equal the stored values.
// Comparing them is not enough; the conversion must also refuse an unset slot.
TEST(ConversionsTest, UnsetConditionConvertsNothing) {
  Engine m;
  select(*m, 2, {4});
  double lab[3] = {50.0, 0.0, 0.0};
  double xyz[3];
  EXPECT_FALSE(m->convertLabToXYZ(lab, xyz, 2, 2, 0));
}

// The 15 values are five groups of three: XYZ, L*a*b*, Hunter Lab, Yxy and L*u'v'.
TEST(ConversionsTest, QuickConversionOfTheD65WhitePoint) {
  Engine m;
  std::vector<double> out;
  m->getCalculateData(out);
  ASSERT_EQ(out.size(), 15u);
  for (double v : out) EXPECT_EQ(v, kInvalidValue);  // nothing converted yet
  m->setObsIll(2, 4);
  // XYZ equal to the table's white gives L* 100 and a* = b* = 0, so the checks below also show
  // that the right table was loaded. x is 95.047 / 303.93 = 0.3127.
  double white[3] = {95.047, 100.0, 108.883};
  m->setDataForCalculate(white);
  EXPECT_TRUE(m->getCalculateData(out));
  ASSERT_EQ(out.size(), 15u);
  EXPECT_EQ(out[0], 95.047);
  EXPECT_EQ(out[1], 100.0);
  EXPECT_EQ(out[2], 108.883);
  EXPECT_NEAR(out[3], 100.0, 1e-3);
  EXPECT_NEAR(out[4], 0.0, 1e-3);
  EXPECT_NEAR(out[5], 0.0, 1e-3);
  EXPECT_NEAR(out[6], 100.0, 1e-3);     // Hunter L
  EXPECT_NEAR(out[10], 0.31272, 1e-4);  // x
  EXPECT_NEAR(out[12], 100.0, 1e-3);    // L* of L*u'v'
}

TEST(ConversionsTest, QuickConversionStoresInvalidWhereNothingCanBeComputed) {
  Engine m;
  double xyz[3] = {40.0, 42.0, 44.0};
  m->setDataForCalculate(xyz);  // no table loaded: no white point
  std::vector<double> out;
  m->getCalculateData(out);
  EXPECT_EQ(out[0], 40.0);
  EXPECT_EQ(out[3], kInvalidValue);
  EXPECT_EQ(out[6], kInvalidValue);
  EXPECT_NE(out[9], kInvalidValue);  // Yxy needs no white point
  m->setObsIll(2, 99);               // no such table
  m->setDataForCalculate(xyz);
  m->getCalculateData(out);
  EXPECT_EQ(out[3], kInvalidValue);
  // The table is loaded again so that black itself is the cause: X + Y + Z and X + 15Y + 3Z are
  // both 0, leaving no x, y and no u', v'.
  double black[3] = {0.0, 0.0, 0.0};
  m->setObsIll(2, 4);
  m->setDataForCalculate(black);
  m->getCalculateData(out);
  EXPECT_EQ(out[9], kInvalidValue);  // x, y of black
  EXPECT_EQ(out[14], kInvalidValue);
}

TEST(ConversionsTest, QuickConversionOfSpectra) {
  Engine m;
  m->setObsIll(2, 4);
  struct Case {
    const char* name;
    std::vector<double> data;
    int pitch, start, end, kind;
    bool ok;
  };
  // 43 values at 10 nm run from 360 to 780 nm. 22 values at 20 nm cover the same range but are
  // refused for their pitch, and 30 values at 10 nm end at 650 nm. Kind 3 needs 401 values, one
  // per nm from 380 to 780.
  const Case kCases[] = {
      {"43 values", spectrum(), 10, 360, 780, 1, true},
      {"pitch 20", std::vector<double>(22, 50.0), 20, 360, 780, 1, false},
      {"does not reach 780 nm", std::vector<double>(30, 50.0), 10, 360, 780, 1, false},
      {"401 values", std::vector<double>(401, 0.5), 1, 380, 780, 3, true},
      {"400 values", std::vector<double>(400, 0.5), 1, 380, 780, 3, false},
      {"other kind", spectrum(), 10, 360, 780, 2, false},
  };
  // One engine serves all cases, so a refused spectrum that follows an accepted one must wipe the
  // earlier results: out[0] turns back to kInvalidValue.
  for (const Case& c : kCases) {
    std::vector<double> data = c.data;
    EXPECT_EQ(m->setDataForCalculate(data, c.pitch, c.start, c.end, c.kind), c.ok) << c.name;
    std::vector<double> out;
    m->getCalculateData(out);
    ASSERT_EQ(out.size(), 15u);
    EXPECT_EQ(out[0] != kInvalidValue, c.ok) << c.name;
    EXPECT_EQ(out[3] != kInvalidValue, c.ok) << c.name;
    EXPECT_EQ(out[12], kInvalidValue) << c.name;  // L*u'v' is not part of a spectrum's list
  }
  // 401 values: radiometric XYZ with the CIE 1931 2° functions, Y = Σ ȳ · S.
  std::vector<double> flat(401, 0.5);
  m->setDataForCalculate(flat, 1, 380, 780, 3);
  std::vector<double> out;
  m->getCalculateData(out);
  double y = 0;
  for (int i = 0; i < 401; ++i) y += tintrate::cmf::kCie1931_2deg_380_780[1][i] * 0.5;
  EXPECT_NEAR(out[1], y, 1e-9);
  // An empty or oversized vector changes nothing.
  std::vector<double> empty;
  // Unlike the refused spectra above, which reset the list, these two vectors leave the last
  // results standing, so the list must equal the one read before them.
  EXPECT_FALSE(m->setDataForCalculate(empty, 10, 360, 780, 1));
  std::vector<double> tooLong(402, 1.0);
  EXPECT_FALSE(m->setDataForCalculate(tooLong, 1, 380, 780, 3));
  std::vector<double> after;
  m->getCalculateData(after);
  EXPECT_EQ(after, out);
}

}  // namespace
