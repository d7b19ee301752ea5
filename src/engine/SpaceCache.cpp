// The colour-space value cache: preparation of entries and invalidation on data changes.
#include "engine/SpaceCache.h"

#include "tintrate/ItemTypes.h"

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
    for (EntryFlags& f : m_flags[c]) f = EntryFlags{};  // every stamp EntryState::kNever
    for (bool& stored : m_spacesStored[c]) stored = false;
    for (bool& stored : m_valuesStored[c]) stored = false;
  }
}

void SpaceCache::storeSpaces(int condition, int spaceSlot) {
  for (SpaceValues& v : m_spaces[condition][spaceSlot]) setInvalid(v);
  for (std::uint8_t& written : m_spaceWritten[condition][spaceSlot]) written = 0;
  m_spacesStored[condition][spaceSlot] = true;
}

void SpaceCache::storeValues(int condition, int slot) {
  for (ValueTriple& v : m_values[condition][slot]) v.fill(kInvalidValue);
  for (std::uint8_t& written : m_valueWritten[condition][slot]) written = 0;
  m_valuesStored[condition][slot] = true;
}

bool SpaceCache::firstSpaceUse(int condition, int code, int recordCount) {
  EntryFlags& f = m_flags[condition][entrySlot(code)];
  f.spacePrepared = true;
  entry(condition, code).clearAll();
  f.spaceRecords = static_cast<std::uint8_t>(recordCount);
  storeSpaces(condition, spaceStoreSlot(code));
  return true;
}

// Every record is prepared, not only those below the record count: records raised into the
// count later read invalid.
bool SpaceCache::firstItemUse(int condition, int code) {
  m_flags[condition][entrySlot(code)].itemPrepared = true;
  entry(condition, code).clearAll();
  storeValues(condition, entrySlot(code));
  return true;
}

// A generation of 0 would equal the stamp of an entry never computed; skipped on wrap-around.
void SpaceCache::nextGeneration(int side) {
  if (++m_generation[side] == EntryState::kNever) ++m_generation[side];
}

void SpaceCache::invalidate(Side side) {
  constexpr int kXyzSpaceSlot = spaceSlotOf(codes::kXyz);
  nextGeneration(side);
  nextGeneration(kDifference);
  for (int c = 0; c < kConditionCount; ++c) {
    // A store not reached yet holds no valid flag to clear.
    if (!m_spacesStored[c][kXyzSpaceSlot]) continue;
    // Records from the written count on have a clear flag already.
    SpaceValues* records = m_spaces[c][kXyzSpaceSlot];
    for (int r = 0; r < m_spaceWritten[c][kXyzSpaceSlot][side]; ++r) records[r].valid[side] = false;
  }
}

void SpaceCache::invalidateDerived(Side side) {
  // The XYZ entries computed before keep their side: they are stamped with the new generation.
  bool xyzComputed[kConditionCount];
  for (int c = 0; c < kConditionCount; ++c) xyzComputed[c] = entry(c, codes::kXyz).computed(side);
  nextGeneration(side);
  nextGeneration(kDifference);
  for (int c = 0; c < kConditionCount; ++c) {
    if (xyzComputed[c]) entry(c, codes::kXyz).setComputed(side);
  }
}

}  // namespace tintrate::engine
