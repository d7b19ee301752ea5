// Running statistics per set and item id: values, judgements, variance styles, rejected ids and
// sets, clearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "statistics/CalculateStatistics.h"

namespace {

using tintrate::kInvalidValue;

constexpr double kTolerance = 1e-9;
constexpr int kId = 11101;  // L* under condition 1
constexpr int kNotJudged = 7;

// Expected kInvalidValue compares exactly; anything else within kTolerance.
void expectValue(double actual, double expected, const char* what, const char* name) {
  if (expected == kInvalidValue) {
    EXPECT_EQ(actual, kInvalidValue) << name << ": " << what;
  } else {
    EXPECT_NEAR(actual, expected, kTolerance) << name << ": " << what;
  }
}

TEST(CalculateStatisticsTest, ValuesAndJudgements) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, int>> added;  // value, judgement
    double max, min, range, average, ngCount, okPercent, nonUniformity;
  };
  const double kNu5052 = (1.0 - 50.0 / 52.0) * 100.0;
  const Case kCases[] = {
      {"pass then fail", {{50, 0}, {52, 1}}, 52, 50, 2, 51, 1, 50, kNu5052},
      {"fail then pass", {{50, 1}, {52, 0}}, 52, 50, 2, 51, 1, 50, kNu5052},
      {"pass-keep twice", {{50, 2}, {52, 2}}, 52, 50, 2, 51, 0, 100, kNu5052},
      {"pass-keep after fail", {{50, 1}, {52, 2}}, 52, 50, 2, 51, 1, 0, kNu5052},
      // The pass count starts at "no judgement yet" and begins at 0 with the first judged value.
      {"unjudged then fail", {{50, kNotJudged}, {52, 1}}, 52, 50, 2, 51, 2, 0, kNu5052},
      {"unjudged then pass", {{50, kNotJudged}, {52, 0}}, 52, 50, 2, 51, 1, 50, kNu5052},
      {"unjudged then pass-keep",
       {{50, kNotJudged}, {52, 2}},
       52,
       50,
       2,
       51,
       1,
       kInvalidValue,
       kNu5052},
      {"never judged",
       {{50, kNotJudged}, {52, -1}},
       52,
       50,
       2,
       51,
       kInvalidValue,
       kInvalidValue,
       kNu5052},
      {"single pass", {{50, 0}}, 50, 50, 0, 50, 0, 100, kInvalidValue},
      {"single fail", {{50, 1}}, 50, 50, 0, 50, 1, 0, kInvalidValue},
      {"single unjudged",
       {{50, kNotJudged}},
       50,
       50,
       0,
       50,
       kInvalidValue,
       kInvalidValue,
       kInvalidValue},
      {"zero maximum", {{0, 0}, {0, 0}}, 0, 0, 0, 0, 0, 100, kInvalidValue},
      {"tiny maximum", {{-1, 0}, {1e-38, 0}}, 1e-38, -1, 1 + 1e-38, -0.5, 0, 100, kInvalidValue},
      {"negative values", {{-5, 0}, {-3, 0}}, -3, -5, 2, -4, 0, 100, (1.0 - 5.0 / 3.0) * 100.0},
      {"invalid value dropped",
       {{50, 0}, {kInvalidValue, 1}, {52, 1}},
       52,
       50,
       2,
       51,
       1,
       50,
       kNu5052},
      {"non-finite dropped",
       {{50, 0}, {std::nan(""), 1}, {INFINITY, 1}, {52, 1}},
       52,
       50,
       2,
       51,
       1,
       50,
       kNu5052},
      {"three values",
       {{10, 0}, {30, 1}, {20, 0}},
       30,
       10,
       20,
       20,
       1,
       200.0 / 3.0,
       (1.0 - 10.0 / 30.0) * 100.0},
  };
  for (const Case& c : kCases) {
    CalculateStatistics stats;
    for (const auto& [value, judgement] : c.added) stats.addData(1, kId, value, judgement);
    int count = 0;
    for (const auto& added : c.added) {
      if (std::isfinite(added.first) && added.first != kInvalidValue) ++count;
    }
    double r = 0.0;
    EXPECT_EQ(stats.getMax(1, kId, r), count) << c.name;
    expectValue(r, c.max, "max", c.name);
    EXPECT_EQ(stats.getMin(1, kId, r), count) << c.name;
    expectValue(r, c.min, "min", c.name);
    EXPECT_EQ(stats.getRange(1, kId, r), count) << c.name;
    expectValue(r, c.range, "range", c.name);
    EXPECT_EQ(stats.getAverage(1, kId, r), count) << c.name;
    expectValue(r, c.average, "average", c.name);
    EXPECT_EQ(stats.getNGCount(1, kId, r), 1) << c.name;
    expectValue(r, c.ngCount, "NG count", c.name);
    EXPECT_EQ(stats.getOKPercent(1, kId, r), 1) << c.name;
    expectValue(r, c.okPercent, "OK percent", c.name);
    EXPECT_EQ(stats.getNonUniformity(1, kId, r), 1) << c.name;
    expectValue(r, c.nonUniformity, "non-uniformity", c.name);
  }
}

TEST(CalculateStatisticsTest, VarianceInSampleAndPopulationStyle) {
  struct Case {
    const char* name;
    std::vector<double> values;
    bool sample;
    double variance;
  };
  const Case kCases[] = {
      {"50, 52 sample", {50, 52}, true, 2.0},
      {"50, 52 population", {50, 52}, false, 1.0},
      // Population variance 4, sample variance 32/7 (sum of squared deviations 32 about mean 5).
      {"eight values population", {2, 4, 4, 4, 5, 5, 7, 9}, false, 4.0},
      {"eight values sample", {2, 4, 4, 4, 5, 5, 7, 9}, true, 32.0 / 7.0},
      {"equal values", {3, 3, 3}, true, 0.0},
  };
  for (const Case& c : kCases) {
    CalculateStatistics stats;
    for (double v : c.values) stats.addData(2, kId, v, 0);
    stats.setCalculateStyle(2, c.sample);
    const int n = static_cast<int>(c.values.size());
    const double sd = std::sqrt(c.variance);
    double r = 0.0;
    EXPECT_EQ(stats.getVariance(2, kId, r), n) << c.name;
    EXPECT_NEAR(r, c.variance, kTolerance) << c.name;
    EXPECT_EQ(stats.getStdDiv(2, kId, r), n) << c.name;
    EXPECT_NEAR(r, sd, kTolerance) << c.name;
    EXPECT_EQ(stats.get3StdDiv(2, kId, r, true), n) << c.name;
    EXPECT_NEAR(r, 3.0 * sd, kTolerance) << c.name;
    EXPECT_EQ(stats.get3StdDiv(2, kId, r, false), n) << c.name;
    EXPECT_NEAR(r, -3.0 * sd, kTolerance) << c.name;
  }
}

// Values up to the largest double: mean, range, variance, standard deviation, 3σ and
// non-uniformity are the literal formulas (evaluated here in extended precision, relative
// 1e-12), or the invalid value where the result itself exceeds the range of doubles.
TEST(CalculateStatisticsTest, HugeValuesGiveTheFormulaOrTheInvalidValue) {
  ASSERT_GT(std::numeric_limits<long double>::max_exponent, 2 * 1024)
      << "the reference needs an extended exponent range";
  struct Case {
    const char* name;
    std::vector<double> values;
  };
  const Case kCases[] = {
      {"ordinary values", {2, 4, 4, 4, 5, 5, 7, 9}},
      {"squares beyond the double range", {1e154, 3e154}},
      {"spread of 1e200", {1e200, -1e200, 5e199, 2e200}},
      {"near the largest double", {-1.7e308, 1.7e308, 1e308}},
      {"range beyond the double range", {-1.7e308, 1.7e308}},
      {"non-uniformity beyond the double range", {1e-30, -1e300}},
      {"running sum beyond the double range", std::vector<double>(1100, 1.7e308)},
      {"running sum beyond, then spread",
       [] {
         std::vector<double> v(1100, 1.7e308);
         v.push_back(-1.5e308);
         return v;
       }()},
  };
  const auto expectOrInvalid = [](double actual, long double reference, const char* what,
                                  const char* name) {
    if (!(std::fabs(reference) <= std::numeric_limits<double>::max())) {
      EXPECT_EQ(actual, kInvalidValue) << name << ": " << what;
    } else {
      ASSERT_NE(actual, kInvalidValue) << name << ": " << what;
      EXPECT_NEAR(static_cast<long double>(actual), reference,
                  1e-12L * std::fabs(reference) + 1e-300L)
          << name << ": " << what;
    }
  };
  for (const Case& c : kCases) {
    for (const bool sample : {true, false}) {
      CalculateStatistics stats;
      for (const double v : c.values) stats.addData(3, kId, v, 0);
      stats.setCalculateStyle(3, sample);
      const int n = static_cast<int>(c.values.size());
      long double sum = 0, lo = c.values[0], hi = c.values[0];
      for (const double v : c.values) {
        sum += v * 0.001L;
        lo = std::min<long double>(lo, v);
        hi = std::max<long double>(hi, v);
      }
      const long double mean = sum / n * 1000;
      // The deviations are taken from the mean the statistics report, as the formula does.
      double reported = 0.0;
      stats.getAverage(3, kId, reported);
      long double squares = 0;
      for (const double v : c.values)
        squares +=
            (v - static_cast<long double>(reported)) * (v - static_cast<long double>(reported));
      const long double variance = squares / (sample ? n - 1 : n);
      const long double sd = std::sqrt(variance);
      double r = 0.0;
      EXPECT_EQ(stats.getAverage(3, kId, r), n) << c.name;
      expectOrInvalid(r, mean, "mean", c.name);
      EXPECT_EQ(stats.getRange(3, kId, r), n) << c.name;
      expectOrInvalid(r, hi - lo, "range", c.name);
      EXPECT_EQ(stats.getVariance(3, kId, r), n) << c.name;
      expectOrInvalid(r, variance, "variance", c.name);
      EXPECT_EQ(stats.getStdDiv(3, kId, r), n) << c.name;
      expectOrInvalid(r, sd, "standard deviation", c.name);
      EXPECT_EQ(stats.get3StdDiv(3, kId, r, true), n) << c.name;
      expectOrInvalid(r, 3 * sd, "3 sigma", c.name);
      EXPECT_EQ(stats.get3StdDiv(3, kId, r, false), n) << c.name;
      expectOrInvalid(r, -3 * sd, "-3 sigma", c.name);
      stats.getNonUniformity(3, kId, r);
      expectOrInvalid(r, (1 - lo / hi) * 100, "non-uniformity", c.name);
    }
  }
}

TEST(CalculateStatisticsTest, FewerThanTwoValuesHaveNoSpread) {
  CalculateStatistics stats;
  stats.addData(1, kId, 50.0, 0);
  double r = 0.0;
  EXPECT_EQ(stats.getVariance(1, kId, r), 1);
  EXPECT_EQ(r, kInvalidValue);
  EXPECT_EQ(stats.getStdDiv(1, kId, r), 1);
  EXPECT_EQ(r, kInvalidValue);
  EXPECT_EQ(stats.get3StdDiv(1, kId, r, true), 1);
  EXPECT_EQ(r, kInvalidValue);
  EXPECT_EQ(stats.getNonUniformity(1, kId, r), 1);
  EXPECT_EQ(r, kInvalidValue);
  EXPECT_EQ(stats.getRange(1, kId, r), 1);
  EXPECT_EQ(r, 0.0);
}

TEST(CalculateStatisticsTest, NewRecordResetsStyleToSample) {
  struct Case {
    const char* name;
    void (*touch)(CalculateStatistics&, int id);
    bool resets;
  };
  const Case kCases[] = {
      {"addData", [](CalculateStatistics& s, int id) { s.addData(1, id, 1.0, 0); }, true},
      {"getMax",
       [](CalculateStatistics& s, int id) {
         double r;
         s.getMax(1, id, r);
       },
       true},
      {"getRange",
       [](CalculateStatistics& s, int id) {
         double r;
         s.getRange(1, id, r);
       },
       true},
      {"getMin",
       [](CalculateStatistics& s, int id) {
         double r;
         s.getMin(1, id, r);
       },
       false},
      {"getAverage",
       [](CalculateStatistics& s, int id) {
         double r;
         s.getAverage(1, id, r);
       },
       false},
      {"addData to another set", [](CalculateStatistics& s, int id) { s.addData(2, id, 1.0, 0); },
       false},
  };
  for (const Case& c : kCases) {
    CalculateStatistics stats;
    stats.addData(1, kId, 50.0, 0);
    stats.addData(1, kId, 52.0, 0);
    stats.setCalculateStyle(1, false);
    c.touch(stats, 11102);
    double r = 0.0;
    stats.getVariance(1, kId, r);
    EXPECT_DOUBLE_EQ(r, c.resets ? 2.0 : 1.0) << c.name;
    // Touching an existing record changes nothing.
    stats.setCalculateStyle(1, false);
    c.touch(stats, 11102);
    stats.getVariance(1, kId, r);
    EXPECT_DOUBLE_EQ(r, 1.0) << c.name;
  }
}

TEST(CalculateStatisticsTest, WhichIdsAndSetsKeepStatistics) {
  struct Case {
    int id, set;
    bool kept;
  };
  const Case kCases[] = {
      {11101, 1, true},  {-16000, 1, true},  {21301, 10, true},  {40001, 1, true},
      {1301, 1, true},   {1300, 1, true},    {1499, 1, true},    {450, 1, true},
      {-450, 6, true},   {300, 1, true},     {999, 1, true},     {-300, 1, true},
      {-999, 1, true},   {1101, 1, false},   {-1101, 1, false},  {299, 1, false},
      {1000, 1, false},  {1500, 1, false},   {10000, 1, false},  {-10000, 1, false},
      {0, 1, false},     {11701, 1, false},  {21701, 1, false},  {31701, 1, false},
      {12100, 1, false}, {22100, 1, false},  {32100, 1, false},  {12110, 1, false},
      {22110, 1, false}, {32110, 1, false},  {-11701, 1, true},  {11702, 1, true},
      {11101, 0, false}, {11101, 11, false}, {11101, -1, false},
  };
  CalculateStatistics stats;
  for (const Case& c : kCases) {
    EXPECT_EQ(stats.IsStatistics(c.id, c.set), c.kept) << c.id << " set " << c.set;
  }
}

TEST(CalculateStatisticsTest, RejectedIdOrSetGivesInvalidAndZero) {
  struct Case {
    int set, id;
  };
  const Case kCases[] = {{0, kId}, {1, 1101}, {11, kId}, {-3, kId}, {1, 12110}};
  for (const Case& c : kCases) {
    CalculateStatistics stats;
    stats.addData(c.set, c.id, 50.0, 0);
    stats.addData(c.set, c.id, 52.0, 0);
    double r = 0.0;
    using Getter = int (CalculateStatistics::*)(const int&, const int&, double&);
    const Getter kGetters[] = {
        &CalculateStatistics::getMax,           &CalculateStatistics::getMin,
        &CalculateStatistics::getRange,         &CalculateStatistics::getAverage,
        &CalculateStatistics::getVariance,      &CalculateStatistics::getStdDiv,
        &CalculateStatistics::getNGCount,       &CalculateStatistics::getOKPercent,
        &CalculateStatistics::getNonUniformity,
    };
    for (Getter g : kGetters) {
      r = 0.0;
      EXPECT_EQ((stats.*g)(c.set, c.id, r), 0) << "set " << c.set << " id " << c.id;
      EXPECT_EQ(r, kInvalidValue) << "set " << c.set << " id " << c.id;
    }
    r = 0.0;
    EXPECT_EQ(stats.get3StdDiv(c.set, c.id, r, false), 0);
    EXPECT_EQ(r, kInvalidValue);
  }
}

TEST(CalculateStatisticsTest, SetOutsideOneToTenChangesNothing) {
  CalculateStatistics stats;
  stats.addData(1, kId, 50.0, 0);
  stats.addData(1, kId, 52.0, 0);
  for (int set : {-1, 0, 11, 1000}) {
    stats.addData(set, kId, 1000.0, 1);
    stats.setCalculateStyle(set, false);
  }
  double r = 0.0;
  EXPECT_EQ(stats.getMax(1, kId, r), 2);
  EXPECT_EQ(r, 52.0);
  stats.getVariance(1, kId, r);
  EXPECT_DOUBLE_EQ(r, 2.0);  // still sample style
}

TEST(CalculateStatisticsTest, NeverAddedIdHasNoValues) {
  CalculateStatistics stats;
  struct Case {
    const char* name;
    int (CalculateStatistics::*getter)(const int&, const int&, double&);
    int returned;
  };
  const Case kCases[] = {
      {"max", &CalculateStatistics::getMax, 0},
      {"min", &CalculateStatistics::getMin, 0},
      {"range", &CalculateStatistics::getRange, 0},
      {"average", &CalculateStatistics::getAverage, 0},
      {"variance", &CalculateStatistics::getVariance, 0},
      {"std dev", &CalculateStatistics::getStdDiv, 0},
      {"NG count", &CalculateStatistics::getNGCount, 1},
      {"OK percent", &CalculateStatistics::getOKPercent, 1},
      {"non-uniformity", &CalculateStatistics::getNonUniformity, 1},
  };
  for (const Case& c : kCases) {
    double r = 0.0;
    EXPECT_EQ((stats.*c.getter)(3, 450, r), c.returned) << c.name;
    EXPECT_EQ(r, kInvalidValue) << c.name;
  }
}

TEST(CalculateStatisticsTest, Clearing) {
  struct Case {
    const char* name;
    void (*clear)(CalculateStatistics&);
    bool keptAfter[10];  // sets 1..10
  };
  const Case kCases[] = {
      {"clearData(0)",
       [](CalculateStatistics& s) { s.clearData(0); },
       {false, false, false, false, false, true, true, true, true, true}},
      {"clearData(3)",
       [](CalculateStatistics& s) { s.clearData(3); },
       {true, true, false, true, true, true, true, true, true, true}},
      {"clearData(6)",
       [](CalculateStatistics& s) { s.clearData(6); },
       {true, true, true, true, true, true, true, true, true, true}},
      {"clearData(-1)",
       [](CalculateStatistics& s) { s.clearData(-1); },
       {true, true, true, true, true, true, true, true, true, true}},
      {"clearAverageData",
       [](CalculateStatistics& s) { s.clearAverageData(); },
       {true, true, true, true, true, false, false, false, false, false}},
  };
  for (const Case& c : kCases) {
    CalculateStatistics stats;
    for (int set = 1; set <= 10; ++set) stats.addData(set, kId, 10.0 * set, 0);
    c.clear(stats);
    for (int set = 1; set <= 10; ++set) {
      double r = 0.0;
      const int count = stats.getAverage(set, kId, r);
      const bool kept = c.keptAfter[set - 1];
      EXPECT_EQ(count, kept ? 1 : 0) << c.name << " set " << set;
      EXPECT_EQ(r, kept ? 10.0 * set : kInvalidValue) << c.name << " set " << set;
    }
    // A cleared set starts again from the first value.
    stats.addData(3, kId, 7.0, 1);
    double r = 0.0;
    EXPECT_EQ(stats.getMin(3, kId, r), c.keptAfter[2] ? 2 : 1) << c.name;
  }
}

// Every getter of a record's statistics, for comparing two ways of adding the same values.
using Getter = int (CalculateStatistics::*)(const int&, const int&, double&);
const std::pair<const char*, Getter> kGetters[] = {
    {"max", &CalculateStatistics::getMax},
    {"min", &CalculateStatistics::getMin},
    {"range", &CalculateStatistics::getRange},
    {"average", &CalculateStatistics::getAverage},
    {"variance", &CalculateStatistics::getVariance},
    {"standard deviation", &CalculateStatistics::getStdDiv},
    {"NG count", &CalculateStatistics::getNGCount},
    {"OK percent", &CalculateStatistics::getOKPercent},
    {"non-uniformity", &CalculateStatistics::getNonUniformity},
};

// A block of values gives every statistic of the same values added one by one, bit for bit,
// however the sequence is cut into blocks: invalid and non-finite values among them, every
// judgement code or none, a record a getter created before, and sums beyond the double range.
TEST(CalculateStatisticsTest, BlockOfValuesGivesTheStatisticsOfSingleAdds) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, int>> added;  // value, judgement
    bool createdByGetter;                       // getMax touched the record first
  };
  std::vector<std::pair<double, int>> mixed;
  unsigned state = 12345u;
  const auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (int i = 0; i < 300; ++i) {
    const unsigned pick = next() % 20;
    const double value = pick == 0   ? kInvalidValue
                         : pick == 1 ? std::nan("")
                         : pick == 2 ? -INFINITY
                                     : static_cast<double>(next() % 20000) / 97.0 - 80.0;
    const int judgements[] = {0, 1, 2, kNotJudged, -1};
    mixed.emplace_back(value, judgements[next() % 5]);
  }
  const Case kCases[] = {
      {"mixed values and judgements", mixed, false},
      {"mixed, record created by a getter", mixed, true},
      {"unjudged, then judged", {{3, kNotJudged}, {4, kNotJudged}, {5, 2}, {6, 1}, {2, 0}}, false},
      {"keep-percent last", {{3, 0}, {4, 1}, {5, 2}, {6, 2}}, false},
      {"invalid first", {{kInvalidValue, 0}, {INFINITY, 1}, {5, 1}, {6, 0}}, true},
      {"only invalid", {{kInvalidValue, 0}, {std::nan(""), 1}}, false},
      {"running sum beyond the double range",
       {{1.7e308, 0}, {1.7e308, 0}, {1.7e308, 1}, {-1.5e308, 0}, {1.7e308, 0}},
       false},
  };
  for (const Case& c : kCases) {
    std::vector<double> values;
    std::vector<int> judgements;
    for (const auto& [value, judgement] : c.added) {
      values.push_back(value);
      judgements.push_back(judgement);
    }
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, values.size()}) {
      CalculateStatistics single, blocks;
      for (CalculateStatistics* s : {&single, &blocks}) {
        if (!c.createdByGetter) continue;
        double r = 0.0;
        s->getMax(2, kId, r);
      }
      for (const auto& [value, judgement] : c.added) single.addData(2, kId, value, judgement);
      for (std::size_t at = 0; at < values.size(); at += block) {
        blocks.addDataBlock(2, kId, values.data() + at, judgements.data() + at,
                            std::min(block, values.size() - at));
      }
      // Without judgements: as single unjudged adds, after a judged value in set 3 so that a
      // percentage is kept and refreshed.
      for (CalculateStatistics* s : {&single, &blocks}) s->addData(3, kId, 10.0, 0);
      for (const double value : values) single.addData(3, kId, value, kNotJudged);
      for (std::size_t at = 0; at < values.size(); at += block) {
        blocks.addDataBlock(3, kId, values.data() + at, nullptr,
                            std::min(block, values.size() - at));
      }
      for (const int set : {2, 3}) {
        for (const bool sample : {true, false}) {
          single.setCalculateStyle(set, sample);
          blocks.setCalculateStyle(set, sample);
          for (const auto& [what, getter] : kGetters) {
            double expected = 0.0, actual = 0.0;
            EXPECT_EQ((blocks.*getter)(set, kId, actual), (single.*getter)(set, kId, expected))
                << c.name << ", set " << set << ", blocks of " << block << ": " << what;
            EXPECT_EQ(actual, expected)
                << c.name << ", set " << set << ", blocks of " << block << ": " << what;
          }
        }
      }
    }
  }
}

// Without judgements a block counts as unjudged values; a block that adds nothing creates no
// record, so it leaves the set's variance style as it is.
TEST(CalculateStatisticsTest, BlockWithoutJudgementsOrValidValues) {
  const double values[] = {50.0, 52.0, 57.0};
  CalculateStatistics stats;
  stats.addDataBlock(1, kId, values, nullptr, 3);
  double r = 0.0;
  EXPECT_EQ(stats.getOKPercent(1, kId, r), 1);
  EXPECT_EQ(r, kInvalidValue);
  EXPECT_EQ(stats.getNGCount(1, kId, r), 1);
  EXPECT_EQ(r, kInvalidValue);
  EXPECT_EQ(stats.getAverage(1, kId, r), 3);
  EXPECT_NEAR(r, 53.0, kTolerance);

  stats.setCalculateStyle(1, false);
  const double invalid[] = {kInvalidValue, std::nan("")};
  const int passed[] = {0, 0};
  stats.addDataBlock(1, 11102, invalid, passed, 2);
  stats.addDataBlock(11, 11103, values, passed, 2);  // no such set
  stats.getVariance(1, kId, r);
  EXPECT_NEAR(r, 26.0 / 3.0, kTolerance);  // population style kept
  EXPECT_EQ(stats.getMax(11, 11103, r), 0);
}

// The kept values come back in the order added, one by one or in runs, across the boundaries
// of their segments.
TEST(ValueSeriesTest, KeepsEveryValueInOrder) {
  using tintrate::ValueSeries;
  const std::vector<std::size_t> kCounts = {0, 1, ValueSeries::kFirstSegment,
                                            ValueSeries::kFirstSegment + 1, 300000};
  std::vector<double> values(300000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.5 * static_cast<double>(i);
  for (const std::size_t count : kCounts) {
    for (const std::size_t run : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, count}) {
      ValueSeries series;
      for (std::size_t at = 0; at < count;) {
        const std::size_t n = run == 0 ? 1 : std::min(run, count - at);
        if (run == 0) {
          series.push_back(values[at]);
        } else {
          series.append(values.data() + at, n);
        }
        at += n;
      }
      EXPECT_EQ(series.size(), count);
      std::size_t seen = 0;
      bool inOrder = true;
      series.forEach([&](double v) { inOrder = inOrder && seen < count && v == values[seen++]; });
      EXPECT_EQ(seen, count);
      EXPECT_TRUE(inOrder) << count << " values in runs of " << run;
    }
  }
}

}  // namespace

// Several items' columns at once give, on any number of threads, every statistic of one block
// per column in turn, bit for bit: repeated ids (fed in the order given), a column with no kept
// value (no record, so the style a caller set stays), a record a getter created before, values
// with and without judgements, and blocks that add to records already holding values.
TEST(CalculateStatisticsTest, ColumnsGiveTheStatisticsOfOneBlockPerColumn) {
  const std::vector<int> ids = {11101, 11102, -16003, 11101, 11103, 21101, -16001, 11102};
  constexpr std::size_t kCount = 500;
  unsigned state = 777u;
  const auto next = [&state] { return state = state * 1103515245u + 12345u; };
  std::vector<double> values(ids.size() * kCount);
  std::vector<int> judgements(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const unsigned pick = next() % 25;
    values[i] = pick == 0   ? kInvalidValue
                : pick == 1 ? std::nan("")
                            : static_cast<double>(next() % 30000) / 113.0 - 90.0;
    judgements[i] = static_cast<int>(next() % 4);  // pass, fail, pass keeping the percent, none
  }
  // Column 4 (id 11103) holds no value that counts.
  for (std::size_t r = 0; r < kCount; ++r)
    values[4 * kCount + r] = r % 2 ? kInvalidValue : INFINITY;
  for (const bool judged : {true, false}) {
    for (const unsigned threads : {0u, 1u, 3u, 16u}) {
      SCOPED_TRACE(std::string(judged ? "judged" : "unjudged") + ", " + std::to_string(threads) +
                   " threads");
      CalculateStatistics columns, blocks;
      for (CalculateStatistics* s : {&columns, &blocks}) {
        double r = 0.0;
        s->getMax(1, 11102, r);  // a record created by a getter
        s->setCalculateStyle(1, false);
      }
      const int* judgedOrNull = judged ? judgements.data() : nullptr;
      // Two rounds: the second adds to records that hold values.
      for (int round = 0; round < 2; ++round) {
        columns.addDataColumns(1, ids.data(), ids.size(), values.data(), judgedOrNull, kCount,
                               threads);
        for (std::size_t k = 0; k < ids.size(); ++k) {
          blocks.addDataBlock(1, ids[k], values.data() + k * kCount,
                              judged ? judgements.data() + k * kCount : nullptr, kCount);
        }
      }
      for (const bool sample : {true, false}) {
        columns.setCalculateStyle(1, sample);
        blocks.setCalculateStyle(1, sample);
        for (const int id : ids) {
          for (const auto& [what, getter] : kGetters) {
            double expected = 0.0, actual = 0.0;
            EXPECT_EQ((columns.*getter)(1, id, actual), (blocks.*getter)(1, id, expected))
                << "id " << id << ": " << what;
            EXPECT_EQ(actual, expected) << "id " << id << ": " << what;
          }
        }
      }
    }
  }
  // A column without kept values creates no record, so the style a caller set stays.
  {
    CalculateStatistics stats;
    stats.addData(1, 11101, 50.0, 0);
    stats.addData(1, 11101, 52.0, 0);
    stats.setCalculateStyle(1, false);
    stats.addDataColumns(1, &ids[4], 1, values.data() + 4 * kCount, nullptr, kCount, 4);
    double variance = 0.0;
    stats.getVariance(1, 11101, variance);
    EXPECT_NEAR(variance, 1.0, kTolerance);  // population: 2 / 2, not 2 / 1
  }
  // Nothing to add, or no such set: nothing changes.
  CalculateStatistics stats;
  stats.addDataColumns(1, ids.data(), 0, values.data(), nullptr, kCount, 4);
  stats.addDataColumns(11, ids.data(), ids.size(), values.data(), nullptr, kCount, 4);
  stats.addDataColumns(1, ids.data(), ids.size(), values.data(), nullptr, 0, 4);
  double r = 0.0;
  EXPECT_EQ(stats.getAverage(1, 11101, r), 0);
  EXPECT_EQ(r, kInvalidValue);
}

namespace {

// Every statistic of (set, id), return value and bits, equal in two statistics objects: the
// bits tell +0 from -0, which == does not.
void expectSameBits(CalculateStatistics& actual, CalculateStatistics& expected, int set, int id,
                    const std::string& context) {
  const auto check = [&](const char* what, int returnedA, double a, int returnedE, double e) {
    EXPECT_EQ(returnedA, returnedE) << context << ", id " << id << ": " << what;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(e))
        << context << ", id " << id << ": " << what << " " << a << " against " << e;
  };
  for (const auto& [what, getter] : kGetters) {
    double a = 0.0, e = 0.0;
    const int returnedA = (actual.*getter)(set, id, a);
    const int returnedE = (expected.*getter)(set, id, e);
    check(what, returnedA, a, returnedE, e);
  }
  for (const bool positive : {true, false}) {
    double a = 0.0, e = 0.0;
    const int returnedA = actual.get3StdDiv(set, id, a, positive);
    const int returnedE = expected.get3StdDiv(set, id, e, positive);
    check(positive ? "+3 sigma" : "-3 sigma", returnedA, a, returnedE, e);
  }
}

}  // namespace

// Blocks, columns lent and columns shared give the bits of repeated addData, on values that
// test the order of every running figure: signed zeros (which of +0 and -0 the extremes keep,
// the sign of a sum of zeros), ties at the extremes, invalid and non-finite values between
// them, and every judgement code. A column whose every value is kept is adopted, one with a
// dropped value copied; the second round adds to records that hold values already.
TEST(CalculateStatisticsTest, EveryWayOfAddingGivesTheBitsOfSingleAdds) {
  struct Zeros {
    double maximum, minimum, average;
  };
  struct Case {
    const char* name;
    std::vector<double> values;
    std::optional<Zeros> zeros = std::nullopt;  // the zeros max, min and mean keep
  };
  const double nan = std::nan("");
  std::vector<double> mixed;
  unsigned state = 4242u;
  const auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (int i = 0; i < 700; ++i) {
    const double picks[] = {0.0, -0.0, kInvalidValue, nan, INFINITY, -INFINITY, 1e-320, -1e-320};
    const unsigned pick = next() % 16;
    mixed.push_back(pick < 8 ? picks[pick] : static_cast<double>(next() % 4000) / 7.0 - 300.0);
  }
  const Case kCases[] = {
      {"+0 before -0", {0.0, -0.0, -0.0, 0.0, -0.0}, Zeros{0.0, 0.0, 0.0}},
      {"-0 before +0", {-0.0, 0.0, 0.0, -0.0, 0.0}, Zeros{-0.0, -0.0, 0.0}},
      {"only -0", {-0.0, -0.0, -0.0}, Zeros{-0.0, -0.0, -0.0}},
      {"zeros between invalid values",
       {kInvalidValue, -0.0, nan, 0.0, INFINITY, -0.0, -INFINITY},
       Zeros{-0.0, -0.0, 0.0}},
      {"ties at both extremes", {5.0, 5.0, -3.0, -3.0, 5.0, 1.0}},
      {"mixed", mixed},
  };
  const int kJudgementCodes[] = {0, 1, 2, 3, -1, 7};
  for (const Case& c : kCases) {
    const std::size_t n = c.values.size();
    std::vector<int> judgements(n);
    for (std::size_t i = 0; i < n; ++i) judgements[i] = kJudgementCodes[(i * 7 + i / 3) % 6];
    // Column 0 holds the case, column 1 the case backwards, column 2 a run of kept values.
    constexpr int kIds[] = {11101, 11102, 11103};
    std::vector<double> columns(3 * n);
    std::vector<int> judged(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
      columns[i] = c.values[i];
      columns[n + i] = c.values[n - 1 - i];
      columns[2 * n + i] = 0.25 * static_cast<double>(i % 11) - 1.0;
      judged[i] = judgements[i];
      judged[n + i] = judgements[n - 1 - i];
      judged[2 * n + i] = judgements[(i + 1) % n];
    }
    for (const bool withJudgements : {true, false}) {
      const int* judgedOrNull = withJudgements ? judged.data() : nullptr;
      CalculateStatistics single, blocks, lent, shared1, shared4;
      for (int round = 0; round < 2; ++round) {
        for (std::size_t k = 0; k < 3; ++k) {
          for (std::size_t i = 0; i < n; ++i) {
            single.addData(1, kIds[k], columns[k * n + i], withJudgements ? judged[k * n + i] : 3);
          }
          for (std::size_t at = 0; at < n; at += 3) {
            blocks.addDataBlock(1, kIds[k], columns.data() + k * n + at,
                                withJudgements ? judged.data() + k * n + at : nullptr,
                                std::min<std::size_t>(3, n - at));
          }
        }
        lent.addDataColumns(1, kIds, 3, columns.data(), judgedOrNull, n, 1);
        const std::shared_ptr<const double[]> buffer(new double[3 * n]);
        std::copy(columns.begin(), columns.end(), const_cast<double*>(buffer.get()));
        shared1.addDataColumns(1, kIds, 3, buffer, judgedOrNull, n, 1);
        shared4.addDataColumns(1, kIds, 3, buffer, judgedOrNull, n, 4);
      }
      if (c.zeros.has_value()) {
        // The first of equal extremes is kept, and the sum of zeros has the sign of IEEE
        // addition in the order added.
        struct Zero {
          const char* what;
          Getter getter;
          double expected;
        };
        const Zero kZeros[] = {{"max", &CalculateStatistics::getMax, c.zeros->maximum},
                               {"min", &CalculateStatistics::getMin, c.zeros->minimum},
                               {"average", &CalculateStatistics::getAverage, c.zeros->average}};
        for (const Zero& z : kZeros) {
          for (CalculateStatistics* s : {&single, &shared4}) {
            double r = 1.0;
            (s->*z.getter)(1, kIds[0], r);
            EXPECT_EQ(std::signbit(r), std::signbit(z.expected)) << c.name << ": " << z.what;
            EXPECT_EQ(r, 0.0) << c.name << ": " << z.what;
          }
        }
      }
      for (const bool sample : {true, false}) {
        for (CalculateStatistics* s : {&single, &blocks, &lent, &shared1, &shared4})
          s->setCalculateStyle(1, sample);
        for (const int id : kIds) {
          const std::string context = std::string(c.name) +
                                      (withJudgements ? ", judged" : ", unjudged") +
                                      (sample ? ", sample" : ", population");
          expectSameBits(blocks, single, 1, id, context + ", blocks of 3");
          expectSameBits(lent, single, 1, id, context + ", columns lent");
          expectSameBits(shared1, single, 1, id, context + ", columns shared, 1 thread");
          expectSameBits(shared4, single, 1, id, context + ", columns shared, 4 threads");
        }
      }
    }
  }
}

// A shared buffer stays referenced by the records that adopted a column of it, and only by
// them: a column with a dropped value is copied, one without a kept value makes no record, and
// clearing the set lets the buffer go.
TEST(CalculateStatisticsTest, SharedColumnsAreKeptByReferenceOnlyWhenWhole) {
  constexpr std::size_t kCount = 4;
  constexpr int kIds[] = {11101, 11102, 11103};
  const auto makeBuffer = [] {
    std::shared_ptr<double[]> buffer(new double[3 * kCount]{
        50.0, 51.0, 52.0, 53.0,                                  // every value kept
        20.0, kInvalidValue, 22.0, 23.0,                         // one dropped: copied
        kInvalidValue, std::nan(""), INFINITY, kInvalidValue});  // none kept: no record
    return std::shared_ptr<const double[]>(buffer);
  };
  CalculateStatistics stats;
  std::shared_ptr<const double[]> first = makeBuffer();
  stats.addDataColumns(1, kIds, 3, first, nullptr, kCount, 2);
  EXPECT_EQ(first.use_count(), 2);  // this test's and the record of 11101
  std::shared_ptr<const double[]> second = makeBuffer();
  stats.addDataColumns(1, kIds, 3, second, nullptr, kCount, 1);
  EXPECT_EQ(second.use_count(), 2);
  // Only the kept columns' values count: dropping this test's references changes nothing.
  const std::weak_ptr<const double[]> watch = first;
  first.reset();
  second.reset();
  EXPECT_FALSE(watch.expired());
  double r = 0.0;
  EXPECT_EQ(stats.getAverage(1, 11101, r), 8);
  EXPECT_EQ(r, 51.5);
  EXPECT_EQ(stats.getAverage(1, 11102, r), 6);
  EXPECT_DOUBLE_EQ(r, 65.0 / 3.0);
  EXPECT_EQ(stats.getAverage(1, 11103, r), 0);
  EXPECT_EQ(stats.getVariance(1, 11101, r), 8);
  EXPECT_DOUBLE_EQ(r, 10.0 / 7.0);  // the sample variance of 50..53 twice
  stats.clearData(1);
  EXPECT_TRUE(watch.expired());
  // A null buffer adds nothing.
  stats.addDataColumns(1, kIds, 3, std::shared_ptr<const double[]>(), nullptr, kCount, 1);
  EXPECT_EQ(stats.getAverage(1, 11101, r), 0);
}

// Adopted slices keep their place among values pushed and appended, and the series stays one
// sequence across them.
TEST(ValueSeriesTest, AdoptedSlicesKeepTheirPlaceInOrder) {
  using tintrate::ValueSeries;
  constexpr std::size_t kTotal = 200000;
  std::shared_ptr<double[]> source(new double[kTotal]);
  for (std::size_t i = 0; i < kTotal; ++i) source[i] = 0.25 * static_cast<double>(i);
  const std::shared_ptr<const double[]> shared(source);
  // Each step: what is done with the next `count` values of the source.
  enum class Step { kPush, kAppend, kAdopt, kAppendIfOdd };
  struct Case {
    const char* name;
    std::vector<std::pair<Step, std::size_t>> steps;
  };
  const Case kCases[] = {
      {"adopted only", {{Step::kAdopt, 5}, {Step::kAdopt, 1}, {Step::kAdopt, 90000}}},
      {"pushed, adopted, pushed",
       {{Step::kPush, 1}, {Step::kAdopt, 2048}, {Step::kPush, 70}, {Step::kAdopt, 3}}},
      {"appended around slices",
       {{Step::kAppend, 100},
        {Step::kAdopt, 0},
        {Step::kAdopt, 7},
        {Step::kAppend, 70000},
        {Step::kAdopt, 2},
        {Step::kAppend, 1},
        {Step::kPush, 1}}},
      {"filtered between slices",
       {{Step::kAppendIfOdd, 9}, {Step::kAdopt, 4}, {Step::kAppendIfOdd, 3000}, {Step::kPush, 1}}},
  };
  for (const Case& c : kCases) {
    ValueSeries series;
    std::vector<double> expected;
    std::size_t at = 0;
    for (const auto& [step, count] : c.steps) {
      const double* values = shared.get() + at;
      switch (step) {
        case Step::kPush:
          for (std::size_t i = 0; i < count; ++i) series.push_back(values[i]);
          break;
        case Step::kAppend:
          series.append(values, count);
          break;
        case Step::kAdopt:
          series.adopt(shared, values, count);
          break;
        case Step::kAppendIfOdd: {
          const auto odd = [](double v) { return static_cast<std::size_t>(4 * v) % 2 == 1; };
          const auto kept = static_cast<std::size_t>(std::count_if(values, values + count, odd));
          series.appendIf(values, count, kept, odd);
          for (std::size_t i = 0; i < count; ++i) {
            if (odd(values[i])) expected.push_back(values[i]);
          }
          break;
        }
      }
      if (step != Step::kAppendIfOdd) expected.insert(expected.end(), values, values + count);
      at += count;
    }
    EXPECT_EQ(series.size(), expected.size()) << c.name;
    std::vector<double> seen;
    series.forEach([&seen](double v) { seen.push_back(v); });
    EXPECT_EQ(seen, expected) << c.name;
  }
}

// prepareVariances leaves every getter's bits as they are without it, on any number of threads,
// and what it computed is not used once it no longer holds: after an add, a style change
// (also the one a getter makes when it creates a record), or clearing. The reference at each
// step is a new object given the same calls and never asked before.
TEST(CalculateStatisticsTest, PreparedVariancesGiveTheSameBitsUntilTheyNoLongerHold) {
  struct Record {
    int id;
    std::vector<double> values;
  };
  std::vector<double> ramp;
  for (int i = 0; i < 5000; ++i) ramp.push_back(std::sin(0.01 * i) * 30.0 + 50.0);
  const std::vector<Record> kRecords = {
      {11101, ramp},
      {11102, {1.0, 2.0, 4.0}},
      {11103, {7.0}},                                    // one value: no spread
      {22100, {0.5, 0.7, 0.9}},                          // not a statistics id
      {-16003, {1.7e308, -1.7e308, 1.6e308, -0.5e308}},  // squares beyond the double range
  };
  using Step = std::function<void(CalculateStatistics&)>;
  const std::vector<std::pair<const char*, Step>> kSteps = {
      {"filled",
       [&](CalculateStatistics& s) {
         for (const Record& r : kRecords)
           s.addDataBlock(1, r.id, r.values.data(), nullptr, r.values.size());
       }},
      {"a value added", [](CalculateStatistics& s) { s.addData(1, 11102, 100.0, 0); }},
      {"a block added",
       [&](CalculateStatistics& s) { s.addDataBlock(1, 11101, ramp.data(), nullptr, 10); }},
      {"population style", [](CalculateStatistics& s) { s.setCalculateStyle(1, false); }},
      {"style reset by a record a getter creates",
       [](CalculateStatistics& s) {
         double r = 0.0;
         s.getMax(1, 21101, r);
       }},
      {"cleared and added again",
       [&](CalculateStatistics& s) {
         s.clearData(1);
         s.addDataBlock(1, 11101, ramp.data() + 17, nullptr, 100);
         s.addDataBlock(1, 11102, ramp.data() + 3, nullptr, 2);
       }},
  };
  for (const unsigned threads : {0u, 1u, 3u, 16u}) {
    // `prepared` is prepared after every step and asked only then; `stale` is prepared and
    // asked after every step, so it holds figures prepared before the next step.
    CalculateStatistics prepared, stale;
    for (std::size_t step = 0; step < kSteps.size(); ++step) {
      CalculateStatistics reference;
      for (std::size_t k = 0; k <= step; ++k) kSteps[k].second(reference);
      const std::string context =
          std::string(kSteps[step].first) + ", " + std::to_string(threads) + " threads";
      kSteps[step].second(prepared);
      prepared.prepareVariances(1, threads);
      kSteps[step].second(stale);
      for (const Record& r : kRecords) {
        expectSameBits(prepared, reference, 1, r.id, context + ", prepared after");
        expectSameBits(stale, reference, 1, r.id, context + ", prepared before");
      }
      expectSameBits(prepared, reference, 1, 31101, context);  // never added
      stale.prepareVariances(1, threads);
    }
    // Sets outside 1..10 and empty sets are left alone.
    prepared.prepareVariances(0, threads);
    prepared.prepareVariances(11, threads);
    prepared.prepareVariances(4, threads);
    CalculateStatistics reference;
    for (const auto& step : kSteps) step.second(reference);
    for (const Record& r : kRecords) expectSameBits(prepared, reference, 1, r.id, "other sets");
  }
}
