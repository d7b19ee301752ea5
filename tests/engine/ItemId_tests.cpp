// Item id decoding: shapes, condition index, signed code and the index of sub-indexed codes.
#include <gtest/gtest.h>

#include <climits>

#include "engine/ItemId.h"

namespace {

using tintrate::engine::decodeItemId;
using tintrate::engine::IdShape;

TEST(ItemIdTest, DecodesEveryShape) {
  struct Case {
    int id;
    IdShape shape;
    int condition;
    int code;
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
    if (c.shape == IdShape::kNothing) continue;
    EXPECT_EQ(item.condition, c.condition) << c.id;
    EXPECT_EQ(item.code, c.code) << c.id;
    EXPECT_EQ(item.index, c.index) << c.id;
  }
}

}  // namespace
