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

/// Decodes `id`; a pure function used by the dispatcher and its tests.
ItemId decodeItemId(int id) noexcept;

}  // namespace tintrate::engine
