// Display texts of observers, illuminants and catalogue items, looked up by numeric string id.
//
// The texts are UTF-8 and live in one table of {id, text} entries (StringTableData.cpp), one entry
// per line, ordered by id, so that a translation is a copy of that file with the texts replaced.
#pragma once

#include <span>
#include <string>

namespace tintrate {

/// One string resource: its numeric id and its UTF-8 text.
struct StringEntry {
  int id;
  const char* text;
};

namespace strings {
/// The whole table, ordered by ascending, unique id.
std::span<const StringEntry> entries();
}  // namespace strings

/// The text of string `id`, or nullptr when the table has none.
const char* findString(int id);

/// The text of string `id`, or the fallback "#<id>" when the table has none.
std::string loadString(int id);

}  // namespace tintrate
