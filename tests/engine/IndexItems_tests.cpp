// The index-calculator binding: every calculator route against its calculator applied to the
// same values, the source condition and the fallback, stale and missing input, Ganz parameters
// per record, Adams-Nickerson values, opacity and the staining grade.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calculators/Calculator.h"
#include "engine/EngineTestSupport.h"
#include "engine/IndexBinding.h"

namespace {

namespace tc = tintrate;
using enginetest::Direct;
using enginetest::Engine;
using enginetest::item;
using enginetest::qcSetup;
using enginetest::qcSpectrum;
using enginetest::select;
using enginetest::spectrum;
using tintrate::kInvalidValue;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;

// Both specimens with the two records of qcSetup, under `observer` with D65 / A / C.
void enterQc(CalculateManager& m, int observer) {
  // D65, A and C become conditions 1, 2 and 3, the number an id carries in its ten thousands:
  // 12201 asks for code 2201 under D65, 32201 under C.
  select(m, observer, {4, 1, 2});
  const auto t0 = qcSpectrum(true, 0);
  const auto t1 = qcSpectrum(true, 1);
  const auto s0 = qcSpectrum(false, 0);
  const auto s1 = qcSpectrum(false, 1);
  m.setSpecimenData(kTarget, 1, 10, 360, 780, 0, t0, 0, &t1);
  m.setSpecimenData(kSample, 1, 10, 360, 780, 0, s0, 0, &s1);
}

// Exact comparison for the invalid value, double comparison otherwise.
void expectSame(double actual, double expected, const std::string& what) {
  if (expected == kInvalidValue) {
    EXPECT_EQ(actual, kInvalidValue) << what;
  } else {
    // This allows four units in the last place, as the engine and the test may reach a value by
    // different sequences of operations.
    EXPECT_DOUBLE_EQ(actual, expected) << what;
  }
}

// The values a calculator takes for a spectrum in percent, computed with the formulas directly
// under the calculator's own observer and illuminant (the 43 stored reflectances for space 0).
std::vector<double> inputOf(CalculateManager& m, tc::Calculator& c,
                            const std::vector<double>& percent) {
  // Reflectances are stored as percent times 1000, so 50 % is handed over as 50000. The other
  // spaces take plain percent because Direct applies the same factor itself.
  if (c.getColorSpace() == tc::kSpaceSpectrum) {
    std::vector<double> r;
    for (double p : percent) r.push_back(p * 1000.0);
    return r;
  }
  // The table is chosen by the calculator and not by the engine's conditions. Callers therefore
  // run acceptObserver first, before the calculator is asked for its observer.
  Direct d(m, c.getObserver(), c.getIlluminant());
  return d.space(c.getColorSpace(), percent);
}

// A false return counts as the invalid value, whatever the calculator may have left in v.
double valueOf(tc::IndexCalculator& c, const std::vector<double>& in) {
  double v = kInvalidValue;
  return c.calculate(in.data(), &v) ? v : kInvalidValue;
}

// Turns a constructor call into a plain function, so that a table can pair a code with its
// calculator: single<tc::WI_ASTM_E313_96, 2207, 2> builds WI_ASTM_E313_96(f, 2207, 2).
template <class C, int... Args>
std::unique_ptr<tc::IndexCalculator> single(CalculateRoutine* f) {
  return std::make_unique<C>(f, Args...);
}
// The same for calculators that take both specimens. The return type is the two-specimen base
// class, whose calculate needs sample and target values.
template <class C, int... Args>
std::unique_ptr<tc::IndexDiffCalculator> pair(CalculateRoutine* f) {
  return std::make_unique<C>(f, Args...);
}

// Each code is computed twice, by the engine through calculateItem and by a calculator of the
// test's own on values from inputOf. A wrong space, observer, illuminant or record in the engine's
// route shows up as a different number.
TEST(IndexItemsTest, EverySingleSpecimenRouteEqualsItsCalculatorOnTheSameValues) {
  struct Case {
    int code;
    std::unique_ptr<tc::IndexCalculator> (*make)(CalculateRoutine*);
  };
  const Case kCases[] = {
      {2201, single<tc::WI_CIE, 2201>},
      {2202, single<tc::WI_ASTM, 2202>},
      {2203, single<tc::WI_Hunter, 2203>},
      {2204, single<tc::WI_TAUBE, 2204>},
      {2205, single<tc::WI_STENSBY, 2205>},
      {2206, single<tc::WI_BERGER, 2206>},
      {2207, single<tc::WI_ASTM_E313_96, 2207, 2>},
      {2208, single<tc::WI_ASTM_E313_96, 2208, 3>},
      {2209, single<tc::WI_ASTM_E313_96, 2209, 4>},
      {2301, single<tc::YI_D1925, 2301>},
      {2302, single<tc::YI_ASTM_E313_73, 2302>},
      {2303, single<tc::YI_ASTM_E313_96, 2303, 2>},
      {2304, single<tc::YI_ASTM_E313_96, 2304, 4>},
      {2305, single<tc::YI_DIN_6167, 2305, 2>},
      {2306, single<tc::YI_DIN_6167, 2306, 4>},
      {2350, single<tc::Melanin, 2350>},
      {2351, single<tc::OxHemoglobin, 2351>},
      {2352, single<tc::ReHemoglobin, 2352>},
      {2354, single<tc::Hemoglobin, 2354>},
      {2355, single<tc::SO2, 2355>},
      {2400, single<tc::WB_E313, 2400>},
      {2601, single<tc::Tint_CIE, 2601>},
      {2607, single<tc::Tint_ASTM_E313_96, 2607, 2>},
      {2608, single<tc::Tint_ASTM_E313_96, 2608, 3>},
      {2609, single<tc::Tint_ASTM_E313_96, 2609, 4>},
      {2701, single<tc::StdDepth, 2701>},
      {2801, single<tc::Brightness_TAPPI, 2801>},
      {2802, single<tc::Brightness_ISO, 2802>},
      {3001, single<tc::RxRyRz_Rx, 3001, 2>},
      {3002, single<tc::RxRyRz_Rx, 3002, 4>},
      {3003, single<tc::RxRyRz_Rx, 3003, 1>},
      {3011, single<tc::RxRyRz_Ry, 3011, 2>},
      {3012, single<tc::RxRyRz_Ry, 3012, 4>},
      {3013, single<tc::RxRyRz_Ry, 3013, 1>},
      {3021, single<tc::RxRyRz_Rz, 3021, 2>},
      {3022, single<tc::RxRyRz_Rz, 3022, 4>},
      {3023, single<tc::RxRyRz_Rz, 3023, 1>},
      {3031, single<tc::Density, 3031>},
      {3032, single<tc::Density, 3032>},
      {3033, single<tc::Density, 3033>},
      {3041, single<tc::Density, 3041>},
      {3042, single<tc::Density, 3042>},
      {3043, single<tc::Density, 3043>},
  };
  // Under 2° most calculators read a cached space of one of the conditions; under 10° the 2°-only
  // ones fall back to their own table. Either way the value is the calculator's on those values.
  for (int observer : {2, 10}) {
    // A new engine for each observer, so that nothing cached under 2° can answer a request made
    // under 10°.
    Engine m;
    enterQc(*m, observer);
    CalculateRoutine f;
    int computed = 0;
    for (const Case& c : kCases) {
      const auto calculator = c.make(&f);
      // Has to come before inputOf, which picks its weighting table by the calculator's observer.
      calculator->acceptObserver(observer);
      // Guards the table above: a row whose code and constructor argument disagree would compare
      // two different indices.
      EXPECT_EQ(calculator->itemId(), c.code);
      for (int r = 0; r < 2; ++r) {
        const std::string what = "code " + std::to_string(c.code) + ", observer " +
                                 std::to_string(observer) + ", record " + std::to_string(r);
        const double t = valueOf(*calculator, inputOf(*m, *calculator, qcSpectrum(true, r)));
        const double s = valueOf(*calculator, inputOf(*m, *calculator, qcSpectrum(false, r)));
        // Only target values are counted, so the 43 codes with two records each can reach at most
        // 86.
        computed += t != kInvalidValue ? 1 : 0;
        // The calculator fixes its own condition: the condition named in the id does not matter.
        expectSame(item(*m, true, r, 10000 + c.code), t, what + ", target");
        expectSame(item(*m, false, r, 30000 + c.code), s, what + ", sample");
        // The invalid value is a marker and must not enter the subtraction; one invalid side makes
        // the whole difference invalid.
        const double d = (t == kInvalidValue || s == kInvalidValue) ? kInvalidValue : s - t;
        // For code 2201 this is id -22201. The sign asks for sample minus target, which is defined
        // for the sample side only.
        expectSame(item(*m, false, r, -20000 - c.code), d, what + ", difference");
        EXPECT_EQ(item(*m, true, r, -10000 - c.code), kInvalidValue) << what;
        // Asked again under another condition and after the difference, the value must be
        // unchanged, so neither the cache nor the difference has disturbed it.
        expectSame(item(*m, false, r, 10000 + c.code), s, what + ", sample again");
      }
    }
    // Without this the test would also pass if the engine and the calculators both returned the
    // invalid value for everything.
    EXPECT_GT(computed, 40) << "most indices give values for these spectra";
  }
}

// These indices rate the sample against the target, so there is no value for a single specimen.
// The codes are negative and are added to the condition: -20000 + (-4231) gives id -24231.
TEST(IndexItemsTest, EveryTwoSpecimenRouteEqualsItsCalculatorOnTheSameValues) {
  struct Case {
    int code;
    std::unique_ptr<tc::IndexDiffCalculator> (*make)(CalculateRoutine*);
    // Set for -4235 and -4236, which have no calculator of their own: they take the value of -4231
    // or -4232 and pass it through stainingGrade.
    bool grade;  // the staining grade of the value
  };
  const Case kCases[] = {
      {-4231, pair<tc::StainTest, -4231, 2>, false},
      {-4232, pair<tc::StainTest, -4232, 4>, false},
      {-4235, pair<tc::StainTest, -4231, 2>, true},
      {-4236, pair<tc::StainTest, -4232, 4>, true},
      {-4241, pair<tc::GreyScale, -4241, 2>, false},
      {-4242, pair<tc::GreyScale, -4242, 4>, false},
      {-4245, pair<tc::GreyScaleRating, -4245, 2>, false},
      {-4246, pair<tc::GreyScaleRating, -4246, 4>, false},
      {-4251, pair<tc::NC, -4251, 2>, false},
      {-4252, pair<tc::NC, -4252, 2>, false},
      {-4253, pair<tc::NC, -4253, 10>, false},
      {-4254, pair<tc::NC, -4254, 10>, false},
      {-4261, pair<tc::Ns, -4261, 2>, false},
      {-4262, pair<tc::Ns, -4262, 2>, false},
      {-4263, pair<tc::Ns, -4263, 10>, false},
      {-4264, pair<tc::Ns, -4264, 10>, false},
  };
  for (int observer : {2, 10}) {
    Engine m;
    enterQc(*m, observer);
    CalculateRoutine f;
    for (const Case& c : kCases) {
      const auto calculator = c.make(&f);
      calculator->acceptObserver(observer);
      for (int r = 0; r < 2; ++r) {
        const std::string what = "code " + std::to_string(c.code) + ", observer " +
                                 std::to_string(observer) + ", record " + std::to_string(r);
        const auto t = inputOf(*m, *calculator, qcSpectrum(true, r));
        const auto s = inputOf(*m, *calculator, qcSpectrum(false, r));
        double v = kInvalidValue;
        // The sample comes first and the target second; swapping them would rate the target
        // against the sample.
        if (!calculator->calculate(s.data(), t.data(), &v)) v = kInvalidValue;
        if (c.grade) v = tintrate::engine::stainingGrade(v);
        expectSame(item(*m, false, r, -20000 + c.code), v, what);
        EXPECT_EQ(item(*m, true, r, -10000 + c.code), kInvalidValue) << what << ", target";
      }
      // Only differences exist: the positive code names nothing.
      EXPECT_EQ(item(*m, false, 0, 10000 - c.code), tintrate::kUnsetValue);
    }
  }
}

// The id names condition 1, which uses A, but CIE whiteness needs D65. The engine must look for a
// condition with D65 and otherwise integrate the spectrum itself, and both ways must give exactly
// the same number.
TEST(IndexItemsTest, D65CalculatorReadsTheConditionThatUsesD65OrFallsBackToTheSameNumber) {
  const auto s0 = qcSpectrum(false, 0);
  // A, D65: the CIE whiteness comes from the second condition's cached Yxy.
  Engine second;
  select(*second, 2, {1, 4});
  second->addSampleData(0, 1, 10, 360, 780, 0, s0);
  const double v = item(*second, false, 0, 12201);
  double yxy[3];
  // Condition indices count from 0 here and from 1 in item ids, so index 1 is the D65 condition.
  // 1300 is the Yxy space.
  for (int k = 0; k < 3; ++k) yxy[k] = second->readSpaceValue(1, 1300, 0, kSample, k);
  CalculateRoutine f;
  const double d65White2[3] = {95.047, 100.0, 108.883};
  // Cal_WIc compares the sample's chromaticity with that of the white, so the white point has to
  // be converted to Yxy as well.
  double whiteYxy[3];
  f.Cal_Yxy(d65White2, whiteYxy);
  double out[2];
  ASSERT_EQ(f.Cal_WIc(yxy, whiteYxy, 0, out), 1);
  EXPECT_EQ(v, out[0]);
  EXPECT_TRUE(second->cache().entry(1, 1300).computed(kSample));
  // The condition named in the id was not used: its Yxy entry is still empty.
  EXPECT_FALSE(second->cache().entry(0, 1300).computed(kSample));

  // A, C: no condition uses D65; the fallback integrates with the D65/2° table.
  Engine none;
  select(*none, 2, {1, 2});
  none->addSampleData(0, 1, 10, 360, 780, 0, s0);
  // Exact equality is intended. Whether the D65 values come from a condition or from the fallback
  // must not be visible in the result.
  EXPECT_EQ(item(*none, false, 0, 12201), v);
  // The fallback keeps its values out of the cache, where they would pass for Yxy values under A
  // or C.
  EXPECT_FALSE(none->cache().entry(0, 1300).computed(kSample));
  EXPECT_FALSE(none->cache().entry(1, 1300).computed(kSample));
}

// Tristimulus values hold for one observer and illuminant and cannot be integrated again. An index
// is therefore computed only if a condition already matches what its calculator needs; the
// fallback works from spectra alone.
TEST(IndexItemsTest, ColorimetricDataFeedOnlyAMatchingCondition) {
  const std::vector<double> xyz = {80.0, 85.0, 90.0};
  struct Case {
    const char* name;
    std::vector<int> illuminants;
    int id;
    bool computed;
  };
  const Case kCases[] = {
      {"ASTM whiteness with a C/2° condition", {2}, 12202, true},
      {"ASTM whiteness without a C condition: no fallback", {1}, 12202, false},
      {"CIE whiteness without a D65 condition: no fallback", {2}, 12201, false},
      {"brightness from colorimetric data", {2}, 12802, false},
      {"staining without a C condition", {1}, -14231, false},
  };
  for (const Case& c : kCases) {
    Engine m;
    select(*m, 2, c.illuminants);
    // The arguments are record 0, condition 1, observer 2°, the illuminant and tag 0, followed by
    // X, Y, Z.
    m->addTargetData(0, 1, 2, c.illuminants[0], 0, xyz);
    m->addSampleData(0, 1, 2, c.illuminants[0], 0, xyz);
    const double v = item(*m, false, 0, c.id);
    if (c.computed) {
      double expected = kInvalidValue;
      CalculateRoutine f;
      // Under C/2° the entered XYZ are already what the formula takes, so the expected value needs
      // no conversion.
      f.Cal_WIa(xyz.data(), &expected);
      EXPECT_EQ(v, expected) << c.name;
    } else {
      EXPECT_EQ(v, kInvalidValue) << c.name;
    }
  }
}

// Kind 3 at 1 nm from 380 to 780 nm gives 401 values instead of the 43-point grid. The codes are
// known, so the answer is the invalid value and not the unset one.
TEST(IndexItemsTest, SpectralCalculatorsRefuse401PointSpectra) {
  Engine m;
  select(*m, 2, {4});
  m->addSampleData(0, 3, 1, 380, 780, 0, std::vector<double>(401, 50.0));
  for (int id : {12801, 12802, 13031, 12350}) {
    EXPECT_EQ(item(*m, false, 0, id), kInvalidValue) << id;
  }
}

TEST(IndexItemsTest, NoValueFromMissingOrStaleInput) {
  // After clearSampleData the sample's whiteness of the old data is gone.
  Engine m;
  qcSetup(*m);
  // These requests also fill the cache. Without them the checks after clearSampleData could not
  // tell a dropped value from one that was never computed.
  ASSERT_NE(item(*m, false, 0, 12201), kInvalidValue);
  ASSERT_NE(item(*m, false, 0, -12201), kInvalidValue);
  ASSERT_NE(item(*m, false, 0, -14231), kInvalidValue);
  // Kept to show that clearing the sample leaves the target's own index unchanged.
  const double target = item(*m, true, 0, 12201);
  m->clearSampleData();
  EXPECT_EQ(item(*m, false, 0, 12201), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, -12201), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, -14231), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, -14235), kInvalidValue);
  EXPECT_EQ(item(*m, true, 0, 12201), target);

  // A two-specimen index without a target never reads an entry that was never computed.
  Engine lone;
  select(*lone, 2, {2});
  lone->addSampleData(0, 1, 10, 360, 780, 0, spectrum());
  EXPECT_EQ(item(*lone, false, 0, -14231), kInvalidValue);
  // Record 1 was entered on neither side, so this request lacks the sample as well as the target.
  EXPECT_EQ(item(*lone, false, 1, -14241), kInvalidValue);

  // The fallback of a later request whose conversion fails (X + Y + Z = 0) uses no scratch
  // values of the earlier one.
  Engine fallback;
  // With A as the only condition, the D65 whiteness has to take the fallback in both requests.
  select(*fallback, 2, {1});
  fallback->addSampleData(0, 1, 10, 360, 780, 0, spectrum());
  ASSERT_NE(item(*fallback, false, 0, 12201), kInvalidValue);
  fallback->clearSampleData();
  // A black spectrum gives X = Y = Z = 0, and the chromaticity would divide by their sum. The
  // failure has to reach the result; otherwise the whiteness of the earlier spectrum would be
  // returned.
  fallback->addSampleData(0, 1, 10, 360, 780, 0, std::vector<double>(43, 0.0));
  EXPECT_EQ(item(*fallback, false, 0, 12201), kInvalidValue);
}

// The grade is an item of the sample but depends on the target too, so entering a new target must
// discard it although the sample has not changed.
TEST(IndexItemsTest, NewTargetDataRecomputeTheStainingGrade) {
  Engine m;
  qcSetup(*m);
  CalculateRoutine f;
  tc::StainTest calculator(&f, -4231, 2);
  auto grade = [&](const std::vector<double>& target) {
    // Observer 2° and illuminant C, the condition that the StainTest calculator with code -4231
    // works under.
    Direct d(*m, 2, 2);
    double v = kInvalidValue;
    const auto s = d.lab(d.xyz(qcSpectrum(false, 0)));
    const auto t = d.lab(d.xyz(target));
    if (!calculator.calculate(s.data(), t.data(), &v)) v = kInvalidValue;
    return tintrate::engine::stainingGrade(v);
  };
  const double first = item(*m, false, 0, -14235);
  EXPECT_EQ(first, grade(qcSpectrum(true, 0)));
  const auto newTarget = spectrum(60.0, 0.6);
  m->addTargetData(0, 1, 10, 360, 780, 0, newTarget);
  // A different condition number from the first request, which makes no difference because the
  // calculator fixes its own.
  const double second = item(*m, false, 0, -24235);
  EXPECT_EQ(second, grade(newTarget));
  // Makes sure that the new target falls into another band; with equal grades a stale value would
  // go unnoticed.
  EXPECT_NE(second, first);
}

// Grades go in half steps from 1.0 to 5.0, and values beyond either end are held there. The step
// to 2.0 comes before 1.75: 1.74 still gives 1.5 but 1.745 gives 2.0. Exactly 0 counts as no
// value, whereas -0.5 gets the lowest grade.
TEST(IndexItemsTest, StainingGradeBands) {
  struct Case {
    double value;
    double grade;
  };
  const Case kCases[] = {
      {0.0, kInvalidValue}, {kInvalidValue, kInvalidValue},
      {-0.5, 1.0},          {1.2, 1.0},
      {1.249, 1.0},         {1.25, 1.5},
      {1.74, 1.5},          {1.745, 2.0},
      {2.24, 2.0},          {2.5, 2.5},
      {3.0, 3.0},           {3.74, 3.5},
      {4.24, 4.0},          {4.74, 4.5},
      {4.75, 5.0},          {12.0, 5.0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(tintrate::engine::stainingGrade(c.value), c.grade) << c.value;
  }
}

// The first two arguments of setGanzParameters are the sets of seven for records 0 and 1, and the
// flag is true for the sample and false for the target. A record without a set has no Ganz value
// even when its spectrum is present.
TEST(IndexItemsTest, GanzParametersAreGivenPerRecord) {
  const double p0[7] = {1.0, -1868.322, -3695.690, 1809.441, -1001.223, 748.366, 68.261};
  const double p1[7] = {1.2, -1800.0, -3600.0, 1750.0, -1000.0, 750.0, 70.0};
  const double q0[7] = {0.9, -1900.0, -3700.0, 1850.0, -990.0, 740.0, 65.0};
  Engine m;
  qcSetup(*m);  // 2°: Ganz (D65/10°) falls back to its own table
  // Uses the D65/10° table directly, the same one the engine has to fall back to under its 2°
  // conditions.
  Direct d(*m, 10, 4);
  CalculateRoutine& f = d.f;
  // Output 0 belongs to code 2210 and output 1 to code 2610; one formula call yields both.
  auto ganz = [&](bool target, int r, const double* p, int output) {
    double out[2];
    f.Cal_WI_Ganz(d.yxy(d.xyz(qcSpectrum(target, r))).data(), p, out);
    return out[output];
  };
  // Nothing given yet.
  EXPECT_EQ(item(*m, false, 0, 12210), kInvalidValue);
  // Record 0 of the sample only.
  m->setGanzParameters(p0, nullptr, true);
  EXPECT_DOUBLE_EQ(item(*m, false, 0, 12210), ganz(false, 0, p0, 0));
  EXPECT_DOUBLE_EQ(item(*m, false, 0, 22610), ganz(false, 0, p0, 1));
  EXPECT_EQ(item(*m, false, 1, 12210), kInvalidValue);
  EXPECT_EQ(item(*m, true, 0, 12210), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, -12210), kInvalidValue);  // no target parameters
  // Target parameters for both records; the difference exists where both sides have a value.
  m->setGanzParameters(q0, p1, false);
  EXPECT_DOUBLE_EQ(item(*m, true, 1, 12210), ganz(true, 1, p1, 0));
  EXPECT_DOUBLE_EQ(item(*m, false, 0, -12210), ganz(false, 0, p0, 0) - ganz(true, 0, q0, 0));
  // Target record 1 has parameters but sample record 1 has none, so there is nothing to subtract
  // from.
  EXPECT_EQ(item(*m, false, 1, -12210), kInvalidValue);
  EXPECT_EQ(item(*m, true, 0, -12210), kInvalidValue);
  // Clearing the sample forgets its parameters, also for new data.
  m->clearSampleData();
  m->addSampleData(0, 1, 10, 360, 780, 0, qcSpectrum(false, 0));
  EXPECT_EQ(item(*m, false, 0, 12210), kInvalidValue);
  // Only record 1 receives parameters; the null pointer for record 0 must not bring back the set
  // it had before the clear.
  m->setGanzParameters(nullptr, p1, true);
  EXPECT_EQ(item(*m, false, 0, 12210), kInvalidValue);
  // The target's parameters outlive the clearing of the sample.
  EXPECT_DOUBLE_EQ(item(*m, true, 0, 12210), ganz(true, 0, q0, 0));
}

// Code 2460 repeats the value of 1702 bit for bit. The two percentages mirror each other around
// 100: with t = 7.0 and s = 6.8, code -2461 gives (1 - 0.2) * 100 = 80 and -2462 gives 120.
TEST(IndexItemsTest, AdamsNickersonValuesAndPercentages) {
  Engine m;
  qcSetup(*m);  // C is the third condition: the Munsell value under C/2°
  for (int r = 0; r < 2; ++r) {
    const double t = item(*m, true, r, 11702);
    const double s = item(*m, false, r, 11702);
    ASSERT_NE(t, kInvalidValue);
    ASSERT_NE(s, kInvalidValue);
    EXPECT_EQ(item(*m, true, r, 12460), t);
    EXPECT_EQ(item(*m, false, r, 12460), s);
    EXPECT_DOUBLE_EQ(item(*m, false, r, -12460), s - t);
    EXPECT_DOUBLE_EQ(item(*m, false, r, -12461), (1.0 - (t - s)) * 100.0);
    EXPECT_DOUBLE_EQ(item(*m, false, r, -32462), (1.0 - (s - t)) * 100.0);
    EXPECT_EQ(item(*m, true, r, -12461), kInvalidValue);
  }
  // The percentages compare two specimens, so the positive code is unknown and the output keeps
  // its unset value.
  EXPECT_EQ(item(*m, false, 0, 12461), tintrate::kUnsetValue);  // names nothing
  m->clearTargetData();
  EXPECT_EQ(item(*m, false, 0, -12461), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, -12460), kInvalidValue);
}

// Opacity is Y of record 1 over Y of record 0 in percent, 20 / 80 * 100 = 25. It needs exactly two
// valid records, tagged 401 and 402 in that order, and both report the same value.
TEST(IndexItemsTest, OpacityOfTheTaggedPair) {
  struct Record {
    int tag;
    double y;  // kInvalidValue: a record that is not valid
  };
  struct Case {
    const char* name;
    std::vector<Record> records;
    double expected;
  };
  const Case kCases[] = {
      {"Y 80 and 20", {{401, 80.0}, {402, 20.0}}, 25.0},
      {"tags swapped", {{402, 80.0}, {401, 20.0}}, kInvalidValue},
      {"one tag missing", {{401, 80.0}, {7, 20.0}}, kInvalidValue},
      {"three records", {{401, 80.0}, {402, 20.0}, {403, 20.0}}, kInvalidValue},
      {"Y of record 0 is 0", {{401, 0.0}, {402, 20.0}}, kInvalidValue},
      {"record 0 not valid", {{401, kInvalidValue}, {402, 20.0}}, kInvalidValue},
  };
  for (const Case& c : kCases) {
    Engine m;
    select(*m, 2, {2});
    for (int r = 0; r < static_cast<int>(c.records.size()); ++r) {
      // A flat spectrum of Y percent; a record entered valid and then not valid keeps its tag.
      const Record& rec = c.records[r];
      // For the record that turns invalid, this first spectrum is a trap: if it were still used,
      // the result would be 20 / 50 * 100 = 40.
      m->addSampleData(r, 1, 10, 360, 780, rec.tag, std::vector<double>(43, 50.0));
      if (rec.y == kInvalidValue) {
        m->addSampleData(r, 1, 10, 360, 780, rec.tag, std::vector<double>(43, kInvalidValue));
      } else {
        m->addSampleData(r, 1, 10, 360, 780, rec.tag, std::vector<double>(43, rec.y));
      }
    }
    for (int r = 0; r < 2; ++r) {
      const double v = item(*m, false, r, 12901);
      if (c.expected == kInvalidValue) {
        EXPECT_EQ(v, kInvalidValue) << c.name << ", record " << r;
      } else {
        // Y comes from integrating a flat spectrum and may differ from the nominal percentage by
        // rounding, hence the tolerance.
        EXPECT_NEAR(v, c.expected, 1e-9) << c.name << ", record " << r;
      }
    }
  }
}

TEST(IndexItemsTest, OpacityFromColorimetricDataAndItsDifference) {
  Engine m;
  select(*m, 2, {2, 1});
  // Y exactly 80 and 20 under C (condition 1), 80 and 40 for the target.
  m->addSampleData(0, 1, 2, 2, 401, {76.0, 80.0, 90.0});
  m->addSampleData(1, 1, 2, 2, 402, {19.0, 20.0, 22.0});
  m->addTargetData(0, 1, 2, 2, 401, {76.0, 80.0, 90.0});
  m->addTargetData(1, 1, 2, 2, 402, {38.0, 40.0, 44.0});
  EXPECT_EQ(item(*m, false, 0, 12901), 25.0);
  // Condition 2 is A, but code 2901 reads the C condition whatever the id names.
  EXPECT_EQ(item(*m, false, 1, 22901), 25.0);
  EXPECT_EQ(item(*m, true, 1, 12901), 50.0);
  // Sample 20 / 80 gives 25 and target 40 / 80 gives 50, so the difference is -25. The Y values
  // are used as entered, without integration, which allows exact comparison.
  EXPECT_EQ(item(*m, false, 0, -12901), -25.0);
  EXPECT_EQ(item(*m, true, 0, -12901), kInvalidValue);
  // Under A (2902) the data were not entered for the A condition, and cannot be integrated.
  EXPECT_EQ(item(*m, false, 0, 12902), kInvalidValue);
}

}  // namespace
