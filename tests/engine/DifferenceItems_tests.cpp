// Difference items: per-record parameters, the metamerism index, DIN 6175 and the invalid value
// for every record whose inputs are not valid.
#include <gtest/gtest.h>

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
using tintrate::engine::kSample;
using tintrate::engine::kTarget;

constexpr double kTolerance = 1e-9;

// Every difference item and its components, under condition 2.
const int kDifferenceIds[] = {-26000, -26001, -26151, -26152, -26153, -26002, -26201,
                              -26202, -26203, -26003, -26251, -26252, -26253, -26004,
                              -26005, -26006, -26101, -26102, -26103, -26007, -26008,
                              -26010, -26020, -26021, -22130, 22100};

// setCmc takes l and c for record 0, then for record 1: here 2:1 and 1:1. The expected value is
// rebuilt from the spectra with the bare formulas and the record's own pair.
TEST(DifferenceItemsTest, CmcUsesEachRecordsOwnFactors) {
  Engine m;
  qcSetup(*m);
  m->setCmc(2.0f, 1.0f, 1.0f, 1.0f);
  Direct d(*m, 2, 4);
  CalculateRoutine& f = d.f;
  for (int r = 0; r < 2; ++r) {
    const auto t = d.lab(d.xyz(qcSpectrum(true, r)));
    const auto s = d.lab(d.xyz(qcSpectrum(false, r)));
    const double dLab[3] = {s[0] - t[0], s[1] - t[1], s[2] - t[2]};
    double dLCh[3];
    f.Cal_dLCH(d.lch(t).data(), d.lch(s).data(), dLab, dLCh);
    const float lc[2] = {r == 0 ? 2.0f : 1.0f, 1.0f};
    double dE = 0;
    double components[3];
    f.Cal_CMC(d.lch(t).data(), dLCh, lc, &dE, components);
    EXPECT_NEAR(item(*m, false, r, -16001), dE, kTolerance) << r;
    EXPECT_NEAR(item(*m, false, r, -16151), components[0], kTolerance) << r;
  }
  EXPECT_NE(item(*m, false, 0, -16001), item(*m, false, 1, -16001));
}

// Both items come from the same Cal_NBS on Yxy values; -16007 takes factor 100 and -16008 factor
// 200.
TEST(DifferenceItemsTest, NbsFactorsDifferOnlyByTheFactor) {
  Engine m;
  qcSetup(*m);
  Direct d(*m, 2, 4);
  const auto t = d.yxy(d.xyz(qcSpectrum(true, 0)));
  const auto s = d.yxy(d.xyz(qcSpectrum(false, 0)));
  double nbs100 = 0, nbs200 = 0;
  d.f.Cal_NBS(t.data(), s.data(), 100.0, &nbs100);
  d.f.Cal_NBS(t.data(), s.data(), 200.0, &nbs200);
  EXPECT_NEAR(item(*m, false, 0, -16007), nbs100, kTolerance);
  EXPECT_NEAR(item(*m, false, 0, -16008), nbs200, kTolerance);
}

// The leading digit of the id is the condition: 22100 compares condition 2 with condition 1. 12100
// would compare condition 1 with itself, and so gives kInvalidValue.
TEST(DifferenceItemsTest, MetamerismIndexBetweenTheFirstConditionAndConditionN) {
  Engine m;
  select(*m, 2, {4, 1});  // condition 3 not set
  const std::vector<double> t = qcSpectrum(true, 0);
  const std::vector<double> s = qcSpectrum(false, 0);
  m->setSpecimenData(kTarget, 1, 10, 360, 780, 0, t, 0, nullptr);
  m->setSpecimenData(kSample, 1, 10, 360, 780, 0, s, 0, nullptr);
  Direct d65(*m, 2, 4);
  Direct a(*m, 2, 1);
  double mi = 0;
  // Argument order matters: target and sample under condition 2 come first, then target and sample
  // under the reference condition 1.
  d65.f.Cal_MI(a.lab(a.xyz(t)).data(), a.lab(a.xyz(s)).data(), d65.lab(d65.xyz(t)).data(),
               d65.lab(d65.xyz(s)).data(), &mi);
  EXPECT_NEAR(item(*m, false, 0, 22100), mi, kTolerance);
  EXPECT_EQ(item(*m, false, 0, 12100), kInvalidValue);  // the first condition itself
  EXPECT_EQ(item(*m, false, 0, 32100), kInvalidValue);  // condition 3 not set
  EXPECT_EQ(item(*m, true, 0, 22100), kInvalidValue);   // sample only
  // A reference condition without an illuminant gives no index either.
  Engine n;
  n->setSpecimenData(kTarget, 1, 10, 360, 780, 0, t, 0, nullptr);
  n->setSpecimenData(kSample, 1, 10, 360, 780, 0, s, 0, nullptr);
  // Condition 2 has its illuminant here, so the missing index is due to the reference side alone.
  select(*n, 2, {20, 1});  // no table for 20: condition 1 stays unset
  EXPECT_EQ(item(*n, false, 0, 22100), kInvalidValue);
}

// The tag entered with sample record 0 selects the angle: 201 gives 25, 202 gives 45 and 203 gives
// 75. Another tag, such as 7 or 0, selects none and the item is invalid.
TEST(DifferenceItemsTest, Din6175FollowsTheSampleRecordZeroTag) {
  struct Case {
    int tag;
    int angle;  // 0: no value
  };
  const Case kCases[] = {{201, 25}, {202, 45}, {203, 75}, {7, 0}, {0, 0}};
  for (const Case& c : kCases) {
    Engine m;
    select(*m, 2, {4});
    const std::vector<double> t = qcSpectrum(true, 0);
    const std::vector<double> s0 = qcSpectrum(false, 0);
    const std::vector<double> s1 = qcSpectrum(false, 1);
    m->setSpecimenData(kTarget, 1, 10, 360, 780, 0, t, 0, &t);
    m->setSpecimenData(kSample, 1, 10, 360, 780, c.tag, s0, 0, &s1);
    if (c.angle == 0) {
      EXPECT_EQ(item(*m, false, 0, -16301), kInvalidValue) << c.tag;
      continue;
    }
    Direct d(*m, 2, 4);
    double out[2];
    // Cal_DIN6175 takes the sample first and the target second, the reverse of Cal_NBS and Cal_MI.
    d.f.Cal_DIN6175(d.lab(d.xyz(s0)).data(), d.lab(d.xyz(t)).data(), c.angle, out);
    EXPECT_NEAR(item(*m, false, 0, -16301), out[0], kTolerance) << c.tag;
    EXPECT_NEAR(item(*m, false, 0, -16302), out[1], kTolerance) << c.tag;
    EXPECT_NEAR(item(*m, false, 1, -16302), out[1], kTolerance) << c.tag;  // record 1 ignored
    EXPECT_EQ(item(*m, true, 0, -16301), kInvalidValue) << c.tag;
  }
}

TEST(DifferenceItemsTest, NotValidRecordGivesInvalidForEveryItemOfThatRecordOnly) {
  Engine m;
  select(*m, 2, {4, 1});
  std::vector<double> bad = qcSpectrum(false, 0);
  // One invalid reading out of 43 makes the whole record not valid, so the items fail for record 0
  // while record 1 must still give finite values. Two conditions are selected because 22100 needs
  // condition 1 as its reference.
  bad[0] = kInvalidValue;
  const std::vector<double> s1 = qcSpectrum(false, 1);
  const std::vector<double> t0 = qcSpectrum(true, 0);
  const std::vector<double> t1 = qcSpectrum(true, 1);
  m->setSpecimenData(kTarget, 1, 10, 360, 780, 0, t0, 0, &t1);
  m->setSpecimenData(kSample, 1, 10, 360, 780, 0, bad, 0, &s1);
  for (int id : kDifferenceIds) {
    EXPECT_EQ(item(*m, false, 0, id), kInvalidValue) << id;
    const double v = item(*m, false, 1, id);
    EXPECT_NE(v, kInvalidValue) << id;
    EXPECT_TRUE(std::isfinite(v)) << id;
  }
}

TEST(DifferenceItemsTest, ItemsFollowNewTargetDataAndUnsetConditions) {
  Engine m;
  qcSetup(*m);
  // Values from before the change, in the order of kDifferenceIds, so that index i pairs them up
  // below. A result kept from the old target would show as an equal value.
  std::vector<double> before;
  for (int id : kDifferenceIds) before.push_back(item(*m, false, 0, id));
  const std::vector<double> t = spectrum(-30.0, 0.7);
  m->addTargetData(0, 1, 10, 360, 780, 0, t);
  for (std::size_t i = 0; i < before.size(); ++i) {
    const int id = kDifferenceIds[i];
    if (id == -26021 || id == -22130) continue;  // bounded scores may coincide
    EXPECT_NE(item(*m, false, 0, id), before[i]) << id;
  }
  m->clearSampleData();
  for (int id : kDifferenceIds) EXPECT_EQ(item(*m, false, 0, id), kInvalidValue) << id;
  // The specimens are entered again first, so that the unset condition 2, and not the cleared
  // sample, is what makes the items invalid.
  qcSetup(*m);
  select(*m, 2, {4});
  for (int id : kDifferenceIds) EXPECT_EQ(item(*m, false, 0, id), kInvalidValue) << id;
}

TEST(DifferenceItemsTest, JndNeedsBothChromaticityDifferences) {
  Engine m;
  select(*m, 2, {4});
  // In record 0, u' goes from 160/802 = 0.1995 to 164/827 = 0.1983 and v' from 378/802 = 0.4713 to
  // 387/827 = 0.4680, so both differences exist. In record 1 the sample has u', v' but the black
  // target has none, and no difference can be formed.
  m->addTargetData(0, 1, 0, 0, 0, {40.0, 42.0, 44.0});
  m->addSampleData(0, 1, 0, 0, 0, {41.0, 43.0, 47.0});
  m->addTargetData(1, 1, 0, 0, 0, {0.0, 0.0, 0.0});  // X + 15Y + 3Z = 0: no u', v'
  m->addSampleData(1, 1, 0, 0, 0, {41.0, 43.0, 47.0});
  EXPECT_NE(item(*m, false, 0, -16010), kInvalidValue);
  EXPECT_EQ(item(*m, false, 1, -16010), kInvalidValue);
}

}  // namespace
