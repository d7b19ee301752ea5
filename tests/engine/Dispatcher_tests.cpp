// The dispatcher's own routes: reflectance at a wavelength, the Y rule, the linear grades, and
// the ids it leaves alone.
#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"

namespace {

using enginetest::Engine;
using enginetest::item;
using enginetest::qcSetup;
using enginetest::select;
using enginetest::spectrum;
using tintrate::kInvalidValue;
using tintrate::kUnsetValue;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;

// A flat spectrum in percent with one value changed at `nm`.
std::vector<double> flat(double percent, int nm = 0, double atNm = 0.0) {
  // A non-zero nm must lie in 360..780, since the index is not checked: 450 gives (450 - 360) / 10
  // = 9. The default 0 leaves the spectrum flat.
  std::vector<double> v(43, percent);
  if (nm != 0) v[(nm - 360) / 10] = atNm;
  return v;
}

// For these ids the number itself is the wavelength in nm, and a negative id asks for sample minus
// target at that wavelength.
TEST(DispatcherTest, ReflectanceAtAWavelength) {
  struct Case {
    const char* name;
    double target450, sample450;  // percent at 450 nm
    bool forTarget;
    int id;
    double expected;
  };
  // A reading of -1.5 % passes and -2.5 % counts as missing. A difference needs both readings and
  // at least one above 0: 30 - (-1) = 31 is given, -1 - 0 is not. Wavelengths round down to the
  // grid, so 789 gives index 42, or 780 nm. For 359, (359 - 360) / 10 is 0 in integer division, so
  // the range has to be tested on the wavelength and not on the index.
  const Case kCases[] = {
      {"target reading", 45.0, 30.0, true, 450, 45.0},
      {"455 nm reads the 450 nm value", 45.0, 30.0, true, 455, 45.0},
      {"sample reading", 45.0, 30.0, false, 450, 30.0},
      {"slightly negative reading", -1.5, 30.0, true, 450, -1.5},
      {"below -2 %: no reading", -2.5, 30.0, true, 450, kInvalidValue},
      {"difference", 45.0, 30.0, false, -450, -15.0},
      {"difference on the target side", 45.0, 30.0, true, -450, kInvalidValue},
      {"difference of two non-positive", 0.0, -1.0, false, -450, kInvalidValue},
      {"difference with one positive", -1.0, 30.0, false, -450, 31.0},
      {"difference with no reading", -2.5, 30.0, false, -450, kInvalidValue},
      {"359 nm addresses nothing", 45.0, 30.0, true, 359, kInvalidValue},
      {"301 nm addresses nothing", 45.0, 30.0, true, 301, kInvalidValue},
      {"789 nm reads 780 nm", 45.0, 30.0, true, 789, 20.0},
      {"790 nm addresses nothing", 45.0, 30.0, true, 790, kInvalidValue},
      {"799 nm addresses nothing", 45.0, 30.0, false, -799, kInvalidValue},
  };
  for (const Case& c : kCases) {
    Engine m;
    m->addTargetData(0, 1, 10, 360, 780, 0, flat(20.0, 450, c.target450));
    m->addSampleData(0, 1, 10, 360, 780, 0, flat(20.0, 450, c.sample450));
    EXPECT_DOUBLE_EQ(item(*m, c.forTarget, 0, c.id), c.expected) << c.name;
  }
}

TEST(DispatcherTest, WavelengthNeedsAValidRecord) {
  Engine m;
  // The invalid value sits at 360 nm, and it still blocks the reading at 450 nm: validity belongs
  // to the record, not to a single wavelength.
  std::vector<double> bad = flat(20.0);
  bad[0] = kInvalidValue;
  m->addTargetData(0, 1, 10, 360, 780, 0, bad);
  m->addTargetData(1, 1, 20, 360, 780, 0, flat(20.0));  // pitch 20: nothing written
  EXPECT_EQ(item(*m, true, 0, 450), kInvalidValue);
  EXPECT_EQ(item(*m, true, 1, 450), kInvalidValue);
}

// With tristimulus input, Y is reported under the 2° observer and refused under 10°, as is its
// difference, while x (11302) is still given. Unit 1 divides Y by 3.426: 34.26 becomes 10.
TEST(DispatcherTest, YRule) {
  struct Case {
    const char* name;
    int observer;
    int brightnessUnit;
    bool tristimulus;
    int id;
    double expected;
  };
  const double y = 34.26;
  const Case kCases[] = {
      {"2°, cd/m²", 2, 0, true, 11301, y},
      {"2°, foot-lamberts", 2, 1, true, 11301, 10.0},
      {"2°, foot-lamberts, difference", 2, 1, true, -11301, 0.0},
      {"10°, tristimulus", 10, 0, true, 11301, kInvalidValue},
      {"10°, tristimulus, difference", 10, 0, true, -11301, kInvalidValue},
      {"10°, foot-lamberts not applied", 10, 1, true, 11302, 0.3},
  };
  for (const Case& c : kCases) {
    Engine m;
    select(*m, c.observer, {4});
    m->setBrightnessUnit(c.brightnessUnit);
    // X, Y, Z with x = 0.3: X = 0.3 S, Y = y, Z = S - X - Y with S = y / 0.3 × 0.3 / 0.3.
    const double s = y / 0.34;
    // The sum s = 34.26 / 0.34 is about 100.76, so XYZ is about 30.23, 34.26, 36.28 and the
    // chromaticity is x = 0.3, y = 0.34. Target and sample share it, which makes the Y difference
    // 0.
    const std::vector<double> xyz = {0.3 * s, y, s - 0.3 * s - y};
    m->addTargetData(0, 1, 0, 0, 0, xyz);
    m->addSampleData(0, 1, 0, 0, 0, xyz);
    EXPECT_NEAR(item(*m, false, 0, c.id), c.expected, 1e-12) << c.name;
  }
}

TEST(DispatcherTest, LinearGradesFromReflectance) {
  // Default coefficients of the customisation file.
  const double wetCgv50 =
      ((-0.675 * 50 + 46.475) + (-0.713 * 50 + 50.439) + (-0.725 * 50 + 52.979)) / 3.0;
  // The dry grade at 50 % is (29.703 + 33.314 + 36.945) / 3, about 33.32; the wet one above is
  // about 14.75. Flat spectra make the result independent of the wavelengths at which the lines
  // are read.
  const double dryCgv50 =
      ((-0.859 * 50 + 72.653) + (-0.926 * 50 + 79.614) + (-0.992 * 50 + 86.545)) / 3.0;
  struct Case {
    const char* name;
    double targetPercent, samplePercent;
    bool forTarget;
    int id;
    double expected;
  };
  // Ash is one line in the reflectance: at 50 % it is -2.15 + 3.57 = 1.42 wet and 3.75 dry. In a
  // difference the constant cancels, leaving -0.043 * (50 - 40) = -0.43. A zero reflectance gives
  // no grade, rather than the constant 3.57, and so no difference either.
  const Case kCases[] = {
      {"wet CGV", 40.0, 50.0, false, 12356, wetCgv50},
      {"dry CGV, third condition", 40.0, 50.0, false, 32357, dryCgv50},
      {"wet ash", 40.0, 50.0, false, 12358, -0.043 * 50 + 3.57},
      {"dry ash of the target", 50.0, 40.0, true, 12359, -0.043 * 50 + 5.9},
      {"wet ash, zero reflectance", 40.0, 0.0, false, 12358, kInvalidValue},
      {"difference", 40.0, 50.0, false, -12358, -0.043 * 10},
      {"difference on the target side", 40.0, 50.0, true, -12358, kInvalidValue},
      {"difference, target not computable", 0.0, 50.0, false, -12358, kInvalidValue},
  };
  for (const Case& c : kCases) {
    Engine m;  // no condition set: the grades need none
    m->addTargetData(0, 1, 10, 360, 780, 0, flat(c.targetPercent));
    m->addSampleData(0, 1, 10, 360, 780, 0, flat(c.samplePercent));
    EXPECT_NEAR(item(*m, c.forTarget, 0, c.id), c.expected, 1e-12) << c.name;
  }
}

TEST(DispatcherTest, AshReferenceOutsideTheGridGivesInvalid) {
  // This engine serves for its folder. The customisation file has to be written and closed before
  // `custom` is built on that folder, or its setting could be missed.
  Engine m;
  {
    FILE* f = std::fopen((m.folder.path() + "Kestrin.ctm").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#ASH_WET_REF = 800 ; out of the grid\n", f);
    std::fclose(f);
  }
  CalculateManager custom(m.folder.path());
  custom.addSampleData(0, 1, 10, 360, 780, 0, flat(50.0));
  // The wet reference of 800 nm lies past the last grid point at 780 nm; the dry ash has its own
  // reference and still works.
  EXPECT_EQ(item(custom, false, 0, 12358), kInvalidValue);
  EXPECT_NE(item(custom, false, 0, 12359), kInvalidValue);
}

TEST(DispatcherTest, IdsThatNameNothingLeaveTheValue) {
  Engine m;
  qcSetup(*m);
  // An id that names nothing is a success that writes nothing, unlike a known item without a
  // result, which stores kInvalidValue. For example, 41101 would need a fourth condition. A null
  // result pointer is accepted as well.
  const int kIds[] = {1101,  -1101, 11121, 12501,  41101, -41101, 11100, 11000,
                      11651, 11204, 10950, -14031, 15000, 300,    12160};
  for (int id : kIds) {
    double v = kUnsetValue;
    EXPECT_TRUE(m->calculateItem(0, 0, id, &v));
    EXPECT_EQ(v, kUnsetValue) << id;
  }
  EXPECT_TRUE(m->calculateItem(0, 0, 11101, nullptr));
}

TEST(DispatcherTest, DifferencesAreSampleOnly) {
  Engine m;
  qcSetup(*m);
  for (int id : {-11001, -11101, -11202, -11301, -11601, -11653, -16000, -16003, 22100}) {
    EXPECT_EQ(item(*m, true, 0, id), kInvalidValue) << id;
    EXPECT_NE(item(*m, false, 0, id), kInvalidValue) << id;
  }
}

// Both records of an id asked at once give what asking record 0 and then record 1 gives, from the
// same state: the same values, the same invalid values, and no value left unset.
TEST(DispatcherTest, PairOfRecordsMatchesOneRecordAtATime) {
  struct Case {
    const char* name;
    void (*prepare)(CalculateManager&);
  };
  const Case kCases[] = {
      {"both specimens, two records", [](CalculateManager& m) { qcSetup(m); }},
      {"record count 1",
       [](CalculateManager& m) {
         qcSetup(m);
         m.updateColorSpaceList(BANK_DEFAULT, 1);
       }},
      {"third condition not set",
       [](CalculateManager& m) {
         qcSetup(m);
         select(m, 2, {4, 1});
       }},
      {"sample cleared",
       [](CalculateManager& m) {
         qcSetup(m);
         m.clearSampleData();
       }},
      {"brightness in foot-lamberts",
       [](CalculateManager& m) {
         qcSetup(m);
         m.setBrightnessUnit(1);
       }},
  };
  const int kIds[] = {11001,  11101,  -11101, 21202,  -31203, 11301,  -11301, 11221,  -11123,
                      11603,  -11653, -11662, -16000, -16001, -16151, -16203, -26253, -16006,
                      -16102, -16020, -12130, 22100,  32100,  -16301, 12201,  11701,  -14005};
  for (const Case& c : kCases) {
    for (const bool target : {false, true}) {
      // Two engines with equal preparation, so that no result worked out for one way of asking can
      // serve the other. The ids run in sequence on the same two engines, so state carried over
      // from earlier ids is compared too.
      Engine pair;
      Engine single;
      c.prepare(*pair);
      c.prepare(*single);
      for (int id : kIds) {
        double p0 = kUnsetValue;
        double p1 = kUnsetValue;
        EXPECT_TRUE(pair->calculateItemPair(target ? 1 : 0, id, &p0, &p1));
        const double s0 = item(*single, target, 0, id);
        const double s1 = item(*single, target, 1, id);
        EXPECT_EQ(p0, s0) << c.name << ", target " << target << ", id " << id;
        EXPECT_EQ(p1, s1) << c.name << ", target " << target << ", id " << id;
        EXPECT_NE(p0, kUnsetValue) << c.name << ", id " << id;
      }
    }
  }
}

TEST(SettingsTest, ObserverAndIlluminantSelection) {
  Engine m;
  select(*m, 10, {4, 1});
  EXPECT_EQ(m->settings().observer, 10);
  EXPECT_EQ(m->settings().illuminant[0], 4);
  EXPECT_EQ(m->settings().illuminant[1], 1);
  EXPECT_EQ(m->settings().illuminant[2], 0);
  select(*m, 2, {});  // no illuminant: all unset, observer kept
  EXPECT_EQ(m->settings().observer, 10);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(m->settings().illuminant[c], 0) << c;
  m->setObserverAndIlluminant(nullptr, nullptr);  // nothing to read: nothing changes
  EXPECT_EQ(m->settings().observer, 10);
}

TEST(SettingsTest, ParametricFactorsAndParameters) {
  Engine m;
  float l = 0, c = 0, third = 0;
  m->setCmc(2.0f, 1.0f, 7.5f);
  m->getCmc(l, c, third);
  EXPECT_EQ(l, 2.0f);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(third, 1.0f);
  // The six arguments are kL, kC, kH of record 0 and then of record 1, so 6.0 lands in
  // deltaE94[1][2].
  m->setDeltaE94(1.5f, 2.5f, 3.5f, 4.0f, 5.0f, 6.0f);
  float kL = 0, kC = 0, kH = 0;
  m->getDeltaE94(kL, kC, kH);
  EXPECT_EQ(kL, 1.5f);
  EXPECT_EQ(kH, 3.5f);
  EXPECT_EQ(m->settings().deltaE94[1][2], 6.0f);
  EXPECT_EQ(m->settings().deltaE94[2][0], 1.0f);  // records 2..4 keep 1.0
  m->setDeltaE00(2.0f, 1.0f, 1.0f);
  m->getDeltaE00(kL, kC, kH);
  EXPECT_EQ(kL, 2.0f);
  EXPECT_EQ(m->settings().deltaE00[1][0], 1.0f);
  const double ganz[7] = {1, 2, 3, 4, 5, 6, 7};
  // The two pointers stand for records 0 and 1, and the flag false picks the target. The null
  // pointer leaves record 0 at its zeros, while ganzGiven is set for the specimen as a whole.
  m->setGanzParameters(nullptr, ganz, false);
  EXPECT_TRUE(m->settings().ganzGiven[kTarget]);
  EXPECT_FALSE(m->settings().ganzGiven[kSample]);
  EXPECT_EQ(m->settings().ganz[kTarget][1][6], 7.0);
  EXPECT_EQ(m->settings().ganz[kTarget][0][6], 0.0);
  // Clearing drops the given flag but not the numbers, so the flag, and not the stored values,
  // tells whether parameters were given.
  m->clearTargetData();
  EXPECT_FALSE(m->settings().ganzGiven[kTarget]);
  EXPECT_EQ(m->settings().ganz[kTarget][1][6], 7.0);  // the values stay
}

TEST(SettingsTest, SetSpecimenDataSetsTheRecordCountOnlyForAcceptedInput) {
  Engine m;
  select(*m, 2, {4});
  const std::vector<double> s = spectrum();
  // The count starts at 1, so the 2 read below must come from the accepted second record.
  m->updateColorSpaceList(BANK_DEFAULT, 1);
  m->setSpecimenData(kTarget, 1, 10, 360, 780, 0, s, 0, &s);
  EXPECT_EQ(m->settings().recordCount, 2);
  m->setSpecimenData(kTarget, 1, 10, 360, 780, 0, s, 0, nullptr);
  EXPECT_EQ(m->settings().recordCount, 1);
  const std::vector<double> empty;
  m->setSpecimenData(kTarget, 1, 10, 360, 780, 0, s, 0, &empty);
  EXPECT_EQ(m->settings().recordCount, 1);
  const std::vector<double> shortXyz = {1.0, 2.0};
  // Three refused calls: two values where XYZ needs three, then conditions 4 and 0, outside 1..3.
  // The first two offer a second record, so a count raised before the checks would show as 2.
  m->setSpecimenData(kSample, 1, 2, 4, 0, shortXyz, 0, &shortXyz);
  m->setSpecimenData(kSample, 4, 2, 4, 0, s, 0, &s);       // condition 4
  m->setSpecimenData(kSample, 0, 2, 4, 0, s, 0, nullptr);  // condition 0
  EXPECT_EQ(m->settings().recordCount, 1);
  EXPECT_FALSE(m->specimen(kSample).holdsRecords());
}

TEST(SettingsTest, OtherKindsClearTheSpecimen) {
  Engine m;
  qcSetup(*m);
  ASSERT_NE(item(*m, true, 0, 11101), kInvalidValue);
  // Kind 2 for record 0 clears the whole target, so the difference goes with it, while the
  // sample's own values stay.
  m->addTargetData(0, 2, 10, 360, 780, 0, spectrum());
  EXPECT_FALSE(m->specimen(kTarget).holdsRecords());
  EXPECT_EQ(item(*m, true, 0, 11101), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, -11101), kInvalidValue);
  EXPECT_NE(item(*m, false, 0, 11101), kInvalidValue);
}

}  // namespace
