// Tests of the Munsell conversion and its lattice tables (Munsell renotation data, Newhall,
// Nickerson and Judd 1943; CIELAB per CIE 15).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "routines/MunsellRoutine.h"
#include "routines/tables/MunsellLattice.h"
#include "tintrate/CalculateRoutine.h"

namespace {

using tintrate::munsell::kColumnCount;
using tintrate::munsell::kLightness;
using tintrate::munsell::Level;
using tintrate::munsell::SearchStage;
using tintrate::munsell::SearchTrace;

constexpr int kSetC = 1;
constexpr int kSetD65 = 0;
constexpr double kWhiteC[3] = {98.074, 100.0, 118.232};  // C/2° white point
constexpr double kNodeTolerance = 1e-9;
constexpr double kRoundTripTolerance = 0.05;  // H units, value and chroma

int chromaOfRow(int r) { return r <= 4 ? r : 2 * r - 4; }

// Munsell hue H in (0, 10] of lattice column c.
double hueOfColumn(double c) {
  const double H = c / 4.0;
  return H <= 0.0 ? H + 10.0 : H;
}

// Distance of two Munsell hues on the 10-unit circle.
double hueDistance(double a, double b) {
  const double d = std::fabs(a - b);
  return d > 5.0 ? 10.0 - d : d;
}

int hueEntry(const Level& k, int r, int c) { return k.hue[r * kColumnCount + c]; }
int chromaEntry(const Level& k, int r, int c) { return k.chroma[(r - 1) * kColumnCount + c]; }

// ---- Tables -------------------------------------------------------------------------------

TEST(MunsellLattice, LevelSetsHaveTheirRowCounts) {
  const int rowsC[] = {6, 6, 7, 21, 21, 22, 22, 19, 19, 18, 17, 16, 15};
  const int rowsD65[] = {21, 21, 21, 19, 18, 17, 17, 16, 14};
  ASSERT_EQ(tintrate::munsell::kCLevelCount, 13);
  ASSERT_EQ(tintrate::munsell::kD65LevelCount, 9);
  for (int k = 0; k < 13; ++k) EXPECT_EQ(tintrate::munsell::kCLevels[k].rows, rowsC[k]) << k;
  for (int k = 0; k < 9; ++k) EXPECT_EQ(tintrate::munsell::kD65Levels[k].rows, rowsD65[k]) << k;
}

// Value 5, the published check entries. Rows 2 and 4 (chromas 2 and 4) come from the renotation
// data; rows 0, 1 and 3 and the whole D65 set depend on the interpolation and the chromatic
// adaptation chosen by the generator (residuals up to 184 hue codes in row 0 of column 26 for C
// and 20 hue codes / 16 chroma units for D65), so only the data rows are held to tight limits
// and D65 to the measured residuals.
TEST(MunsellLattice, ReproducesTheCheckEntriesOfValue5) {
  struct Case {
    const Level* level;
    int column;
    int row;
    int hue;     // hue code
    int chroma;  // C*·100
    int hueTolerance;
    int chromaTolerance;
  };
  const Level* c5 = &tintrate::munsell::kCLevels[8];
  const Level* d5 = &tintrate::munsell::kD65Levels[4];
  const Case kCases[] = {
      {c5, 0, 2, 10615, 823, 2, 3},     {c5, 0, 4, 10613, 1743, 2, 3},
      {c5, 10, 2, 14773, 1447, 2, 3},   {c5, 10, 4, 14654, 2910, 2, 3},
      {c5, 26, 2, 21269, 852, 2, 3},    {c5, 26, 4, 21335, 1726, 2, 3},
      {d5, 0, 1, 10578, 405, 25, 20},   {d5, 0, 2, 10572, 849, 25, 20},
      {d5, 0, 3, 10575, 1313, 25, 20},  {d5, 0, 4, 10573, 1790, 25, 20},
      {d5, 18, 1, 18001, 565, 25, 20},  {d5, 18, 2, 18021, 1131, 25, 20},
      {d5, 18, 3, 18034, 1697, 25, 20}, {d5, 18, 4, 18052, 2251, 25, 20},
  };
  for (const Case& t : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << (t.level == c5 ? "C" : "D65") << " column " << t.column << " row " << t.row);
    EXPECT_NEAR(hueEntry(*t.level, t.row, t.column), t.hue, t.hueTolerance);
    EXPECT_NEAR(chromaEntry(*t.level, t.row, t.column), t.chroma, t.chromaTolerance);
  }
}

// Along every row the valid hue codes increase, across column 39 -> 0 too (codes there are
// stored unwrapped); chroma increases up every column; markers count the invalid runs.
TEST(MunsellLattice, RowsAreOrderedAndMarkersCountTheInvalidRuns) {
  const std::pair<const Level*, int> kSets[] = {
      {tintrate::munsell::kCLevels, tintrate::munsell::kCLevelCount},
      {tintrate::munsell::kD65Levels, tintrate::munsell::kD65LevelCount}};
  for (const auto& [levels, count] : kSets) {
    for (int k = 0; k < count; ++k) {
      const Level& level = levels[k];
      for (int r = 0; r <= level.rows; ++r) {
        SCOPED_TRACE(::testing::Message() << "value " << level.value << " row " << r);
        int previous = -1, first = -1;
        for (int c = 0; c < kColumnCount; ++c) {
          const int h = hueEntry(level, r, c);
          if (h >= 1) {
            EXPECT_GT(h, previous) << "column " << c;
            previous = h;
            if (first < 0) first = h;
            continue;
          }
          ASSERT_GT(r, 0) << "row 0 holds a direction for every hue";
          int ahead = 0, behind = 0;
          while (ahead < kColumnCount - 1 &&
                 hueEntry(level, r, (c + ahead + 1) % kColumnCount) < 1) {
            ++ahead;
          }
          while (behind < kColumnCount - 1 &&
                 hueEntry(level, r, (c - behind - 1 + kColumnCount) % kColumnCount) < 1) {
            ++behind;
          }
          EXPECT_EQ(h, -ahead) << "column " << c;
          EXPECT_EQ(chromaEntry(level, r, c), -behind) << "column " << c;
        }
        if (first > 0) {
          EXPECT_LT(previous, first + 18000) << "across column 39 -> 0";
        }
      }
      for (int c = 0; c < kColumnCount; ++c) {
        int previous = 0;
        for (int r = 1; r <= level.rows && hueEntry(level, r, c) >= 1; ++r) {
          EXPECT_GT(chromaEntry(level, r, c), previous) << level.value << " " << r << " " << c;
          previous = chromaEntry(level, r, c);
        }
      }
    }
  }
}

// ---- Conversion ---------------------------------------------------------------------------

// A node at its level's own lightness (value fraction 0) converts back to its row and column.
// Value 9 is excluded: L* 91.08 lies at the top of the interval from value 8 (fraction 1), where
// a node must also lie inside value 8's solid.
TEST(MunsellRoutine, LatticeNodesConvertBackToTheirRowAndColumn) {
  const MunsellRoutine routine;
  struct Set {
    const Level* levels;
    int count;
    int flag;
    int firstIndex;  // lightness-table index of level 1
  };
  const Set kSets[] = {{tintrate::munsell::kCLevels, 12, kSetC, 1},
                       {tintrate::munsell::kD65Levels, 8, kSetD65, 5}};
  for (const Set& set : kSets) {
    int nodes = 0;
    for (int k = 0; k < set.count; ++k) {
      const Level& level = set.levels[k];
      for (int r = 1; r <= level.rows; ++r) {
        for (int c = 0; c < kColumnCount; ++c) {
          const int code = hueEntry(level, r, c);
          if (code < 1) continue;
          const double h = std::fmod((code - 10000) / 50.0 + 360.0, 360.0);
          const double lch[3] = {kLightness[k + set.firstIndex] / 100.0,
                                 chromaEntry(level, r, c) / 100.0, h};
          double out[3];
          ASSERT_EQ(routine.convert(lch, out, set.flag), 1)
              << "flag " << set.flag << " value " << level.value << " row " << r << " col " << c;
          EXPECT_NEAR(hueDistance(out[0], hueOfColumn(c)), 0.0, kNodeTolerance)
              << "value " << level.value << " row " << r << " col " << c;
          EXPECT_NEAR(out[1], level.value, kNodeTolerance);
          EXPECT_NEAR(out[2], chromaOfRow(r), kNodeTolerance)
              << "value " << level.value << " row " << r << " col " << c;
          ++nodes;
        }
      }
    }
    EXPECT_GT(nodes, 3000);
  }
}

// Edge cases: neutral threshold, values extrapolated below the first level and above 9, V <= 0,
// hues on both sides of 0° at low and high values, a cell found in the neighbourhood search.
TEST(MunsellRoutine, EdgeCases) {
  struct Case {
    const char* what;
    int flag;
    double lch[3];
    short status;
    SearchStage stage;
    double hueMin, hueMax;  // H range expected
    double value;           // expected V (±1e-9), or -1 to skip
    double chromaMin, chromaMax;
  };
  const double v5 = kLightness[9] / 100.0;
  const Case kCases[] = {
      {"C100 = 9 is neutral",
       kSetC,
       {v5, 0.0949, 120.0},
       1,
       SearchStage::kNeutral,
       0,
       0,
       5.0,
       0,
       0},
      {"C100 = 10 is chromatic",
       kSetC,
       {v5, 0.095, 120.0},
       1,
       SearchStage::kWalk,
       0,
       10,
       5.0,
       0.001,
       0.2},
      {"D65 below value 1 extrapolates",
       kSetD65,
       {5.0, 0.0, 0.0},
       1,
       SearchStage::kNeutral,
       0,
       0,
       1.0 + (500.0 - 1063.0) / (2054.0 - 1063.0),
       0,
       0},
      {"D65 V <= 0 fails", kSetD65, {0.72, 0.0, 0.0}, 0, SearchStage::kFailed, 0, 0, 0.0, 0, 0},
      {"C below value 0.2 extrapolates",
       kSetC,
       {1.0, 0.0, 0.0},
       1,
       SearchStage::kNeutral,
       0,
       0,
       (1.0 + (100.0 - 214.0) / (422.0 - 214.0)) * 0.2,
       0,
       0},
      {"C V <= 0 fails", kSetC, {0.06, 0.0, 0.0}, 0, SearchStage::kFailed, 0, 0, 0.0, 0, 0},
      {"white extrapolates above 9",
       kSetC,
       {100.0, 0.0, 0.0},
       1,
       SearchStage::kNeutral,
       0,
       0,
       8.0 + (10000.0 - 8135.0) / (9108.0 - 8135.0),
       0,
       0},
      // 10RP-5R lie just below 360° at value 2 and below (stored below code 10000), 7.5RP just
      // above 0° from value 4 up (stored above code 28000).
      {"value 1, h 359: 10RP-2.5R, 10RP below 360°",
       kSetC,
       {10.63, 5.0, 359.0},
       1,
       SearchStage::kWalk,
       0.0,
       0.5,
       1.0,
       0.3,
       1.5},
      {"value 1, h 1: 2.5R-5R",
       kSetC,
       {10.63, 5.0, 1.0},
       1,
       SearchStage::kWalk,
       0.25,
       0.5,
       1.0,
       0.3,
       1.5},
      {"value 6, h 359.5: 5RP-7.5RP",
       kSetC,
       {61.67, 10.0, 359.5},
       1,
       SearchStage::kWalk,
       9.5,
       9.75,
       6.0,
       1.0,
       4.0},
      {"value 6, h 1: 5RP-7.5RP, 7.5RP above 0°",
       kSetC,
       {61.67, 10.0, 1.0},
       1,
       SearchStage::kWalk,
       9.5,
       9.75,
       6.0,
       1.0,
       4.0},
      {"value 6, h 359.5 D65",
       kSetD65,
       {61.67, 10.0, 359.5},
       1,
       SearchStage::kWalk,
       9.0,
       10.0,
       6.0,
       1.0,
       4.0},
      {"found in the neighbourhood",
       kSetC,
       {19.8, 35.3, 73.3},
       1,
       SearchStage::kNeighbourhood,
       1.75,
       2.0,
       -1,
       4.0,
       6.0},
      {"not finite", kSetC, {NAN, 10.0, 10.0}, 0, SearchStage::kFailed, 0, 0, 0.0, 0, 0},
      {"L* beyond the 16-bit range",
       kSetC,
       {400.0, 10.0, 10.0},
       0,
       SearchStage::kFailed,
       0,
       0,
       0.0,
       0,
       0},
      {"C* beyond the 16-bit range below zero",
       kSetC,
       {50.0, -1.0e12, 100.0},
       0,
       SearchStage::kFailed,
       0,
       0,
       0.0,
       0,
       0},
      {"outside the colour solid",
       kSetC,
       {50.0, 150.0, 100.0},
       0,
       SearchStage::kFailed,
       0,
       0,
       0.0,
       0,
       0},
  };
  const MunsellRoutine routine;
  for (const Case& t : kCases) {
    SCOPED_TRACE(t.what);
    double out[3] = {-1.0, -1.0, -1.0};
    SearchTrace trace;
    ASSERT_EQ(routine.convert(t.lch, out, t.flag, trace), t.status);
    if (t.stage == SearchStage::kWalk) {
      EXPECT_TRUE(trace.stage == SearchStage::kWalk || trace.stage == SearchStage::kNode);
    } else {
      EXPECT_EQ(trace.stage, t.stage);
    }
    if (t.status == 0 || t.stage == SearchStage::kNeutral) {
      EXPECT_EQ(out[0], 0.0);
      EXPECT_EQ(out[2], 0.0);
      if (t.status == 0) {
        EXPECT_EQ(out[1], 0.0);
      }
    } else {
      EXPECT_GT(out[0], 0.0);
      EXPECT_LE(out[0], 10.0);
      EXPECT_GE(out[0], t.hueMin);
      EXPECT_LE(out[0], t.hueMax);
      EXPECT_GE(out[2], t.chromaMin);
      EXPECT_LE(out[2], t.chromaMax);
    }
    if (t.status == 1 && t.value >= 0.0) {
      EXPECT_NEAR(out[1], t.value, 1e-9);
    }
  }
}

// Hue is continuous across 0°: colours a little either side of the crossing at one value and
// chroma land on neighbouring hues.
TEST(MunsellRoutine, HueIsContinuousAcrossZeroDegrees) {
  const MunsellRoutine routine;
  const double kValues[] = {10.63, 20.54, 41.21, 61.67, 81.35};
  for (int flag : {kSetC, kSetD65}) {
    for (double L : kValues) {
      double below[3], above[3];
      const double lchBelow[3] = {L, 8.0, 359.9}, lchAbove[3] = {L, 8.0, 0.1};
      ASSERT_EQ(routine.convert(lchBelow, below, flag), 1) << L;
      ASSERT_EQ(routine.convert(lchAbove, above, flag), 1) << L;
      EXPECT_LT(hueDistance(below[0], above[0]), 0.05) << "flag " << flag << " L* " << L;
      EXPECT_NEAR(below[2], above[2], 0.05) << "flag " << flag << " L* " << L;
    }
  }
}

// ---- Round trip on the renotation data ----------------------------------------------------

struct Sample {
  std::string hue;
  double value, chroma, x, y, Y;
};

std::vector<Sample> readRenotation(const std::string& path) {
  std::vector<Sample> samples;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    Sample s;
    std::string field[6];
    for (std::string& f : field) std::getline(ss, f, ',');
    s.hue = field[0];
    s.value = std::stod(field[1]);
    s.chroma = std::stod(field[2]);
    s.x = std::stod(field[3]);
    s.y = std::stod(field[4]);
    s.Y = std::stod(field[5]);
    samples.push_back(s);
  }
  return samples;
}

// "2.5R" -> 0.25, "10RP" -> 10.
double munsellHue(const std::string& hue) {
  static const char* const kFamilies[] = {"R", "YR", "Y", "GY", "G", "BG", "B", "PB", "P", "RP"};
  std::size_t i = 0;
  while (i < hue.size() && (std::isdigit(static_cast<unsigned char>(hue[i])) || hue[i] == '.')) {
    ++i;
  }
  for (int f = 0; f < 10; ++f) {
    if (hue.substr(i) == kFamilies[f]) return (f * 10 + std::stod(hue.substr(0, i))) / 10.0;
  }
  return -1.0;
}

// Highest Munsell chroma the C lattice reaches for a sample of value V: the last row common to
// the two levels that its L* falls between (value V and the next, or 8 and 9 at value 9).
double topChromaC(double value) {
  const int k = static_cast<int>(value) + 3;  // entry of value V in kCLevels (value 1 = 4)
  const int upper = value >= 9.0 ? k : k + 1;
  const int lower = upper - 1;
  const int rows =
      std::min(tintrate::munsell::kCLevels[lower].rows, tintrate::munsell::kCLevels[upper].rows);
  return chromaOfRow(rows);
}

// Renotation colours of values 1-9, x, y, Y -> L*C*h under C/2° -> Munsell, give their own hue,
// value and chroma. Excluded: samples at or beyond the last lattice row their value reaches, and
// the two samples (10Y 4/2, 2.5R 9/2) whose chromaticity differs between the real-colour set and
// the extrapolated set the lattice was built from.
TEST(MunsellRoutine, RenotationSamplesRoundTrip) {
  const std::string dir = TINTRATE_DATA_DIR;
  const std::vector<Sample> real = readRenotation(dir + "/munsell_renotation_real.csv");
  const std::vector<Sample> all = readRenotation(dir + "/munsell_renotation_all.csv");
  ASSERT_FALSE(real.empty() || all.empty()) << "renotation data not found in " << dir;
  std::map<std::tuple<std::string, double, double>, const Sample*> lattice;
  for (const Sample& s : all) lattice[{s.hue, s.value, s.chroma}] = &s;

  CalculateRoutine routine;
  double worst = 0.0;
  std::string worstSample;
  int tested = 0;
  for (const Sample& s : real) {
    if (s.value < 1.0 || s.value > 9.0 || s.chroma >= topChromaC(s.value)) continue;
    const auto it = lattice.find({s.hue, s.value, s.chroma});
    if (it == lattice.end() || std::fabs(it->second->x - s.x) > 0.0005 ||
        std::fabs(it->second->y - s.y) > 0.0005) {
      continue;
    }
    const double xyz[3] = {s.x / s.y * s.Y, s.Y, (1.0 - s.x - s.y) / s.y * s.Y};
    double lab[3], lch[3], out[3];
    ASSERT_EQ(routine.Cal_Lab(xyz, lab, kWhiteC), 1);
    ASSERT_EQ(routine.Cal_LCH(lab, lch), 1);
    const std::string name = s.hue + " " + std::to_string(s.value) + "/" + std::to_string(s.chroma);
    ASSERT_EQ(routine.Cal_Munsell(lch, out, kSetC), 1) << name;
    const double error = std::max({hueDistance(out[0], munsellHue(s.hue)),
                                   std::fabs(out[1] - s.value), std::fabs(out[2] - s.chroma)});
    EXPECT_LE(error, kRoundTripTolerance)
        << name << " -> " << out[0] << " " << out[1] << " " << out[2];
    if (error > worst) {
      worst = error;
      worstSample = name;
    }
    ++tested;
  }
  EXPECT_GT(tested, 2500);
  RecordProperty("largest_error", std::to_string(worst) + " at " + worstSample);
  std::cout << "largest round-trip error " << worst << " at " << worstSample << " (" << tested
            << " samples)\n";
}

// ---- Ownership and independence -----------------------------------------------------------

// Copies own their converter, and conversions on two threads give the serial results.
TEST(MunsellRoutine, CopiesAndConcurrentConversionsAgree) {
  const double lch[3] = {51.58, 14.47, 95.46};
  CalculateRoutine original;
  double expected[3];
  ASSERT_EQ(original.Cal_Munsell(lch, expected, kSetC), 1);
  CalculateRoutine copy(original);
  CalculateRoutine assigned;
  assigned = original;
  for (CalculateRoutine* r : {&copy, &assigned}) {
    double out[3];
    ASSERT_EQ(r->Cal_Munsell(lch, out, kSetC), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], expected[i]);
  }

  auto run = [&original](double hueStart, std::vector<double>* results) {
    for (int i = 0; i < 2000; ++i) {
      const double in[3] = {30.0 + (i % 50), 5.0 + (i % 30), std::fmod(hueStart + i * 0.7, 360.0)};
      double out[3];
      original.Cal_Munsell(in, out, i % 2);
      results->insert(results->end(), out, out + 3);
    }
  };
  std::vector<double> serialA, serialB, threadA, threadB;
  run(0.0, &serialA);
  run(180.0, &serialB);
  std::thread a(run, 0.0, &threadA), b(run, 180.0, &threadB);
  a.join();
  b.join();
  EXPECT_EQ(serialA, threadA);
  EXPECT_EQ(serialB, threadB);
}

}  // namespace
