// The item dispatcher: decodes an id, looks its code up in the item table and runs the route of
// the row. An id whose code has no row (or a row that routes nowhere) leaves the value unchanged.
//
// Decoding an id and looking up its row depend on the id alone (constexpr tables), never on the
// data or the settings. A paired request therefore keeps what it decoded for each position of
// its id vector (RequestPlan) and decodes again only a position whose id changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/EngineContext.h"
#include "engine/ItemId.h"
#include "engine/ItemTable.h"

namespace tintrate::engine {

/// One id decoded for the dispatcher: a pure function of the id (planItem). `row` is null for a
/// wavelength id and for an id that names nothing (shape kNothing, also for a code whose row
/// routes nowhere or that needs a condition the id does not give).
struct PlannedItem {
  int id = 0;
  IdShape shape = IdShape::kNothing;
  Route route = Route::kNone;  ///< the row's route
  std::int8_t condition = -1;
  int code = 0;
  int index = 0;
  const ItemRow* row = nullptr;
};

/// The decoded form of `id`.
constexpr PlannedItem planItem(int id) noexcept {
  const ItemId item = decodeItemId(id);
  PlannedItem p;
  p.id = id;
  if (item.shape == IdShape::kNothing) return p;
  if (item.shape == IdShape::kWavelength) {
    p.shape = IdShape::kWavelength;
    p.code = id;
    return p;
  }
  const ItemRow* row = itemRow(item.code);
  if (row == nullptr || row->route == Route::kNone) return p;
  if (item.condition < 0 && row->route != Route::kKubelkaMunk) return p;
  p.shape = item.shape;
  p.route = row->route;
  p.condition = static_cast<std::int8_t>(item.condition);
  p.code = item.code;
  p.index = item.index;
  p.row = row;
  return p;
}
// A position not yet planned holds the plan of id 0, which names nothing: correct as it stands.
static_assert(planItem(0).shape == IdShape::kNothing && planItem(0).row == nullptr);

/// The decoded ids of the paired requests, by position in the id vector, for the first
/// kPositions positions (later positions are decoded at each request). A position keeps its plan
/// while the same id comes back there and is planned again when another id does.
class RequestPlan {
 public:
  static constexpr std::size_t kPositions = 512;

  /// The plan of `id` at `position`; valid until the next call.
  const PlannedItem& at(std::size_t position, int id) {
    PlannedItem& p = position < kPositions ? m_items[position] : m_beyond;
    if (p.id != id) p = planItem(id);
    return p;
  }

 private:
  std::array<PlannedItem, kPositions> m_items{};
  PlannedItem m_beyond;  ///< the last id decoded past the kept positions
};

/// Writes the value of item `id` for the side (isTarget non-zero: the target) and record into
/// *value; leaves it for an id that names nothing.
void calculateItem(EngineContext& e, int isTarget, int record, int id, double* value);
/// calculateItem for record 0 into *value0 and record 1 into *value1 (if not null), decoding
/// the id once.
void calculateItemPair(EngineContext& e, int isTarget, int id, double* value0, double* value1);
/// calculateItemPair for an id already decoded.
void calculatePlannedPair(EngineContext& e, const PlannedItem& item, int isTarget, double* value0,
                          double* value1);

}  // namespace tintrate::engine
