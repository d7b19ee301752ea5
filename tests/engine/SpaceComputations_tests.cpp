// The colour-space cache: values of every space against the formulas, lazy computation, reuse,
// invalidation, tristimulus entry and the invalid value for everything that cannot be computed.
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
using tintrate::kUnsetValue;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;

// Drives a whole engine: select sets the conditions, data entry fills the specimens, and item
// reads a number that is computed when first asked for. Direct applies the formulas to the same
// spectra to give the expected values, and integrationCount tells whether the cache was used. An
// id such as 21101 is condition 2 with code 1101, and -21101 is its sample minus target
// difference. New data make computed values stale while a change of illuminant does not, so the
// order of select, data entry and reads decides what a test sees.
constexpr double kTolerance = 1e-9;

TEST(SpaceCacheTest, EveryComponentMatchesTheFormulasForBothSidesAndRecords) {
  Engine m;
  qcSetup(*m);
  struct Case {
    int code;
    // Code handed to Direct::space, whose result is indexed by component: item 1102 is element 1
    // of the values of 1100.
    int base;
    int component;
  };
  const Case kCases[] = {
      {1001, 1000, 0}, {1002, 1000, 1}, {1003, 1000, 2}, {1101, 1100, 0}, {1102, 1100, 1},
      {1103, 1100, 2}, {1122, 1120, 1}, {1123, 1120, 2}, {1202, 1200, 1}, {1203, 1200, 2},
      {1221, 1220, 0}, {1222, 1220, 1}, {1223, 1220, 2}, {1301, 1300, 0}, {1302, 1300, 1},
      {1303, 1300, 2}, {1402, 1400, 1}, {1403, 1400, 2}, {1502, 1500, 1}, {1503, 1500, 2},
      {1601, 1600, 0}, {1602, 1600, 1}, {1603, 1600, 2},
  };
  // Indexed by condition - 1. The order has to match the illuminants that qcSetup selects, so
  // condition 2 is compared with illuminant 1.
  const int kIlluminants[] = {4, 1, 2};
  for (int condition = 1; condition <= 3; ++condition) {
    Direct direct(*m, 2, kIlluminants[condition - 1]);
    for (const Case& c : kCases) {
      for (int record = 0; record < 2; ++record) {
        const auto t = direct.space(c.base, qcSpectrum(true, record));
        const auto s = direct.space(c.base, qcSpectrum(false, record));
        const int id = condition * 10000 + c.code;
        EXPECT_NEAR(item(*m, true, record, id), t[c.component], kTolerance) << id << " r" << record;
        EXPECT_NEAR(item(*m, false, record, id), s[c.component], kTolerance)
            << id << " r" << record;
        // ΔH* is not the difference of two hue angles, so a plain s - t would be the wrong
        // expectation for these bases.
        if (c.base == 1200 || c.base == 1220) continue;  // polar differences are checked below
        EXPECT_NEAR(item(*m, false, record, -id), s[c.component] - t[c.component], kTolerance)
            << -id << " r" << record;
      }
    }
  }
}

TEST(SpaceCacheTest, PolarDifferencesUseTheirOwnRoutines) {
  Engine m;
  qcSetup(*m);
  Direct d(*m, 2, 4);
  CalculateRoutine f;
  const auto t = d.lab(d.xyz(qcSpectrum(true, 0)));
  const auto s = d.lab(d.xyz(qcSpectrum(false, 0)));
  // Cal_dLCH takes the L*a*b* differences besides the two L*C*h triples, so these must be sample
  // minus target like the other differences.
  const double dLab[3] = {s[0] - t[0], s[1] - t[1], s[2] - t[2]};
  double dLCh[3];
  f.Cal_dLCH(d.lch(t).data(), d.lch(s).data(), dLab, dLCh);
  double dLCh99[3];
  f.Cal_dLCH99(d.lch99(t).data(), d.lch99(s).data(), dLCh99);
  EXPECT_NEAR(item(*m, false, 0, -11202), dLCh[1], kTolerance);  // ΔC*
  EXPECT_NEAR(item(*m, false, 0, -11203), dLCh[2], kTolerance);  // ΔH*
  EXPECT_NEAR(item(*m, false, 0, -11221), dLCh99[0], kTolerance);
  EXPECT_NEAR(item(*m, false, 0, -11222), dLCh99[1], kTolerance);
  EXPECT_NEAR(item(*m, false, 0, -11223), dLCh99[2], kTolerance);
  // The colour assessments are sample-only differences built on L*C*h.
  double assessment[3];
  // dLCh is an input here, so Cal_dLCH has to have run before.
  f.Cal_ColorAssessment(d.lch(t).data(), d.lch(s).data(), dLCh, assessment);
  EXPECT_NEAR(item(*m, false, 0, -11653), assessment[2], kTolerance);
  double ab[2];
  f.Cal_ColorAssessmentAB(d.lch(t).data(), t.data(), dLab, ab);
  EXPECT_NEAR(item(*m, false, 0, -11661), ab[0], kTolerance);
  // Target data are present, yet the target side of this code still reads invalid.
  EXPECT_EQ(item(*m, true, 0, -11653), kInvalidValue);
}

TEST(SpaceCacheTest, IlluminantChangeKeepsCachedValuesUntilNewData) {
  Engine m;
  qcSetup(*m);
  // The two reads put values under D65 into the cache. Without them the reads after select would
  // be the first ones and would compute under illuminant A.
  const double underD65 = item(*m, false, 0, 11101);
  const double bUnderD65 = item(*m, false, 0, 11103);
  select(*m, 2, {1, 1, 2});  // condition 1 becomes A
  EXPECT_EQ(item(*m, false, 0, 11101), underD65);
  EXPECT_EQ(item(*m, false, 0, 11103), bUnderD65);
  const std::vector<double> s = qcSpectrum(false, 0);
  // Entering the same spectrum again is enough to make the cached values stale, so the next read
  // integrates with illuminant A.
  m->addSampleData(0, 1, 10, 360, 780, 0, s);
  Direct a(*m, 2, 1);
  EXPECT_NEAR(item(*m, false, 0, 11103), a.lab(a.xyz(s))[2], kTolerance);
}

TEST(SpaceCacheTest, NewTargetDataRecomputeTargetAndDifferenceButReuseTheSample) {
  Engine m;
  qcSetup(*m);
  const int kIds[] = {11101, 21101, 31101};
  // Asks for L* of both sides and for the difference. The difference is formed from values the two
  // sides already have, so it adds no integration.
  auto request = [&] {
    for (int id : kIds) {
      for (int r = 0; r < 2; ++r) {
        item(*m, true, r, id);
        item(*m, false, r, id);
        item(*m, false, r, -id);
      }
    }
  };
  request();
  const long full = m->integrationCount();
  EXPECT_EQ(full, 12);  // 2 specimens × 2 records × 3 conditions
  request();
  EXPECT_EQ(m->integrationCount(), full);  // all from the cache
  // Kept so that a difference left over from the old target would be recognised at the end.
  const double before = item(*m, false, 1, -21101);
  const std::vector<double> t0 = spectrum(-20.0, 0.8);
  const std::vector<double> t1 = spectrum(-25.0, 0.8);
  m->setSpecimenData(kTarget, 1, 10, 360, 780, 0, t0, 0, &t1);
  request();
  // Two target records under three conditions make 2 × 3 = 6 integrations. Another 6 would mean
  // that the sample's values had been dropped too.
  EXPECT_EQ(m->integrationCount(), full + 6);  // the target's records only
  Direct a(*m, 2, 1);
  const double expected = a.lab(a.xyz(qcSpectrum(false, 1)))[0] - a.lab(a.xyz(t1))[0];
  EXPECT_NEAR(item(*m, false, 1, -21101), expected, kTolerance);
  EXPECT_NE(item(*m, false, 1, -21101), before);
}

TEST(SpaceCacheTest, NotValidRecordLeavesTheOtherRecordComputed) {
  Engine m;
  select(*m, 2, {4});
  std::vector<double> bad = spectrum();
  // An invalid first value makes the store mark the whole record not valid.
  bad[0] = kInvalidValue;
  const std::vector<double> good = spectrum(10.0);
  m->setSpecimenData(kSample, 1, 10, 360, 780, 0, bad, 0, &good);
  // Both target records are good, so record 0 fails through its sample alone, and record 1
  // compares a spectrum with itself and gives 0.
  m->setSpecimenData(kTarget, 1, 10, 360, 780, 0, good, 0, &good);
  Direct d(*m, 2, 4);
  EXPECT_EQ(item(*m, false, 0, 11101), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, 11221), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, -11101), kInvalidValue);
  EXPECT_NEAR(item(*m, false, 1, 11101), d.lab(d.xyz(good))[0], kTolerance);
  EXPECT_NEAR(item(*m, false, 1, -11101), 0.0, kTolerance);
}

TEST(SpaceCacheTest, UnsetConditionGivesInvalidEvenAfterAValueWasComputed) {
  Engine m;
  qcSetup(*m);
  // Puts a value of condition 3 into the cache, so the invalid reads below cannot come from a
  // store that was merely empty.
  ASSERT_NE(item(*m, false, 0, 31101), kInvalidValue);
  select(*m, 2, {4, 1});  // condition 3 no longer set
  EXPECT_EQ(item(*m, false, 0, 31101), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, -31101), kInvalidValue);
  EXPECT_NE(item(*m, false, 0, 21101), kInvalidValue);
}

TEST(SpaceCacheTest, FailedTableLookupLeavesTheConditionUnset) {
  struct Case {
    const char* name;
    int observer;
    int illuminant;
  };
  const Case kCases[] = {
      {"illuminant 20", 2, 20},
      {"illuminant -1", 2, -1},
      {"observer 5", 5, 4},
      {"empty user slot", 2, 17},
  };
  for (const Case& c : kCases) {
    Engine m;
    qcSetup(*m);
    ASSERT_NE(item(*m, false, 0, 11101), kInvalidValue) << c.name;
    select(*m, c.observer, {c.illuminant});
    // A failed lookup leaves 0 instead of the previous illuminant 4, also when the observer is at
    // fault and the illuminant number itself is good.
    EXPECT_EQ(m->settings().illuminant[0], 0) << c.name;
    EXPECT_EQ(item(*m, false, 0, 11101), kInvalidValue) << c.name;
  }
}

TEST(SpaceCacheTest, TristimulusForTheFirstConditionOnlyServeThatCondition) {
  Engine m;
  qcSetup(*m);
  // Removes the sample spectra, so that conditions 2 and 3 have nothing left to integrate on the
  // sample side.
  m->clearSampleData();
  m->addSampleData(0, 1, 2, 4, 0, {41.0, 43.0, 47.0});
  Direct d(*m, 2, 4);
  EXPECT_NEAR(item(*m, false, 0, 11101), d.lab({41.0, 43.0, 47.0})[0], kTolerance);
  // The entered X is handed back as it is, so the comparison is exact, while L* is calculated and
  // gets the tolerance.
  EXPECT_EQ(item(*m, false, 0, 11001), 41.0);
  EXPECT_EQ(item(*m, false, 0, 21101), kInvalidValue);
  EXPECT_EQ(item(*m, false, 0, 21001), kInvalidValue);
  // The target still has spectra for condition 2, but a difference needs both sides.
  EXPECT_EQ(item(*m, false, 0, -21101), kInvalidValue);
  EXPECT_NE(item(*m, false, 0, -11101), kInvalidValue);
}

TEST(SpaceCacheTest, AcceptedTristimulusEntryRecomputesDerivedSpaces) {
  Engine m;
  select(*m, 2, {4});
  m->updateColorSpaceList(BANK_DEFAULT, 2);
  m->addTargetData(0, 1, 2, 4, 0, {40.0, 42.0, 44.0});
  m->addSampleData(0, 1, 2, 4, 0, {41.0, 43.0, 47.0});
  // Fills the cache before record 1 exists, so the entries that follow meet values already
  // computed.
  const double l0 = item(*m, false, 0, 11101);
  EXPECT_EQ(item(*m, false, 1, 11101), kInvalidValue);  // record 1 not entered yet
  // Observer and illuminant 0 mean not stated, and the entry is taken as belonging to the first
  // condition.
  m->addSampleData(1, 1, 0, 0, 0, {20.0, 21.0, 22.0});
  m->addTargetData(1, 1, 0, 0, 0, {20.0, 20.0, 20.0});
  Direct d(*m, 2, 4);
  // Record 0 reads the same number whether it was kept or computed again from the XYZ still held.
  EXPECT_EQ(item(*m, false, 0, 11101), l0);
  EXPECT_NEAR(item(*m, false, 1, 11101), d.lab({20.0, 21.0, 22.0})[0], kTolerance);
  EXPECT_NEAR(item(*m, false, 1, -11101),
              d.lab({20.0, 21.0, 22.0})[0] - d.lab({20.0, 20.0, 20.0})[0], kTolerance);
  // The store reports kind 2 after tristimulus entries, as opposed to 1 or 3 after spectra.
  EXPECT_EQ(m->specimen(kSample).dataKind(), 2);
  EXPECT_EQ(m->specimen(kSample).heldCount(), 2);
}

TEST(SpaceCacheTest, RejectedTristimulusEntriesClearOnlyTheirCondition) {
  struct Case {
    const char* name;
    int observer;
    int illuminant;
    std::vector<double> xyz;
    // Expected answer of usable(0), the flag for the first condition.
    bool usable;
    double x;  // X read back under condition 1
  };
  const Case kCases[] = {
      {"matching", 2, 4, {50, 50, 50}, true, 50.0},
      {"not stated", 0, 0, {50, 50, 50}, true, 50.0},
      {"other illuminant", 2, 2, {50, 50, 50}, false, kInvalidValue},
      {"other observer", 10, 4, {50, 50, 50}, false, kInvalidValue},
      {"invalid Z", 2, 4, {95.0, 100.0, kInvalidValue}, false, kInvalidValue},
      {"not finite", 2, 4, {95.0, NAN, 100.0}, false, kInvalidValue},
  };
  for (const Case& c : kCases) {
    Engine m;
    // Every case is judged against observer 2 and illuminant 4. A stated pair that differs, such
    // as 10 and 4, makes the entry unusable; the values are not converted.
    select(*m, 2, {4});
    m->addSampleData(0, 1, c.observer, c.illuminant, 3, c.xyz);
    EXPECT_EQ(m->specimen(kSample).usable(0), c.usable) << c.name;
    EXPECT_EQ(item(*m, false, 0, 11001), c.x) << c.name;
  }
}

TEST(SpaceCacheTest, RecordsOutsideTheRecordCountReadInvalid) {
  Engine m;
  qcSetup(*m);
  // Two records are entered below but the count admits one, so record 1 is held by the store and
  // still left out of the computation.
  m->updateColorSpaceList(BANK_DEFAULT, 1);
  const std::vector<double> s = qcSpectrum(false, 0);
  m->addSampleData(0, 1, 10, 360, 780, 0, s);
  m->addSampleData(1, 1, 10, 360, 780, 0, s);
  EXPECT_NE(item(*m, false, 0, 11101), kInvalidValue);
  EXPECT_EQ(item(*m, false, 1, 11101), kInvalidValue);  // never computed with count 1
  m->updateColorSpaceList(BANK_DEFAULT, 2);             // raised without new data
  // The fill has already run under count 1 and raising the count does not start another, so record
  // 1 stays invalid.
  EXPECT_EQ(item(*m, false, 1, 11101), kInvalidValue);
  EXPECT_EQ(item(*m, false, 1, -11101), kInvalidValue);
  for (int record : {-1, 5, 1000}) {
    EXPECT_EQ(item(*m, false, record, 11101), kInvalidValue) << record;
    // The id 450 carries no condition number, so the record check is seen to hold for such items
    // too.
    EXPECT_EQ(item(*m, false, record, 450), kInvalidValue) << record;
  }
  m->updateColorSpaceList(BANK_DEFAULT, 6);  // beyond the parameter tables: ignored
  // The count stays at 2, which shows that 6 is ignored and not cut down to the largest allowed
  // count.
  EXPECT_EQ(m->settings().recordCount, 2);
}

// A fill visits the records in use and those an earlier fill left with values; a record computed
// under a larger count, then left out of a smaller one, must not come back when the count is
// raised again without new data.
TEST(SpaceCacheTest, RecordsOfALargerEarlierCountReadInvalidAfterAFillWithASmallerOne) {
  struct Case {
    // Side asked for. The difference codes in the table are read on the sample side.
    int id;
    bool target;
  };
  const Case kCases[] = {
      {11001, false},  {11001, true},   {11101, false},  {11101, true},   {11202, false},
      {21301, false},  {-11101, false}, {-11202, false}, {-11651, false}, {-11661, false},
      {-16000, false}, {-16001, false}, {-16151, false}, {-16003, false}, {-16253, false},
      {-16006, false}, {-16102, false}, {22100, false},  {32100, false},
  };
  Engine m;
  qcSetup(*m);  // two records on both sides
  for (const Case& c : kCases) {
    // Record 1 must have a computed value first, or there would be nothing old that could come
    // back.
    ASSERT_NE(item(*m, c.target, 1, c.id), kInvalidValue) << c.id;
    // An id that names no item reads kUnsetValue and would otherwise pass as computed.
    ASSERT_NE(item(*m, c.target, 1, c.id), kUnsetValue) << c.id;
  }
  // New data with one record in the count: every item is filled again under count 1.
  m->setSpecimenData(kSample, 1, 10, 360, 780, 0, qcSpectrum(false, 1), 0, nullptr);
  // The null pointer in place of a second spectrum leaves one record in use. Record 0 now takes
  // the spectrum that record 1 held before.
  m->setSpecimenData(kTarget, 1, 10, 360, 780, 0, qcSpectrum(true, 1), 0, nullptr);
  for (const Case& c : kCases) {
    EXPECT_NE(item(*m, c.target, 0, c.id), kInvalidValue) << c.id;
    EXPECT_EQ(item(*m, c.target, 1, c.id), kInvalidValue) << c.id;
  }
  m->updateColorSpaceList(BANK_DEFAULT, 2);  // raised without new data
  for (const Case& c : kCases) {
    // The count admits record 1 again here, so a value left in the store by the first fill would
    // show.
    EXPECT_EQ(item(*m, c.target, 1, c.id), kInvalidValue) << c.id;
  }
}

// XYZ entered for a record outside the count are values of the store as well: a later fill of
// spectra clears them.
TEST(SpaceCacheTest, EnteredXyzOutsideTheCountDoNotOutliveTheNextSpectralFill) {
  Engine m;
  select(*m, 2, {4});
  m->addSampleData(3, 1, 2, 4, 0, {41.0, 43.0, 47.0});  // record 3, the count is 2
  m->setSpecimenData(kSample, 1, 10, 360, 780, 0, qcSpectrum(false, 0), 0, nullptr);
  // This read starts the spectral fill while the count is still small. Without it the first fill
  // would run under the count of 5.
  EXPECT_NE(item(*m, false, 0, 11001), kInvalidValue);
  m->updateColorSpaceList(BANK_DEFAULT, 5);  // raised without new data
  EXPECT_EQ(item(*m, false, 3, 11001), kInvalidValue);
  EXPECT_EQ(item(*m, false, 3, 11101), kInvalidValue);
}

TEST(SpaceCacheTest, Spectra401GiveInvalidOnEvery43PointPath) {
  Engine m;
  select(*m, 2, {4});
  // From 380 to 780 nm at a pitch of 1 there are 401 values. The store offers no 43-point
  // reflectance for such data, so every item in the list has nothing to work from.
  const std::vector<double> spd(401, 50.0);
  m->setSpecimenData(kSample, 3, 1, 380, 780, 0, spd, 0, &spd);
  m->setSpecimenData(kTarget, 3, 1, 380, 780, 0, spd, 0, &spd);
  for (int id : {11001, 11101, -11101, 450, 12356, -16000}) {
    EXPECT_EQ(item(*m, false, 0, id), kInvalidValue) << id;
  }
}

TEST(SpaceCacheTest, NoDataGivesInvalidEverywhere) {
  Engine m;
  // The conditions are set, so the invalid values below come from the absent data and not from an
  // unset condition.
  select(*m, 2, {4, 1, 2});
  for (int id : {11001, 21101, 31202, -11101, -11653, -11661}) {
    EXPECT_EQ(item(*m, true, 0, id), kInvalidValue) << id;
    EXPECT_EQ(item(*m, false, 0, id), kInvalidValue) << id;
  }
}

}  // namespace
