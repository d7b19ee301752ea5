// Decoding of item ids: shapes, condition number and sub-indexed codes.
#include "engine/ItemId.h"

namespace tintrate::engine {
namespace {

constexpr int kConditionScale = 10000;
constexpr int kLastCondition = 3;

// Splits a signed code into its group code and index k where the code is sub-indexed.
ItemId subIndexed(IdShape shape, int condition, int r) {
  ItemId item{shape, condition, r, 0};
  if (r >= -4030 && r <= -4000) {
    item.code = -4000;
    item.index = -4000 - r;
  } else if (r >= 800 && r <= 842) {
    item.code = 800;
    item.index = r - 800;
  } else if (r >= 900 && r <= 942) {
    item.code = 900;
    item.index = r - 900;
  } else if (r >= -842 && r <= -800) {
    item.code = -800;
    item.index = -r - 800;
  } else if (r >= -942 && r <= -900) {
    item.code = -900;
    item.index = -r - 900;
  }
  return item;
}

}  // namespace

ItemId decodeItemId(int id) noexcept {
  if ((id >= 301 && id <= 799) || (id >= -799 && id <= -301)) {
    return ItemId{IdShape::kWavelength, -1, id, 0};
  }
  if ((id >= 800 && id <= 999) || (id >= -999 && id <= -800)) {
    return subIndexed(IdShape::kSpectral, -1, id);
  }
  if (id <= kConditionScale && id >= -kConditionScale) return ItemId{};
  // Truncating division: the remainder carries the sign of the id.
  const int q = id / kConditionScale;
  const int r = id - kConditionScale * q;
  const int n = q < 0 ? -q : q;
  if (n > kLastCondition) return ItemId{};
  return subIndexed(IdShape::kCondition, n - 1, r);
}

}  // namespace tintrate::engine
