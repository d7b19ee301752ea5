// The cache's storage: stores that were never reached or prepared read as the invalid value, the
// first preparation makes a store invalid and later ones keep its values, and stores of different
// conditions and codes are apart.
#include <gtest/gtest.h>

#include <memory>

#include "engine/SpaceCache.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::kInvalidValue;
using tintrate::engine::kConditionCount;
using tintrate::engine::kDifference;
using tintrate::engine::kMaxRecords;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;
using tintrate::engine::SpaceCache;

// Exercises the cache's raw storage with no engine behind it. Values and flags are written
// straight through what spaces(), values() and entry() return, so no spectra or conditions are
// involved, and preparation is then called to see what it wipes and what it keeps.
// expectInvalidStores is the common probe for a store that nothing has touched; the first and last
// tests use it, while the middle one follows a single store through two preparations.
constexpr int kRecordCount = 2;

// Every record of the code's space store and value store holds the invalid value and no valid
// flag.
void expectInvalidStores(SpaceCache& cache, int condition, int code) {
  // Both pointers are used without a null check, so each lookup has to give kMaxRecords readable
  // records for whatever code is passed, 1234 and 9999 included.
  const tintrate::engine::SpaceValues* spaces = cache.spaces(condition, code);
  const tintrate::engine::ValueTriple* values = cache.values(condition, code);
  for (int r = 0; r < kMaxRecords; ++r) {
    SCOPED_TRACE(testing::Message() << "record " << r);
    EXPECT_FALSE(spaces[r].valid[kTarget]);
    EXPECT_FALSE(spaces[r].valid[kSample]);
    // kSample is covered only because it lies between kTarget and kDifference, so the order of
    // these constants matters.
    for (int side = kTarget; side <= kDifference; ++side) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(spaces[r].value[side][k], kInvalidValue);
      EXPECT_EQ(values[r][side], kInvalidValue);
    }
  }
}

TEST(SpaceCacheStorageTest, StoresNeverPreparedReadInvalid) {
  struct Case {
    const char* what;
    int condition;
    int code;
  };
  const Case kCases[] = {
      {"XYZ", 0, 1000},
      {"CIELAB difference code", 1, -1100},
      {"Munsell, last space slot", 0, 1800},
      {"CIEDE2000 components", 2, 6251},
      {"item code", 2, 6000},
      {"index code", 0, 2201},
      {"strength at a wavelength", 1, 4005},
      {"code that keeps nothing", 0, 1234},
      {"code beyond the table", 2, 9999},
  };
  // One cache serves all the cases, so a read for one code must not disturb the store of a later
  // one.
  auto cache = std::make_unique<SpaceCache>();
  // Invalidation before any use clears flags only; it makes no store readable as 0.
  cache->invalidate(kTarget);
  cache->invalidate(kSample);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const tintrate::engine::EntryState f = cache->entry(c.condition, c.code);
    EXPECT_FALSE(f.spacePrepared() || f.itemPrepared());
    EXPECT_FALSE(f.computed(kTarget) || f.computed(kSample) || f.computed(kDifference));
    expectInvalidStores(*cache, c.condition, c.code);
  }
}

TEST(SpaceCacheStorageTest, FirstPreparationMakesInvalidLaterOnesKeepTheValues) {
  struct Case {
    const char* what;
    int code;
    bool space;  // prepareSpaceEntry, else prepareItemEntry
  };
  const Case kCases[] = {
      {"space written before its first preparation", 1100, true},
      {"item written before its first preparation", 2304, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto cache = std::make_unique<SpaceCache>();
    const auto prepare = [&] {
      return c.space ? cache->prepareSpaceEntry(0, c.code, kRecordCount)
                     : cache->prepareItemEntry(0, c.code, kRecordCount);
    };
    // Value and flag are set with no preparation before them, which gives the first prepare()
    // something to wipe.
    cache->spaces(0, c.code)[0].value[kSample][0] = 1.5;
    cache->values(0, c.code)[0][kSample] = 1.5;
    cache->entry(0, c.code).setComputed(kSample);
    ASSERT_TRUE(prepare());
    EXPECT_FALSE(cache->entry(0, c.code).computed(kSample));
    // Only the store that belongs to the kind of preparation is checked, although both received
    // 1.5.
    if (c.space) {
      EXPECT_EQ(cache->spaces(0, c.code)[0].value[kSample][0], kInvalidValue);
    } else {
      EXPECT_EQ(cache->values(0, c.code)[0][kSample], kInvalidValue);
    }

    // Record 1 and component 2 are the last ones within two records of three components, so a
    // second wipe reaching that far would show.
    cache->spaces(0, c.code)[1].value[kSample][2] = 2.5;
    cache->values(0, c.code)[1][kSample] = 2.5;
    // The flag must reach the cache's own state through what entry() returns, because a separate
    // entry() call reads it back below.
    cache->entry(0, c.code).setComputed(kSample);
    ASSERT_TRUE(prepare());
    EXPECT_TRUE(cache->entry(0, c.code).computed(kSample));
    EXPECT_EQ(cache->spaces(0, c.code)[1].value[kSample][2], 2.5);
    EXPECT_EQ(cache->values(0, c.code)[1][kSample], 2.5);
  }
}

TEST(SpaceCacheStorageTest, StoresOfOtherConditionsAndCodesStayInvalid) {
  auto cache = std::make_unique<SpaceCache>();
  ASSERT_TRUE(cache->prepareSpaceEntry(1, 1200, kRecordCount));
  ASSERT_TRUE(cache->prepareItemEntry(1, 2201, kRecordCount));
  // Fills all kMaxRecords records, beyond the two prepared ones, so a store overlapping its
  // neighbour would be noticed.
  for (int r = 0; r < kMaxRecords; ++r) {
    for (int side = kTarget; side <= kDifference; ++side) {
      for (int k = 0; k < 3; ++k) cache->spaces(1, 1200)[r].value[side][k] = 7.0;
      cache->values(1, 2201)[r][side] = 7.0;
    }
  }
  // Each pair differs from a filled store in one respect: the same code under conditions 0 and 2,
  // or another code under condition 1.
  const int kNeighbours[][2] = {{0, 1200}, {2, 1200}, {1, 1100}, {1, 1220},
                                {0, 2201}, {2, 2201}, {1, 2202}, {1, 2130}};
  for (const auto& n : kNeighbours) {
    SCOPED_TRACE(testing::Message() << "condition " << n[0] << ", code " << n[1]);
    expectInvalidStores(*cache, n[0], n[1]);
  }
  // Invalidation clears the XYZ valid flags and keeps other stores' values.
  cache->invalidate(kSample);
  EXPECT_EQ(cache->spaces(1, 1200)[0].value[kSample][0], 7.0);
  // Record 4 lies beyond the two records that were prepared, and its value has to survive as well.
  EXPECT_EQ(cache->values(1, 2201)[4][kDifference], 7.0);
}

}  // namespace
