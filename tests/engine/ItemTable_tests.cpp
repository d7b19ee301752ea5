// The item table against the catalogue and the cache: every catalogue row has an item-table row,
// every listed row of the table has a catalogue row with both names, every code the table routes
// is answered by the dispatcher (and every code it does not route is left alone), and every store
// and prerequisite a row names is kept by the cache.
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineTestSupport.h"
#include "engine/ItemTable.h"
#include "engine/SpaceCache.h"
#include "refdata/ItemCatalogue.h"
#include "refdata/StringTable.h"

namespace {

using tintrate::kUnsetValue;
using tintrate::engine::ItemRow;
using tintrate::engine::itemRow;
using tintrate::engine::itemRowsBegin;
using tintrate::engine::itemRowsEnd;
using tintrate::engine::kMinus;
using tintrate::engine::kPlus;
using tintrate::engine::Route;
using tintrate::engine::SpaceCache;
using tintrate::engine::Store;

const tintrate::ColorSpaceEntry* catalogueRow(int code) {
  for (const tintrate::ColorSpaceEntry& e : tintrate::colorSpaceCatalogue()) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

// The signed codes of a row with the given signs.
std::vector<int> signedCodes(const ItemRow& row, int signs) {
  std::vector<int> out;
  if ((signs & kPlus) != 0) out.push_back(row.code);
  if ((signs & kMinus) != 0) out.push_back(-row.code);
  return out;
}

TEST(ItemTableTest, EveryCatalogueRowHasAnItemTableRowThatListsIt) {
  for (const tintrate::ColorSpaceEntry& e : tintrate::colorSpaceCatalogue()) {
    const ItemRow* row = itemRow(e.code);
    ASSERT_NE(row, nullptr) << "catalogue code " << e.code << " has no item-table row";
    EXPECT_NE(row->listed & (e.code > 0 ? kPlus : kMinus), 0) << e.code;
  }
}

TEST(ItemTableTest, EveryListedCodeHasACatalogueRowWithBothNames) {
  for (const ItemRow* row = itemRowsBegin(); row != itemRowsEnd(); ++row) {
    for (int code : signedCodes(*row, row->listed)) {
      const tintrate::ColorSpaceEntry* e = catalogueRow(code);
      ASSERT_NE(e, nullptr) << "code " << code << " is listed but has no catalogue row";
      EXPECT_FALSE(tintrate::loadString(e->nameStringId).empty()) << code;
      EXPECT_FALSE(tintrate::loadString(e->shortNameStringId).empty()) << code;
    }
    // A code the table does not route is not offered as an item with a value.
    for (int code : signedCodes(*row, row->signs & ~row->listed)) {
      EXPECT_EQ(catalogueRow(code), nullptr) << code;
    }
  }
}

TEST(ItemTableTest, EveryRoutedCodeIsAnsweredAndEveryOtherIsLeftAlone) {
  // Both observers' paths: under every route a written value (a number or the invalid value).
  enginetest::Engine m;
  enginetest::qcSetup(*m);
  for (const ItemRow* row = itemRowsBegin(); row != itemRowsEnd(); ++row) {
    for (int code : signedCodes(*row, row->signs)) {
      const int id = code < 0 ? -(10000 - code) : 10000 + code;
      for (bool target : {true, false}) {
        const double v = enginetest::item(*m, target, 0, id);
        if (row->route == Route::kNone) {
          EXPECT_EQ(v, kUnsetValue) << "id " << id << " names nothing";
        } else {
          EXPECT_NE(v, kUnsetValue) << "id " << id << (target ? " target" : " sample");
        }
      }
    }
  }
  // A code without a row names nothing.
  const int kUnknown[] = {1004, 1121, 2101, 2211, 4233, -4233, 6009, -6009, 6303};
  for (int code : kUnknown) {
    EXPECT_EQ(itemRow(code), nullptr) << code;
    EXPECT_EQ(enginetest::item(*m, false, 0, 10000 + code), kUnsetValue) << code;
  }
}

TEST(ItemTableTest, EveryStoreAndPrerequisiteIsKeptByTheCache) {
  for (const ItemRow* row = itemRowsBegin(); row != itemRowsEnd(); ++row) {
    const std::string what = "code " + std::to_string(row->code);
    if (row->needs != 0) {
      EXPECT_NE(SpaceCache::spaceSlotOf(row->needs), SpaceCache::kNoSlot) << what;
    }
    for (int c = row->storeCode; c < row->storeCode + row->storeCount; ++c) {
      if (row->store == Store::kSpace) {
        EXPECT_NE(SpaceCache::spaceSlotOf(c), SpaceCache::kNoSlot) << what;
      } else if (row->store == Store::kValues) {
        EXPECT_NE(SpaceCache::slotOf(c), SpaceCache::kNoSlot) << what;
      }
    }
    if (row->route == Route::kDifference) {
      // The computing item of a further output is itself a difference row.
      const ItemRow* item = itemRow(-row->item);
      ASSERT_NE(item, nullptr) << what;
      EXPECT_EQ(item->route, Route::kDifference) << what;
      EXPECT_NE(item->evaluate, nullptr) << what;
    }
    if (row->route == Route::kIndexCalculator || row->route == Route::kDiffCalculator) {
      EXPECT_NE(row->calculator, nullptr) << what;
    }
  }
}

}  // namespace
