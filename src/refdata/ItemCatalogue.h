// The item catalogue and the observer, illuminant and colour-space name lists.
#pragma once

#include <string>
#include <vector>

#include "tintrate/TintrateControl.h"

namespace tintrate {

/// One catalogue entry: an item code (no condition number) with its names and decimal places.
struct ColorSpaceEntry {
  int code;
  int nameStringId;
  int shortNameStringId;
  int significantFigures;
  bool listed;
};

class ItemCatalogue {
 public:
  /// Observer list (0, 2, 10) with display names.
  void buildObserverList();
  /// Illuminant list (20 entries in display order) with display names.
  void buildIlluminantList();
  /// Colour-space list, short-name table and significant-figure table from the catalogue.
  /// The caller reads the customisation file before this step.
  void buildColorSpaceList();

  const std::vector<ItemMap>& observerList() const { return m_observers; }
  const std::vector<ItemMap>& illuminantList() const { return m_illuminants; }
  const std::vector<ItemMap>& colorSpaceList() const { return m_colorSpaces; }

  bool isEntryColorSpace(int id) const;
  bool isAvailableColorSpace(int id) const;
  bool isAvailableIlluminant(int id) const;
  std::string getColorSpaceShortName(int code) const;
  int getSignificantFigure(int id) const;

 private:
  std::vector<ItemMap> m_observers;
  std::vector<ItemMap> m_illuminants;
  std::vector<ItemMap> m_colorSpaces;
};

}  // namespace tintrate
