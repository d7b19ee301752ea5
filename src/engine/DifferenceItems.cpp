// Difference items of the sample from the target under one condition, computed for every record
// from the cached colour spaces and kept in the cache entry of their own code:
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

#include "engine/CalculateManager.h"
#include "engine/EngineSupport.h"

using tintrate::kInvalidValue;
using tintrate::engine::isValidTriple;
using tintrate::engine::kDifference;
using tintrate::engine::kMaxRecords;
using tintrate::engine::kSample;
using tintrate::engine::kTarget;

namespace {

constexpr double kNbsFactor100 = 100.0;
constexpr double kNbsFactor200 = 200.0;
// Record tags of a sample measured at one of the DIN 6175-2 aspecular angles.
constexpr int kTagAngle25 = 201;
constexpr int kTagAngle45 = 202;
constexpr int kTagAngle75 = 203;


// Both sides of a space record are valid values.
bool bothSides(const CalculateManager::SpaceValues& v) {
  return v.valid[kTarget] && v.valid[kSample] && isValidTriple(v.value[kTarget]) &&
         isValidTriple(v.value[kSample]);
}

// A valid difference record.
bool differenceReady(const CalculateManager::SpaceValues& v) {
  return v.valid[kTarget] && v.valid[kSample] && isValidTriple(v.value[kDifference]);
}

// The colour space whose difference an item needs first.
int prerequisiteOf(int item) {
  switch (item) {
    case 6001:
    case 6002:
    case 6003:
      return 1200;
    case 6004:
      return 1600;
    case 6005:
      return 1120;
    case 6006:
      return 1000;
    case 6007:
    case 6008:
      return 1300;
    case 6010:
      return 1500;
    default:  // 6000, 6020, 6021, 2130
      return 1100;
  }
}

// The entry of the three components kept with ΔE CMC, ΔE94 and ΔE00; 0 for the other items.
int componentSpaceOf(int item) {
  switch (item) {
    case 6001:
      return 6151;
    case 6002:
      return 6201;
    case 6003:
      return 6251;
    default:
      return 0;
  }
}

int outputCount(int item) { return (componentSpaceOf(item) != 0 || item == 6006) ? 4 : 1; }

}  // namespace

// `record1Value`, when given, also receives the value of record 1 (the request is record 0's).
bool CalculateManager::routeDifferenceItem(const Request& rq, double* record1Value) {
  if (rq.condition < 0) return false;
  // The item's operation and the value read: [1] of `readCode`, or sample[k] of a component
  // entry.
  int item = 0;
  int readCode = 0;
  int component = -1;
  const int a = rq.code < 0 ? -rq.code : rq.code;
  if (rq.code == 2100) {
    item = readCode = 2100;
  } else if (rq.code == -6301 || rq.code == -6302) {
    item = a;
  } else if (rq.code < 0) {
    switch (a) {
      case 6000:
      case 6001:
      case 6002:
      case 6003:
      case 6004:
      case 6005:
      case 6006:
      case 6007:
      case 6008:
      case 6010:
      case 6020:
      case 6021:
      case 2130:
        item = readCode = a;
        break;
      case 6101:
      case 6102:
      case 6103:
        item = 6006;
        readCode = a;
        break;
      case 6151:
      case 6152:
      case 6153:
        item = 6001;
        readCode = 6151;
        component = a - 6151;
        break;
      case 6201:
      case 6202:
      case 6203:
        item = 6002;
        readCode = 6201;
        component = a - 6201;
        break;
      case 6251:
      case 6252:
      case 6253:
        item = 6003;
        readCode = 6251;
        component = a - 6251;
        break;
      default:
        break;
    }
  }
  if (item == 0) return false;

  const int c = rq.condition;
  // Writes the request's value and, when asked, record 1's.
  const auto answer = [&](const auto& valueOf) {
    *rq.value = valueOf(rq.record);
    if (record1Value != nullptr) *record1Value = valueOf(1);
    return true;
  };
  if (!m_settings.conditionSet(c)) {
    return answer([](int) { return kInvalidValue; });
  }
  if (item == 6301 || item == 6302) {
    const int tag = m_specimens[kSample].record(0).tag;
    const bool tagged = tag == kTagAngle25 || tag == kTagAngle45 || tag == kTagAngle75;
    return answer([&](int record) {
      return (rq.forSample && tagged && recordInCount(record)) ? computeDin6175(c, rq.code, tag)
                                                               : kInvalidValue;
    });
  }
  if (!rq.forSample) {
    prepareItemEntry(c, item);
    return answer([](int) { return kInvalidValue; });
  }
  // An item computed for usable data is read straight from the cache.
  const tintrate::engine::EntryState flags = m_cache->entry(c, item);
  const bool current = flags.itemPrepared() && flags.computed(kDifference) && bothUsable(c) &&
                       (item != 2100 || (bothUsable(0) && m_settings.conditionSet(0)));
  if (!current) {
    if (item == 2100) {
      computeMetamerismIndex(c);
    } else {
      computeDifferenceItem(item, c);
    }
  }
  return answer([&](int record) {
    if (!recordInCount(record)) return kInvalidValue;
    if (component >= 0) return m_cache->spaces(c, readCode)[record].value[kSample][component];
    return m_cache->values(c, readCode)[record][kSample];
  });
}

// The common rule: results of every record from the item's prerequisite difference, once per
// data change; invalid for a record whose inputs are not valid or whose routine fails.
bool CalculateManager::computeDifferenceItem(int item, int condition) {
  const int c = condition;
  const int components = componentSpaceOf(item);
  prepareItemEntry(c, item);
  if (components != 0) prepareSpaceEntry(c, components);
  if (item == 6006) {
    for (int code = 6101; code <= 6103; ++code) prepareItemEntry(c, code);
  }
  auto store = [&](int r, const double* out) {
    m_cache->values(c, item)[r][kSample] = out[0];
    if (components != 0) {
      SpaceValues& v = m_cache->spaces(c, components)[r];
      v.valid[kSample] = out[1] != kInvalidValue;
      for (int i = 0; i < 3; ++i) v.value[kSample][i] = out[1 + i];
    }
    if (item == 6006) {
      for (int i = 0; i < 3; ++i) m_cache->values(c, 6101 + i)[r][kSample] = out[1 + i];
    }
  };
  const double invalid[4] = {kInvalidValue, kInvalidValue, kInvalidValue, kInvalidValue};
  auto storeAllInvalid = [&] {
    for (int r = 0; r < kMaxRecords; ++r) store(r, invalid);
  };

  if (!bothUsable(c)) {
    storeAllInvalid();
    return true;
  }
  tintrate::engine::EntryState flags = m_cache->entry(c, item);
  if (flags.computed(kDifference)) return true;
  if (!computeDifference(prerequisiteOf(item), c)) {
    storeAllInvalid();
    return false;
  }
  const int n = outputCount(item);
  for (int r = 0; r < kMaxRecords; ++r) {
    double out[4] = {kInvalidValue, kInvalidValue, kInvalidValue, kInvalidValue};
    bool ok = recordInCount(r) && evaluateDifferenceRecord(item, c, r, out);
    for (int i = 0; i < n && ok; ++i) ok = std::isfinite(out[i]);
    store(r, ok ? out : invalid);
  }
  flags.setComputed(kDifference);
  return true;
}

// One record of a difference item; false when its inputs are not valid or the routine fails.
bool CalculateManager::evaluateDifferenceRecord(int item, int c, int r, double out[4]) {
  const SpaceValues& xyz = m_cache->spaces(c, 1000)[r];
  const SpaceValues& lab = m_cache->spaces(c, 1100)[r];
  const SpaceValues& lch = m_cache->spaces(c, 1200)[r];
  CalculateRoutine& f = *m_routine;
  const tintrate::engine::Settings& s = m_settings;
  switch (item) {
    case 6000:
      return differenceReady(lab) && f.Cal_dE(lab.value[kDifference], out) != 0;
    case 6001:
      return differenceReady(lch) && isValidTriple(lch.value[kTarget]) &&
             f.Cal_CMC(lch.value[kTarget], lch.value[kDifference], s.cmc[r], out, out + 1) != 0;
    case 6002:
      return differenceReady(lch) && isValidTriple(lch.value[kTarget]) &&
             f.Cal_dE1994(lch.value[kTarget], lch.value[kDifference], s.deltaE94[r], out,
                          out + 1) != 0;
    case 6003:
      return bothSides(lab) && bothSides(lch) &&
             f.Cal_dE2000(lab.value[kSample], lab.value[kTarget], lch.value[kSample],
                          lch.value[kTarget], s.deltaE00[r], out, out + 1) != 0;
    case 6004: {
      const SpaceValues& hunter = m_cache->spaces(c, 1600)[r];
      return differenceReady(hunter) && f.Cal_dE(hunter.value[kDifference], out) != 0;
    }
    case 6005: {
      const SpaceValues& din99 = m_cache->spaces(c, 1120)[r];
      return differenceReady(din99) && f.Cal_dE(din99.value[kDifference], out) != 0;
    }
    case 6006:
      return bothSides(xyz) && f.Cal_FMC2(xyz.value[kTarget], xyz.value[kSample], out) != 0;
    case 6007:
    case 6008: {
      const SpaceValues& yxy = m_cache->spaces(c, 1300)[r];
      const double factor = item == 6007 ? kNbsFactor100 : kNbsFactor200;
      return bothSides(yxy) && f.Cal_NBS(yxy.value[kTarget], yxy.value[kSample], factor, out) != 0;
    }
    case 6010: {
      // Only Δu' and Δv' enter the count.
      const double* d = m_cache->spaces(c, 1500)[r].value[kDifference];
      return d[1] != kInvalidValue && d[2] != kInvalidValue && std::isfinite(d[1]) &&
             std::isfinite(d[2]) && f.Cal_JND(d, out) != 0;
    }
    case 6020: {
      const tintrate::Customisation& k = m_customisation;
      return bothSides(lab) &&
             f.Cal_Orvalle_A(lab.value[kSample], lab.value[kTarget], k.orvalleKL, k.orvalleKC,
                             k.orvalleKH, k.orvalleP, k.orvalleQ, k.orvalleR, k.orvalleS, out) != 0;
    }
    case 6021:
      return bothSides(lab) && f.Cal_Orvalle_Y(lab.value[kSample], lab.value[kTarget], out) != 0;
    case 2130:
      return bothSides(lab) &&
             f.Cal_555(lab.value[kTarget], lab.value[kSample], s.param555[r], out) != 0;
    default:
      return false;
  }
}

// Metamerism index between the first condition (reference) and condition d (test), CIE 15.
bool CalculateManager::computeMetamerismIndex(int d) {
  prepareItemEntry(d, 2100);
  ValueTriple* results = m_cache->values(d, 2100);
  auto storeAllInvalid = [&] {
    for (int r = 0; r < kMaxRecords; ++r) results[r][kSample] = kInvalidValue;
  };
  if (d == 0) {
    storeAllInvalid();
    return false;
  }
  // The reference condition must have an illuminant of its own as well.
  if (!bothUsable(d) || !bothUsable(0) || !m_settings.conditionSet(0)) {
    storeAllInvalid();
    return true;
  }
  tintrate::engine::EntryState flags = m_cache->entry(d, 2100);
  if (flags.computed(kDifference)) return true;
  if (!computeSample(1100, 0) || !computeTarget(1100, 0) || !computeSample(1100, d) ||
      !computeTarget(1100, d)) {
    storeAllInvalid();
    return false;
  }
  for (int r = 0; r < kMaxRecords; ++r) {
    const SpaceValues& test = m_cache->spaces(d, 1100)[r];
    const SpaceValues& reference = m_cache->spaces(0, 1100)[r];
    double mi = kInvalidValue;
    const bool ok =
        recordInCount(r) && bothSides(test) && bothSides(reference) &&
        m_routine->Cal_MI(test.value[kTarget], test.value[kSample], reference.value[kTarget],
                          reference.value[kSample], &mi) != 0 &&
        std::isfinite(mi);
    results[r][kSample] = ok ? mi : kInvalidValue;
  }
  flags.setComputed(kDifference);
  return true;
}

// DIN 6175-2 colour difference of effect colours at the angle of the sample's record-0 tag,
// from record 0's L*a*b*; not kept.
double CalculateManager::computeDin6175(int condition, int code, int tag) {
  const int angle = tag == kTagAngle25 ? 25 : (tag == kTagAngle45 ? 45 : 75);
  if (!bothUsable(condition) || !computeDifference(1100, condition) ||
      m_settings.recordCount == 0) {
    return kInvalidValue;
  }
  const SpaceValues& lab = m_cache->spaces(condition, 1100)[0];
  double out[2] = {kInvalidValue, kInvalidValue};
  if (!bothSides(lab) ||
      m_routine->Cal_DIN6175(lab.value[kSample], lab.value[kTarget], angle, out) == 0) {
    return kInvalidValue;
  }
  const double v = code == -6301 ? out[0] : out[1];
  return std::isfinite(v) ? v : kInvalidValue;
}
