// Lookup in the string table by binary search over its ordered ids.
#include "refdata/StringTable.h"

#include <algorithm>

namespace tintrate {

const char* findString(int id) {
  const std::span<const StringEntry> table = strings::entries();
  const auto it = std::lower_bound(table.begin(), table.end(), id,
                                   [](const StringEntry& e, int key) { return e.id < key; });
  return (it != table.end() && it->id == id) ? it->text : nullptr;
}

std::string loadString(int id) {
  if (const char* text = findString(id)) return text;
  std::string fallback(1, '#');
  fallback += std::to_string(id);
  return fallback;
}

}  // namespace tintrate
