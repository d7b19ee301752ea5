// The string table: completeness for the catalogue and lists, fallback names, valid UTF-8.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "refdata/ItemCatalogue.h"
#include "refdata/StringTable.h"

namespace {

// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or code points > U+10FFFF).
bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // the ASCII test below.
    const auto c = static_cast<unsigned char>(s[i]);
    // Number of continuation bytes that must follow the lead byte; it also selects the minimum in
    // kMin.
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      // Reached by a continuation byte in lead position (0x80 to 0xBF) and by 0xF8 and above.
      return false;
    }
    for (std::size_t k = 1; k <= static_cast<std::size_t>(extra); ++k) {
      // The text ends in the middle of a sequence.
      if (i + k >= s.size()) return false;
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits. For "Δ" (CE 94) the lead byte leaves 0x0E, and 0x0E
      // << 6 | 0x14 gives U+0394.
      cp = (cp << 6) | (t & 0x3F);
    }
    // Smallest code point that needs each length; a lower one is overlong, as C0 80, which decodes
    // to 0 but uses two bytes.
    constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

TEST(StringTableTest, EveryStringIdOfTheCatalogueHasAText) {
  for (const tintrate::ColorSpaceEntry& e : tintrate::colorSpaceCatalogue()) {
    // findString returns null for an unknown id, whereas loadString would hide the gap behind its
    // "#" text.
    EXPECT_NE(tintrate::findString(e.nameStringId), nullptr) << "code " << e.code;
    EXPECT_NE(tintrate::findString(e.shortNameStringId), nullptr) << "code " << e.code;
  }
}

TEST(StringTableTest, NoListCarriesAFallbackName) {
  tintrate::ItemCatalogue catalogue;
  catalogue.buildObserverList();
  catalogue.buildIlluminantList();
  catalogue.buildColorSpaceList();
  for (const auto* list :
       {&catalogue.observerList(), &catalogue.illuminantList(), &catalogue.colorSpaceList()}) {
    for (const ItemMap& item : *list) {
      EXPECT_FALSE(item.name.empty()) << item.id;
      EXPECT_NE(item.name.front(), '#') << item.id << " " << item.name;
    }
  }
  // Walks the whole table, because the headers have short names but do not appear in the colour
  // space list.
  for (const tintrate::ColorSpaceEntry& e : tintrate::colorSpaceCatalogue()) {
    const std::string shortName = catalogue.getColorSpaceShortName(e.code);
    EXPECT_FALSE(shortName.empty()) << e.code;
    EXPECT_NE(shortName.front(), '#') << e.code;
  }
}

TEST(StringTableTest, TextsAreCleanUtf8) {
  for (const tintrate::StringEntry& e : tintrate::strings::entries()) {
    const std::string_view text = e.text;
    // Fatal, because front() and back() below are undefined on an empty view.
    ASSERT_FALSE(text.empty()) << e.id;
    EXPECT_TRUE(isValidUtf8(text)) << e.id;
    EXPECT_NE(text.front(), ' ') << e.id;
    EXPECT_NE(text.back(), ' ') << e.id;
  }
}

TEST(StringTableTest, LookupAndFallback) {
  struct Case {
    int id;
    const char* text;  // nullptr: not in the table
    const char* loaded;
  };
  // Covers both ends of the table, a gap inside it and ids outside it, where a search by id is
  // most likely to slip.
  const Case kCases[] = {
      {25101, "L*", "L*"},
      {25151, "ΔL*", "ΔL*"},
      {25152, "Δa*", "Δa*"},
      {29800, "ΔE*ab", "ΔE*ab"},
      {29801, "ΔE CMC", "ΔE CMC"},
      {29853, "ΔE00", "ΔE00"},
      {28000, "Whiteness CIE", "Whiteness CIE"},
      {28050, "WI CIE", "WI CIE"},
      {28603, "Yellowness ASTM E313 (D65)", "Yellowness ASTM E313 (D65)"},
      {25701, "Munsell hue (C)", "Munsell hue (C)"},
      {22700, "A", "A"},                                    // first entry
      {30209, "ΔOxygen saturation", "ΔOxygen saturation"},  // last entry
      {22711, nullptr, "#22711"},  // unused id between two illuminant names
      {0, nullptr, "#0"},
      {-5, nullptr, "#-5"},
      {99999, nullptr, "#99999"},
  };
  for (const Case& c : kCases) {
    const char* found = tintrate::findString(c.id);
    if (c.text == nullptr) {
      EXPECT_EQ(found, nullptr) << c.id;
    } else {
      ASSERT_NE(found, nullptr) << c.id;
      // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
      EXPECT_STREQ(found, c.text) << c.id;
    }
    // loadString agrees with findString for a known id and otherwise returns "#" and the number,
    // sign included: -5 gives "#-5".
    EXPECT_EQ(tintrate::loadString(c.id), c.loaded) << c.id;
  }
}

}  // namespace
