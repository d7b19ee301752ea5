// The records and markers the library shares with its host and uses throughout: the invalid and
// unset values, ItemValue, ItemMap, ItemIterator and enumBANK. Included by the facade header and
// by every internal unit that needs them without the facade itself.
//
// Units and markers used throughout:
// - reflectance is passed in percent (the library stores it × 1000);
// - X, Y, Z are on the scale where the perfect white has Y = 100; hue angles in degrees [0, 360);
// - an item still to be computed holds tintrate::kUnsetValue (FLT_MIN);
// - a value that cannot be computed is tintrate::kInvalidValue (FLT_MAX), always compared exactly.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>

#include "tintrate/export.h"

namespace tintrate {
/// A value that cannot be computed (FLT_MAX widened to double). Compare by exact equality.
inline constexpr double kInvalidValue = FLT_MAX;
/// An ItemValue still to be computed (FLT_MIN widened to double). Compare by exact equality.
inline constexpr double kUnsetValue = FLT_MIN;
}  // namespace tintrate

/// One requested item: the host sets `id` and `value` = kUnsetValue; tintrate() writes the result.
struct TINTRATE_API ItemValue {
  std::int32_t id = 0;
  double value = tintrate::kUnsetValue;
};

/// One entry of the observer, illuminant or colour-space list: an id and its display name (UTF-8).
/// `extra` is carried along with the record; the library neither sets nor reads it.
struct TINTRATE_API ItemMap {
  std::int32_t id = 0;
  std::string name;
  std::uint64_t extra = 0;
};

/// Iterator implemented by the host over ItemMap entries (observers or illuminants), passed to
/// setObserverAndIlluminant(). The library never takes ownership of it.
class TINTRATE_API ItemIterator {
 public:
  virtual ~ItemIterator() = default;
  /// Position the iterator on its first item.
  virtual void moveFirst() = 0;
  /// Return the item at the current position and advance.
  virtual ItemMap nextItem() = 0;
  /// Non-zero when no item is left at the current position.
  virtual std::int32_t isDone() = 0;
};

/// Bank argument of updateColorSpaceList(); accepted and not used by the library.
enum enumBANK : int { BANK_NONE = 0, BANK_DEFAULT = 8 };

