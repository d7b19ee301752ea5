/*
 * Turns the texts users write for observers, illuminants and items into the ids the library works
 * with, and turns ids back into headings and labels for reports. Catalogue copies the library's
 * names when it is built, and resolveItems() looks short names up there before it joins each code
 * with the condition numbers. The id arithmetic is shared: codeOf() and conditionOf() take apart
 * what resolveItems() puts together, and the heading and label functions rely on them. Input that
 * cannot be resolved ends in an InputError whose text names the offending argument.
 */
#include "Catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "Errors.h"
#include "Numbers.h"
#include "TextInput.h"

namespace tintrate::cli {

namespace {

// An item id is sign × (10000 × condition + |code|), so 21101 is code 1101 under condition 2. This
// works only while a code's magnitude stays below 10000.
constexpr int kConditionStep = 10000;
constexpr int kMetamerismCode = 2100;
constexpr int kFirstUserIlluminant = 17;  // ids 17..19 are user slots 1..3
constexpr int kUserSlots = 3;
constexpr int kMaxIlluminantId = 19;

// Illuminant ids of the names users write (CIE 15 illuminants and fluorescent lamps).
struct IlluminantAlias {
  const char* name;
  int id;
};
// Searched by name first and later by id, to find the name to show. The names must be in upper
// case because they are compared with upper-cased input. Ids 11 and 14 have no entry here and get
// their names from the library's list.
constexpr IlluminantAlias kIlluminantAliases[] = {
    {"A", 1},  {"C", 2},   {"D50", 3},  {"D65", 4},  {"F2", 5},   {"F6", 6},    {"F7", 7},
    {"F8", 8}, {"F10", 9}, {"F11", 10}, {"D55", 12}, {"D75", 13}, {"ID50", 15}, {"ID65", 16},
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Lower case without blanks and '*', with "Δ" read as "d": "ΔE CMC" and "de cmc" meet.
std::string normalised(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // In UTF-8 "Δ" is the two bytes CE 94, so the extra step of i passes over the second one. At
    // the last byte substr() merely returns one character, which cannot match.
    if (text.substr(i, 2) == "\xCE\x94") {  // Δ
      out += 'd';
      ++i;
      continue;
    }
    const char c = text[i];
    if (c == ' ' || c == '*' || c == '_') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Both bounds are exclusive: 10000 itself holds no code and is not a condition id.
bool isConditionId(int id) { return id > kConditionStep || id < -kConditionStep; }
bool isWavelengthOrSpectralId(int id) {
  return (id >= 301 && id <= 999) || (id >= -999 && id <= -301);
}

}  // namespace

// Conditions count from 1. A number outside the list gives "?" in place of the name instead of
// reading past the vector.
std::string Conditions::label(int condition) const {
  const std::string name = condition >= 1 && condition <= static_cast<int>(illuminants.size())
                               ? illuminants[static_cast<std::size_t>(condition - 1)].name
                               : "?";
  return name + "/" + std::to_string(observer) + "\xC2\xB0";
}

void applyConditions(TintrateControl& control, const Conditions& conditions) {
  // Both iterators are locals, so the pointers passed below are valid only during the call.
  ListIterator observers({ItemMap{conditions.observer, {}, 0}});
  std::vector<ItemMap> illuminants;
  for (const Illuminant& i : conditions.illuminants) illuminants.push_back({i.id, i.name, 0});
  ListIterator list(illuminants);
  control.setObserverAndIlluminant(&observers, &list);
}

int parseObserver(const std::string& text) {
  int observer = 0;
  if (!parseInt(text, observer) || (observer != 2 && observer != 10)) {
    throw InputError("--observer: \"" + text + "\" is not an observer; use 2 or 10");
  }
  return observer;
}

// The order of the attempts decides which meaning wins: fixed alias, USERn, plain id, name of a
// user slot, name in the library's list. A user illuminant named "D65" is therefore reached only
// as USERn or by its id.
Illuminant resolveIlluminant(TintrateControl& control, const std::string& text) {
  const std::string wanted = upper(trim(text));
  for (const IlluminantAlias& alias : kIlluminantAliases) {
    if (wanted == alias.name) return {alias.id, alias.name};
  }
  int id = 0;
  if (wanted.rfind("USER", 0) == 0 && parseInt(wanted.substr(4), id) && id >= 1 &&
      id <= kUserSlots) {
    // Slot to id: USER2 gives 2 + 17 - 1 = 18.
    id += kFirstUserIlluminant - 1;
  } else if (!parseInt(wanted, id)) {
    // The reset matters: "USER9" leaves 9 in id after failing the slot test, and without it that 9
    // would be taken for an illuminant id.
    id = 0;
    for (int slot = 1; slot <= kUserSlots && id == 0; ++slot) {
      std::string name;
      control.getUserIlluminant(slot, name);
      if (!name.empty() && upper(name) == wanted) id = kFirstUserIlluminant + slot - 1;
    }
    for (const ItemMap& entry : control.getIlluminantList()) {
      // The id == 0 test keeps the first match and lets a user slot's name win over the same name
      // in the list.
      if (id == 0 && entry.id != 0 && !entry.name.empty() && upper(entry.name) == wanted) {
        id = entry.id;
      }
    }
  }
  if (id < 1 || id > kMaxIlluminantId || !control.isAvailableIlluminant(id)) {
    throw InputError("--illuminant: unknown illuminant \"" + text +
                     "\" (see tintrate illuminant list)");
  }
  if (id >= kFirstUserIlluminant) {
    std::string name;
    const double* spd = control.getUserIlluminant(id - kFirstUserIlluminant + 1, name);
    // A slot counts as unset when the library returns no data or when all 85 values are zero.
    const bool empty =
        spd == nullptr || std::all_of(spd, spd + 85, [](double v) { return v == 0.0; });
    if (empty) {
      throw InputError("--illuminant: user illuminant " +
                       std::to_string(id - kFirstUserIlluminant + 1) +
                       " is not set (tintrate illuminant set SLOT NAME FILE)");
    }
    // A name stored by an older tool may not be UTF-8; reports must be.
    return {id, name.empty() ? "USER" + std::to_string(id - kFirstUserIlluminant + 1)
                             : validUtf8(name)};
  }
  // Reached by plain ids and by names from the library's list; "4" is thus shown as D65. The
  // library's own name comes second, and a numbered text is the last resort.
  for (const IlluminantAlias& alias : kIlluminantAliases) {
    if (alias.id == id) return {id, alias.name};
  }
  for (const ItemMap& entry : control.getIlluminantList()) {
    if (entry.id == id && !entry.name.empty()) return {id, entry.name};
  }
  return {id, "illuminant " + std::to_string(id)};
}

// Keeps a reference to the control, which must outlive the catalogue, since shortName() and
// decimals() still call it.
Catalogue::Catalogue(TintrateControl& control)
    : m_control(control), m_entries(control.getColorSpaceList()) {
  for (const ItemMap& entry : m_entries) {
    m_names[entry.id] = entry.name;
    m_shortNames[entry.id] = control.getColorSpaceShortName(entry.id);
  }
}

std::string Catalogue::shortName(int code) const {
  const auto found = m_shortNames.find(code);
  return found != m_shortNames.end() ? found->second : m_control.getColorSpaceShortName(code);
}

std::string Catalogue::name(int code) const {
  const auto found = m_names.find(code);
  return found != m_names.end() ? found->second : std::string();
}

// The exact pass comes first so that a name differing from another only in case, blanks, '*' or
// '_' can still be chosen by its exact spelling. The loose pass collects every match, because two
// or more have to be reported rather than picked from.
int Catalogue::codeOfShortName(const std::string& text) const {
  const std::string wanted(trim(text));
  for (const auto& [code, name] : m_shortNames) {
    if (!name.empty() && name == wanted) return code;
  }
  std::vector<int> matches;
  for (const auto& [code, name] : m_shortNames) {
    if (!name.empty() && normalised(name) == normalised(wanted)) matches.push_back(code);
  }
  if (matches.size() == 1) return matches.front();
  if (matches.empty()) {
    throw InputError("unknown item \"" + text + "\" (see tintrate items)");
  }
  std::string list;
  for (const int code : matches) list += (list.empty() ? "" : ", ") + shortName(code);
  throw InputError("ambiguous item \"" + text + "\": it matches " + list);
}

// The remainder takes the sign of the id, so a negative code keeps its sign; ids without a
// condition come back unchanged.
int codeOf(int id) { return isConditionId(id) ? id % kConditionStep : id; }
// The quotient first: the magnitude of INT_MIN is no int.
int conditionOf(int id) { return isConditionId(id) ? std::abs(id / kConditionStep) : 0; }
bool isMetamerismIndex(int id) { return isConditionId(id) && codeOf(id) == kMetamerismCode; }

std::vector<int> resolveItems(const Catalogue& catalogue, const std::string& argument,
                              int conditionCount) {
  const std::string text(trim(argument));
  if (text.empty()) throw InputError("--items: empty item");
  int id = 0;
  if (parseInt(text, id)) {
    // These ids belong to no condition, so one id is returned however many illuminants are
    // selected.
    if (isWavelengthOrSpectralId(id)) return {id};
    if (!isConditionId(id)) {
      throw InputError("item " + text +
                       " is not an item id; an id is 10000 x condition + code, e.g. 11101 for "
                       "L* under condition 1");
    }
    const int condition = conditionOf(id);
    if (condition > conditionCount) {
      throw InputError("item " + text + " asks for condition " + std::to_string(condition) +
                       " but " + std::to_string(conditionCount) + " illuminant(s) are selected");
    }
    if (isMetamerismIndex(id) && condition == 1) {
      throw InputError("item " + text +
                       ": the metamerism index compares condition 1 with condition 2 or 3");
    }
    return {id};
  }
  std::string name = text;
  int onlyCondition = 0;
  // Splits at the last '@', so an earlier one stays part of the name. onlyCondition remains 0 when
  // no condition is given, which stands for all of them.
  if (const std::size_t at = text.rfind('@'); at != std::string::npos) {
    name = text.substr(0, at);
    if (!parseInt(text.substr(at + 1), onlyCondition) || onlyCondition < 1 ||
        onlyCondition > conditionCount) {
      throw InputError("item \"" + text + "\": the condition after @ must be 1.." +
                       std::to_string(conditionCount));
    }
  }
  const int code = catalogue.codeOfShortName(name);
  const int sign = code < 0 ? -1 : 1;
  std::vector<int> ids;
  for (int condition = 1; condition <= conditionCount; ++condition) {
    if (onlyCondition != 0 && condition != onlyCondition) continue;
    if (code == kMetamerismCode && condition == 1) continue;
    // The sign is applied to the whole sum: code -6001 under condition 2 gives -(20000 + 6001) =
    // -26001. Adding the signed code instead would give 13999, which reads as condition 1.
    ids.push_back(sign * (kConditionStep * condition + std::abs(code)));
  }
  // With at least one condition selected, this happens only for the metamerism index, either with
  // a single illuminant or with "@1".
  if (ids.empty()) {
    throw InputError("item \"" + text +
                     "\": the metamerism index needs a second illuminant (condition 2 or 3)");
  }
  return ids;
}

std::string itemHeading(const Catalogue& catalogue, int id) {
  const std::string name = catalogue.shortName(codeOf(id));
  if (!name.empty()) return name;
  // Ids without a short name: 450 becomes "R450" and -450 becomes "dR450", while from 800 up the
  // bare id is shown.
  if (isWavelengthOrSpectralId(id) && std::abs(id) < 800) {
    return (id < 0 ? "dR" : "R") + std::to_string(std::abs(id));
  }
  return "#" + std::to_string(id);
}

std::string itemConditionLabel(const Conditions& conditions, int id) {
  const int condition = conditionOf(id);
  if (condition == 0) return {};
  const auto name = [&](int n) {
    return n <= static_cast<int>(conditions.illuminants.size())
               ? conditions.illuminants[static_cast<std::size_t>(n - 1)].name
               : std::string("?");
  };
  if (isMetamerismIndex(id)) return name(1) + "\xE2\x86\x92" + name(condition);
  return name(condition);
}

}  // namespace tintrate::cli
