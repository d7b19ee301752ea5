// Item id decoding: shapes, condition index, signed code and the index of sub-indexed codes.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/ItemId.h"

namespace {

using tintrate::engine::decodeItemId;
using tintrate::engine::IdShape;

// Runs a fixed table of ids through decodeItemId, with hand-written expected fields, so these
// expectations do not depend on referenceDecode below.
TEST(ItemIdTest, DecodesEveryShape) {
  struct Case {
    int id;
    IdShape shape;
    // Zero-based: 30942 carries condition number 3 and expects 2. Ids without a condition number
    // expect -1.
    int condition;
    int code;
    // Offset from the first code of a sub-indexed group, 0 for a plain code.
    int index;
  };
  const Case kCases[] = {
      // Condition ids: L* under the three conditions, ΔL* under the second.
      {11101, IdShape::kCondition, 0, 1101, 0},
      {21101, IdShape::kCondition, 1, 1101, 0},
      {31101, IdShape::kCondition, 2, 1101, 0},
      {-21101, IdShape::kCondition, 1, -1101, 0},
      {-16000, IdShape::kCondition, 0, -6000, 0},
      {12100, IdShape::kCondition, 0, 2100, 0},
      // Sub-indexed codes.
      {-14005, IdShape::kCondition, 0, -4000, 5},
      {-14000, IdShape::kCondition, 0, -4000, 0},
      {-14030, IdShape::kCondition, 0, -4000, 30},
      {-14031, IdShape::kCondition, 0, -4031, 0},  // past the strength range: a plain code
      {10815, IdShape::kCondition, 0, 800, 15},
      {20815, IdShape::kCondition, 1, 800, 15},
      {30942, IdShape::kCondition, 2, 900, 42},
      {-10815, IdShape::kCondition, 0, -800, 15},
      {-20900, IdShape::kCondition, 1, -900, 0},
      // Spectral ids have no condition.
      {815, IdShape::kSpectral, -1, 800, 15},
      {942, IdShape::kSpectral, -1, 900, 42},
      {-842, IdShape::kSpectral, -1, -800, 42},
      {950, IdShape::kSpectral, -1, 950, 0},
      // Wavelength ids.
      {450, IdShape::kWavelength, -1, 450, 0},
      {-450, IdShape::kWavelength, -1, -450, 0},
      {301, IdShape::kWavelength, -1, 301, 0},
      {799, IdShape::kWavelength, -1, 799, 0},
      // Ids that name nothing.
      {1101, IdShape::kNothing, -1, 0, 0},
      {-1101, IdShape::kNothing, -1, 0, 0},
      {300, IdShape::kNothing, -1, 0, 0},
      {0, IdShape::kNothing, -1, 0, 0},
      {10000, IdShape::kNothing, -1, 0, 0},
      {-10000, IdShape::kNothing, -1, 0, 0},
      {41101, IdShape::kNothing, -1, 0, 0},  // condition number 4
      {-41101, IdShape::kNothing, -1, 0, 0},
      {INT_MAX, IdShape::kNothing, -1, 0, 0},
      {INT_MIN, IdShape::kNothing, -1, 0, 0},
  };
  for (const Case& c : kCases) {
    const auto item = decodeItemId(c.id);
    EXPECT_EQ(item.shape, c.shape) << c.id;
    // For kNothing only the shape is compared here; the sweep at the end also compares the other
    // fields.
    if (c.shape == IdShape::kNothing) continue;
    EXPECT_EQ(item.condition, c.condition) << c.id;
    EXPECT_EQ(item.code, c.code) << c.id;
    EXPECT_EQ(item.index, c.index) << c.id;
  }
}

// The decoding as first written: every sub-indexed group tested in turn, with no shortcut. The
// decoder's quick test of the magnitude must give the same item for every id.
tintrate::engine::ItemId referenceDecode(int id) {
  using tintrate::engine::ItemId;
  namespace codes = tintrate::codes;
  // Both bounds are inside the range, so 300 falls through to kNothing and 800 starts the spectral
  // ids.
  if ((id >= 301 && id <= 799) || (id >= -799 && id <= -301)) {
    return ItemId{IdShape::kWavelength, -1, id, 0};
  }
  int condition = -1;
  int r = id;
  IdShape shape = IdShape::kSpectral;
  if (!((id >= 800 && id <= 999) || (id >= -999 && id <= -800))) {
    // Rejects ±10000 as well, so q below is never 0 and the condition index never drops to -1.
    if (id <= 10000 && id >= -10000) return ItemId{};
    // Division truncates toward zero, so q and the remainder keep the sign of id: -21101 gives q =
    // -2, n = 2, r = -1101 and condition 1. Negating q instead of id avoids overflow for INT_MIN.
    const int q = id / 10000;
    const int n = q < 0 ? -q : q;
    if (n > 3) return ItemId{};
    r = id - 10000 * q;
    condition = n - 1;
    shape = IdShape::kCondition;
  }
  const int strength = -codes::kStrengthAtWavelength;
  const int count = codes::kGridValueCount;
  // Starts as a plain code with index 0, which stands unless a group below claims r; 950 passes
  // through unchanged.
  ItemId item{shape, condition, r, 0};
  // Only negative r can match this group. For -14005, r is -4005, so the code becomes -4000 and
  // the index -4000 + 4005 = 5.
  if (-r >= -strength && -r < -strength + codes::kStrengthWavelengthCount) {
    item.code = strength;
    item.index = strength - r;
  } else if (r >= codes::kKubelkaMunk && r < codes::kKubelkaMunk + count) {
    item.code = codes::kKubelkaMunk;
    item.index = r - codes::kKubelkaMunk;
  } else if (r >= codes::kAbsorbance && r < codes::kAbsorbance + count) {
    item.code = codes::kAbsorbance;
    item.index = r - codes::kAbsorbance;
  } else if (-r >= codes::kKubelkaMunk && -r < codes::kKubelkaMunk + count) {
    // The index counts by magnitude while the code keeps its sign: -842 gives code -800 and index
    // 42.
    item.code = -codes::kKubelkaMunk;
    item.index = -r - codes::kKubelkaMunk;
  } else if (-r >= codes::kAbsorbance && -r < codes::kAbsorbance + count) {
    item.code = -codes::kAbsorbance;
    item.index = -r - codes::kAbsorbance;
  }
  return item;
}

TEST(ItemIdTest, EveryIdDecodesAsWithoutTheShortcut) {
  std::vector<int> ids;
  // Covers condition numbers 1 to 3 in full with both signs, plus part of the rejected number 4.
  for (int id = -45000; id <= 45000; ++id) ids.push_back(id);
  for (int id : {INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1}) ids.push_back(id);
  for (int id : ids) {
    const auto got = decodeItemId(id);
    const auto want = referenceDecode(id);
    // ASSERT ends the test at the first differing id, so one wrong range does not report thousands
    // of failures.
    ASSERT_EQ(got.shape, want.shape) << id;
    ASSERT_EQ(got.condition, want.condition) << id;
    ASSERT_EQ(got.code, want.code) << id;
    ASSERT_EQ(got.index, want.index) << id;
  }
}

}  // namespace
