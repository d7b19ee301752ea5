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

SpaceCache::SpaceCache() {
  for (int c = 0; c < kConditionCount; ++c) {
    for (EntryFlags& f : m_flags[c]) f = EntryFlags{};
    for (auto& store : m_spaces[c]) {
      for (SpaceValues& v : store) setInvalid(v);
    }
    for (auto& store : m_values[c]) {
      for (ValueTriple& v : store) v.fill(kInvalidValue);
    }
  }
}

bool SpaceCache::firstSpaceUse(int condition, int code, int recordCount) {
  EntryFlags& f = flags(condition, code);
  f.spacePrepared = true;
  f.computed[kTarget] = f.computed[kSample] = f.computed[kDifference] = false;
  f.spaceRecords = static_cast<std::uint8_t>(recordCount);
  for (SpaceValues* v = spaces(condition, code); v != spaces(condition, code) + kMaxRecords; ++v) {
    setInvalid(*v);
  }
  return true;
}

// Every record is prepared, not only those below the record count: records raised into the
// count later read invalid.
bool SpaceCache::firstItemUse(int condition, int code) {
  EntryFlags& f = flags(condition, code);
  f.itemPrepared = true;
  f.computed[kTarget] = f.computed[kSample] = f.computed[kDifference] = false;
  ValueTriple* v = values(condition, code);
  for (int r = 0; r < kMaxRecords; ++r) v[r].fill(kInvalidValue);
  return true;
}

void SpaceCache::invalidate(Side side) {
  for (int c = 0; c < kConditionCount; ++c) {
    for (EntryFlags& f : m_flags[c]) {
      f.computed[side] = false;
      f.computed[kDifference] = false;
    }
    SpaceValues* xyz = spaces(c, 1000);
    for (int r = 0; r < kMaxRecords; ++r) xyz[r].valid[side] = false;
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
