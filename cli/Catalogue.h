// What the tool asks the library: conditions (observer and illuminants), item ids and their
// names and decimal places, all read through the facade.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tintrate/TintrateControl.h"

namespace tintrate::cli {

/// ItemIterator over a fixed list, handed to setObserverAndIlluminant().
class ListIterator final : public ItemIterator {
 public:
  explicit ListIterator(std::vector<ItemMap> items) : m_items(std::move(items)) {}
  void moveFirst() override { m_position = 0; }
  ItemMap nextItem() override {
    return m_position < m_items.size() ? m_items[m_position++] : ItemMap{};
  }
  std::int32_t isDone() override { return m_position >= m_items.size() ? 1 : 0; }

 private:
  std::vector<ItemMap> m_items;
  std::size_t m_position = 0;
};

struct Illuminant {
  int id = 0;
  std::string name;  ///< as shown in reports (D65, A, or the user illuminant's name)
};

/// The observer (2 or 10) and the illuminants of conditions 1, 2, 3.
struct Conditions {
  int observer = 10;
  std::vector<Illuminant> illuminants;
  /// "D65/10°" for condition 1..3.
  std::string label(int condition) const;
};

/// Selects the observer and the illuminants in the library.
void applyConditions(TintrateControl& control, const Conditions& conditions);

/// Parses "2" or "10". Throws InputError.
int parseObserver(const std::string& text);

/// An illuminant as users write it: D65, A, C, F2, F11, D50 …, a name from the library's list,
/// a user illuminant's name, USER1..USER3, or an illuminant id. Throws InputError.
Illuminant resolveIlluminant(TintrateControl& control, const std::string& text);

/// Catalogue look-ups: names, short names and decimal places of item codes.
class Catalogue {
 public:
  explicit Catalogue(TintrateControl& control);

  /// The signed code of a catalogue short name (exact, then ignoring case, blanks, '*' and
  /// reading "d" for "Δ"). Throws InputError for an unknown or ambiguous name.
  int codeOfShortName(const std::string& text) const;
  std::string shortName(int code) const;
  std::string name(int code) const;
  int decimals(int id) const { return m_control.getSignificantFigure(id); }
  const std::vector<ItemMap>& entries() const { return m_entries; }

 private:
  TintrateControl& m_control;
  std::vector<ItemMap> m_entries;
  std::map<int, std::string> m_shortNames;
  std::map<int, std::string> m_names;
};

/// Code of an item id: the id without its condition number (−16001 → −6001).
int codeOf(int id);
/// Condition number of an item id (0 for wavelength and spectral ids).
int conditionOf(int id);
/// The metamerism index (code 2100) compares condition 1 with the id's condition.
bool isMetamerismIndex(int id);

/// Item ids from one item argument: an item id (11101, −16001, 450), or a short name
/// optionally followed by "@N" for condition N; a short name alone stands for every selected
/// condition (conditions 2.. for the metamerism index). Throws InputError.
std::vector<int> resolveItems(const Catalogue& catalogue, const std::string& argument,
                              int conditionCount);

/// The heading of an item in reports: its short name, or "#id" when the catalogue has none.
std::string itemHeading(const Catalogue& catalogue, int id);
/// Where an item is computed: "D65", "D65→A" for the metamerism index, "" for wavelength ids.
std::string itemConditionLabel(const Conditions& conditions, int id);

}  // namespace tintrate::cli
