// The colour-space value cache: per condition, per code and per record, the target's values, the
// sample's values and their difference, with the computed flags of each side.
//
// Storage is fixed: every code that keeps values has a dense slot (the slot table below, built
// from the stores the rows of the item table read), each slot
// has one entry per condition with a value store (ValueTriple per record) and, for the codes of
// spaces, a space store (SpaceValues per record). Construction writes only the small flag
// arrays; the value arrays (about 110 KB) are left untouched, so their memory pages are not
// faulted in, until a store is first reached through spaces() or values() (or prepared), which
// fills that one store with the invalid value. A record that was never computed therefore reads
// as invalid, never as 0, and no value is read before it was written.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>

#include "engine/CacheRecords.h"
#include "engine/EngineTypes.h"
#include "engine/ItemTable.h"

namespace tintrate::engine {

/// State of one entry (one condition and code). Whether a side is computed is kept as the
/// generation of that side at the time it was computed (see SpaceCache::entry): entering data
/// for a specimen moves its generation on, which makes every entry of that side out of date at
/// once, without visiting them.
struct alignas(8) EntryFlags {
  std::uint32_t stamp[3];     ///< [kTarget], [kSample], [kDifference]: generation when computed
  bool spacePrepared;         ///< the space store has been prepared
  bool itemPrepared;          ///< the value store has been prepared
  std::uint8_t spaceRecords;  ///< records the space store holds (see the tristimulus entry)
};

/// The one place that decides whether a side of an entry is up to date: its stamp equals the
/// side's current generation. A small handle, passed by value.
class EntryState {
 public:
  EntryState(EntryFlags& flags, const std::uint32_t* generation)
      : m_flags(&flags), m_generation(generation) {}
  bool computed(int side) const { return m_flags->stamp[side] == m_generation[side]; }
  void setComputed(int side) { m_flags->stamp[side] = m_generation[side]; }
  void clearComputed(int side) { m_flags->stamp[side] = kNever; }
  void clearAll() { m_flags->stamp[0] = m_flags->stamp[1] = m_flags->stamp[2] = kNever; }
  bool spacePrepared() const { return m_flags->spacePrepared; }
  bool itemPrepared() const { return m_flags->itemPrepared; }
  int spaceRecords() const { return m_flags->spaceRecords; }
  void setSpaceRecords(int n) { m_flags->spaceRecords = static_cast<std::uint8_t>(n); }

  /// A stamp no generation ever has (generations start at 1).
  static constexpr std::uint32_t kNever = 0;

 private:
  EntryFlags* m_flags;
  const std::uint32_t* m_generation;
};

namespace detail {
/// Code -> dense slot and code -> space-store slot, built at compile time from the stores the
/// rows of the item table read.
struct SlotTable {
  std::int16_t slot[codes::kLargestCode + 1];
  std::int16_t spaceSlot[codes::kLargestCode + 1];
  int slotCount;
  int spaceSlotCount;
  bool consistent;  ///< no code is both a space store and a value store of different rows
};
constexpr SlotTable buildSlotTable() {
  SlotTable t{};
  t.consistent = true;
  for (int i = 0; i <= codes::kLargestCode; ++i) t.slot[i] = t.spaceSlot[i] = -1;
  // Space stores first, so that their slots come before the value stores.
  for (const ItemRow* r = itemRowsBegin(); r != itemRowsEnd(); ++r) {
    const auto addSpace = [&](int c) {
      if (t.spaceSlot[c] != -1) return;
      t.spaceSlot[c] = static_cast<std::int16_t>(t.spaceSlotCount++);
      t.slot[c] = static_cast<std::int16_t>(t.slotCount++);
    };
    if (r->store == Store::kSpace) addSpace(r->storeCode);
    if (r->extraStore == Store::kSpace) addSpace(r->extraCode);
  }
  for (const ItemRow* r = itemRowsBegin(); r != itemRowsEnd(); ++r) {
    const auto addValues = [&](int first, int count) {
      for (int c = first; c < first + count; ++c) {
        if (t.spaceSlot[c] != -1) t.consistent = false;
        if (t.slot[c] == -1) t.slot[c] = static_cast<std::int16_t>(t.slotCount++);
      }
    };
    if (r->store == Store::kValues) addValues(r->storeCode, r->storeCount);
    if (r->extraStore == Store::kValues) addValues(r->extraCode, 3);
  }
  return t;
}
inline constexpr SlotTable kSlots = buildSlotTable();
static_assert(kSlots.consistent, "a code of the item table is kept both as a space and as values");
// Every code with a space store also has a slot for its flags.
constexpr bool spaceSlotsHaveSlots() {
  for (int i = 0; i <= codes::kLargestCode; ++i) {
    if (kSlots.spaceSlot[i] != -1 && kSlots.slot[i] == -1) return false;
  }
  return true;
}
static_assert(spaceSlotsHaveSlots(), "a space store without an entry slot");
// The space every row needs first has a space store.
constexpr bool prerequisitesAreSpaces() {
  for (const ItemRow* r = itemRowsBegin(); r != itemRowsEnd(); ++r) {
    if (r->needs != 0 && kSlots.spaceSlot[r->needs] == -1) return false;
  }
  return true;
}
static_assert(prerequisitesAreSpaces(), "an item-table row needs a space the cache does not keep");
}  // namespace detail

class SpaceCache {
 public:
  static constexpr int kNoSlot = -1;

  SpaceCache();

  /// Dense slot of `code` (sign ignored), or kNoSlot when the code keeps nothing.
  static constexpr int slotOf(int code);
  /// Dense space-store slot of `code`, or kNoSlot when the code has no space store.
  static constexpr int spaceSlotOf(int code);

  /// First use of (condition, code): clears the computed flags and makes every record's
  /// values invalid. Later calls do nothing. False when the code has no such store.
  bool prepareSpaceEntry(int condition, int code, int recordCount) {
    if (spaceSlotOf(code) == kNoSlot) return false;
    return m_flags[condition][entrySlot(code)].spacePrepared ||
           firstSpaceUse(condition, code, recordCount);
  }
  /// prepareSpaceEntry of a code whose slots were found before (entrySlot, spaceStoreSlot).
  bool prepareSpaceEntryAt(int condition, int code, int slot, int spaceSlot, int recordCount) {
    if (spaceSlot == kSpaceSlotCount) return false;
    return m_flags[condition][slot].spacePrepared || firstSpaceUse(condition, code, recordCount);
  }
  bool prepareItemEntry(int condition, int code, int /*recordCount*/) {
    return prepareItemEntryAt(condition, code, entrySlot(code));
  }
  /// prepareItemEntry of a code whose entry slot was found before.
  bool prepareItemEntryAt(int condition, int code, int slot) {
    if (slot == kSlotCount) return false;
    return m_flags[condition][slot].itemPrepared || firstItemUse(condition, code);
  }

  /// The entry's state, space store (kMaxRecords records) and value store. A code that keeps
  /// nothing (slotOf or spaceSlotOf is kNoSlot) reaches a spare entry that nothing reads. A store
  /// reached for the first time is filled with the invalid value (both valid flags clear).
  EntryState entry(int condition, int code) { return entryAt(condition, entrySlot(code)); }
  SpaceValues* spaces(int condition, int code) { return spacesAt(condition, spaceStoreSlot(code)); }
  ValueTriple* values(int condition, int code) { return valuesAt(condition, entrySlot(code)); }

  /// entry(), spaces() and values() of a code whose slot was found before: `slot` is
  /// entrySlot(code), `spaceSlot` is spaceStoreSlot(code) (the item routes keep both per row).
  EntryState entryAt(int condition, int slot) {
    return EntryState(m_flags[condition][slot], m_generation);
  }
  SpaceValues* spacesAt(int condition, int spaceSlot) {
    if (!m_spacesStored[condition][spaceSlot]) storeSpaces(condition, spaceSlot);
    return m_spaces[condition][spaceSlot];
  }
  ValueTriple* valuesAt(int condition, int slot) {
    if (!m_valuesStored[condition][slot]) storeValues(condition, slot);
    return m_values[condition][slot];
  }
  /// The entry slot of `code` (the spare entry when it keeps nothing) and its space-store slot
  /// (the spare store when it has none).
  static constexpr int entrySlot(int code) {
    const int s = slotOf(code);
    return s == kNoSlot ? kSlotCount : s;
  }
  static constexpr int spaceStoreSlot(int code) {
    const int s = spaceSlotOf(code);
    return s == kNoSlot ? kSpaceSlotCount : s;
  }

  /// The records a writer of one side of a store visits. It is about to give records 0 .. n - 1
  /// of `side` their values and sets every further record it visits invalid. Returns n, or more
  /// while records from n on may still hold values of an earlier write (a larger record count);
  /// afterwards the side counts n records written. Every record from a side's written count on
  /// holds the invalid value (with a clear valid flag), so a fill visits the records in use, not
  /// all kMaxRecords, and a record raised into the count later still reads invalid.
  int beginSpaceWrite(int condition, int code, int side, int n) {
    return beginSpaceWriteAt(condition, spaceStoreSlot(code), side, n);
  }
  int beginSpaceWriteAt(int condition, int spaceSlot, int side, int n) {
    if (!m_spacesStored[condition][spaceSlot]) storeSpaces(condition, spaceSlot);
    return beginWrite(m_spaceWritten[condition][spaceSlot][side], n);
  }
  int beginValueWrite(int condition, int code, int side, int n) {
    return beginValueWriteAt(condition, entrySlot(code), side, n);
  }
  int beginValueWriteAt(int condition, int slot, int side, int n) {
    if (!m_valuesStored[condition][slot]) storeValues(condition, slot);
    return beginWrite(m_valueWritten[condition][slot][side], n);
  }
  /// One record of a space store given a value outside a fill (an entered XYZ).
  void noteSpaceWritten(int condition, int code, int side, int record) {
    std::uint8_t& written = m_spaceWritten[condition][spaceStoreSlot(code)][side];
    if (record >= written) written = static_cast<std::uint8_t>(record + 1);
  }

  /// New data for one specimen: in every entry that side and the difference are no longer
  /// computed; the XYZ records of that side lose their valid flags. Constant time: the side's
  /// generation and the difference's move on.
  void invalidate(Side side);
  /// An accepted tristimulus entry: in every entry but XYZ that side is no longer computed, and
  /// no difference is (the entered XYZ stay). Constant time, as invalidate().
  void invalidateDerived(Side side);

  static constexpr int kSlotCount = detail::kSlots.slotCount;
  static constexpr int kSpaceSlotCount = detail::kSlots.spaceSlotCount;

 private:
  bool firstSpaceUse(int condition, int code, int recordCount);
  void nextGeneration(int side);
  bool firstItemUse(int condition, int code);
  /// Fill one space store or value store (dense slot) with the invalid value and mark it stored.
  void storeSpaces(int condition, int spaceSlot);
  void storeValues(int condition, int slot);
  static int beginWrite(std::uint8_t& written, int n) {
    const int visited = n > written ? n : written;
    written = static_cast<std::uint8_t>(n);
    return visited;
  }

  // One spare entry at the end of each table (see flags()). The flags and the stored marks are
  // written by the constructor; m_spaces and m_values are written one store at a time, the first
  // time the store is reached, and never read before (see spaces() and values()).
  EntryFlags m_flags[kConditionCount][kSlotCount + 1];
  /// Current generation of [kTarget], [kSample] and [kDifference]; starts at 1.
  std::uint32_t m_generation[3] = {1, 1, 1};
  bool m_spacesStored[kConditionCount][kSpaceSlotCount + 1];
  bool m_valuesStored[kConditionCount][kSlotCount + 1];
  /// Per store and side: the records that may hold something other than the invalid value (see
  /// beginSpaceWrite); set to 0 when the store is filled with the invalid value.
  std::uint8_t m_spaceWritten[kConditionCount][kSpaceSlotCount + 1][3];
  std::uint8_t m_valueWritten[kConditionCount][kSlotCount + 1][3];
  SpaceValues m_spaces[kConditionCount][kSpaceSlotCount + 1][kMaxRecords];
  ValueTriple m_values[kConditionCount][kSlotCount + 1][kMaxRecords];
};

constexpr int SpaceCache::slotOf(int code) {
  if (code < -codes::kLargestCode || code > codes::kLargestCode) return kNoSlot;
  return detail::kSlots.slot[code < 0 ? -code : code];
}

constexpr int SpaceCache::spaceSlotOf(int code) {
  if (code < -codes::kLargestCode || code > codes::kLargestCode) return kNoSlot;
  return detail::kSlots.spaceSlot[code < 0 ? -code : code];
}

}  // namespace tintrate::engine
