// Running statistics per set and item id: values, judgements, variance styles, rejected ids and
// sets, clearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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
