// Placeholder; replaced by the catalogue.
#include "refdata/ItemCatalogue.h"

namespace tintrate {
void ItemCatalogue::buildObserverList() {}
void ItemCatalogue::buildIlluminantList() {}
void ItemCatalogue::buildColorSpaceList() {}
bool ItemCatalogue::isEntryColorSpace(int) const { return false; }
bool ItemCatalogue::isAvailableColorSpace(int) const { return false; }
bool ItemCatalogue::isAvailableIlluminant(int) const { return false; }
std::string ItemCatalogue::getColorSpaceShortName(int) const { return {}; }
int ItemCatalogue::getSignificantFigure(int) const { return 0; }
}  // namespace tintrate
