// Decoding of item ids.
//
// An id is one of three shapes:
// - wavelength id 301..799 (negative: difference): reflectance at |id| nm;
// - spectral id 800..999 (negative: difference): K/S 800 + k, absorbance 900 + k, no condition;
// - condition id ±(10000 × n + code) with n = 1, 2, 3: the item `code` under condition n.
// Everything else (-10000..-1000, -300..300, 1000..10000, condition numbers 4 and above) names
// nothing.
#pragma once

#include <cstdint>

#include "engine/ItemCodes.h"

namespace tintrate::engine {

enum class IdShape : std::uint8_t { kNothing, kWavelength, kSpectral, kCondition };

/// One decoded id. For sub-indexed codes (-4000 - k, 800 + k, 900 + k, -800 - k, -900 - k) `code`
/// is the group code (-4000, 800, 900, -800, -900) and `index` is k; otherwise `index` is 0.
struct ItemId {
  IdShape shape = IdShape::kNothing;
  int condition = -1;  ///< condition index 0..2; -1 for wavelength and spectral ids
  int code = 0;        ///< signed code; for wavelength ids the id itself
  int index = 0;       ///< k of a sub-indexed code
};

namespace detail {
inline constexpr int kConditionScale = 10000;
inline constexpr int kLastCondition = 3;

// Sub-indexed groups: group code and the number of its indices k = 0 … count - 1.
inline constexpr int kStrength = -codes::kStrengthAtWavelength;  // -4000 - k
inline constexpr int kStrengthCount = codes::kStrengthWavelengthCount;
inline constexpr int kKubelkaMunk = codes::kKubelkaMunk;  // 800 + k (difference -800 - k)
inline constexpr int kAbsorbance = codes::kAbsorbance;    // 900 + k (difference -900 - k)
inline constexpr int kSpectralCount = codes::kGridValueCount;

static_assert(kKubelkaMunk + kSpectralCount <= kAbsorbance &&
                  kAbsorbance + kSpectralCount <= -kStrength,
              "the sub-indexed groups lie in the order subIndexed tests them");

// Splits a signed code into its group code and index k where the code is sub-indexed.
constexpr ItemId subIndexed(IdShape shape, int condition, int r) noexcept {
  ItemId item{shape, condition, r, 0};
  // Most codes lie outside every group: below the K/S codes, or between the absorbance codes
  // and the strength codes, or above those. One test of the magnitude settles them.
  const int m = r < 0 ? -r : r;
  if (m < kKubelkaMunk || (m >= kAbsorbance + kSpectralCount && m < -kStrength) ||
      m >= -kStrength + kStrengthCount) {
    return item;
  }
  const auto in = [r](int first, int count) { return r >= first && r < first + count; };
  const auto inNegative = [r](int first, int count) { return -r >= first && -r < first + count; };
  if (inNegative(-kStrength, kStrengthCount)) {
    item.code = kStrength;
    item.index = kStrength - r;
  } else if (in(kKubelkaMunk, kSpectralCount)) {
    item.code = kKubelkaMunk;
    item.index = r - kKubelkaMunk;
  } else if (in(kAbsorbance, kSpectralCount)) {
    item.code = kAbsorbance;
    item.index = r - kAbsorbance;
  } else if (inNegative(kKubelkaMunk, kSpectralCount)) {
    item.code = -kKubelkaMunk;
    item.index = -r - kKubelkaMunk;
  } else if (inNegative(kAbsorbance, kSpectralCount)) {
    item.code = -kAbsorbance;
    item.index = -r - kAbsorbance;
  }
  return item;
}
}  // namespace detail

/// Decodes `id`; a pure function used by the dispatcher and its tests.
constexpr ItemId decodeItemId(int id) noexcept {
  if ((id >= 301 && id <= 799) || (id >= -799 && id <= -301)) {
    return ItemId{IdShape::kWavelength, -1, id, 0};
  }
  if ((id >= 800 && id <= 999) || (id >= -999 && id <= -800)) {
    return detail::subIndexed(IdShape::kSpectral, -1, id);
  }
  if (id <= detail::kConditionScale && id >= -detail::kConditionScale) return ItemId{};
  // Truncating division: the remainder carries the sign of the id.
  const int q = id / detail::kConditionScale;
  const int r = id - detail::kConditionScale * q;
  const int n = q < 0 ? -q : q;
  if (n > detail::kLastCondition) return ItemId{};
  return detail::subIndexed(IdShape::kCondition, n - 1, r);
}

}  // namespace tintrate::engine
