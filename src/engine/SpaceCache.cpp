// The colour-space value cache: preparation of entries and invalidation on data changes.
#include "engine/SpaceCache.h"

#include "tintrate/TintrateControl.h"

namespace tintrate::engine {
namespace {

void setInvalid(SpaceValues& v) {
  v.valid[kTarget] = v.valid[kSample] = false;
  for (auto& side : v.value) side[0] = side[1] = side[2] = kInvalidValue;
}

}  // namespace

// User-provided on purpose: value-initialisation (make_unique<SpaceCache>()) then runs this
// constructor only and does not zero the value arrays, which stay untouched until first use.
SpaceCache::SpaceCache() {
  for (int c = 0; c < kConditionCount; ++c) {
    for (EntryFlags& f : m_flags[c]) f = EntryFlags{};
    for (bool& stored : m_spacesStored[c]) stored = false;
    for (bool& stored : m_valuesStored[c]) stored = false;
  }
}

void SpaceCache::storeSpaces(int condition, int spaceSlot) {
  for (SpaceValues& v : m_spaces[condition][spaceSlot]) setInvalid(v);
  m_spacesStored[condition][spaceSlot] = true;
}

void SpaceCache::storeValues(int condition, int slot) {
  for (ValueTriple& v : m_values[condition][slot]) v.fill(kInvalidValue);
  m_valuesStored[condition][slot] = true;
}

bool SpaceCache::firstSpaceUse(int condition, int code, int recordCount) {
  EntryFlags& f = flags(condition, code);
  f.spacePrepared = true;
  f.computed[kTarget] = f.computed[kSample] = f.computed[kDifference] = false;
  f.spaceRecords = static_cast<std::uint8_t>(recordCount);
  storeSpaces(condition, spaceStoreSlot(code));
  return true;
}

// Every record is prepared, not only those below the record count: records raised into the
// count later read invalid.
bool SpaceCache::firstItemUse(int condition, int code) {
  EntryFlags& f = flags(condition, code);
  f.itemPrepared = true;
  f.computed[kTarget] = f.computed[kSample] = f.computed[kDifference] = false;
  storeValues(condition, entrySlot(code));
  return true;
}

void SpaceCache::invalidate(Side side) {
  constexpr int kXyzSpaceSlot = spaceSlotOf(1000);
  for (int c = 0; c < kConditionCount; ++c) {
    for (EntryFlags& f : m_flags[c]) {
      f.computed[side] = false;
      f.computed[kDifference] = false;
    }
    // A store not reached yet holds no valid flag to clear.
    if (!m_spacesStored[c][kXyzSpaceSlot]) continue;
    for (SpaceValues& v : m_spaces[c][kXyzSpaceSlot]) v.valid[side] = false;
  }
}

void SpaceCache::invalidateDerived(Side side) {
  constexpr int kXyzSlot = slotOf(1000);
  for (int c = 0; c < kConditionCount; ++c) {
    for (int s = 0; s < kSlotCount; ++s) {
      if (s != kXyzSlot) m_flags[c][s].computed[side] = false;
      m_flags[c][s].computed[kDifference] = false;
    }
  }
}

}  // namespace tintrate::engine
