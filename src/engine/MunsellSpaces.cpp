// Munsell notation kept as colour spaces of the first condition: 1700 under illuminant C and
// 1800 under D65, both for the 2° observer, from CIELAB by the renotation lattice (ASTM D1535).
// The L*C*h comes from the first condition that uses the illuminant with the 2° observer, or,
// for spectral data, from XYZ integrated with the built-in 2° table of the illuminant (CIE 15).
#include <algorithm>
#include <cmath>

#include "engine/EngineSupport.h"
#include "engine/ItemCodes.h"
#include "engine/ItemRoutes.h"
#include "engine/SpaceComputations.h"

namespace tintrate::engine {
namespace {

using codes::kLCh;
using codes::kMunsellC;
using codes::kMunsellD65;

constexpr int kBuiltInTable = -1;  // source: the built-in table instead of a condition
constexpr int kNotPossible = -2;   // source: the specimen's data cannot give the notation
// Cal_Munsell's lattice flag: 1 for the illuminant C lattice, 0 for D65.
constexpr int kLatticeC = 1;
constexpr int kLatticeD65 = 0;

void setInvalid(SpaceValues& v, Side side) {
  v.valid[side] = false;
  std::fill(v.value[side], v.value[side] + 3, kInvalidValue);
}

// The source of the notation: a condition of the illuminant with the 2° observer, the built-in
// table, or none.
int munsellSource(const EngineContext& e, const SpecimenStore& specimen, int illuminant) {
  int source = kNotPossible;
  if (specimen.holdsRecords() && specimen.dataKind() == kReflectance) {
    source = kBuiltInTable;
    for (int c = 0; c < kConditionCount && source == kBuiltInTable; ++c) {
      if (e.settings.illuminant[c] == illuminant && e.settings.observer == kObserver2) source = c;
    }
  } else if (specimen.holdsRecords() && specimen.dataKind() == kTristimulus) {
    for (int c = 0; c < kConditionCount && source == kNotPossible; ++c) {
      if (specimen.usable(c) && specimen.tristimulusObserver() == kObserver2 &&
          specimen.tristimulusIlluminant(c) == illuminant) {
        source = c;
      }
    }
  }
  return source;
}

// One record's notation from its L*C*h; invalid when the record or the conversion fails.
void storeNotation(EngineContext& e, SpaceValues& record, Side side, bool ok, const double* lch,
                   int lattice) {
  double out[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  if (ok && e.f().Cal_Munsell(lch, out, lattice) != 0 && isValidTriple(out)) {
    std::copy(out, out + 3, record.value[side]);
    record.valid[side] = true;
  } else {
    setInvalid(record, side);
  }
}

// Records from the L*C*h of a condition.
void notationFromCondition(EngineContext& e, SpaceValues* records, Side side, int source,
                           int lattice) {
  const SpaceValues* lch = e.cache->spaces(source, kLCh);
  for (int r = 0; r < kMaxRecords; ++r) {
    storeNotation(e, records[r], side, e.recordInCount(r) && lch[r].valid[side], lch[r].value[side],
                  lattice);
  }
}

// Records from XYZ integrated with the built-in 2° table of the illuminant (in the scratch
// table, loaded right before: nothing else runs between the load and the integrations).
void notationFromBuiltInTable(EngineContext& e, SpaceValues* records, Side side,
                              const SpecimenStore& specimen, int lattice) {
  const WeightingTable& table = e.settings.scratch;
  for (int r = 0; r < kMaxRecords; ++r) {
    const double* refl = e.recordInCount(r) ? specimen.reflectance(r) : nullptr;
    double xyz[3];
    double lab[3];
    double lch[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
    bool ok = false;
    if (refl != nullptr) {
      ok = e.f().Cal_XYZ(table.weights, refl, xyz) != 0 &&
           e.f().Cal_Lab(xyz, lab, table.white) != 0 && e.f().Cal_LCH(lab, lch) != 0;
    }
    storeNotation(e, records[r], side, ok, lch, lattice);
  }
}

}  // namespace

bool computeMunsell(EngineContext& e, Side side, int code) {
  if (code != kMunsellC && code != kMunsellD65) return false;
  const int illuminant = code == kMunsellC ? kIlluminantC : kIlluminantD65;
  const int lattice = code == kMunsellC ? kLatticeC : kLatticeD65;
  const SpecimenStore& specimen = e.specimens[side];
  const int source = munsellSource(e, specimen, illuminant);

  e.prepareSpaceEntry(kFirstCondition, code);
  SpaceValues* records = e.cache->spaces(kFirstCondition, code);
  return fillEntry(
      e.cache->entry(kFirstCondition, code), side, source != kNotPossible,
      [&] {
        for (int r = 0; r < kMaxRecords; ++r) setInvalid(records[r], side);
      },
      [&] {
        return source >= 0 ? computeSide(e, side, kLCh, source)
                           : e.loadScratchTable(kObserver2, illuminant);
      },
      [&] {
        if (source >= 0) {
          notationFromCondition(e, records, side, source, lattice);
        } else {
          notationFromBuiltInTable(e, records, side, specimen, lattice);
        }
      });
}

void routeMunsell(EngineContext& e, const Request& rq, const ItemRow& row, double* record1Value) {
  // Kept under the first condition whatever condition is named; no condition check.
  const int base = row.storeCode;
  const Side side = rq.side();
  // A side already computed from reflectance data (for which a source always exists) is read
  // straight from the cache.
  const EntryState entry = e.cache->entry(kFirstCondition, base);
  const SpecimenStore& specimen = e.specimens[side];
  if (!isCurrent(entry, side, specimen.holdsRecords() && specimen.dataKind() == kReflectance)) {
    e.prepareSpaceEntry(kFirstCondition, base);
    computeMunsell(e, side, base);
  }
  *rq.value = e.readSpaceValue(kFirstCondition, base, rq.record, side, row.component);
  if (record1Value != nullptr) {
    *record1Value = e.readSpaceValue(kFirstCondition, base, 1, side, row.component);
  }
}

}  // namespace tintrate::engine
