// Arguments outside the data model, through the facade: record counts above 5, records outside
// 0..4, condition numbers outside 1..3, user-illuminant slots outside 1..3, statistics sets
// outside 1..10, empty and short vectors and 401-value spectra that are too long are refused
// without any effect; records outside the computed range and grid wavelengths that do not exist
// are answered with the invalid value; ids of condition 4 and above name nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::kInvalidValue;
using tintrate::kUnsetValue;

using enginetest::ListIterator;

std::vector<double> spectrum(double shift) {
  std::vector<double> v;
  for (int k = 0; k < 43; ++k) {
    const double nm = 360.0 + 10.0 * k;
    v.push_back(20.0 + 55.0 * std::exp(-std::pow((nm - 560.0 - shift) / 90.0, 2.0)));
  }
  return v;
}

// Items read for the fingerprint: colour spaces under each condition, differences, reflectance.
const int kFingerprintIds[] = {11001,  11002,  11003,  11101, 11102, 11103, 21101, 31101,
                               -16000, -26000, -11101, 450,   -450,  11301, 21002};
const int kStatisticsId = 11101;

/// Everything a host can read back: items of both sides and records 0..4 (the record count
/// decides which are computed), the parametric factors, the statistics of every set, the user
/// illuminants and a quick conversion with the scratch white point.
std::vector<double> fingerprint(TintrateControl& tc) {
  std::vector<double> out;
  for (int target = 0; target <= 1; ++target) {
    for (int record = 0; record < 5; ++record) {
      std::vector<ItemValue> items;
      for (int id : kFingerprintIds) items.push_back({id, kUnsetValue});
      tc.tintrate(target, record, items);
      for (const ItemValue& item : items) out.push_back(item.value);
    }
  }
  float f[3];
  tc.getDeltaE94(f[0], f[1], f[2]);
  out.insert(out.end(), f, f + 3);
  tc.getDeltaE00(f[0], f[1], f[2]);
  out.insert(out.end(), f, f + 3);
  tc.getCmc(f[0], f[1], f[2]);
  out.insert(out.end(), f, f + 3);
  for (int set = 1; set <= 10; ++set) {
    double r = 0;
    out.push_back(tc.getAverage(set, kStatisticsId, r));
    out.push_back(r);
    out.push_back(tc.getVariance(set, kStatisticsId, r));
    out.push_back(r);
  }
  for (int slot = 1; slot <= 3; ++slot) {
    std::string name;
    const double* spd = tc.getUserIlluminant(slot, name);
    out.push_back(spd == nullptr ? -1.0 : spd[0] + spd[84]);
    out.push_back(static_cast<double>(name.size()));
  }
  double xyz[3] = {41.0, 35.0, 10.0};
  tc.setDataForCalculate(xyz);
  std::vector<double> quick;
  tc.getCalculateData(quick);
  out.insert(out.end(), quick.begin(), quick.end());
  return out;
}

/// A new facade for each test, with five records of data on both sides under D65 / A / C, three
/// records counted, statistics in sets 1 and 6 and the scratch table of D65/2°.
class FacadeRobustness : public ::testing::Test {
 protected:
  void SetUp() override {
    delete TintrateControl::getTintrateControl();
    tc = TintrateControl::getTintrateControl();
    ListIterator o({2}), i({4, 1, 2});
    tc->setObserverAndIlluminant(&o, &i);
    tc->setTargetData(1, 10, 360, 780, 0, spectrum(0.0), 0, spectrum(5.0));
    tc->setSampleData(1, 10, 360, 780, 0, spectrum(3.0), 0, spectrum(9.0));
    for (int record = 2; record < 5; ++record) {
      tc->addTargetData(record, 1, 10, 360, 780, 0, spectrum(2.0 * record));
      tc->addSampleData(record, 1, 10, 360, 780, 0, spectrum(3.0 * record));
    }
    tc->updateColorSpaceList(BANK_DEFAULT, 3);
    for (int set : {1, 6}) {
      for (double v : {1.0, 2.0, 4.0}) tc->addData(set, kStatisticsId, v, 0);
    }
    tc->setObsIll(2, 4);
  }
  void TearDown() override { delete tc; }

  TintrateControl* tc = nullptr;
};

TEST_F(FacadeRobustness, OutsideTheDataModelIsRefusedWithoutEffect) {
  const std::vector<double> good = spectrum(1.0), empty, xyz = {40.0, 36.0, 11.0};
  const std::vector<double> xyz2 = {40.0, 36.0}, long401(402, 0.5), spd(85, 100.0);
  struct Case {
    const char* what;
    std::function<void(TintrateControl&)> call;
  };
  const Case kCases[] = {
      {"record count 6", [](TintrateControl& t) { t.updateColorSpaceList(BANK_DEFAULT, 6); }},
      {"record count -1", [](TintrateControl& t) { t.updateColorSpaceList(BANK_NONE, -1); }},
      {"record count INT_MAX",
       [](TintrateControl& t) { t.updateColorSpaceList(BANK_DEFAULT, INT_MAX); }},
      {"record 5", [&](TintrateControl& t) { t.addTargetData(5, 1, 10, 360, 780, 0, good); }},
      {"record -1", [&](TintrateControl& t) { t.addSampleData(-1, 1, 10, 360, 780, 0, good); }},
      {"record INT_MIN",
       [&](TintrateControl& t) { t.addTargetData(INT_MIN, 3, 1, 380, 780, 0, good); }},
      {"tristimulus record 5", [&](TintrateControl& t) { t.addSampleData(5, 1, 2, 4, 0, xyz); }},
      {"empty spectrum",
       [&](TintrateControl& t) { t.addTargetData(0, 1, 10, 360, 780, 0, empty); }},
      {"empty spectrum of another kind",
       [&](TintrateControl& t) { t.addSampleData(0, 2, 10, 360, 780, 0, empty); }},
      {"402-value spectrum",
       [&](TintrateControl& t) { t.addSampleData(0, 3, 1, 380, 780, 0, long401); }},
      {"two values of XYZ", [&](TintrateControl& t) { t.addTargetData(0, 1, 2, 4, 0, xyz2); }},
      {"no XYZ", [&](TintrateControl& t) { t.addSampleData(1, 1, 2, 4, 0, empty); }},
      {"condition 0", [&](TintrateControl& t) { t.addTargetData(0, 0, 2, 4, 0, xyz); }},
      {"condition 4", [&](TintrateControl& t) { t.addSampleData(0, 4, 2, 4, 0, xyz); }},
      {"condition INT_MAX", [&](TintrateControl& t) { t.addSampleData(0, INT_MAX, 2, 4, 0, xyz); }},
      {"set: empty first spectrum",
       [&](TintrateControl& t) { t.setTargetData(1, 10, 360, 780, 0, empty); }},
      {"set: empty second spectrum",
       [&](TintrateControl& t) { t.setSampleData(1, 10, 360, 780, 0, good, 0, empty); }},
      {"set: 402-value spectrum",
       [&](TintrateControl& t) { t.setTargetData(3, 1, 380, 780, 0, long401); }},
      {"set: short second XYZ",
       [&](TintrateControl& t) { t.setSampleData(1, 2, 4, 0, xyz, 0, xyz2); }},
      {"set: condition 4", [&](TintrateControl& t) { t.setTargetData(4, 2, 4, 0, xyz); }},
      {"set: condition -1", [&](TintrateControl& t) { t.setSampleData(-1, 2, 4, 0, xyz, 0, xyz); }},
      {"user illuminant slot 0",
       [&](TintrateControl& t) { t.setUserIlluminant(0, "zero", spd.data()); }},
      {"user illuminant slot 4",
       [&](TintrateControl& t) { t.setUserIlluminant(4, "four", spd.data()); }},
      {"user illuminant slot INT_MIN",
       [&](TintrateControl& t) { t.setUserIlluminant(INT_MIN, "min", spd.data()); }},
      {"statistics set 0", [](TintrateControl& t) { t.addData(0, kStatisticsId, 9.0, 1); }},
      {"statistics set 11", [](TintrateControl& t) { t.addData(11, kStatisticsId, 9.0, 1); }},
      {"statistics set -1", [](TintrateControl& t) { t.addData(-1, kStatisticsId, 9.0, 1); }},
      {"statistics style of set 11", [](TintrateControl& t) { t.setCalculateStyle(11, false); }},
      {"statistics style of set 0", [](TintrateControl& t) { t.setCalculateStyle(0, false); }},
      {"clear statistics set 6", [](TintrateControl& t) { t.clearData(6); }},
      {"clear statistics set -1", [](TintrateControl& t) { t.clearData(-1); }},
      {"statistics getters of sets 0 and 11",
       [](TintrateControl& t) {
         double r = 0;
         for (int set : {0, 11, INT_MIN}) {
           t.getMax(set, kStatisticsId, r);
           t.getRange(set, kStatisticsId, r);
           t.get3StdDiv(set, kStatisticsId, r, true);
         }
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> before = fingerprint(*tc);
    c.call(*tc);
    const std::vector<double> after = fingerprint(*tc);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
      EXPECT_EQ(std::memcmp(&after[k], &before[k], sizeof(double)), 0)
          << "entry " << k << ": " << before[k] << " became " << after[k];
    }
  }
}

TEST_F(FacadeRobustness, OutsideTheComputedRangeIsInvalid) {
  struct Case {
    const char* what;
    int isTarget;
    int record;
    int id;
  };
  const Case kCases[] = {
      {"record 3, held beyond the count", 0, 3, 11101},
      {"record 4, held beyond the count", 1, 4, -16000},
      {"record 5", 1, 5, 11001},
      {"record -1", 0, -1, -16000},
      {"record INT_MAX", 1, INT_MAX, 11101},
      {"record INT_MIN", 0, INT_MIN, 450},
      {"wavelength 301 nm", 1, 0, 301},
      {"wavelength 359 nm", 0, 0, 359},
      {"wavelength 790 nm", 1, 0, 790},
      {"wavelength 799 nm", 0, 1, 799},
      {"wavelength difference at 795 nm", 0, 0, -795},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<ItemValue> items = {{c.id, kUnsetValue}};
    if (c.id < 0 && c.id >= -999) {
      if (c.record != 0) continue;
      tc->tintrate(c.isTarget, items);  // the differences without a condition number
    } else {
      tc->tintrate(c.isTarget, c.record, items);
    }
    EXPECT_EQ(items[0].value, kInvalidValue);
  }
  // Statistics getters of a set outside 1..10 answer the invalid value and a count of 0; a user
  // illuminant slot outside 1..3 has no values and leaves the name alone.
  for (int set : {0, 11, -1, INT_MAX}) {
    SCOPED_TRACE(set);
    double r = 1.0;
    EXPECT_EQ(tc->getAverage(set, kStatisticsId, r), 0);
    EXPECT_EQ(r, kInvalidValue);
    r = 1.0;
    EXPECT_EQ(tc->getNonUniformity(set, kStatisticsId, r), 0);
    EXPECT_EQ(r, kInvalidValue);
  }
  for (int slot : {0, 4, -1, INT_MIN}) {
    std::string name = "untouched";
    EXPECT_EQ(tc->getUserIlluminant(slot, name), nullptr) << slot;
    EXPECT_EQ(name, "untouched") << slot;
  }

  // Record 2 lies inside the count of 3: computed, with the factors every record starts with.
  std::vector<ItemValue> items = {{-16000, kUnsetValue}, {-16001, kUnsetValue}};
  tc->tintrate(0, 2, items);
  for (const ItemValue& item : items) {
    EXPECT_NE(item.value, kInvalidValue);
    EXPECT_TRUE(std::isfinite(item.value));
  }
}

TEST_F(FacadeRobustness, IdsOfConditionFourAndAboveNameNothing) {
  const int kIds[] = {41101,     -41101,     51001,   91101,   99999,      -99999,
                      214741101, -214741101, INT_MAX, INT_MIN, INT_MIN + 1};
  for (int id : kIds) {
    SCOPED_TRACE(id);
    std::vector<ItemValue> items = {{id, kUnsetValue}};
    std::vector<ItemValue> second = {{0, 5.0}};
    tc->tintrate(0, 0, items);
    EXPECT_EQ(items[0].value, kUnsetValue);
    tc->tintrate(1, items);
    EXPECT_EQ(items[0].value, kUnsetValue);
    tc->tintrate(0, items, second);
    EXPECT_EQ(items[0].value, kUnsetValue);
    EXPECT_EQ(second[0].value, 5.0);
  }
  // Conversions under condition 0 or 4 convert nothing and leave the output.
  for (int condition : {0, 4, -1, INT_MAX}) {
    SCOPED_TRACE(condition);
    double in[3] = {50.0, 10.0, 10.0}, out[3] = {1.0, 2.0, 3.0};
    EXPECT_FALSE(tc->convertLabToXYZ(in, out, condition, 2, 4));
    EXPECT_FALSE(tc->convertLChToXYZ(in, out, condition, 2, 4));
    EXPECT_FALSE(tc->convertYxyToXYZ(in, out, condition, 2, 4));
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[2], 3.0);
  }
}

}  // namespace
