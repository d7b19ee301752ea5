// The item catalogue, the three name lists and the catalogue queries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "refdata/ItemCatalogue.h"
#include "refdata/StringTable.h"

namespace {

using tintrate::ColorSpaceEntry;
using tintrate::ItemCatalogue;

// Runs all three builders, since the queries and list checks below expect filled lists. Each test
// gets its own object, so building again in one test leaves the others alone.
ItemCatalogue builtCatalogue() {
  ItemCatalogue catalogue;
  catalogue.buildObserverList();
  catalogue.buildIlluminantList();
  catalogue.buildColorSpaceList();
  return catalogue;
}

// The 14 space headers: not listed, no decimal places.
const std::set<int> kHeaders = {1000,  -1000, 1100,  -1100, 1200,  -1200, 1300,
                                -1300, 1400,  -1400, 1500,  -1500, 1600,  -1600};

TEST(ItemCatalogueTest, TableHoldsEveryCodeOnceWithItsColumns) {
  // That every code of the catalogue is answered by the engine (or named as answered by nothing)
  // is checked against the engine's item table (tests/engine/ItemTable_tests.cpp).
  const auto table = tintrate::colorSpaceCatalogue();
  // An empty table must stop the test here: the loop would pass without checking anything, and
  // front() and back() need at least one row.
  ASSERT_FALSE(table.empty());
  std::set<int> codes;
  for (const ColorSpaceEntry& e : table) {
    // insert() reports false in `second` when the code is already in the set, so a repeated code
    // fails at its second row.
    EXPECT_TRUE(codes.insert(e.code).second) << "duplicate code " << e.code;
    // Checks both directions: a header such as 1000 must be unlisted, and a row outside kHeaders,
    // such as 1001, must be listed.
    EXPECT_EQ(e.listed, kHeaders.count(e.code) == 0) << e.code;
    // The values 3 and 5 are not allowed here, so the 3 and 5 that SignificantFigure expects for
    // ids such as 950 and 850 cannot come from a table row.
    EXPECT_TRUE(e.significantFigures == 0 || e.significantFigures == 1 ||
                e.significantFigures == 2 || e.significantFigures == 4)
        << e.code;
    // Zero decimals alone do not mark a header: the row of -4115 also has 0 and is listed.
    if (kHeaders.count(e.code)) {
      EXPECT_EQ(e.significantFigures, 0) << e.code;
    }
  }
  EXPECT_EQ(table.front().code, 1000);
  EXPECT_EQ(table.back().code, -2359);
}

TEST(ItemCatalogueTest, TableRowsWithDistinctNamesAndDecimals) {
  struct Case {
    int code, nameId, shortId, decimals;
  };
  // Mixes rows that use one string id for both names (1301: 25002 twice) with rows that have a
  // separate short name (1701: 25701 and 25704), so swapped name columns would show.
  const Case kCases[] = {
      {1301, 25002, 25002, 4},  {-1302, 25352, 25352, 4}, {1221, 25104, 25104, 2},
      {1701, 25701, 25704, 2},  {-2210, 28109, 28159, 2}, {2607, 28201, 28251, 2},
      {-2306, 28705, 28755, 2}, {-4115, 29255, 29265, 0}, {-4245, 29285, 29287, 1},
      {-4236, 29223, 29228, 2}, {-4000, 29253, 29263, 2}, {-6203, 29814, 29822, 2},
      {800, 30110, 30110, 2},   {-2355, 30209, 30209, 2}, {-2359, 29351, 29355, 2},
  };
  const auto table = tintrate::colorSpaceCatalogue();
  for (const Case& c : kCases) {
    const ColorSpaceEntry* found = nullptr;
    for (const ColorSpaceEntry& e : table) {
      if (e.code == c.code) found = &e;
    }
    // Must be fatal, because the checks below dereference `found`; a missing code therefore also
    // ends the test for the cases after it.
    ASSERT_NE(found, nullptr) << c.code;
    EXPECT_EQ(found->nameStringId, c.nameId) << c.code;
    EXPECT_EQ(found->shortNameStringId, c.shortId) << c.code;
    EXPECT_EQ(found->significantFigures, c.decimals) << c.code;
  }
}

TEST(ItemCatalogueTest, ColorSpaceListShowsListedEntriesInCatalogueOrder) {
  const ItemCatalogue catalogue = builtCatalogue();
  const auto& list = catalogue.colorSpaceList();
  // The table starts with the header 1000, but the list starts with 1001, which shows that headers
  // are left out of it.
  const int kFirst[] = {1001, 1002, 1003, -1001};
  for (std::size_t i = 0; i < std::size(kFirst); ++i) EXPECT_EQ(list[i].id, kFirst[i]) << i;
  EXPECT_EQ(list.back().id, -2359);
  // Position in the list, advanced only for listed rows. The header 1000 leaves it at 0, so the
  // row of 1001 is compared with list[0].
  std::size_t next = 0;
  for (const ColorSpaceEntry& e : tintrate::colorSpaceCatalogue()) {
    if (!e.listed) continue;
    // Guards the indexing below when the list is shorter than the listed rows.
    ASSERT_LT(next, list.size());
    EXPECT_EQ(list[next].id, e.code);
    // The list shows the text of the full name, not of the short name.
    EXPECT_EQ(list[next].name, tintrate::loadString(e.nameStringId)) << e.code;
    ++next;
  }
  // The loop alone would accept extra entries at the end of the list; equal counts rule them out.
  EXPECT_EQ(next, list.size()) << "the list shows only the listed catalogue rows";
}

TEST(ItemCatalogueTest, ObserverAndIlluminantListsInDisplayOrder) {
  const ItemCatalogue catalogue = builtCatalogue();
  struct Case {
    int id;
    const char* name;
  };
  const Case kObservers[] = {{0, "None"}, {2, "2°"}, {10, "10°"}};
  // Display order is not id order: D55 (12) stands between D50 (3) and D65 (4). The comparison is
  // by position, so sorting the list by id would fail.
  const Case kIlluminants[] = {
      {0, "None"},
      {1, "A"},
      {2, "C"},
      {3, "D50"},
      {12, "D55"},
      {4, "D65"},
      {13, "D75"},
      {5, "F2"},
      {6, "F6"},
      {7, "F7"},
      {8, "F8"},
      {9, "F10"},
      {10, "F11"},
      {11, "Three-band lamp (x 0.430, y 0.412)"},
      {14, "Three-band lamp (x 0.348, y 0.368)"},
      {15, "ID50"},
      {16, "ID65"},
      {17, "User illuminant 1"},
      {18, "User illuminant 2"},
      {19, "User illuminant 3"},
  };
  const auto check = [](const std::vector<ItemMap>& list, std::span<const Case> expected) {
    // Both sequences are indexed by the same counter below, so their sizes must match first. A
    // failure leaves only this lambda, and the other list is still checked.
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(list[i].id, expected[i].id) << "position " << i;
      EXPECT_EQ(list[i].name, expected[i].name) << "position " << i;
      EXPECT_EQ(list[i].extra, 0u) << "position " << i;
    }
  };
  check(catalogue.observerList(), kObservers);
  check(catalogue.illuminantList(), kIlluminants);
}

// A second build must replace the entries, not append to them: the observer list stays at 3
// instead of growing to 6.
TEST(ItemCatalogueTest, BuildingTwiceGivesTheSameLists) {
  ItemCatalogue catalogue = builtCatalogue();
  catalogue.buildObserverList();
  catalogue.buildIlluminantList();
  catalogue.buildColorSpaceList();
  EXPECT_EQ(catalogue.observerList().size(), 3u);
  EXPECT_EQ(catalogue.illuminantList().size(), 20u);
  EXPECT_EQ(catalogue.colorSpaceList().size(), 248u);
}

TEST(ItemCatalogueTest, SignificantFigure) {
  const ItemCatalogue catalogue = builtCatalogue();
  struct Case {
    int id, decimals;
  };
  // An id is a condition number times 10000 plus the code, with the sign in front: -34246 is
  // condition 3 with code -4246 and has 1 decimal. Ids below 1000 follow range rules instead, and
  // the cases sit on both sides of the limits: 300 gives 0, 301 and 799 give 2, 800 gives 5 and
  // 900 gives 3.
  const Case
      kCases[] =
          {
              {1101, 0},  // a bare code is not an id
              {11101, 2}, {21101, 2},  {-11101, 2}, {11301, 4},  {-21502, 4},
              {450, 2},   {-450, 2},   {301, 2},    {799, 2},    {-301, 2},
              {-799, 2},  {850, 5},    {800, 5},    {899, 5},    {950, 3},
              {900, 3},   {999, 3},    {-800, 2},  // spectral difference: table value of 800
              {-900, 2},  {-850, 0},   {-999, 0},   {11000, 0},  // header, not listed
              {300, 0},   {-300, 0},   {0, 0},      {10000, 0},  {-10000, 0},
              {12110, 0}, {-14115, 0}, {-14245, 1}, {-34246, 1}, {-14005, 0},
              {12201, 2}, {32359, 2},  {12461, 2},  // the table is keyed by absolute code: the
                                                    // value of -2461
          };
  for (const Case& c : kCases) EXPECT_EQ(catalogue.getSignificantFigure(c.id), c.decimals) << c.id;
}

TEST(ItemCatalogueTest, ColorSpaceAvailability) {
  const ItemCatalogue catalogue = builtCatalogue();
  struct Case {
    int id;
    // Holds for a listed code with or without a condition number. The sign counts here: -12461 is
    // available and 12461 is not, although getSignificantFigure gives 2 decimals for 12461.
    bool available;  // isAvailableColorSpace
    // Holds only for the bare code: 1101 is an entry, while 11101 is merely available.
    bool entry;      // isEntryColorSpace
  };
  const Case kCases[] = {
      {11101, true, false},  {21101, true, false},  {31101, true, false},
      {-11101, true, false},  // looks for -1101
      {1101, true, true},    {-1101, true, true},   {0, false, false},
      {11000, false, false}, {1000, false, false},  {-1000, false, false},  // headers
      {12501, true, false},  {-12461, true, false}, {12461, false, false},
      {-1, false, false},    {11001, true, false},  {-11001, true, false},
      {10001, false, false}, {11121, false, false}, {-16000, true, false},
      {-6000, true, true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(catalogue.isAvailableColorSpace(c.id), c.available) << c.id;
    EXPECT_EQ(catalogue.isEntryColorSpace(c.id), c.entry) << c.id;
  }
}

TEST(ItemCatalogueTest, IlluminantAvailability) {
  const ItemCatalogue catalogue = builtCatalogue();
  // Id 0, the "None" entry, counts as available too.
  for (int id = 0; id <= 19; ++id) EXPECT_TRUE(catalogue.isAvailableIlluminant(id)) << id;
  // -1 and 20 lie just outside the ids; 22700 is the string id of the text "A", which must not
  // pass as an illuminant id.
  for (int id : {-1, 20, 22700}) EXPECT_FALSE(catalogue.isAvailableIlluminant(id)) << id;
}

TEST(ItemCatalogueTest, ColorSpaceShortName) {
  const ItemCatalogue catalogue = builtCatalogue();
  struct Case {
    int code;
    const char* shortName;
  };
  // The lookup takes the signed code as it stands: 1301 gives "Y", but -1301 gives an empty text.
  // An unknown code yields that empty text, not the "#" fallback of loadString.
  const Case kCases[] = {
      {-1101, "ΔL*"},
      {1101, "L*"},
      {11101, ""},  // no condition number is stripped
      {1000, "XYZ"},
      {-1600, "ΔHunter Lab"},  // headers have short names
      {1701, "Munsell H (C)"},
      {2201, "WI CIE"},
      {-2201, "ΔWI CIE"},
      {2304, "YI E313 (D65)"},
      {-6000, "ΔE*ab"},
      {-6002, "ΔE94"},
      {-6003, "ΔE00"},
      {1301, "Y"},
      {0, ""},
      {-1301, ""},
      {2461, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(catalogue.getColorSpaceShortName(c.code), c.shortName) << c.code;
  }
}

}  // namespace
