// The item catalogue: every item code offered to the host, with the string ids of its display
// name and short name, its decimal places and whether the colour-space list shows it; and the
// observer and illuminant lists. Negative codes are differences sample minus target.
#include "refdata/ItemCatalogue.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <iterator>

#include "refdata/StringTable.h"

namespace tintrate {
namespace {

// clang-format off
// code, name string id, short-name string id, decimal places, listed
constexpr ColorSpaceEntry kCatalogue[] = {
    {1000, 25000, 25000, 0, false},
    {1001, 25001, 25001, 2, true},
    {1002, 25002, 25002, 2, true},
    {1003, 25003, 25003, 2, true},
    {-1000, 25050, 25050, 0, false},
    {-1001, 25051, 25051, 2, true},
    {-1002, 25052, 25052, 2, true},
    {-1003, 25053, 25053, 2, true},
    {1100, 25100, 25100, 0, false},
    {1101, 25101, 25101, 2, true},
    {1102, 25102, 25102, 2, true},
    {1103, 25103, 25103, 2, true},
    {-1100, 25150, 25150, 0, false},
    {-1101, 25151, 25151, 2, true},
    {-1102, 25152, 25152, 2, true},
    {-1103, 25153, 25153, 2, true},
    {1200, 25200, 25200, 0, false},
    {1202, 25202, 25202, 2, true},
    {1203, 25203, 25203, 2, true},
    {-1200, 25250, 25250, 0, false},
    {-1202, 25252, 25252, 2, true},
    {-1203, 25253, 25253, 2, true},
    {1221, 25104, 25104, 2, true},
    {1122, 25105, 25105, 2, true},
    {1123, 25106, 25106, 2, true},
    {-1221, 25154, 25154, 2, true},
    {-1122, 25155, 25155, 2, true},
    {-1123, 25156, 25156, 2, true},
    {1222, 25204, 25204, 2, true},
    {1223, 25205, 25205, 2, true},
    {-1222, 25254, 25254, 2, true},
    {-1223, 25255, 25255, 2, true},
    {1300, 25300, 25300, 0, false},
    {1301, 25002, 25002, 4, true},
    {1302, 25302, 25302, 4, true},
    {1303, 25303, 25303, 4, true},
    {-1300, 25350, 25350, 0, false},
    {-1302, 25352, 25352, 4, true},
    {-1303, 25353, 25353, 4, true},
    {1400, 25400, 25400, 0, false},
    {1402, 25402, 25402, 2, true},
    {1403, 25403, 25403, 2, true},
    {-1400, 25450, 25450, 0, false},
    {-1402, 25452, 25452, 2, true},
    {-1403, 25453, 25453, 2, true},
    {1500, 25500, 25500, 0, false},
    {1502, 25502, 25502, 4, true},
    {1503, 25503, 25503, 4, true},
    {-1500, 25550, 25550, 0, false},
    {-1502, 25552, 25552, 4, true},
    {-1503, 25553, 25553, 4, true},
    {1600, 25600, 25600, 0, false},
    {1601, 25601, 25601, 2, true},
    {1602, 25602, 25602, 2, true},
    {1603, 25603, 25603, 2, true},
    {-1600, 25650, 25650, 0, false},
    {-1601, 25651, 25651, 2, true},
    {-1602, 25652, 25652, 2, true},
    {-1603, 25653, 25653, 2, true},
    {-1651, 25751, 25751, 0, true},
    {-1652, 25752, 25752, 0, true},
    {-1653, 25753, 25753, 0, true},
    {-1661, 25757, 25757, 0, true},
    {-1662, 25758, 25758, 0, true},
    {1701, 25701, 25704, 2, true},
    {1702, 25702, 25705, 2, true},
    {1703, 25703, 25706, 2, true},
    {1801, 25711, 25714, 2, true},
    {1802, 25712, 25715, 2, true},
    {1803, 25713, 25716, 2, true},
    {2100, 25801, 25801, 2, true},
    {2110, 25802, 25802, 0, true},
    {2111, 25803, 25803, 0, true},
    {2120, 25810, 25810, 0, true},
    {2201, 28000, 28050, 2, true},
    {-2201, 28100, 28150, 2, true},
    {2202, 28001, 28051, 2, true},
    {-2202, 28101, 28151, 2, true},
    {2203, 28002, 28052, 2, true},
    {-2203, 28102, 28152, 2, true},
    {2204, 28003, 28053, 2, true},
    {-2204, 28103, 28153, 2, true},
    {2205, 28004, 28054, 2, true},
    {-2205, 28104, 28154, 2, true},
    {2206, 28005, 28055, 2, true},
    {-2206, 28105, 28155, 2, true},
    {2207, 28006, 28056, 2, true},
    {-2207, 28106, 28156, 2, true},
    {2208, 28007, 28057, 2, true},
    {-2208, 28107, 28157, 2, true},
    {2209, 28008, 28058, 2, true},
    {-2209, 28108, 28158, 2, true},
    {2210, 28009, 28059, 2, true},
    {-2210, 28109, 28159, 2, true},
    {2601, 28200, 28250, 2, true},
    {-2601, 28300, 28350, 2, true},
    {2607, 28201, 28251, 2, true},
    {-2607, 28301, 28351, 2, true},
    {2608, 28202, 28252, 2, true},
    {-2608, 28302, 28352, 2, true},
    {2609, 28203, 28253, 2, true},
    {-2609, 28303, 28353, 2, true},
    {2610, 28204, 28254, 2, true},
    {-2610, 28304, 28354, 2, true},
    {2301, 28600, 28650, 2, true},
    {-2301, 28700, 28750, 2, true},
    {2302, 28601, 28651, 2, true},
    {-2302, 28701, 28751, 2, true},
    {2303, 28602, 28652, 2, true},
    {-2303, 28702, 28752, 2, true},
    {2304, 28603, 28653, 2, true},
    {-2304, 28703, 28753, 2, true},
    {2305, 28604, 28654, 2, true},
    {-2305, 28704, 28754, 2, true},
    {2306, 28605, 28655, 2, true},
    {-2306, 28705, 28755, 2, true},
    {2400, 28800, 28850, 2, true},
    {-2400, 28900, 28950, 2, true},
    {2501, 29900, 29900, 2, true},
    {2502, 29901, 29901, 2, true},
    {2503, 29902, 29902, 2, true},
    {2504, 29903, 29903, 2, true},
    {2505, 29904, 29904, 2, true},
    {2506, 29905, 29905, 2, true},
    {2507, 29906, 29906, 2, true},
    {2508, 29907, 29907, 2, true},
    {2801, 29110, 29111, 2, true},
    {-2801, 29115, 29116, 2, true},
    {2802, 29112, 29113, 2, true},
    {-2802, 29117, 29118, 2, true},
    {2901, 29120, 29121, 2, true},
    {-2901, 29130, 29131, 2, true},
    {2902, 29122, 29123, 2, true},
    {-2902, 29132, 29133, 2, true},
    {2911, 29124, 29125, 2, true},
    {-2911, 29134, 29135, 2, true},
    {2912, 29126, 29127, 2, true},
    {-2912, 29136, 29137, 2, true},
    {3031, 29150, 29170, 2, true},
    {-3031, 29160, 29180, 2, true},
    {3032, 29151, 29171, 2, true},
    {-3032, 29161, 29181, 2, true},
    {3033, 29152, 29172, 2, true},
    {-3033, 29162, 29182, 2, true},
    {3041, 29153, 29173, 2, true},
    {-3041, 29163, 29183, 2, true},
    {3042, 29154, 29174, 2, true},
    {-3042, 29164, 29184, 2, true},
    {3043, 29155, 29175, 2, true},
    {-3043, 29165, 29185, 2, true},
    {3001, 29200, 29200, 2, true},
    {-3001, 29210, 29210, 2, true},
    {3002, 29201, 29201, 2, true},
    {-3002, 29211, 29211, 2, true},
    {3003, 29202, 29202, 2, true},
    {-3003, 29212, 29212, 2, true},
    {3011, 29203, 29203, 2, true},
    {-3011, 29213, 29213, 2, true},
    {3012, 29204, 29204, 2, true},
    {-3012, 29214, 29214, 2, true},
    {3013, 29205, 29205, 2, true},
    {-3013, 29215, 29215, 2, true},
    {3021, 29206, 29206, 2, true},
    {-3021, 29216, 29216, 2, true},
    {3022, 29207, 29207, 2, true},
    {-3022, 29217, 29217, 2, true},
    {3023, 29208, 29208, 2, true},
    {-3023, 29218, 29218, 2, true},
    {2701, 29100, 29101, 2, true},
    {-2701, 29105, 29106, 2, true},
    {-4231, 29220, 29225, 2, true},
    {-4232, 29221, 29226, 2, true},
    {-4235, 29222, 29227, 2, true},
    {-4236, 29223, 29228, 2, true},
    {-4241, 29230, 29235, 2, true},
    {-4242, 29231, 29236, 2, true},
    {-4245, 29285, 29287, 1, true},
    {-4246, 29286, 29288, 1, true},
    {-4101, 29250, 29260, 2, true},
    {-4102, 29254, 29264, 2, true},
    {-4103, 29251, 29261, 2, true},
    {-4104, 29252, 29262, 2, true},
    {-4000, 29253, 29263, 2, true},
    {-4105, 29320, 29330, 2, true},
    {-4106, 29321, 29331, 2, true},
    {-4107, 29322, 29332, 2, true},
    {-4108, 29323, 29333, 2, true},
    {-4109, 29324, 29334, 2, true},
    {-4110, 29325, 29335, 2, true},
    {-4111, 29326, 29336, 2, true},
    {-4112, 29327, 29337, 2, true},
    {-4113, 29328, 29338, 2, true},
    {-4114, 29329, 29339, 2, true},
    {-4115, 29255, 29265, 0, true},
    {-4121, 29270, 29280, 2, true},
    {-4122, 29271, 29281, 2, true},
    {-4123, 29272, 29282, 2, true},
    {-4124, 29273, 29283, 2, true},
    {-4221, 29300, 29310, 2, true},
    {-4222, 29301, 29311, 2, true},
    {-4223, 29302, 29312, 2, true},
    {-4224, 29303, 29313, 2, true},
    {-4251, 29246, 29246, 2, true},
    {-4252, 29247, 29247, 2, true},
    {-4253, 29240, 29240, 2, true},
    {-4254, 29241, 29241, 2, true},
    {-4261, 29242, 29242, 2, true},
    {-4262, 29243, 29243, 2, true},
    {-4263, 29244, 29244, 2, true},
    {-4264, 29245, 29245, 2, true},
    {3051, 29290, 29291, 2, true},
    {3052, 29292, 29293, 2, true},
    {-2130, 25830, 25830, 0, true},
    {-6000, 29800, 29800, 2, true},
    {-6001, 29801, 29801, 2, true},
    {-6151, 29809, 29809, 2, true},
    {-6152, 29810, 29810, 2, true},
    {-6153, 29811, 29811, 2, true},
    {-6002, 29802, 29852, 2, true},
    {-6201, 29812, 29818, 2, true},
    {-6202, 29813, 29819, 2, true},
    {-6203, 29814, 29822, 2, true},
    {-6003, 29803, 29853, 2, true},
    {-6251, 29815, 29823, 2, true},
    {-6252, 29816, 29824, 2, true},
    {-6253, 29817, 29825, 2, true},
    {-6004, 29804, 29854, 2, true},
    {-6005, 29805, 29805, 2, true},
    {-6006, 29806, 29806, 2, true},
    {-6101, 30130, 30130, 2, true},
    {-6102, 30131, 30131, 2, true},
    {-6103, 30132, 30132, 2, true},
    {-6007, 29807, 29807, 2, true},
    {-6008, 29808, 29808, 2, true},
    {-6301, 29855, 29857, 2, true},
    {-6302, 29856, 29858, 2, true},
    {800, 30110, 30110, 2, true},
    {900, 30120, 30120, 2, true},
    {-6020, 29820, 29820, 2, true},
    {-6021, 29821, 29821, 2, true},
    {2460, 30100, 30100, 2, true},
    {-2460, 30101, 30101, 2, true},
    {-2461, 30102, 30102, 2, true},
    {-2462, 30103, 30103, 2, true},
    {2350, 30200, 30200, 2, true},
    {2351, 30202, 30202, 2, true},
    {2352, 30204, 30204, 2, true},
    {2354, 30206, 30206, 2, true},
    {2355, 30208, 30208, 2, true},
    {-2350, 30201, 30201, 2, true},
    {-2351, 30203, 30203, 2, true},
    {-2352, 30205, 30205, 2, true},
    {-2354, 30207, 30207, 2, true},
    {-2355, 30209, 30209, 2, true},
    {2356, 29340, 29344, 2, true},
    {2357, 29341, 29345, 2, true},
    {2358, 29342, 29346, 2, true},
    {2359, 29343, 29347, 2, true},
    {-2356, 29348, 29352, 2, true},
    {-2357, 29349, 29353, 2, true},
    {-2358, 29350, 29354, 2, true},
    {-2359, 29351, 29355, 2, true},
};
// clang-format on

/// One list entry: an observer or illuminant id and the string id of its name.
struct ListEntry {
  int id;
  // Key for loadString; the text is looked up when the list is built, not stored in this table.
  int nameStringId;
};

// observer id, name string id (0 = no observer, named like illuminant 0)
constexpr ListEntry kObservers[] = {{0, 22740}, {2, 22730}, {10, 22731}};

// illuminant id, name string id, in display order (17..19 are the user illuminants)
constexpr ListEntry kIlluminants[] = {
    {0, 22740},  {1, 22700},  {2, 22701},  {3, 22702},  {12, 22713}, {4, 22703},  {13, 22714},
    {5, 22704},  {6, 22705},  {7, 22706},  {8, 22707},  {9, 22708},  {10, 22709}, {11, 22710},
    {14, 22715}, {15, 22716}, {16, 22717}, {17, 22712}, {18, 22718}, {19, 22719}};

/// Wavelength ids 301..799 show reflectance in percent with 2 decimals; K/S (800..899) with 5,
/// absorbance (900..999) with 3.
constexpr int kReflectanceDecimals = 2;
// Applies to the positive ids only; a spectral difference such as -850 takes the table path in
// getSignificantFigure.
constexpr int kKSDecimals = 5;
constexpr int kAbsorbanceDecimals = 3;
// An id is condition × 10000 + code, with the sign applied to the whole: 21101 is code 1101 under
// condition 2, and -21101 is code -1101 under the same condition.
constexpr int kConditionFactor = 10000;

// ---- Lookup tables derived from the catalogue at compile time ------------------------------
// The queries search these sorted tables, so that the engine's construction builds no maps.

/// A code and the value kept for it, ordered by code.
struct CodeValue {
  // Signed in kShortNames, absolute in kSignificantFigures; a lookup must bring its code into the
  // form of the table it searches.
  int code;
  // A short-name string id in kShortNames, a number of decimal places in kSignificantFigures.
  int value;
};

// Compares the code alone, so a search probe can carry any value. Sorting and searching must share
// this order, or the binary search misses entries.
constexpr bool byCode(const CodeValue& a, const CodeValue& b) { return a.code < b.code; }

// Needed as a separate pass because the size of a std::array must be known before the array can be
// filled. The unlisted entries, such as 1000 and -1000, are left out.
constexpr std::size_t countListed() {
  std::size_t n = 0;
  for (const ColorSpaceEntry& e : kCatalogue) n += e.listed ? 1 : 0;
  return n;
}
// Sizes kListedCodes and also reserves the room for the colour-space list, which holds the same
// entries.
constexpr std::size_t kListedCount = countListed();

/// Signed code -> short-name string id, every entry.
constexpr auto kShortNames = [] {
  // Takes unlisted entries too, so its size is that of the whole catalogue and 1000 has a short
  // name although no list shows it.
  std::array<CodeValue, std::size(kCatalogue)> t{};
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Uses the short-name id, not the display-name id: code 1701 is stored with 25704, while the
    // colour-space list shows 25701.
    t[i] = {kCatalogue[i].code, kCatalogue[i].shortNameStringId};
  }
  // Catalogue order mixes signs and number ranges, so it can't be searched by halves. Signed codes
  // must be unique in the catalogue, since std::sort does not keep the order of equal codes and a
  // lookup finds just one of them.
  std::sort(t.begin(), t.end(), byCode);
  return t;
}();

/// Signed codes of the listed entries (the codes of the colour-space list).
constexpr auto kListedCodes = [] {
  std::array<int, kListedCount> t{};
  std::size_t n = 0;
  for (const ColorSpaceEntry& e : kCatalogue) {
    // kListedCount comes from the same test, so `n` ends exactly at the array's size. If the two
    // conditions drifted apart, this would either write past the end, which stops the compilation,
    // or leave zeros that make code 0 look listed.
    if (e.listed) t[n++] = e.code;
  }
  // Negative codes come first: the sorted table runs from -6302 up to 3052.
  std::sort(t.begin(), t.end());
  return t;
}();

// Written out because std::abs can't be relied on in constant expressions before C++23; the
// functions that run later use std::abs.
constexpr int absolute(int code) { return code < 0 ? -code : code; }

// Counts the distinct absolute codes among the listed entries, which is the size
// kSignificantFigures needs. The catalogue is compared with itself pair by pair, a cost paid only
// by the compiler.
constexpr std::size_t countListedAbsolute() {
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::size(kCatalogue); ++i) {
    if (!kCatalogue[i].listed) continue;
    bool earlier = false;
    for (std::size_t j = 0; j < i; ++j) {
      // Only listed predecessors count, because an unlisted entry gets no place in the table and
      // so can't stand for a later one.
      earlier = earlier || (kCatalogue[j].listed &&
                            absolute(kCatalogue[j].code) == absolute(kCatalogue[i].code));
    }
    // Counts a code at its first appearance: 1001 adds one, the later -1001 adds nothing, and
    // -1651, which has no positive partner, adds one by itself.
    n += earlier ? 0 : 1;
  }
  return n;
}

/// Absolute code -> decimal places, listed entries. Where a code and its negative are both
/// listed, the later entry in catalogue order stands for both.
constexpr auto kSignificantFigures = [] {
  // The size must match exactly. With spare places, the leftover {0, 0} entries would sort to the
  // front and code 0 would be found as if it were in the catalogue.
  std::array<CodeValue, countListedAbsolute()> t{};
  std::size_t n = 0;
  for (const ColorSpaceEntry& e : kCatalogue) {
    if (!e.listed) continue;
    const int code = absolute(e.code);
    // Linear search of the part filled so far, as the table is not sorted until the loop is done.
    std::size_t at = 0;
    while (at < n && t[at].code != code) ++at;
    // Not found means `at` is the first free place, so the table grows by one; otherwise the size
    // stays and the next line overwrites the entry. With 1001 stored at place 0, -1001 finds at =
    // 0 and replaces it.
    if (at == n) ++n;
    t[at] = {code, e.significantFigures};
  }
  // Sorting has to wait until here, since moving entries earlier would not help the linear search
  // and the filled part must stay contiguous.
  std::sort(t.begin(), t.end(), byCode);
  return t;
}();

// Returns a pointer into `table`, or null when the code is absent. The table must be sorted by
// byCode and must outlive the pointer; the constant tables here exist for the whole run.
template <std::size_t N>
constexpr const CodeValue* findCode(const std::array<CodeValue, N>& table, int code) {
  // Finds the first entry whose code is not below `code`; the 0 is only a filler, as byCode
  // ignores the value.
  const auto it = std::lower_bound(table.begin(), table.end(), CodeValue{code, 0}, byCode);
  // lower_bound also stops at a neighbour, so equality has to be checked: 1000 in
  // kSignificantFigures lands on 1001 and gives null. The test against end() must come first,
  // because a code above the last one has no entry to look at.
  return it != table.end() && it->code == code ? &*it : nullptr;
}

// Expects a bare signed code. The sign matters: 1301 is listed, -1301 is not.
constexpr bool isListedCode(int code) {
  return std::binary_search(kListedCodes.begin(), kListedCodes.end(), code);
}

// Pins two properties of kShortNames: differences have entries of their own, and an id with a
// condition number, here 11101, is not found unless its condition is stripped first.
static_assert(findCode(kShortNames, -1101) != nullptr && findCode(kShortNames, 11101) == nullptr);
static_assert(findCode(kSignificantFigures, 1301)->value == 4 &&
                  findCode(kSignificantFigures, 1000) == nullptr,
              "headers are not listed and have no decimal places");

// Resolves the string at once, so an item keeps the text that loadString returned when its list
// was built; other text appears only after the list is built again.
ItemMap makeItem(int id, int stringId) {
  ItemMap item;
  item.id = id;
  item.name = loadString(stringId);
  return item;
}

}  // namespace

// The span views the constant array itself, so it stays valid for the whole run, and it includes
// the unlisted entries that colorSpaceList() leaves out.
std::span<const ColorSpaceEntry> colorSpaceCatalogue() { return kCatalogue; }

void ItemCatalogue::buildObserverList() {
  // Emptied first so that a second build replaces the list instead of doubling it. Pointers and
  // iterators into the old items are invalid afterwards.
  m_observers.clear();
  m_observers.reserve(std::size(kObservers));
  for (const ListEntry& e : kObservers) m_observers.push_back(makeItem(e.id, e.nameStringId));
}

void ItemCatalogue::buildIlluminantList() {
  m_illuminants.clear();
  m_illuminants.reserve(std::size(kIlluminants));
  // Keeps the table's display order, which is not numeric: 12 follows 3 and 13 follows 4. A search
  // of this list therefore can't assume sorted ids.
  for (const ListEntry& e : kIlluminants) m_illuminants.push_back(makeItem(e.id, e.nameStringId));
}

// The short-name and decimal-place tables are the constant tables above; only the list with its
// display names is built here.
void ItemCatalogue::buildColorSpaceList() {
  m_colorSpaces.clear();
  m_colorSpaces.reserve(kListedCount);
  for (const ColorSpaceEntry& e : kCatalogue) {
    // The first item is code 1001, as 1000 before it is not listed. The test is the one used for
    // kListedCodes, which keeps the list and the queries in agreement.
    if (e.listed) m_colorSpaces.push_back(makeItem(e.code, e.nameStringId));
  }
}

// Strips nothing, so 1101 is true and 11101 false. The answer comes from the constant table and
// does not depend on buildColorSpaceList having run.
bool ItemCatalogue::isEntryColorSpace(int id) const { return isListedCode(id); }

bool ItemCatalogue::isAvailableColorSpace(int id) const {
  // The remainder is taken before std::abs, so the smallest int, whose absolute value does not
  // fit, never reaches it. An id of 21101 gives 1101.
  int key = std::abs(id % kConditionFactor);
  // Puts the sign back, because a code and its difference are listed separately: -21101 gives
  // -1101, which is listed, while -11301 gives -1301, which is not. For 0 the key stays 0 and the
  // answer is false.
  if (id < 1) key = -key;
  return isListedCode(key);
}

bool ItemCatalogue::isAvailableIlluminant(int id) const {
  // Searches the built list, unlike the colour-space queries, so every id is reported as
  // unavailable until buildIlluminantList has run.
  return std::any_of(m_illuminants.begin(), m_illuminants.end(),
                     [id](const ItemMap& m) { return m.id == id; });
}

std::string ItemCatalogue::getColorSpaceShortName(int code) const {
  // The code is looked up as given, sign included and condition not stripped: 1000 is found though
  // unlisted, while 11101 and -1301 give an empty string.
  const CodeValue* e = findCode(kShortNames, code);
  return e != nullptr ? loadString(e->value) : std::string();
}

// The order of the tests matters: bare codes are sorted out first, then the wavelength ranges, and
// only what is left reaches the table. An id of 11301 passes all the range tests, is reduced to
// 1301 and gets 4.
int ItemCatalogue::getSignificantFigure(int id) const {
  const bool wavelengthOrSpectral = (id >= 301 && id <= 999) || (id >= -999 && id <= -301);
  // Bare codes end here with 0, so 1101 gives 0 although its table entry says 2; only with a
  // condition number, as in 11101, does it get the 2. The flag lets the ids 301..999 of either
  // sign pass on.
  if (id >= -kConditionFactor && id <= kConditionFactor && !wavelengthOrSpectral) return 0;
  if ((id >= 301 && id <= 799) || (id >= -799 && id <= -301)) return kReflectanceDecimals;
  // Decided before the table, which matters for 800 and 900: both are catalogue codes with 2
  // decimals, yet as positive ids they get 5 and 3 from these two lines.
  if (id >= 800 && id <= 899) return kKSDecimals;
  if (id >= 900 && id <= 999) return kAbsorbanceDecimals;
  // Condition ids and the spectral differences -999..-800: the table value of the bare code.
  const CodeValue* e = findCode(kSignificantFigures, std::abs(id % kConditionFactor));
  // Zero has two meanings here: a listed code without decimals, such as 12110 reduced to 2110, or
  // a code missing from the table, such as 11000 reduced to the unlisted 1000. For the
  // differences, -800 finds 800 and gives 2, while -850 finds nothing and gives 0.
  return e != nullptr ? e->value : 0;
}

}  // namespace tintrate
