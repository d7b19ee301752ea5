// Colour strength items: each compared with the CalculateRoutine member applied to the target's and
// the sample's reflectance, the strength-corrected CIELAB differences against the Kubelka-Munk
// correction evaluated here, and the invalid value for every record that cannot be computed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/EngineTestSupport.h"

namespace {

using enginetest::Direct;
using enginetest::Engine;
using enginetest::item;
using enginetest::qcSetup;
using enginetest::qcSpectrum;
using enginetest::select;
using enginetest::spectrum;
using tintrate::kInvalidValue;
using tintrate::kUnsetValue;

// Absolute bound, so a strength near 100 and a colour difference near 0 are held to the same 1e-9,
// which leaves room for rounding only.
constexpr double kTolerance = 1e-9;
constexpr int kIlluminantA = 1;
constexpr int kIlluminantC = 2;
constexpr int kIlluminantD65 = 4;

// Turns percent into the scale the strength members are called with, a thousand times larger: 50 %
// becomes 50000. The tristimulus helper takes percent, so the two forms must not be mixed.
std::vector<double> stored(const std::vector<double>& percent) {
  std::vector<double> r;
  for (double p : percent) r.push_back(p * 1000.0);
  return r;
}

// The strength-corrected difference `code` (4101 … 4114) of a sample from a target, both in
// percent: the sample's K/S scaled by 100 / apparent strength, back to reflectance, then CIELAB
// under C/2° or D65/10°.
double correctedDifference(CalculateManager& m, int code, const std::vector<double>& target,
                           const std::vector<double>& sample) {
  // Codes 4101 and 4105 to 4109 take C/2°; the rest, 4102 and 4110 to 4114, take D65/10°. The code
  // alone decides, so the condition number in an item id plays no part here.
  const bool c2 = code == 4101 || (code >= 4105 && code <= 4109);
  Direct d(m, c2 ? 2 : 10, c2 ? kIlluminantC : kIlluminantD65);
  const std::vector<double> t = stored(target);
  const std::vector<double> s = stored(sample);
  double S = 0.0;
  // A strength of zero would divide by zero below, and a negative one would make K/S negative, so
  // both count as not computable, like a failed call.
  if (d.f.Cal_Strength_apparent(t.data(), s.data(), &S) == 0 || S <= 0.0) return kInvalidValue;
  // 43 values cover 360 to 780 nm in steps of 10 nm: (780 - 360) / 10 + 1.
  std::vector<double> corrected(43);
  for (int k = 0; k < 43; ++k) {
    // K/S divides by the reflectance, so one value of zero or less at any wavelength invalidates
    // the whole difference.
    if (sample[k] <= 0.0) return kInvalidValue;
    const double R = sample[k] / 100.0;
    // Percent becomes a fraction first. With R = 0.5, K/S is 0.25 / 1 = 0.25; at an apparent
    // strength of 50 it is doubled to 0.5.
    const double ks = (1.0 - R) * (1.0 - R) / (2.0 * R) * 100.0 / S;
    // Inverse of the K/S formula, taking the smaller root because the other is never below 1. For
    // ks = 0.5 this gives 1.5 - sqrt(1.25) = 0.382, hence 38.2 %.
    corrected[k] = (1.0 + ks - std::sqrt(ks * (2.0 + ks))) * 100.0;
  }
  const auto lt = d.lab(d.xyz(target));
  const auto ls = d.lab(d.xyz(corrected));
  const double dL = ls[0] - lt[0];
  const double da = ls[1] - lt[1];
  const double db = ls[2] - lt[2];
  // Chroma is the distance from the neutral axis, so this is a difference of two lengths, not the
  // length of the (da, db) step.
  const double dC = std::hypot(ls[1], ls[2]) - std::hypot(lt[1], lt[2]);
  switch (code) {
    case 4101:
    case 4102:
      return std::sqrt(dL * dL + da * da + db * db);
    case 4105:
    case 4110:
      return dL;
    case 4106:
    case 4111:
      return dC;
    case 4107:
    case 4112:
      // Hue difference is what remains of the a*b* step once chroma is taken out: from (3, 4) to
      // (6, 8), 9 + 16 - 25 = 0. Rounding can push that remainder just below zero, hence fabs. The
      // result carries no sign.
      return std::sqrt(std::fabs(da * da + db * db - dC * dC));
    case 4108:
    case 4113:
      return da;
    default:
      // Reached by 4109 and 4114.
      return db;
  }
}

// 4103 and 4104 are left out because they are strengths, not corrected differences;
// routineStrength handles them.
const int kCorrectedCodes[] = {4101, 4102, 4105, 4106, 4107, 4108,
                               4109, 4110, 4111, 4112, 4113, 4114};

// The routine's value for a strength item kept under the first condition.
double routineStrength(int code, const std::vector<double>& target,
                       const std::vector<double>& sample) {
  // A fresh routine object with no observer or illuminant selected is enough, since these
  // strengths are computed from the two reflectances alone.
  CalculateRoutine f;
  const std::vector<double> t = stored(target);
  const std::vector<double> s = stored(sample);
  double v = kInvalidValue;
  short ok = 0;
  if (code >= 4000 && code <= 4030) {
    // The third argument is an index into the 43 values, and index 4 is 400 nm. Code 4005 gives
    // index 9, which is 450 nm; code 4030 gives index 34, which is 700 nm.
    ok = f.Cal_Strength_user(t.data(), s.data(), 4 + (code - 4000), &v);
  } else if (code == 4103) {
    ok = f.Cal_Strength_max(t.data(), s.data(), &v);
  } else if (code == 4104) {
    ok = f.Cal_Strength_apparent(t.data(), s.data(), &v);
  } else if (code == 4115) {
    ok = f.Cal_Strength_max_Wavelength(t.data(), s.data(), &v);
  }
  // A code that matches no branch leaves ok at 0 and so also yields the invalid value.
  return ok != 0 ? v : kInvalidValue;
}

// The routine's value for a tristimulus strength (4121 … 4124, 4221 … 4224) with a table.
double routineTristimulusStrength(Direct& d, int code, const std::vector<double>& target,
                                  const std::vector<double>& sample) {
  // Maps the last digit of the code to a slot of out: codes ending in 21 read the fourth slot, and
  // 22, 23 and 24 read the first three.
  const int output[4] = {3, 0, 1, 2};
  double out[4];
  short ok;
  if (code < 4200) {
    ok = d.f.Cal_Strength_XYZ(d.xyz(target).data(), d.xyz(sample).data(), out);
  } else {
    // The vectors returned by stored are temporaries that live until the end of this full
    // expression, so their pointers stay good during the call but not after it.
    ok = d.f.Cal_Strength_PseudoXYZ(stored(target).data(), stored(sample).data(), d.table, out);
  }
  // 4124 % 100 - 21 is 3, which selects out[2]; 4221 gives 0, which selects out[3].
  return ok != 0 ? out[output[code % 100 - 21]] : kInvalidValue;
}

TEST(StrengthItemsTest, KeptItemsAreTheRoutinesOfBothReflectances) {
  const int kCodes[] = {4000, 4005, 4017, 4030, 4103, 4104, 4115};
  Engine m;
  qcSetup(*m);
  for (int code : kCodes) {
    for (int r = 0; r < 2; ++r) {
      const double expected = routineStrength(code, qcSpectrum(true, r), qcSpectrum(false, r));
      // Without this check a routine that failed would make the comparisons below match invalid
      // against invalid and prove nothing.
      ASSERT_NE(expected, kInvalidValue) << code;
      // Kept under the first condition: the condition number has no effect.
      EXPECT_NEAR(item(*m, false, r, -10000 - code), expected, kTolerance) << code << " " << r;
      EXPECT_NEAR(item(*m, false, r, -30000 - code), expected, kTolerance) << code << " " << r;
      EXPECT_EQ(item(*m, true, r, -10000 - code), kInvalidValue) << code << " target side";
    }
  }
  // Code 4031 would mean index 35, or 710 nm. The expected result is the unset value, which keeps
  // an id that is no item apart from an item that cannot be computed.
  EXPECT_EQ(item(*m, false, 0, -14031), kUnsetValue);  // no strength beyond 700 nm
}

TEST(StrengthItemsTest, CorrectedDifferencesUnderTheirOwnIlluminant) {
  Engine m;
  qcSetup(*m);
  for (int code : kCorrectedCodes) {
    for (int r = 0; r < 2; ++r) {
      const double expected =
          correctedDifference(*m, code, qcSpectrum(true, r), qcSpectrum(false, r));
      ASSERT_NE(expected, kInvalidValue) << code;
      // Each id names condition 1, which is D65 in this setup, yet the expected value of 4101 or
      // 4105 is the one under C/2°.
      EXPECT_NEAR(item(*m, false, r, -10000 - code), expected, kTolerance) << code << " " << r;
    }
  }
  // The same correction evaluated under C/2° and under D65/10°.
  EXPECT_NE(item(*m, false, 0, -14101), item(*m, false, 0, -14102));
}

TEST(StrengthItemsTest, TristimulusStrengthsUnderTheRequestedCondition) {
  const int kCodes[] = {4121, 4122, 4123, 4124, 4221, 4222, 4223, 4224};
  for (int observer : {2, 10}) {
    Engine m;
    qcSetup(*m);
    // Replaces the conditions of qcSetup, so that condition 1 is D65 and condition 2 is A for both
    // observers. Direct must be built with the same pair.
    select(*m, observer, {kIlluminantD65, kIlluminantA, kIlluminantC});
    for (int c : {0, 1}) {
      Direct d(*m, observer, c == 0 ? kIlluminantD65 : kIlluminantA);
      for (int code : kCodes) {
        for (int r = 0; r < 2; ++r) {
          const double expected =
              routineTristimulusStrength(d, code, qcSpectrum(true, r), qcSpectrum(false, r));
          ASSERT_NE(expected, kInvalidValue) << code;
          // The ten-thousands carry the condition, counted from 1: c = 1 with code 4221 gives
          // -24221.
          const int id = -10000 * (c + 1) - code;
          EXPECT_NEAR(item(*m, false, r, id), expected, kTolerance) << id << " record " << r;
          EXPECT_EQ(item(*m, true, r, id), kInvalidValue) << id << " target side";
        }
      }
    }
  }
}

TEST(StrengthItemsTest, AnIdenticalSampleHasFullStrengthAndNoDifference) {
  Engine m;
  select(*m, 2, {kIlluminantD65, kIlluminantA});
  const std::vector<double> s = spectrum(3.0, 0.9);
  // The same spectrum fills both records of target and sample, so the items can be asked of record
  // 1.
  m->setSpecimenData(tintrate::engine::kTarget, 1, 10, 360, 780, 0, s, 0, &s);
  m->setSpecimenData(tintrate::engine::kSample, 1, 10, 360, 780, 0, s, 0, &s);
  // 4115 is missing because it is a wavelength and would not be 100 for identical spectra.
  const int kStrengths[] = {-14000, -14012, -14030, -14103, -14104, -14121, -14122,
                            -14123, -14124, -24221, -24222, -24223, -24224};
  for (int id : kStrengths) EXPECT_NEAR(item(*m, false, 1, id), 100.0, kTolerance) << id;
  // At a strength of 100 the K/S factor is 1, so the corrected sample is the target again.
  for (int code : kCorrectedCodes) {
    EXPECT_NEAR(item(*m, false, 1, -10000 - code), 0.0, kTolerance) << code;
  }
}

TEST(StrengthItemsTest, RecordsThatCannotBeComputed) {
  struct Case {
    const char* name;
    int id;
  };
  const Case kCases[] = {
      {"strength at 450 nm", -14005}, {"maximum strength", -14103},
      {"apparent strength", -14104},  {"wavelength of maximum", -14115},
      {"corrected ΔE C/2°", -14101},  {"corrected Δb* D65/10°", -14114},
      {"strength from XYZ", -24121},  {"strength from pseudo-XYZ", -24221},
  };
  Engine m;
  qcSetup(*m);
  // Record 0 of the sample is a failed measurement; record 1 stays computable.
  std::vector<double> failed = qcSpectrum(false, 0);
  // Only the 360 nm value is invalid, yet even the strength at 450 nm must fail: one invalid value
  // discards the whole record.
  failed[0] = kInvalidValue;
  m->addSampleData(0, 1, 10, 360, 780, 0, failed);
  for (const Case& c : kCases) {
    EXPECT_EQ(item(*m, false, 0, c.id), kInvalidValue) << c.name << ": record not valid";
    EXPECT_NE(item(*m, false, 1, c.id), kInvalidValue) << c.name << ": the other record";
    EXPECT_EQ(item(*m, false, 2, c.id), kInvalidValue) << c.name << ": outside the record count";
  }
  // Record 1 was computable just before, so a strength still kept from that time would show up in
  // the next loop.
  m->clearSampleData();
  for (const Case& c : kCases) {
    EXPECT_EQ(item(*m, false, 1, c.id), kInvalidValue) << c.name << ": after clearSampleData";
  }
}

TEST(StrengthItemsTest, ASampleReflectanceOfZeroInvalidatesTheCorrectionOfItsRecord) {
  Engine m;
  qcSetup(*m);
  std::vector<double> s0 = qcSpectrum(false, 0);
  s0[40] = 0.0;  // 760 nm: outside the apparent-strength range, inside the correction
  m->addSampleData(0, 1, 10, 360, 780, 0, s0);
  // Record 1 is checked beside record 0 to show that the zero affects its own record only.
  for (int code : kCorrectedCodes) {
    EXPECT_EQ(item(*m, false, 0, -10000 - code), kInvalidValue) << code;
    EXPECT_NEAR(item(*m, false, 1, -10000 - code),
                correctedDifference(*m, code, qcSpectrum(true, 1), qcSpectrum(false, 1)),
                kTolerance)
        << code;
  }
  // The uncorrected strengths at other wavelengths do not read 760 nm.
  EXPECT_NE(item(*m, false, 0, -14104), kInvalidValue);
}

TEST(StrengthItemsTest, ColorimetricSpecimensCarryNoReflectance) {
  Engine m;
  select(*m, 2, {kIlluminantD65});
  m->updateColorSpaceList(BANK_DEFAULT, 1);
  m->addTargetData(0, 1, 2, kIlluminantD65, 0, {40.0, 42.0, 45.0});
  m->addSampleData(0, 1, 10, 360, 780, 0, spectrum());
  // One spectral specimen: the preconditions hold, but the target's data record holds no
  // reflectance, so nothing can be computed from it.
  const int kIds[] = {-14005, -14101, -14103, -14104, -14115, -14121, -14221};
  for (int id : kIds) EXPECT_EQ(item(*m, false, 0, id), kInvalidValue) << id;
  m->clearSampleData();
  m->addSampleData(0, 1, 2, kIlluminantD65, 0, {30.0, 32.0, 35.0});
  for (int id : kIds) EXPECT_EQ(item(*m, false, 0, id), kInvalidValue) << id << " both XYZ";
}

TEST(StrengthItemsTest, ItemsNeedingAnIlluminantAreInvalidUnderAConditionNotSet) {
  // 4101 and 4105 use C/2° whatever the condition, but still require that the condition named in
  // the id is set.
  const int kCodes[] = {4101, 4102, 4105, 4114, 4121, 4124, 4221, 4224};
  Engine m;
  qcSetup(*m);  // D65, A, C
  // Condition 3 must work first; otherwise the invalid values after the new selection could have
  // another cause.
  for (int code : kCodes) EXPECT_NE(item(*m, false, 0, -30000 - code), kInvalidValue) << code;
  select(*m, 2, {kIlluminantD65, kIlluminantA});  // condition 3 is no longer set
  for (int code : kCodes) {
    EXPECT_EQ(item(*m, false, 0, -30000 - code), kInvalidValue) << code;
    EXPECT_NE(item(*m, false, 0, -10000 - code), kInvalidValue) << code;
  }
}

TEST(StrengthItemsTest, NewDataRecomputeTheKeptStrengths) {
  Engine m;
  qcSetup(*m);
  // Reading both items before the data change gives the engine a chance to keep them, which is
  // what makes the later comparison meaningful.
  const double before = item(*m, false, 0, -14005);
  const double xyzBefore = item(*m, false, 0, -24121);
  const std::vector<double> t = qcSpectrum(true, 0);
  const std::vector<double> s = spectrum(20.0, 0.8);
  m->addSampleData(0, 1, 10, 360, 780, 0, s);
  // Condition 2 of the setup is A, matching the -2 at the front of -24121.
  Direct a(*m, 2, kIlluminantA);
  EXPECT_NEAR(item(*m, false, 0, -14005), routineStrength(4005, t, s), kTolerance);
  EXPECT_NEAR(item(*m, false, 0, -24121), routineTristimulusStrength(a, 4121, t, s), kTolerance);
  // Shows that the new spectrum really changes the result, so that a stale value could not have
  // passed the checks above.
  EXPECT_NE(before, item(*m, false, 0, -14005));
  EXPECT_NE(xyzBefore, item(*m, false, 0, -24121));
}

// Items that load the scratch weighting table, asked in different orders in one request: every
// value is the one it has when asked alone.
TEST(StrengthItemsTest, TheOrderOfItemsDoesNotChangeTheirValues) {
  // Neighbouring ids need different observers or illuminants, so a table left over from one item
  // would distort the next.
  const int kIds[] = {-14101, -24121, -14102, -34221, 13051, -14110, -24224, 23052};
  double alone[std::size(kIds)];
  // A new engine for each id ensures that no earlier item has influenced the reference value.
  for (std::size_t i = 0; i < std::size(kIds); ++i) {
    Engine m;
    qcSetup(*m);
    alone[i] = item(*m, false, 1, kIds[i]);
    ASSERT_NE(alone[i], kInvalidValue) << kIds[i];
  }
  for (bool reversed : {false, true}) {
    Engine m;
    qcSetup(*m);
    for (std::size_t n = 0; n < std::size(kIds); ++n) {
      // Reversed, n = 0 picks the last of the eight ids, index 7, so each item gets a different
      // predecessor than in the forward pass.
      const std::size_t i = reversed ? std::size(kIds) - 1 - n : n;
      EXPECT_NEAR(item(*m, false, 1, kIds[i]), alone[i], kTolerance) << kIds[i];
    }
  }
}

}  // namespace
