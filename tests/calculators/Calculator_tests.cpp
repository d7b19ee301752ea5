// The index calculators: what each answers to the engine's four questions, and that calculate()
// returns exactly the formula of CalculateRoutine it binds.
#include <gtest/gtest.h>

#include "calculators/Calculator.h"
#include "engine/ItemTable.h"
#include "tintrate/ItemTypes.h"

namespace tintrate {
namespace {

// The calculator classes the engine's item table binds to the index codes, and what each answers.
struct Binding {
  // Printed only when an expectation fails, so that a mismatch inside the loop can be traced to
  // its row.
  const char* name;
  int itemId;    // the code the engine constructs the calculator with
  int observer;  // before any acceptObserver call
  // Rows that differ only in illuminant show the coding: A is 1, C is 2, D50 is 3 and D65 is 4.
  int illuminant;
  // Names the kind of triple calculate() is fed: WI_CIE, listed with 1300, gets Yxy in the tests
  // below, while WI_BERGER, listed with 1000, gets XYZ.
  int space;
  // The two flags are independent of the starting observer: YI_D1925 starts at 10 and accepts
  // both, while StdDepth starts at 10 and refuses 2.
  bool accepts2;   // acceptObserver(2) on a fresh object
  bool accepts10;  // acceptObserver(10) on a fresh object
};

// A row with three zeros expects 0 for observer, illuminant and space, yet its flags still matter:
// the Brightness rows accept both observers, the Density rows neither.
const Binding kBindings[] = {
    {"WI_CIE", 2201, 10, 4, 1300, true, true},
    {"Tint_CIE", 2601, 10, 4, 1300, true, true},
    {"WI_ASTM", 2202, 2, 2, 1000, true, false},
    {"WI_Hunter", 2203, 2, 2, 1600, true, false},
    {"WI_TAUBE", 2204, 2, 2, 1000, true, false},
    {"WI_STENSBY", 2205, 2, 2, 1600, true, false},
    {"WI_BERGER", 2206, 10, 4, 1000, true, true},
    {"WI_E313_96 C", 2207, 10, 2, 1300, true, true},
    {"WI_E313_96 D50", 2208, 10, 3, 1300, true, true},
    {"WI_E313_96 D65", 2209, 10, 4, 1300, true, true},
    {"Tint_E313_96 C", 2607, 10, 2, 1300, true, true},
    {"Tint_E313_96 D65", 2609, 10, 4, 1300, true, true},
    {"WI_Ganz", 2210, 10, 4, 1300, false, true},
    {"Tint_Ganz", 2610, 10, 4, 1300, false, true},
    {"YI_D1925", 2301, 10, 2, 1000, true, true},
    {"YI_E313_73", 2302, 2, 2, 1000, true, false},
    {"YI_E313_96 C", 2303, 2, 2, 1000, true, true},
    {"YI_E313_96 D65", 2304, 2, 4, 1000, true, true},
    {"YI_DIN_6167 C", 2305, 2, 2, 1000, true, false},
    {"YI_DIN_6167 D65", 2306, 2, 4, 1000, true, true},
    {"WB_E313", 2400, 2, 2, 1000, true, false},
    {"AdamsNickerson", 2460, 2, 2, 1700, true, true},
    {"StdDepth", 2701, 10, 4, 1200, false, true},
    {"Brightness_TAPPI", 2801, 0, 0, 0, true, true},
    {"Brightness_ISO", 2802, 0, 0, 0, true, true},
    {"Opacity C", 2901, 2, 2, 1000, true, false},
    {"Haze A", 2911, 2, 1, 1000, true, false},
    {"Haze C", 2912, 2, 2, 1000, true, false},
    {"Rx C", 3001, 2, 2, 1000, true, false},
    {"Rx D65", 3002, 2, 4, 1000, true, true},
    {"Rx A", 3003, 2, 1, 1000, true, true},
    {"Ry C", 3011, 2, 2, 1000, true, false},
    {"Rz A", 3023, 2, 1, 1000, true, true},
    {"Density A blue", 3031, 0, 0, 0, false, false},
    {"Density T red", 3043, 0, 0, 0, false, false},
    {"Melanin", 2350, 0, 0, 0, true, true},
    {"SO2", 2355, 0, 0, 0, true, true},
    {"StainTest C", -4231, 2, 2, 1100, true, false},
    {"StainTest D65", -4232, 10, 4, 1100, false, true},
    {"GreyScale D65", -4242, 2, 4, 1200, true, true},
    {"GreyScaleRating C", -4245, 2, 2, 1200, true, true},
    {"NC 2", -4251, 2, 2, 1200, true, false},
    {"NC 10", -4254, 10, 4, 1200, false, true},
    {"Ns 10", -4263, 10, 4, 1200, false, true},
};

// The calculator the item table's row of a code builds, constructed as the engine does.
Calculator& bound(CalculateRoutine& routine, int itemId, engine::CalculatorSlot& slot) {
  const engine::ItemRow* row = engine::itemRow(itemId);
  EXPECT_NE(row, nullptr) << itemId;
  EXPECT_NE(row->calculator, nullptr) << itemId;
  // The slot belongs to the caller, who declares it before the call and uses the returned
  // reference only while the slot is in scope.
  return row->calculator(&routine, itemId, slot);
}

// Each row gets three calculators in three slots. The getters must be read before any
// acceptObserver call, and accepting one observer can change the answer for the other, so neither
// question may reuse an object.
TEST(CalculatorTest, BindingsAnswerTheEngineQuestions) {
  CalculateRoutine routine;
  for (const Binding& b : kBindings) {
    engine::CalculatorSlot slot;
    Calculator& fresh = bound(routine, b.itemId, slot);
    EXPECT_EQ(fresh.itemId(), b.itemId) << b.name;
    EXPECT_EQ(fresh.getObserver(), b.observer) << b.name;
    EXPECT_EQ(fresh.getIlluminant(), b.illuminant) << b.name;
    EXPECT_EQ(fresh.getColorSpace(), b.space) << b.name;
    engine::CalculatorSlot slot2;
    EXPECT_EQ(bound(routine, b.itemId, slot2).acceptObserver(2), b.accepts2) << b.name;
    engine::CalculatorSlot slot10;
    EXPECT_EQ(bound(routine, b.itemId, slot10).acceptObserver(10), b.accepts10) << b.name;
  }
}

TEST(CalculatorTest, AdoptingClassesKeepTheLastObserver) {
  CalculateRoutine routine;
  WI_CIE wi(&routine, codes::kWhitenessCie);
  // WI_CIE starts at 10, so asking for 2 first proves a real change, and asking for 10 again
  // proves that the change can be undone.
  EXPECT_TRUE(wi.acceptObserver(2));
  EXPECT_EQ(wi.getObserver(), 2);
  EXPECT_TRUE(wi.acceptObserver(10));
  EXPECT_EQ(wi.getObserver(), 10);

  // E313-96 yellowness adopts only while its observer is still 2°.
  YI_ASTM_E313_96 yi(&routine, codes::kYellownessE313C, kIlluminantC);
  // This class starts at 2, which is why the table can list it as accepting both observers on
  // fresh objects. After the switch to 10 the same request for 2 is refused and the observer stays
  // at 10.
  EXPECT_TRUE(yi.acceptObserver(10));
  EXPECT_EQ(yi.getObserver(), 10);
  EXPECT_FALSE(yi.acceptObserver(2));
  EXPECT_EQ(yi.getObserver(), 10);
}

// The three inputs differ, so returning the first or third value would fail, and exact equality
// holds because 34.5 must come through without arithmetic.
TEST(CalculatorTest, OpacityHazeAndAdamsNickersonPassTheSecondValue) {
  CalculateRoutine routine;
  const double values[3] = {12.0, 34.5, 67.0};
  Opacity opacity(&routine, codes::kOpacityC, kIlluminantC);
  Haze haze(&routine, codes::kHazeA, kIlluminantA);
  AdamsNickerson an(&routine, 2460);
  IndexCalculator* calculators[] = {&opacity, &haze, &an};
  for (IndexCalculator* c : calculators) {
    // Reset on each pass, so a calculator that writes nothing cannot succeed on the value left by
    // the one before it.
    double result = 0.0;
    EXPECT_TRUE(c->calculate(values, &result));
    EXPECT_EQ(result, 34.5);
  }
}

TEST(CalculatorTest, NcAndNsRejectIdsOutsideTheirRange) {
  CalculateRoutine routine;
  const double lch[3] = {50.0, 20.0, 30.0};
  // A marker value: both refused calls must leave the output as it was, which the last expectation
  // checks once for the two.
  double result = 7.0;
  // The ids are swapped on purpose: -4261 is handed to NC, whose table rows lie at -4251 and
  // -4254, and -4251 to Ns, whose row is -4263.
  NC nc(&routine, -4261, 2);
  EXPECT_FALSE(nc.calculate(lch, lch, &result));
  Ns ns(&routine, -4251, 2);
  EXPECT_FALSE(ns.calculate(lch, lch, &result));
  EXPECT_EQ(result, 7.0);
}

TEST(CalculatorTest, CalculateCallsItsFormulaWithItsConstants) {
  CalculateRoutine routine;
  const double xyz[3] = {85.0, 90.0, 105.0};
  double yxy[3];
  ASSERT_EQ(routine.Cal_Yxy(xyz, yxy), 1);

  // CIE whiteness under D65/10° against the 10° white's chromaticity, flag 1.
  const double white10[3] = {94.811, 100.0, 107.304};
  double whiteYxy[3];
  routine.Cal_Yxy(white10, whiteYxy);
  // One formula call yields both results: element 0 is checked against the whiteness class and
  // element 1 against the tint class.
  double expected[2];
  ASSERT_EQ(routine.Cal_WIc(yxy, whiteYxy, 1, expected), 1);
  double result = 0.0;
  WI_CIE wi(&routine, codes::kWhitenessCie);
  ASSERT_TRUE(wi.calculate(yxy, &result));
  // Exact comparison is intended, since the same formula with the same inputs gives identical
  // doubles; a tolerance could hide a slightly different constant.
  EXPECT_EQ(result, expected[0]);
  Tint_CIE tint(&routine, codes::kTintCie);
  ASSERT_TRUE(tint.calculate(yxy, &result));
  EXPECT_EQ(result, expected[1]);

  // Berger whiteness with the widened single-precision coefficients of the 2° observer.
  WI_BERGER berger(&routine, codes::kWhitenessBerger);
  // WI_BERGER starts at 10, so without this call it would not be using the 2° coefficients
  // expected below.
  berger.acceptObserver(2);
  double bergerExpected = 0.0;
  // The long decimals must stay: plain 3.4 is about 9.5e-8 smaller than the widened value, enough
  // to upset an exact comparison.
  routine.Cal_WIb(xyz, &bergerExpected, 3.4000000953674316, 3.8949999809265137);
  ASSERT_TRUE(berger.calculate(xyz, &result));
  EXPECT_EQ(result, bergerExpected);

  // Rz under D65 is the third output of the filter-value formula.
  RxRyRz_Rz rz(&routine, codes::kRzD65, kIlluminantD65);
  // The expected triple is computed for the 10° observer, so the calculator has to be switched
  // before calculate().
  rz.acceptObserver(10);
  double out3[3];
  ASSERT_EQ(routine.Cal_RxRyRz(xyz, CalculateRoutine::OBSERVER_10, CalculateRoutine::ILLUMINANT_D65,
                               out3),
            1);
  ASSERT_TRUE(rz.calculate(xyz, &result));
  EXPECT_EQ(result, out3[2]);
}

TEST(CalculatorTest, DensityAndNcGradeUseTheirSelectors) {
  CalculateRoutine routine;
  double refl[43];
  // A ramp from 20000 to 62000, that is 20 % to 62 %, lets the three density outputs differ, so
  // picking the wrong one shows up.
  for (int i = 0; i < 43; ++i) refl[i] = 20000.0 + 1000.0 * i;
  double out3[3];
  ASSERT_EQ(routine.Cal_Status('T', refl, out3), 1);
  double result = 0.0;
  // The id alone selects both the status and the output: 3042 must match status 'T', element 1.
  Density green(&routine, 3042);
  ASSERT_TRUE(green.calculate(refl, &result));
  EXPECT_EQ(result, out3[1]);

  const double target[3] = {50.0, 20.0, 40.0};
  const double sample[3] = {51.0, 21.0, 42.0};
  const double white2[3] = {98.072, 100.0, 118.225};
  double nc = 0.0;
  double grade = 0.0;
  // Mind the argument order: Cal_NC takes the target first, whereas calculate() below takes the
  // sample first. Cal_NC is also given the white explicitly, while the calculator supplies its
  // own.
  ASSERT_EQ(routine.Cal_NC(target, sample, &nc, white2), 1);
  ASSERT_EQ(routine.Cal_NC_Grade(nc, &grade), 1);
  NC value(&routine, -4251, 2);
  ASSERT_TRUE(value.calculate(sample, target, &result));
  EXPECT_EQ(result, nc);
  // Neighbouring ids share the colour difference but not the result: -4251 returns the raw value,
  // -4252 that value passed through Cal_NC_Grade.
  NC graded(&routine, -4252, 2);
  ASSERT_TRUE(graded.calculate(sample, target, &result));
  EXPECT_EQ(result, grade);
}

TEST(CalculatorTest, SkinComponentsFitThe500To700Band) {
  CalculateRoutine routine;
  // Reflectance 12 % everywhere: a flat band gives zero amounts and no oxygen saturation.
  double flat[43];
  for (double& v : flat) v = 12000.0;
  double result = 7.0;
  Melanin melanin(&routine, codes::kMelanin);
  ASSERT_TRUE(melanin.calculate(flat, &result));
  // A tolerance is used here because the zero comes out of a floating-point fit, not from a copied
  // value.
  EXPECT_NEAR(result, 0.0, 1e-9);
  SO2 so2(&routine, codes::kOxygenSaturation);
  // The melanin call has overwritten the marker, so it is set again before checking that a failed
  // SO2 call leaves the output alone.
  result = 7.0;
  EXPECT_FALSE(so2.calculate(flat, &result));
  EXPECT_EQ(result, 7.0);

  // A zero reflectance inside 500-700 nm has no absorbance: no value.
  double holed[43];
  for (double& v : holed) v = 12000.0;
  // Samples run in 10 nm steps from 360 nm, so index 20 is 360 + 200 = 560 nm, and the 500-700 nm
  // band covers indices 14 to 34.
  holed[20] = 0.0;  // 560 nm
  EXPECT_FALSE(melanin.calculate(holed, &result));
  // Outside the band it does not matter.
  holed[20] = 12000.0;
  // The sample inside the band has been restored first, so this zero at index 5 is the only one
  // left.
  holed[5] = 0.0;  // 410 nm
  EXPECT_TRUE(melanin.calculate(holed, &result));
}

}  // namespace
}  // namespace tintrate
