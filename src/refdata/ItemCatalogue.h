// The item catalogue and the observer, illuminant and colour-space name lists.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tintrate/ItemTypes.h"

namespace tintrate {

/// One catalogue entry: an item code (no condition number) with its names and decimal places.
struct ColorSpaceEntry {
  int code;
  int nameStringId;
  int shortNameStringId;
  int significantFigures;
  bool listed;
};

/// The 262 catalogue entries in list order (the colour-space list shows the listed ones).
std::span<const ColorSpaceEntry> colorSpaceCatalogue();

class ItemCatalogue {
 public:
  /// Observer list (0, 2, 10) with display names.
  void buildObserverList();
  /// Illuminant list (20 entries in display order) with display names.
  void buildIlluminantList();
  /// Colour-space list (listed entries in catalogue order, with display names). The short names
  /// and decimal places are constant tables derived from the catalogue at compile time. The
  /// caller reads the customisation file before this step.
  void buildColorSpaceList();

  const std::vector<ItemMap>& observerList() const { return m_observers; }
  const std::vector<ItemMap>& illuminantList() const { return m_illuminants; }
  const std::vector<ItemMap>& colorSpaceList() const { return m_colorSpaces; }

  // The colour-space queries below answer from the constant catalogue: the same answers as a
  // search of colorSpaceList(), without one.

  /// True when the colour-space list holds exactly `id` as a code.
  bool isEntryColorSpace(int id) const;
  /// True when the colour-space list holds the code of `id` (condition number stripped, sign kept).
  bool isAvailableColorSpace(int id) const;
  /// True when the illuminant list holds `id`.
  bool isAvailableIlluminant(int id) const;
  /// Short name of the catalogue entry with exactly this signed code; empty when there is none.
  std::string getColorSpaceShortName(int code) const;
  /// Decimal places to show for an item id (wavelength, spectral or condition id).
  int getSignificantFigure(int id) const;

 private:
  std::vector<ItemMap> m_observers;
  std::vector<ItemMap> m_illuminants;
  std::vector<ItemMap> m_colorSpaces;
};

}  // namespace tintrate
