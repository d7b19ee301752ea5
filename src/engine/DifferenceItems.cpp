// Difference items of the sample from the target under one condition, computed for every record
// from the cached colour spaces and kept in the cache entry of their own code. The formula of each
// item is its row's evaluator in the item table (engine/ItemTable.h):
//
//   6000  ΔE*ab (CIE 15)                    Cal_dE of the L*a*b* difference
//   6001  ΔE CMC(l:c) (ISO 105-J03) + 6151  Cal_CMC (target L*C*h, L*C*h difference, l, c)
//   6002  ΔE94 (CIE 116) + 6201             Cal_dE1994 (target L*C*h, L*C*h difference, kL kC kH)
//   6003  ΔE00 (CIE 142) + 6251             Cal_dE2000 (sample first, target second)
//   6004  Hunter ΔE                         Cal_dE of the Hunter Lab difference
//   6005  ΔE99 (DIN 6176)                   Cal_dE of the L99 a99 b99 difference
//   6006  FMC-2 + 6101 … 6103               Cal_FMC2 (target XYZ, sample XYZ)
//   6007  NBS ×100, 6008 NBS ×200           Cal_NBS (target Yxy, sample Yxy, factor)
//   6010  JND                               Cal_JND of the L*u'v' difference
//   6020  Orvalle A, 6021 Orvalle Y         sample L*a*b* first, target second
//   2130  555 rating                        Cal_555 (target L*a*b*, sample L*a*b*, tolerances)
//   2100  metamerism index (CIE 15)         Cal_MI between the first condition and condition n
//   6301, 6302  DIN 6175                    computed at each request from record 0
#include <cmath>

#include "engine/EngineSupport.h"
#include "engine/ItemCodes.h"
#include "engine/ItemRoutes.h"
#include "engine/RowSlots.h"
#include "engine/SpaceComputations.h"

namespace tintrate::engine {

const SpaceValues& DifferenceInputs::space(int code) const {
  return cache.spaces(condition, code)[record];
}

namespace {

using namespace tintrate::codes;
using table::bothSides;

// Record tags of a sample measured at one of the DIN 6175-2 aspecular angles.
constexpr int kTagAngle25 = 201;
constexpr int kTagAngle45 = 202;
constexpr int kTagAngle75 = 203;
constexpr int kAngle25 = 25;
constexpr int kAngle45 = 45;
constexpr int kAngle75 = 75;

// Outputs a difference item's formula writes: the value, and three further outputs for the items
// that keep them.
int outputCount(const ItemRow& row) { return row.extraStore != Store::kNone ? 4 : 1; }

// The stores a difference item writes its outputs to under one condition: the value store of its
// code and, for the items that keep further outputs, a space store or three value stores. Their
// slots are found once, and each entry is prepared on its first use.
class OutputStores {
 public:
  OutputStores(EngineContext& e, const ItemRow& row, int c)
      : m_cache(*e.cache), m_condition(c), m_itemSlot(SpaceCache::entrySlot(row.code)) {
    const int records = e.settings.recordCount;
    m_cache.prepareItemEntryAt(c, row.code, m_itemSlot);
    if (row.extraStore == Store::kSpace) {
      m_spaceSlot = SpaceCache::spaceStoreSlot(row.extraCode);
      m_cache.prepareSpaceEntryAt(c, row.extraCode, SpaceCache::entrySlot(row.extraCode),
                                  m_spaceSlot, records);
    }
    if (row.extraStore == Store::kValues) {
      for (int i = 0; i < 3; ++i) {
        m_valueSlots[i] = SpaceCache::entrySlot(row.extraCode + i);
        m_cache.prepareItemEntryAt(c, row.extraCode + i, m_valueSlots[i]);
      }
    }
    m_item = m_cache.valuesAt(c, m_itemSlot);
    if (m_spaceSlot >= 0) m_space = m_cache.spacesAt(c, m_spaceSlot);
    if (m_valueSlots[0] >= 0) {
      for (int i = 0; i < 3; ++i) m_values[i] = m_cache.valuesAt(c, m_valueSlots[i]);
    }
  }

  // Records a write of the item's outputs visits when it gives records 0 .. n - 1 their
  // values (SpaceCache::beginSpaceWrite).
  int beginWrite(int n) const {
    int visited = m_cache.beginValueWriteAt(m_condition, m_itemSlot, kSample, n);
    const auto atLeast = [&visited](int v) { visited = v > visited ? v : visited; };
    if (m_space != nullptr) {
      atLeast(m_cache.beginSpaceWriteAt(m_condition, m_spaceSlot, kSample, n));
    }
    if (m_values[0] != nullptr) {
      for (int i = 0; i < 3; ++i) {
        atLeast(m_cache.beginValueWriteAt(m_condition, m_valueSlots[i], kSample, n));
      }
    }
    return visited;
  }

  // Writes one record's outputs.
  void store(int r, const double* out) const {
    m_item[r][kSample] = out[0];
    if (m_space != nullptr) {
      SpaceValues& v = m_space[r];
      v.valid[kSample] = out[1] != kInvalidValue;
      for (int i = 0; i < 3; ++i) v.value[kSample][i] = out[1 + i];
    } else if (m_values[0] != nullptr) {
      for (int i = 0; i < 3; ++i) m_values[i][r][kSample] = out[1 + i];
    }
  }

  EntryState state() const { return m_cache.entryAt(m_condition, m_itemSlot); }

 private:
  SpaceCache& m_cache;
  int m_condition;
  int m_itemSlot;
  int m_spaceSlot = -1;
  int m_valueSlots[3] = {-1, -1, -1};
  ValueTriple* m_item = nullptr;
  SpaceValues* m_space = nullptr;
  ValueTriple* m_values[3] = {nullptr, nullptr, nullptr};
};

// The common rule: results of every record from the item's prerequisite difference, once per
// data change; invalid for a record whose inputs are not valid or whose formula fails.
bool computeDifferenceItem(EngineContext& e, const ItemRow& row, int c) {
  static constexpr double kInvalid[4] = {kInvalidValue, kInvalidValue, kInvalidValue,
                                         kInvalidValue};
  const OutputStores stores(e, row, c);
  return fillEntry(
      stores.state(), kDifference, e.bothUsable(c),
      [&] {
        const int visited = stores.beginWrite(0);
        for (int r = 0; r < visited; ++r) stores.store(r, kInvalid);
      },
      [&] { return computeDifference(e, row.needs, c); },
      [&] {
        const int n = outputCount(row);
        const int visited = stores.beginWrite(e.settings.recordCount);
        for (int r = 0; r < visited; ++r) {
          double out[4] = {kInvalidValue, kInvalidValue, kInvalidValue, kInvalidValue};
          const DifferenceInputs in{*e.cache, c, r, e.f(), e.settings, e.customisation};
          bool ok = e.recordInCount(r) && row.evaluate(in, out);
          for (int i = 0; i < n && ok; ++i) ok = std::isfinite(out[i]);
          stores.store(r, ok ? out : kInvalid);
        }
      });
}

// Metamerism index between the first condition (reference) and condition d (test), CIE 15.
bool computeMetamerismIndex(EngineContext& e, int d) {
  e.prepareItemEntry(d, kMetamerismIndex);
  ValueTriple* results = e.cache->values(d, kMetamerismIndex);
  const auto invalidate = [&] {
    const int visited = e.cache->beginValueWrite(d, kMetamerismIndex, kSample, 0);
    for (int r = 0; r < visited; ++r) results[r][kSample] = kInvalidValue;
  };
  if (d == kFirstCondition) {
    invalidate();
    return false;
  }
  // The reference condition must have an illuminant of its own as well.
  const bool usable =
      e.bothUsable(d) && e.bothUsable(kFirstCondition) && e.settings.conditionSet(kFirstCondition);
  return fillEntry(
      e.cache->entry(d, kMetamerismIndex), kDifference, usable, invalidate,
      [&] {
        return computeSide(e, kSample, kLab, kFirstCondition) &&
               computeSide(e, kTarget, kLab, kFirstCondition) && computeSide(e, kSample, kLab, d) &&
               computeSide(e, kTarget, kLab, d);
      },
      [&] {
        const SpaceValues* tests = e.cache->spaces(d, kLab);
        const SpaceValues* references = e.cache->spaces(kFirstCondition, kLab);
        const int visited =
            e.cache->beginValueWrite(d, kMetamerismIndex, kSample, e.settings.recordCount);
        for (int r = 0; r < visited; ++r) {
          const SpaceValues& test = tests[r];
          const SpaceValues& reference = references[r];
          double mi = kInvalidValue;
          const bool ok =
              e.recordInCount(r) && bothSides(test) && bothSides(reference) &&
              e.f().Cal_MI(test.value[kTarget], test.value[kSample], reference.value[kTarget],
                           reference.value[kSample], &mi) != 0 &&
              std::isfinite(mi);
          results[r][kSample] = ok ? mi : kInvalidValue;
        }
      });
}

// DIN 6175-2 colour difference of effect colours at the angle of the sample's record-0 tag,
// from record 0's L*a*b*; not kept.
double computeDin6175(EngineContext& e, int condition, int output, int tag) {
  const int angle = tag == kTagAngle25 ? kAngle25 : (tag == kTagAngle45 ? kAngle45 : kAngle75);
  if (!e.bothUsable(condition) || !computeDifference(e, kLab, condition) ||
      e.settings.recordCount == 0) {
    return kInvalidValue;
  }
  const SpaceValues& lab = e.cache->spaces(condition, kLab)[0];
  double out[2] = {kInvalidValue, kInvalidValue};
  if (!bothSides(lab) ||
      e.f().Cal_DIN6175(lab.value[kSample], lab.value[kTarget], angle, out) == 0) {
    return kInvalidValue;
  }
  return validOrInvalid(out[output]);
}

// Writes the request's value and, when asked, record 1's.
template <class ValueOf>
void answer(const Request& rq, double* record1Value, ValueOf&& valueOf) {
  *rq.value = valueOf(rq.record);
  if (record1Value != nullptr) *record1Value = valueOf(1);
}

// The values of a difference item after its computation: the sample's value of each record
// of its entry, read from the stores found once.
class DifferenceReader {
 public:
  DifferenceReader(EngineContext& e, const ItemRow& row, int c) : m_e(e), m_row(row) {
    const RowSlots& slots = rowSlots(row);
    if (row.store == Store::kSpace) {
      m_spaces = e.cache->spacesAt(c, slots.storeSpace);
    } else {
      m_values = e.cache->valuesAt(c, slots.store);
    }
  }
  double operator()(int record) const {
    if (!m_e.recordInCount(record)) return kInvalidValue;
    if (m_spaces != nullptr) return m_spaces[record].value[kSample][m_row.component];
    return m_values[record][kSample];
  }

 private:
  const EngineContext& m_e;
  const ItemRow& m_row;
  const SpaceValues* m_spaces = nullptr;
  const ValueTriple* m_values = nullptr;
};

// A difference item kept in the entry of `item` under the requested condition: the invalid
// value under a condition that is not set and on the target side; otherwise the entry is
// computed unless it is current for usable data, and the records are read.
// `itemSlot` is the entry slot of `item`.
template <class Compute>
void answerDifference(EngineContext& e, const Request& rq, const ItemRow& row, int item,
                      int itemSlot, double* record1Value, bool alsoUsable, Compute&& compute) {
  const int c = rq.condition;
  if (!e.settings.conditionSet(c)) {
    return answer(rq, record1Value, [](int) { return kInvalidValue; });
  }
  if (!rq.forSample) {
    e.prepareItemEntry(c, item);
    return answer(rq, record1Value, [](int) { return kInvalidValue; });
  }
  // A current item is read straight from the cache.
  const EntryState entry = e.cache->entryAt(c, itemSlot);
  if (!isCurrent(entry, kDifference, e.bothUsable(c) && alsoUsable)) compute(c);
  answer(rq, record1Value, DifferenceReader(e, row, c));
}

}  // namespace

void routeDifference(EngineContext& e, const Request& rq, const ItemRow& row,
                     double* record1Value) {
  answerDifference(e, rq, row, row.item, rowSlots(row).item, record1Value, true,
                   [&](int c) { computeDifferenceItem(e, itemRowOf(row), c); });
}

void routeMetamerismIndex(EngineContext& e, const Request& rq, const ItemRow& row,
                          double* record1Value) {
  // The reference condition must be usable and have an illuminant of its own as well.
  const bool referenceUsable =
      e.bothUsable(kFirstCondition) && e.settings.conditionSet(kFirstCondition);
  answerDifference(e, rq, row, row.code, rowSlots(row).item, record1Value, referenceUsable,
                   [&](int c) { computeMetamerismIndex(e, c); });
}

void routeDin6175(EngineContext& e, const Request& rq, const ItemRow& row, double* record1Value) {
  const int c = rq.condition;
  if (!e.settings.conditionSet(c))
    return answer(rq, record1Value, [](int) { return kInvalidValue; });
  const int tag = e.specimens[kSample].record(0).tag;
  const bool tagged = tag == kTagAngle25 || tag == kTagAngle45 || tag == kTagAngle75;
  answer(rq, record1Value, [&](int record) {
    return (rq.forSample && tagged && e.recordInCount(record))
               ? computeDin6175(e, c, row.component, tag)
               : kInvalidValue;
  });
}

}  // namespace tintrate::engine
