// Specimen store: resampling onto the 43-point grid and the rules of adding and clearing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/SpecimenStore.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::kInvalidValue;
using tintrate::engine::kGridPoints;
using tintrate::engine::resampleOntoGrid;
using tintrate::engine::SpecimenStore;

// Values v(λ) = λ / 10 percent, so that a grid value tells where it came from.
std::vector<double> ramp(int start, int pitch, int count) {
  std::vector<double> v;
  // The division is done in double, so ramp(360, 10, 43) runs from 36.0 to 78.0. The grid holds
  // percent × 1000, which turns these into 36000 and 78000.
  for (int i = 0; i < count; ++i) v.push_back((start + i * pitch) / 10.0);
  return v;
}

// Meant for multiples of 10 from 360 to 780: 550 gives 19, and 780 gives 42, the last of the 43
// points.
int index(int nm) { return (nm - 360) / 10; }

TEST(ResampleTest, CarriesEndValuesAndReportsCoverage) {
  struct Case {
    const char* name;
    // The end is stated separately and need not agree with the last wavelength that start, pitch
    // and count lead to.
    int start, pitch, count, end;
    // Expected return value, true when every grid point received a value, carried ones included.
    bool complete;
    // Expected grid value (×1000 of percent) at three probes; -1 = left at its prior content.
    int probeNm[3];
    double expected[3];
  };
  // Two cases part the stated end from the data. With 43 values but an end of 700, the points 710
  // to 780 repeat the value at 700. With 30 values and an end of 780, the last value is at 650, so
  // 700 is never written and the result is incomplete.
  const Case kCases[] = {
      {"full 360-780", 360, 10, 43, 780, true, {360, 550, 780}, {36000, 55000, 78000}},
      {"400-700 carried both ways", 400, 10, 31, 700, true, {360, 690, 780}, {40000, 69000, 70000}},
      {"end reached before the last value",
       360,
       10,
       43,
       700,
       true,
       {700, 710, 780},
       {70000, 70000, 70000}},
      {"stops short of 780", 360, 10, 30, 780, false, {360, 650, 700}, {36000, 65000, -1}},
      {"start below the grid", 340, 10, 45, 780, true, {360, 370, 780}, {36000, 37000, 78000}},
      {"start above 780", 800, 10, 1, 800, true, {360, 550, 780}, {80000, 80000, 80000}},
      {"pitch 20 writes nothing", 360, 20, 22, 780, false, {360, 550, 780}, {-1, -1, -1}},
  };
  for (const Case& c : kCases) {
    double grid[kGridPoints];
    // No ramp used here yields -1, so a probe that still reads -1 was not written.
    for (double& g : grid) g = -1;
    const std::vector<double> v = ramp(c.start, c.pitch, c.count);
    EXPECT_EQ(resampleOntoGrid(v.data(), v.size(), c.pitch, c.start, c.end, grid), c.complete)
        << c.name;
    for (int p = 0; p < 3; ++p) {
      EXPECT_DOUBLE_EQ(grid[index(c.probeNm[p])], c.expected[p]) << c.name << " " << c.probeNm[p];
    }
  }
}

TEST(SpecimenStoreTest, SpectralAddSetsRecordAndSpecimenFields) {
  SpecimenStore s;
  const std::vector<double> v = ramp(360, 10, 43);
  // The arguments are record, kind, pitch, start, end, tag and values.
  s.addSpectral(1, 1, 10, 360, 780, 202, v);
  // heldCount counts the records added, not the highest record number: record 1 alone gives 1.
  EXPECT_EQ(s.heldCount(), 1);
  EXPECT_EQ(s.dataKind(), 1);
  // A spectrum can be integrated under any condition, so all three flags are set at once, unlike
  // after an XYZ entry.
  EXPECT_TRUE(s.usable(0) && s.usable(1) && s.usable(2));
  EXPECT_EQ(s.record(1).tag, 202);
  ASSERT_NE(s.reflectance(1), nullptr);
  EXPECT_DOUBLE_EQ(s.reflectance(1)[index(550)], 55000.0);
  EXPECT_EQ(s.reflectance(0), nullptr);  // record 0 was never added
  s.addSpectral(0, 1, 10, 360, 780, 7, v);
  EXPECT_EQ(s.heldCount(), 2);  // adding record 0 keeps record 1
}

TEST(SpecimenStoreTest, InvalidFirstValueMarksTheRecordNotValid) {
  SpecimenStore s;
  std::vector<double> v = ramp(360, 10, 43);
  v[0] = kInvalidValue;
  s.addSpectral(0, 1, 10, 360, 780, 5, v);
  // present and valid are separate: the record was entered, but its values may not be used.
  EXPECT_TRUE(s.record(0).present);
  EXPECT_FALSE(s.record(0).valid);
  EXPECT_EQ(s.heldCount(), 0);  // the first add: held count, kind, flags and tag stay
  EXPECT_EQ(s.dataKind(), 0);
  EXPECT_FALSE(s.usable(0));
  EXPECT_EQ(s.record(0).tag, 0);
}

TEST(SpecimenStoreTest, ReflectanceIsOfferedOnlyForCompleteSpectralRecords) {
  struct Case {
    const char* name;
    int kind, pitch, count;
    bool offered;
  };
  const Case kCases[] = {
      {"complete 43-point spectrum", 1, 10, 43, true},
      {"pitch 20: valid, nothing written", 1, 20, 22, false},
      {"ends at 650 nm", 1, 10, 30, false},
      {"401-value spectrum", 3, 1, 401, false},
  };
  for (const Case& c : kCases) {
    SpecimenStore s;
    s.addSpectral(0, c.kind, c.pitch, 360, 780, 0, ramp(360, c.pitch, c.count));
    // valid holds in every case, so it does not promise a full grid. The reflectance pointer does,
    // and is null for the spectrum of 30 values that ends at 650 nm.
    EXPECT_TRUE(s.record(0).valid) << c.name;
    EXPECT_EQ(s.reflectance(0) != nullptr, c.offered) << c.name;
  }
  // A specimen holding 401-value data offers no 43-point reflectance at all.
  SpecimenStore mixed;
  mixed.addSpectral(0, 1, 10, 360, 780, 0, ramp(360, 10, 43));
  // The kind belongs to the specimen. Record 1 turns it into 3, which withdraws the reflectance of
  // record 0 although that grid is complete.
  mixed.addSpectral(1, 3, 1, 380, 780, 0, std::vector<double>(401, 50.0));
  EXPECT_EQ(mixed.dataKind(), 3);
  EXPECT_EQ(mixed.reflectance(0), nullptr);
}

TEST(SpecimenStoreTest, InputsOutsideTheDataModelChangeNothing) {
  struct Case {
    const char* name;
    int record, kind;
    std::vector<double> values;
  };
  const Case kCases[] = {
      {"empty values", 0, 1, {}},
      {"record 5", 5, 1, ramp(360, 10, 43)},
      {"record -1", -1, 1, ramp(360, 10, 43)},
      {"402-value spectrum", 0, 3, std::vector<double>(402, 1.0)},
  };
  for (const Case& c : kCases) {
    SpecimenStore s;
    // The static check and addSpectral have to agree: what acceptsSpectral refuses must leave the
    // store untouched.
    EXPECT_FALSE(SpecimenStore::acceptsSpectral(c.record, c.kind, c.values)) << c.name;
    s.addSpectral(c.record, c.kind, 10, 360, 780, 3, c.values);
    EXPECT_FALSE(s.holdsRecords()) << c.name;
    EXPECT_EQ(s.heldCount(), 0) << c.name;
  }
  SpecimenStore s;
  // Reading out of range is allowed too, and gives a record that is not present or a null pointer.
  EXPECT_FALSE(s.record(99).present);
  EXPECT_EQ(s.reflectance(-3), nullptr);
}

TEST(SpecimenStoreTest, ClearRemovesEverything) {
  SpecimenStore s;
  s.addSpectral(0, 1, 10, 360, 780, 4, ramp(360, 10, 43));
  // Adds an observer and an illuminant to the spectral record, so that clear has both sorts of
  // state to reset.
  s.acceptTristimulus(1, 2, 2, 4, 9, 2);
  s.clear();
  EXPECT_FALSE(s.holdsRecords());
  EXPECT_EQ(s.heldCount(), 0);
  EXPECT_EQ(s.dataKind(), 0);
  EXPECT_EQ(s.tristimulusObserver(), 0);
  EXPECT_EQ(s.tristimulusIlluminant(2), 0);
  EXPECT_FALSE(s.usable(0) || s.usable(1) || s.usable(2));
  EXPECT_EQ(s.record(0).tag, 0);
}

}  // namespace
