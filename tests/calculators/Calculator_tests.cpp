// The index calculators: what each answers to the engine's four questions, and that calculate()
// returns exactly the formula of CalculateRoutine it binds.
#include "calculators/Calculator.h"

#include <gtest/gtest.h>

#include <memory>

#include "tintrate/TintrateControl.h"

namespace tintrate {
namespace {

struct Binding {
  const char* name;
  std::unique_ptr<Calculator> (*make)(CalculateRoutine*);
  int itemId;
  int observer;  // before any acceptObserver call
  int illuminant;
  int space;
  bool accepts2;   // acceptObserver(2) on a fresh object
  bool accepts10;  // acceptObserver(10) on a fresh object
};

template <typename T, typename... Args>
std::unique_ptr<Calculator> make(CalculateRoutine* r, Args... args) {
  return std::make_unique<T>(r, args...);
}

const Binding kBindings[] = {
    {"WI_CIE", [](CalculateRoutine* r) { return make<WI_CIE>(r); }, 2201, 10, 4, 1300, true, true},
    {"Tint_CIE", [](CalculateRoutine* r) { return make<Tint_CIE>(r); }, 2601, 10, 4, 1300, true,
     true},
    {"WI_ASTM", [](CalculateRoutine* r) { return make<WI_ASTM>(r); }, 2202, 2, 2, 1000, true,
     false},
    {"WI_Hunter", [](CalculateRoutine* r) { return make<WI_Hunter>(r); }, 2203, 2, 2, 1600, true,
     false},
    {"WI_TAUBE", [](CalculateRoutine* r) { return make<WI_TAUBE>(r); }, 2204, 2, 2, 1000, true,
     false},
    {"WI_STENSBY", [](CalculateRoutine* r) { return make<WI_STENSBY>(r); }, 2205, 2, 2, 1600,
     true, false},
    {"WI_BERGER", [](CalculateRoutine* r) { return make<WI_BERGER>(r); }, 2206, 10, 4, 1000, true,
     true},
    {"WI_E313_96 C", [](CalculateRoutine* r) { return make<WI_ASTM_E313_96>(r, 2); }, 2207, 10, 2,
     1300, true, true},
    {"WI_E313_96 D50", [](CalculateRoutine* r) { return make<WI_ASTM_E313_96>(r, 3); }, 2208, 10,
     3, 1300, true, true},
    {"WI_E313_96 D65", [](CalculateRoutine* r) { return make<WI_ASTM_E313_96>(r, 4); }, 2209, 10,
     4, 1300, true, true},
    {"Tint_E313_96 C", [](CalculateRoutine* r) { return make<Tint_ASTM_E313_96>(r, 2); }, 2607,
     10, 2, 1300, true, true},
    {"Tint_E313_96 D65", [](CalculateRoutine* r) { return make<Tint_ASTM_E313_96>(r, 4); }, 2609,
     10, 4, 1300, true, true},
    {"WI_Ganz", [](CalculateRoutine* r) { return make<WI_Ganz>(r, -2210); }, 2210, 10, 4, 1300,
     false, true},
    {"Tint_Ganz", [](CalculateRoutine* r) { return make<WI_Ganz>(r, 2610); }, 2610, 10, 4, 1300,
     false, true},
    {"YI_D1925", [](CalculateRoutine* r) { return make<YI_D1925>(r); }, 2301, 10, 2, 1000, true,
     true},
    {"YI_E313_73", [](CalculateRoutine* r) { return make<YI_ASTM_E313_73>(r); }, 2302, 2, 2, 1000,
     true, false},
    {"YI_E313_96 C", [](CalculateRoutine* r) { return make<YI_ASTM_E313_96>(r, 2); }, 2303, 2, 2,
     1000, true, true},
    {"YI_E313_96 D65", [](CalculateRoutine* r) { return make<YI_ASTM_E313_96>(r, 4); }, 2304, 2,
     4, 1000, true, true},
    {"YI_DIN_6167 C", [](CalculateRoutine* r) { return make<YI_DIN_6167>(r, 2); }, 2305, 2, 2,
     1000, true, false},
    {"YI_DIN_6167 D65", [](CalculateRoutine* r) { return make<YI_DIN_6167>(r, 4); }, 2306, 2, 4,
     1000, true, true},
    {"WB_E313", [](CalculateRoutine* r) { return make<WB_E313>(r); }, 2400, 2, 2, 1000, true,
     false},
    {"AdamsNickerson", [](CalculateRoutine* r) { return make<AdamsNickerson>(r, 2460); }, 2460, 2,
     2, 1700, true, true},
    {"StdDepth", [](CalculateRoutine* r) { return make<StdDepth>(r); }, 2701, 10, 4, 1200, false,
     true},
    {"Brightness_TAPPI", [](CalculateRoutine* r) { return make<Brightness_TAPPI>(r); }, 2801, 0, 0,
     0, true, true},
    {"Brightness_ISO", [](CalculateRoutine* r) { return make<Brightness_ISO>(r); }, 2802, 0, 0, 0,
     true, true},
    {"Opacity C", [](CalculateRoutine* r) { return make<Opacity>(r, 2901); }, 2901, 2, 2, 1000,
     true, false},
    {"Opacity other id", [](CalculateRoutine* r) { return make<Opacity>(r, 1234); }, 2902, 2, 1,
     1000, true, false},
    {"Haze A", [](CalculateRoutine* r) { return make<Haze>(r, 1); }, 2911, 2, 1, 1000, true,
     false},
    {"Haze C", [](CalculateRoutine* r) { return make<Haze>(r, 2); }, 2912, 2, 2, 1000, true,
     false},
    {"Rx C", [](CalculateRoutine* r) { return make<RxRyRz_Rx>(r, 2); }, 3001, 2, 2, 1000, true,
     false},
    {"Rx D65", [](CalculateRoutine* r) { return make<RxRyRz_Rx>(r, 4); }, 3002, 2, 4, 1000, true,
     true},
    {"Rx A", [](CalculateRoutine* r) { return make<RxRyRz_Rx>(r, 1); }, 3003, 2, 1, 1000, true,
     true},
    {"Ry C", [](CalculateRoutine* r) { return make<RxRyRz_Ry>(r, 2); }, 3011, 2, 2, 1000, true,
     false},
    {"Rz A", [](CalculateRoutine* r) { return make<RxRyRz_Rz>(r, 1); }, 3023, 2, 1, 1000, true,
     true},
    {"Density A blue", [](CalculateRoutine* r) { return make<Density>(r, 3031); }, 3031, 0, 0, 0,
     false, false},
    {"Density T red", [](CalculateRoutine* r) { return make<Density>(r, 3043); }, 3043, 0, 0, 0,
     false, false},
    {"Melanin", [](CalculateRoutine* r) { return make<Melanin>(r); }, 2350, 0, 0, 0, true, true},
    {"SO2", [](CalculateRoutine* r) { return make<SO2>(r); }, 2355, 0, 0, 0, true, true},
    {"StainTest C", [](CalculateRoutine* r) { return make<StainTest>(r, 2); }, -4231, 2, 2, 1100,
     true, false},
    {"StainTest D65", [](CalculateRoutine* r) { return make<StainTest>(r, 4); }, -4232, 10, 4,
     1100, false, true},
    {"GreyScale D65", [](CalculateRoutine* r) { return make<GreyScale>(r, 4); }, -4242, 2, 4, 1200,
     true, true},
    {"GreyScaleRating C", [](CalculateRoutine* r) { return make<GreyScaleRating>(r, 2); }, -4245,
     2, 2, 1200, true, true},
    {"NC 2", [](CalculateRoutine* r) { return make<NC>(r, -4251, 2); }, -4251, 2, 2, 1200, true,
     false},
    {"NC 10", [](CalculateRoutine* r) { return make<NC>(r, -4254, 10); }, -4254, 10, 4, 1200,
     false, true},
    {"Ns 10", [](CalculateRoutine* r) { return make<Ns>(r, -4263, 10); }, -4263, 10, 4, 1200,
     false, true},
};

TEST(CalculatorTest, BindingsAnswerTheEngineQuestions) {
  CalculateRoutine routine;
  for (const Binding& b : kBindings) {
    std::unique_ptr<Calculator> fresh = b.make(&routine);
    EXPECT_EQ(fresh->itemId(), b.itemId) << b.name;
    EXPECT_EQ(fresh->getObserver(), b.observer) << b.name;
    EXPECT_EQ(fresh->getIlluminant(), b.illuminant) << b.name;
    EXPECT_EQ(fresh->getColorSpace(), b.space) << b.name;
    EXPECT_EQ(b.make(&routine)->acceptObserver(2), b.accepts2) << b.name;
    EXPECT_EQ(b.make(&routine)->acceptObserver(10), b.accepts10) << b.name;
  }
}

TEST(CalculatorTest, AdoptingClassesKeepTheLastObserver) {
  CalculateRoutine routine;
  WI_CIE wi(&routine);
  EXPECT_TRUE(wi.acceptObserver(2));
  EXPECT_EQ(wi.getObserver(), 2);
  EXPECT_TRUE(wi.acceptObserver(10));
  EXPECT_EQ(wi.getObserver(), 10);

  // E313-96 yellowness adopts only while its observer is still 2°.
  YI_ASTM_E313_96 yi(&routine, 2);
  EXPECT_TRUE(yi.acceptObserver(10));
  EXPECT_EQ(yi.getObserver(), 10);
  EXPECT_FALSE(yi.acceptObserver(2));
  EXPECT_EQ(yi.getObserver(), 10);
}

TEST(CalculatorTest, OpacityHazeAndAdamsNickersonPassTheSecondValue) {
  CalculateRoutine routine;
  const double values[3] = {12.0, 34.5, 67.0};
  Opacity opacity(&routine, 2901);
  Haze haze(&routine, 1);
  AdamsNickerson an(&routine, 2460);
  IndexCalculator* calculators[] = {&opacity, &haze, &an};
  for (IndexCalculator* c : calculators) {
    double result = 0.0;
    EXPECT_TRUE(c->calculate(values, &result));
    EXPECT_EQ(result, 34.5);
  }
}

TEST(CalculatorTest, NcAndNsRejectIdsOutsideTheirRange) {
  CalculateRoutine routine;
  const double lch[3] = {50.0, 20.0, 30.0};
  double result = 7.0;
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
  double expected[2];
  ASSERT_EQ(routine.Cal_WIc(yxy, whiteYxy, 1, expected), 1);
  double result = 0.0;
  WI_CIE wi(&routine);
  ASSERT_TRUE(wi.calculate(yxy, &result));
  EXPECT_EQ(result, expected[0]);
  Tint_CIE tint(&routine);
  ASSERT_TRUE(tint.calculate(yxy, &result));
  EXPECT_EQ(result, expected[1]);

  // Berger whiteness with the widened single-precision coefficients of the 2° observer.
  WI_BERGER berger(&routine);
  berger.acceptObserver(2);
  double bergerExpected = 0.0;
  routine.Cal_WIb(xyz, &bergerExpected, 3.4000000953674316, 3.8949999809265137);
  ASSERT_TRUE(berger.calculate(xyz, &result));
  EXPECT_EQ(result, bergerExpected);

  // Rz under D65 is the third output of the filter-value formula.
  RxRyRz_Rz rz(&routine, kIlluminantD65);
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
  for (int i = 0; i < 43; ++i) refl[i] = 20000.0 + 1000.0 * i;
  double out3[3];
  ASSERT_EQ(routine.Cal_Status('T', refl, out3), 1);
  double result = 0.0;
  Density green(&routine, 3042);
  ASSERT_TRUE(green.calculate(refl, &result));
  EXPECT_EQ(result, out3[1]);

  const double target[3] = {50.0, 20.0, 40.0};
  const double sample[3] = {51.0, 21.0, 42.0};
  const double white2[3] = {98.072, 100.0, 118.225};
  double nc = 0.0;
  double grade = 0.0;
  ASSERT_EQ(routine.Cal_NC(target, sample, &nc, white2), 1);
  ASSERT_EQ(routine.Cal_NC_Grade(nc, &grade), 1);
  NC value(&routine, -4251, 2);
  ASSERT_TRUE(value.calculate(sample, target, &result));
  EXPECT_EQ(result, nc);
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
  Melanin melanin(&routine);
  ASSERT_TRUE(melanin.calculate(flat, &result));
  EXPECT_NEAR(result, 0.0, 1e-9);
  SO2 so2(&routine);
  result = 7.0;
  EXPECT_FALSE(so2.calculate(flat, &result));
  EXPECT_EQ(result, 7.0);

  // A zero reflectance inside 500-700 nm has no absorbance: no value.
  double holed[43];
  for (double& v : holed) v = 12000.0;
  holed[20] = 0.0;  // 560 nm
  EXPECT_FALSE(melanin.calculate(holed, &result));
  // Outside the band it does not matter.
  holed[20] = 12000.0;
  holed[5] = 0.0;  // 410 nm
  EXPECT_TRUE(melanin.calculate(holed, &result));
}

}  // namespace
}  // namespace tintrate
