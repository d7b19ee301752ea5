// The facade's item loop: which ids and values the three tintrate() overloads pass on.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/CalculateManager.h"
#include "engine/EngineTestSupport.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::kInvalidValue;
using tintrate::kUnsetValue;

constexpr double kTolerance = 1e-9;

using enginetest::ListIterator;

std::vector<double> spectrum(double shift, double level) {
  std::vector<double> v;
  for (int k = 0; k < 43; ++k) {
    const double nm = 360.0 + 10.0 * k;
    v.push_back(level * (20.0 + 55.0 * std::exp(-std::pow((nm - 560.0 - shift) / 90.0, 2.0))));
  }
  return v;
}

// 2°, D65 and A, target and sample with two records each.
TintrateControl* qcControl() {
  TintrateControl* control = TintrateControl::getTintrateControl();
  ListIterator observers({2});
  ListIterator illuminants({4, 1});
  control->setObserverAndIlluminant(&observers, &illuminants);
  control->setTargetData(1, 10, 360, 780, 0, spectrum(0, 1), 0, spectrum(5, 1));
  control->setSampleData(1, 10, 360, 780, 0, spectrum(4, 0.97), 0, spectrum(12, 1.03));
  return control;
}

// Values of `ids` for one side and record through the facade.
std::vector<double> values(TintrateControl* control, int isTarget, int record,
                           std::vector<int> ids) {
  std::vector<ItemValue> items;
  for (int id : ids) items.push_back({id, kUnsetValue});
  control->tintrate(isTarget, record, items);
  std::vector<double> out;
  for (const ItemValue& i : items) out.push_back(i.value);
  return out;
}

TEST(TintrateControlTest, SingletonReturnsSamePointer) {
  TintrateControl* first = TintrateControl::getTintrateControl();
  EXPECT_EQ(first, TintrateControl::getTintrateControl());
}

TEST(TintrateControlTest, DeletingTheFacadeClearsTheSingleton) {
  TintrateControl* first = TintrateControl::getTintrateControl();
  delete first;
  TintrateControl* second = TintrateControl::getTintrateControl();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second, TintrateControl::getTintrateControl());
}

TEST(TintrateControlTest, IdsThatNameNothingAreLeftUnchanged) {
  TintrateControl* control = TintrateControl::getTintrateControl();
  const int ids[] = {1101, -1101, 0, 300, -300, 1000, 10000, -10000, -1000};
  for (int id : ids) {
    std::vector<ItemValue> items{{id, kUnsetValue}};
    control->tintrate(0, 0, items);
    control->tintrate(0, items);
    EXPECT_EQ(items[0].value, kUnsetValue) << id;
  }
}

TEST(TintrateControlTest, ThirdOverloadNeverWritesBeyondSecondVector) {
  TintrateControl* control = TintrateControl::getTintrateControl();
  std::vector<ItemValue> items0{{11101, kUnsetValue}, {11102, kUnsetValue}};
  std::vector<ItemValue> items1{{0, 5.0}};
  EXPECT_TRUE(control->tintrate(0, items0, items1));
  EXPECT_EQ(items1.size(), 1u);
  EXPECT_EQ(items1[0].id, 0);
}

// The paired overload keeps what it decoded for each position while the same id comes back
// there: whatever the id vectors of the requests before, each value is the one the record
// overload gives for its id, and an id that names nothing is left unset.
TEST(TintrateControlTest, PairedRequestFollowsChangingIdVectors) {
  TintrateControl* control = qcControl();
  const std::vector<int> base = {11101, 11102,  -11101, 21202,  -21203, 11301, 450,    12201,
                                 11701, -16000, -16003, -16251, -16151, 22100, -14005, 11001};
  std::vector<int> reversed(base.rbegin(), base.rend());
  std::vector<int> holes = base;
  for (std::size_t i = 0; i < holes.size(); i += 3) holes[i] = (i % 2 == 0) ? 40000 + holes[i] : 0;
  // A long request reaches past the positions the plan keeps.
  std::vector<int> longRequest;
  for (int k = 0; k < 40; ++k) {
    longRequest.insert(longRequest.end(), k % 2 == 0 ? base.begin() : reversed.begin(),
                       k % 2 == 0 ? base.end() : reversed.end());
  }
  const std::vector<int> longReversed(longRequest.rbegin(), longRequest.rend());
  const std::vector<std::vector<int>> requests = {
      base,         base,        reversed, {base.begin(), base.begin() + 5},
      holes,        base,        {-16003}, longRequest,
      longReversed, longRequest, reversed};
  for (const int isTarget : {0, 1}) {
    for (std::size_t n = 0; n < requests.size(); ++n) {
      const std::vector<int>& ids = requests[n];
      std::vector<ItemValue> items0;
      for (int id : ids) items0.push_back({id, kUnsetValue});
      std::vector<ItemValue> items1 = items0;
      control->tintrate(isTarget, items0, items1);
      const std::vector<double> record0 = values(control, isTarget, 0, ids);
      const std::vector<double> record1 = values(control, isTarget, 1, ids);
      for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(items0[i].value, record0[i]) << "request " << n << ", id " << ids[i];
        EXPECT_EQ(items1[i].value, record1[i]) << "request " << n << ", id " << ids[i];
      }
    }
  }
}

// The paired overload passes every id on to the engine: the ids the other overloads filter out
// (-10000 … 10000 outside the wavelength and spectral ids) must name nothing there.
TEST(TintrateControlTest, PairedRequestLeavesEveryFilteredIdUnset) {
  TintrateControl* control = qcControl();
  std::vector<ItemValue> items0;
  for (int id = -10000; id <= 10000; ++id) {
    const int m = id < 0 ? -id : id;
    if (m < 301 || m > 999) items0.push_back({id, kUnsetValue});
  }
  std::vector<ItemValue> items1 = items0;
  control->tintrate(0, items0, items1);
  for (std::size_t i = 0; i < items0.size(); ++i) {
    EXPECT_EQ(items0[i].value, kUnsetValue) << items0[i].id;
    EXPECT_EQ(items1[i].value, kUnsetValue) << items1[i].id;
  }
}

TEST(TintrateControlTest, DisplayColourPacksLinearChannels) {
  struct Case {
    float xyz[3];
    unsigned long packed;
  };
  const Case cases[] = {
      {{50.0f, 50.0f, 50.0f}, 7567509UL},
      {{100.0f, 100.0f, 100.0f}, 255UL + 256UL * 240UL + 65536UL * 231UL},
      {{0.0f, 0.0f, 0.0f}, 0UL},
  };
  TintrateControl* control = TintrateControl::getTintrateControl();
  for (const Case& c : cases) {
    float xyz[3] = {c.xyz[0], c.xyz[1], c.xyz[2]};
    unsigned long rgb = 1;
    control->convertXYZtoRGB(xyz, &rgb);
    EXPECT_EQ(rgb, c.packed) << c.xyz[0];
  }
}

TEST(TintrateControlTest, RoadOfOneRequest) {
  TintrateControl* control = qcControl();
  CalculateManager* manager = control->getCalculateManager();
  const long before = manager->integrationCount();
  std::vector<ItemValue> items{{11101, kUnsetValue}, {-16000, kUnsetValue}};
  EXPECT_TRUE(control->tintrate(0, 0, items));
  // L* under D65 integrated with condition 1's table, ΔE*ab from both sides' L*a*b*.
  double table[3][43];
  double white[3];
  ASSERT_TRUE(manager->weights().getWeightingTable(2, 4, table, white));
  CalculateRoutine f;
  auto lab = [&](const std::vector<double>& percent) {
    double r[43], xyz[3];
    std::vector<double> out(3);
    for (int k = 0; k < 43; ++k) r[k] = percent[k] * 1000.0;
    f.Cal_XYZ(table, r, xyz);
    f.Cal_Lab(xyz, out.data(), white);
    return out;
  };
  const auto t = lab(spectrum(0, 1));
  const auto s = lab(spectrum(4, 0.97));
  const double d[3] = {s[0] - t[0], s[1] - t[1], s[2] - t[2]};
  double dE = 0;
  f.Cal_dE(d, &dE);
  EXPECT_NEAR(items[0].value, s[0], kTolerance);
  EXPECT_NEAR(items[1].value, dE, kTolerance);
  EXPECT_EQ(manager->integrationCount(), before + 4);  // two records of each specimen
  // The same request again reads the cache.
  std::vector<ItemValue> again{{11101, kUnsetValue}, {-16000, kUnsetValue}};
  control->tintrate(0, 0, again);
  EXPECT_EQ(again[0].value, items[0].value);
  EXPECT_EQ(again[1].value, items[1].value);
  EXPECT_EQ(manager->integrationCount(), before + 4);
}

TEST(TintrateControlTest, ItemLoopEdgeCases) {
  TintrateControl* control = qcControl();
  const double l0 = values(control, 0, 0, {11101})[0];
  const double l1 = values(control, 0, 1, {11101})[0];
  ASSERT_NE(l0, kInvalidValue);
  std::vector<ItemValue> zero{{11101, 0.0}};
  control->tintrate(0, 0, zero);
  EXPECT_EQ(zero[0].value, 0.0);  // not the unset value: left alone
  std::vector<ItemValue> reflectance{{-450, kUnsetValue}};
  control->tintrate(0, reflectance);
  EXPECT_NEAR(reflectance[0].value, spectrum(4, 0.97)[9] - spectrum(0, 1)[9], 1e-12);
  std::vector<ItemValue> first{{-450, kUnsetValue}};
  control->tintrate(0, 0, first);
  EXPECT_EQ(first[0].value, kUnsetValue);  // the first overload passes no -999..-301
  std::vector<ItemValue> items0{{11101, kUnsetValue}};
  std::vector<ItemValue> items1{{0, 5.0}};
  control->tintrate(0, items0, items1);
  EXPECT_EQ(items0[0].value, l0);
  EXPECT_EQ(items1[0].value, l1);
  EXPECT_EQ(items1[0].id, 0);
}

TEST(TintrateControlTest, ColorSpaceListIsACopy) {
  TintrateControl* control = TintrateControl::getTintrateControl();
  std::vector<ItemMap> list = control->getColorSpaceList();
  const std::size_t size = list.size();
  list.clear();
  EXPECT_EQ(control->getColorSpaceList().size(), size);
}

// Every difference item returns the number its formula gives for the colour values that the
// facade itself reports for the same records.
TEST(TintrateControlTest, DifferenceItemsMatchTheirFormulas) {
  TintrateControl* control = qcControl();
  control->setCmc(2.0f, 1.0f, 1.4f, 1.0f);
  control->setDeltaE94(1.0f, 1.0f, 1.0f, 2.0f, 1.0f, 1.0f);
  control->setDeltaE00(1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 1.0f);
  control->set555Param(1.0, 1.0, 1.0, 2.0, 1.5, 1.0);
  CalculateRoutine f;
  for (int condition = 1; condition <= 2; ++condition) {
    const int n = condition * 10000;
    for (int record = 0; record < 2; ++record) {
      // Colour values through the facade: target (1) and sample (0) side.
      auto triple = [&](int isTarget, int base) {
        return values(control, isTarget, record, {n + base + 1, n + base + 2, n + base + 3});
      };
      auto lch = [&](int isTarget) {
        return values(control, isTarget, record, {n + 1101, n + 1202, n + 1203});
      };
      const auto tXyz = triple(1, 1000), sXyz = triple(0, 1000);
      const auto tLab = triple(1, 1100), sLab = triple(0, 1100);
      const auto tLch = lch(1), sLch = lch(0);
      const auto tYxy = triple(1, 1300), sYxy = triple(0, 1300);
      const auto dLch = values(control, 0, record, {-(n + 1101), -(n + 1202), -(n + 1203)});
      const auto dLab = values(control, 0, record, {-(n + 1101), -(n + 1102), -(n + 1103)});
      const auto dHunter = values(control, 0, record, {-(n + 1601), -(n + 1602), -(n + 1603)});
      const auto dDin99 = values(control, 0, record, {-(n + 1221), -(n + 1122), -(n + 1123)});
      const auto dLuv = values(control, 0, record, {-(n + 1101), -(n + 1502), -(n + 1503)});
      const float lc[2] = {record == 0 ? 2.0f : 1.4f, 1.0f};
      const float k94[3] = {record == 0 ? 1.0f : 2.0f, 1.0f, 1.0f};
      const float k00[3] = {1.0f, record == 0 ? 1.0f : 2.0f, 1.0f};
      const double p555[3] = {record == 0 ? 1.0 : 2.0, record == 0 ? 1.0 : 1.5, 1.0};
      double dE = 0, comps[3] = {}, fmc[4] = {}, mi = 0, v = 0;

      struct Case {
        int id;
        std::function<double()> expected;
      };
      const std::vector<Case> cases = {
          {-(n + 6000),
           [&] {
             f.Cal_dE(dLab.data(), &v);
             return v;
           }},
          {-(n + 6001),
           [&] {
             f.Cal_CMC(tLch.data(), dLch.data(), lc, &dE, comps);
             return dE;
           }},
          {-(n + 6153),
           [&] {
             f.Cal_CMC(tLch.data(), dLch.data(), lc, &dE, comps);
             return comps[2];
           }},
          {-(n + 6002),
           [&] {
             f.Cal_dE1994(tLch.data(), dLch.data(), k94, &dE, comps);
             return dE;
           }},
          {-(n + 6201),
           [&] {
             f.Cal_dE1994(tLch.data(), dLch.data(), k94, &dE, comps);
             return comps[0];
           }},
          {-(n + 6003),
           [&] {
             f.Cal_dE2000(sLab.data(), tLab.data(), sLch.data(), tLch.data(), k00, &dE, comps);
             return dE;
           }},
          {-(n + 6252),
           [&] {
             f.Cal_dE2000(sLab.data(), tLab.data(), sLch.data(), tLch.data(), k00, &dE, comps);
             return comps[1];
           }},
          {-(n + 6004),
           [&] {
             f.Cal_dE(dHunter.data(), &v);
             return v;
           }},
          {-(n + 6005),
           [&] {
             f.Cal_dE(dDin99.data(), &v);
             return v;
           }},
          {-(n + 6006),
           [&] {
             f.Cal_FMC2(tXyz.data(), sXyz.data(), fmc);
             return fmc[0];
           }},
          {-(n + 6101),
           [&] {
             f.Cal_FMC2(tXyz.data(), sXyz.data(), fmc);
             return fmc[1];
           }},
          {-(n + 6103),
           [&] {
             f.Cal_FMC2(tXyz.data(), sXyz.data(), fmc);
             return fmc[3];
           }},
          {-(n + 6007),
           [&] {
             f.Cal_NBS(tYxy.data(), sYxy.data(), 100.0, &v);
             return v;
           }},
          {-(n + 6008),
           [&] {
             f.Cal_NBS(tYxy.data(), sYxy.data(), 200.0, &v);
             return v;
           }},
          {-(n + 6010),
           [&] {
             f.Cal_JND(dLuv.data(), &v);
             return v;
           }},
          {-(n + 6020),
           [&] {
             f.Cal_Orvalle_A(sLab.data(), tLab.data(), 1.589, 1.252, 1.0, 0.018, 0.045, 0.015, 75.0,
                             &v);
             return v;
           }},
          {-(n + 6021),
           [&] {
             f.Cal_Orvalle_Y(sLab.data(), tLab.data(), &v);
             return v;
           }},
          {-(n + 2130),
           [&] {
             f.Cal_555(tLab.data(), sLab.data(), p555, &v);
             return v;
           }},
      };
      for (const Case& c : cases) {
        const double got = values(control, 0, record, {c.id})[0];
        EXPECT_NE(got, kInvalidValue) << c.id << " r" << record;
        EXPECT_NEAR(got, c.expected(), kTolerance) << c.id << " r" << record;
      }
      if (condition == 2) {
        const auto t1 = values(control, 1, record, {11101, 11102, 11103});
        const auto s1 = values(control, 0, record, {11101, 11102, 11103});
        f.Cal_MI(tLab.data(), sLab.data(), t1.data(), s1.data(), &mi);
        EXPECT_NEAR(values(control, 0, record, {22100})[0], mi, kTolerance) << record;
      }
    }
  }
  // DIN 6175 needs a sample record 0 tagged with its angle.
  control->setSampleData(1, 10, 360, 780, 202, spectrum(4, 0.97), 0, spectrum(12, 1.03));
  const auto tLab = values(control, 1, 0, {11101, 11102, 11103});
  const auto sLab = values(control, 0, 0, {11101, 11102, 11103});
  double din[2] = {};
  f.Cal_DIN6175(sLab.data(), tLab.data(), 45, din);
  EXPECT_NEAR(values(control, 0, 0, {-16301})[0], din[0], kTolerance);
  EXPECT_NEAR(values(control, 0, 1, {-16302})[0], din[1], kTolerance);
  control->setCmc(1.0f, 1.0f, 1.0f, 1.0f);
  control->setDeltaE94(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  control->setDeltaE00(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
  control->set555Param(1.0, 1.0, 1.0, 1.0, 1.0, 1.0);
}

}  // namespace

namespace {

// The facade's columns at once, on several threads, leave the statistics of one block per column
// in another set, bit for bit, and rely on nothing the host must do between calls.
TEST(TintrateControlTest, ColumnsOfSeveralItemsGiveTheStatisticsOfTheirBlocks) {
  TintrateControl* control = TintrateControl::getTintrateControl();
  const int ids[] = {11101, -16003, 21101};
  constexpr std::size_t kCount = 300;
  std::vector<double> values(3 * kCount);
  std::vector<int> judgements(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = i % 37 == 0 ? kInvalidValue : std::sin(0.37 * static_cast<double>(i)) * 40.0;
    judgements[i] = static_cast<int>(i % 3);
  }
  control->clearData(1);
  control->clearData(2);
  for (int round = 0; round < 3; ++round) {
    control->addDataColumns(1, ids, 3, values.data(), judgements.data(), kCount, 4);
    for (std::size_t k = 0; k < 3; ++k) {
      control->addDataBlock(2, ids[k], values.data() + k * kCount, judgements.data() + k * kCount,
                            kCount);
    }
  }
  for (const int id : ids) {
    double a = 0.0, b = 0.0;
    EXPECT_EQ(control->getAverage(1, id, a), control->getAverage(2, id, b)) << id;
    EXPECT_EQ(a, b) << id;
    EXPECT_EQ(control->getStdDiv(1, id, a), control->getStdDiv(2, id, b)) << id;
    EXPECT_EQ(a, b) << id;
    control->getOKPercent(1, id, a);
    control->getOKPercent(2, id, b);
    EXPECT_EQ(a, b) << id;
  }
  control->clearData(0);
}

// The facade's shared columns and prepared variances: the bits of lent columns and of getters
// that compute on request, the shared buffer held only while a record keeps part of it.
TEST(TintrateControlTest, SharedColumnsAndPreparedVariancesGiveTheBitsOfLentColumns) {
  TintrateControl* control = TintrateControl::getTintrateControl();
  const int ids[] = {11101, -16003, 21101};
  constexpr std::size_t kCount = 300;
  std::shared_ptr<double[]> buffer(new double[3 * kCount]);
  std::vector<int> judgements(3 * kCount);
  for (std::size_t i = 0; i < 3 * kCount; ++i) {
    // Column 1 has a value that is dropped, so it is copied; 0 and 2 are kept whole.
    buffer[i] = i == kCount + 5 ? kInvalidValue : std::cos(0.29 * static_cast<double>(i)) * 25.0;
    judgements[i] = static_cast<int>(i % 4);
  }
  const std::weak_ptr<double[]> watch = buffer;
  control->clearData(0);
  for (int round = 0; round < 2; ++round) {
    control->addDataColumns(1, ids, 3, buffer.get(), judgements.data(), kCount, 1);
    control->addDataColumns(2, ids, 3, std::shared_ptr<const double[]>(buffer), judgements.data(),
                            kCount, 4);
  }
  buffer.reset();
  EXPECT_FALSE(watch.expired());  // held by the records of set 2 that adopted it
  control->prepareVariances(2, 4);
  for (const int id : ids) {
    double lent = 0.0, shared = 0.0;
    for (const auto getter : {&TintrateControl::getAverage, &TintrateControl::getMax,
                              &TintrateControl::getVariance, &TintrateControl::getStdDiv}) {
      EXPECT_EQ((control->*getter)(2, id, shared), (control->*getter)(1, id, lent)) << id;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(shared), std::bit_cast<std::uint64_t>(lent)) << id;
    }
  }
  control->clearData(2);
  EXPECT_TRUE(watch.expired());
  control->clearData(0);
}

}  // namespace
