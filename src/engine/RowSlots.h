// The cache slots of every row of the item table, found at compile time: the routes reach a
// row's entry and stores with one load from this table instead of looking their codes up in
// the cache's slot table at each request.
#pragma once

#include <array>
#include <cstdint>

#include "engine/ItemTable.h"
#include "engine/SpaceCache.h"

namespace tintrate::engine {

/// Slots of one row, as SpaceCache::entrySlot and SpaceCache::spaceStoreSlot give them.
struct RowSlots {
  std::int16_t store;       ///< entry and value store of the row's storeCode
  std::int16_t storeSpace;  ///< space store of the row's storeCode
  std::int16_t item;        ///< entry of the code whose computation writes the row's entry
  std::int16_t itemRow;     ///< index of that code's row (the difference item's own row)
};

namespace detail {
constexpr std::array<RowSlots, table::kRowCount> buildRowSlots() {
  std::array<RowSlots, table::kRowCount> slots{};
  for (int i = 0; i < table::kRowCount; ++i) {
    const ItemRow& r = table::kRows[i];
    // The row of the difference item -item, by index (no pointer arithmetic at compile time).
    int item = i;
    if (r.item != r.code) {
      item = r.item > 0 && r.item <= codes::kLargestCode
                 ? table::kRowIndex.row[codes::kLargestCode - r.item]
                 : -1;
    }
    slots[i] = {static_cast<std::int16_t>(SpaceCache::entrySlot(r.storeCode)),
                static_cast<std::int16_t>(SpaceCache::spaceStoreSlot(r.storeCode)),
                static_cast<std::int16_t>(SpaceCache::entrySlot(r.item)),
                static_cast<std::int16_t>(item)};
  }
  return slots;
}
inline constexpr std::array<RowSlots, table::kRowCount> kRowSlots = buildRowSlots();

// Every difference output names a difference item with a row of its own.
constexpr bool differenceItemsHaveRows() {
  for (int i = 0; i < table::kRowCount; ++i) {
    if (table::kRows[i].route == Route::kDifference && kRowSlots[i].itemRow < 0) return false;
  }
  return true;
}
static_assert(differenceItemsHaveRows(), "a difference output names an item without a row");

// A row's item entry is the entry of its item row's own code, which that row stores into.
constexpr bool itemSlotsAreTheItemRowsStores() {
  for (int i = 0; i < table::kRowCount; ++i) {
    const int item = kRowSlots[i].itemRow;
    if (item < 0) continue;
    const ItemRow& r = table::kRows[item];
    if (kRowSlots[i].item != SpaceCache::entrySlot(r.code)) return false;
    if (r.route == Route::kDifference && kRowSlots[item].store != kRowSlots[i].item) return false;
  }
  return true;
}
static_assert(itemSlotsAreTheItemRowsStores(), "a row's item entry is not its item row's entry");
}  // namespace detail

/// The slots of a row of the item table.
inline const RowSlots& rowSlots(const ItemRow& row) {
  return detail::kRowSlots[static_cast<std::size_t>(&row - table::kRows)];
}

/// The row of the difference item that writes the entry of `row` (the row itself for an item).
inline const ItemRow& itemRowOf(const ItemRow& row) { return table::kRows[rowSlots(row).itemRow]; }

}  // namespace tintrate::engine
