// The fused per-sample path: the items of a batch planned once onto places of a row of values,
// and per sample the CIE 15 colour spaces and differences of each condition computed straight
// into that row.
//
// The rules are the engine's (engine/SpaceComputations.cpp, engine/DifferenceItems.cpp,
// engine/ItemTable.h, engine/SpaceItems.cpp), step by step:
// - a spectrum whose first value is the invalid value is not a measurement: the sample is not
//   usable under any condition; tristimulus values are usable under condition 1 only, when they
//   are finite values and were entered with the engine's observer and condition 1's illuminant;
// - XYZ by Cal_XYZ with the condition's weighting table from the reflectance in 0.001 %; L*a*b*
//   by Cal_Lab (the condition's white), L*C*h by Cal_LCH, Yxy by Cal_Yxy: a space is valid when
//   its base is valid, its routine succeeds and its three values are valid;
// - differences, under a condition where standard and sample are both usable: Cal_Dlta (target
//   first), and Cal_dLCH with the L*a*b* difference for ΔL* ΔC* ΔH*;
// - ΔE*ab by Cal_dE of the L*a*b* difference; CMC(l:c) from the standard's L*C*h and the L*C*h
//   difference (Cal_CMC's two steps); ΔE94 by Cal_dE1994 with the standard's L*C*h; ΔE00 by
//   Cal_dE2000 with the sample first; each valid when its inputs are and all its outputs are
//   finite;
// - the metamerism index of condition n by Cal_MI against condition 1, where both conditions
//   have an illuminant and both specimens are usable under both;
// - an item of a condition without an illuminant, Y of tristimulus values under the 10°
//   observer, and an id that names nothing: the invalid value.
#include "batch/FusedPath.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineSupport.h"
#include "engine/ItemCodes.h"

namespace tintrate::batch {

namespace {

using namespace tintrate::codes;
using engine::isValid;
using engine::isValidTriple;
using engine::kConditionCount;
using engine::kFirstCondition;
using engine::kObserver10;

// Places of one condition's values in a row (three values per space).
enum Place : int {
  kXyzPlace = 0,
  kLabPlace = 3,
  kLChPlace = 6,
  kYxyPlace = 9,
  kDifferencePlace = 12,  // + the place of the space: its difference
  kDeltaEabPlace = 24,
  kCmcPlace = 25,       // ΔE, then its three terms
  kDeltaE94Place = 29,  // ΔE94, then its three terms
  kDeltaE00Place = 33,  // ΔE00, then its three terms
  kMetamerismPlace = 37,
  kPlacesPerCondition = 38,
};

// Groups of values a condition's columns need beyond the spaces XYZ, L*a*b*, L*C*h and the
// differences of L*a*b* and L*C*h.
enum Need : unsigned {
  kNeedCondition = 1u << 0,
  kNeedYxy = 1u << 1,
  kNeedDeltaEab = 1u << 2,
  kNeedCmc = 1u << 3,
  kNeedDeltaE94 = 1u << 4,
  kNeedDeltaE00 = 1u << 5,
  kNeedMetamerism = 1u << 6,
  kNeedXyzDifference = 1u << 7,
};

// The first place of condition c's values; place 0 holds the invalid value.
constexpr int conditionBase(int c) { return 1 + c * kPlacesPerCondition; }

// Place of a colour-space row's space in a condition's values, or -1.
int spacePlace(int space) {
  switch (space) {
    case kXyz:
      return kXyzPlace;
    case kLab:
      return kLabPlace;
    case kLCh:
      return kLChPlace;
    case kYxy:
      return kYxyPlace;
    default:
      return -1;
  }
}

// Place and need of a difference item's row (its value, or one of its further outputs).
bool differencePlace(const engine::ItemRow& row, int& place, unsigned& need) {
  const int output = row.code == row.item ? 0 : 1 + row.component;
  switch (row.item) {
    case kDeltaEab:
      place = kDeltaEabPlace;
      need = kNeedDeltaEab;
      break;
    case kDeltaECmc:
      place = kCmcPlace + output;
      need = kNeedCmc;
      break;
    case kDeltaE94:
      place = kDeltaE94Place + output;
      need = kNeedDeltaE94;
      break;
    case kDeltaE00:
      place = kDeltaE00Place + output;
      need = kNeedDeltaE00;
      break;
    default:
      return false;
  }
  return output == 0 || row.item != kDeltaEab;
}

using Space = FusedPath::Space;

void setInvalid(Space& s) {
  s.valid = false;
  s.v[0] = s.v[1] = s.v[2] = kInvalidValue;
}

// A space from the status of its routine and the values it wrote into s.v.
void settle(Space& s, bool ok) {
  s.valid = ok && isValidTriple(s.v);
  if (!s.valid) setInvalid(s);
}

// A space derived from a base space by a routine `run(base, out)`.
template <class Run>
void derive(const Space& base, Space& s, Run&& run) {
  s.v[0] = s.v[1] = s.v[2] = kInvalidValue;
  settle(s, base.valid && run(base.v, s.v) != 0);
}

// Both specimens hold valid values of a space (the engine's test of both flags and of the three
// values of both: a Space is valid only with three valid values, see settle and takeStandard).
bool bothValid(const Space& t, const Space& s) { return t.valid && s.valid; }

void put(double* at, const double* v, int n) { std::copy(v, v + n, at); }

// The outputs of a difference item: its values when ok and all finite, else the invalid value.
void putOutputs(double* at, const double* out, int n, bool ok) {
  for (int i = 0; i < n && ok; ++i) ok = std::isfinite(out[i]);
  for (int i = 0; i < n; ++i) at[i] = ok ? out[i] : kInvalidValue;
}

}  // namespace

FusedPath::FusedPath(CalculateManager& engine, int tristimulusObserver, int tristimulusIlluminant)
    : m_f(engine.routine()), m_settings(engine.settings()) {
  // CalculateManager::addTristimulus: values entered with another observer or another
  // illuminant than condition 1's are not usable.
  m_tristimulusMatches =
      !((tristimulusObserver != 0 && tristimulusObserver != m_settings.observer) ||
        (tristimulusIlluminant != 0 && tristimulusIlluminant != m_settings.illuminant[0]));
  m_values.assign(static_cast<std::size_t>(conditionBase(kConditionCount)), kInvalidValue);
}

std::unique_ptr<FusedPath> FusedPath::build(const std::vector<engine::PlannedItem>& plan,
                                            CalculateManager& engine, int tristimulusObserver,
                                            int tristimulusIlluminant) {
  std::unique_ptr<FusedPath> path(
      new FusedPath(engine, tristimulusObserver, tristimulusIlluminant));
  const engine::Settings& settings = path->m_settings;
  for (const engine::PlannedItem& item : plan) {
    int spectral = 0;     // place for spectra
    int tristimulus = 0;  // place for tristimulus values
    if (item.shape != engine::IdShape::kNothing) {
      if (item.shape != engine::IdShape::kCondition || item.row == nullptr) return nullptr;
      const engine::ItemRow& row = *item.row;
      const int c = item.condition;
      int place = -1;
      unsigned need = kNeedCondition;
      switch (item.route) {
        case engine::Route::kSpaceComponent:
          place = spacePlace(row.storeCode);
          if (place < 0) return nullptr;
          // Y reported in another unit is not computed here.
          if (row.storeCode == kYxy && settings.brightnessUnit != 0) return nullptr;
          place += row.component + (item.code < 0 ? kDifferencePlace : 0);
          if (row.storeCode == kYxy) need |= kNeedYxy;
          if (row.storeCode == kXyz && item.code < 0) need |= kNeedXyzDifference;
          break;
        case engine::Route::kDifference: {
          unsigned extra = 0;
          if (!differencePlace(row, place, extra)) return nullptr;
          need |= extra;
          break;
        }
        case engine::Route::kMetamerismIndex:
          place = kMetamerismPlace;
          need |= kNeedMetamerism;
          break;
        default:
          return nullptr;
      }
      // A condition without an illuminant has no values, and the metamerism index needs the
      // first condition as its reference and another condition as its test.
      const bool computable = settings.conditionSet(c) &&
                              (item.route != engine::Route::kMetamerismIndex ||
                               (c != kFirstCondition && settings.conditionSet(kFirstCondition)));
      if (computable) {
        path->m_needs[c] |= need;
        if (item.route == engine::Route::kMetamerismIndex) {
          path->m_needs[kFirstCondition] |= kNeedCondition;
        }
        spectral = conditionBase(c) + place;
        // Y of tristimulus values is not reported under the 10° observer (SpaceItems.cpp), and
        // tristimulus values are entered under the first condition only.
        const bool yOfYxy = row.storeCode == kYxy && row.component == 0 &&
                            item.route == engine::Route::kSpaceComponent;
        tristimulus = (yOfYxy && settings.observer == kObserver10) ? 0 : spectral;
      }
    }
    path->m_places[0].push_back(spectral);
    path->m_places[1].push_back(tristimulus);
  }
  return path;
}

void FusedPath::takeStandard(CalculateManager& engine) {
  const engine::SpecimenStore& standard = engine.specimen(engine::kTarget);
  for (int c = 0; c < kConditionCount; ++c) {
    Spaces& s = m_standard[c];
    setInvalid(s.xyz);
    setInvalid(s.lab);
    setInvalid(s.lch);
    setInvalid(s.yxy);
    m_cmc[c] = kernels::CmcStandard{};
    m_standardUsable[c] = standard.usable(c);
    if (m_needs[c] == 0 || !m_standardUsable[c]) continue;
    const auto take = [&](int code, Space& space) {
      engine.computeTarget(code, c);
      const engine::SpaceValues& v = engine.cache().spaces(c, code)[0];
      std::copy(v.value[engine::kTarget], v.value[engine::kTarget] + 3, space.v);
      space.valid = v.valid[engine::kTarget] && isValidTriple(space.v);
      if (!space.valid) setInvalid(space);
    };
    take(kXyz, s.xyz);
    take(kLab, s.lab);
    take(kLCh, s.lch);
    if ((m_needs[c] & kNeedYxy) != 0) take(kYxy, s.yxy);
    // The CMC formula's terms of the standard (Cal_CMC reads them for a valid L*C*h only).
    if (s.lch.valid) m_cmc[c] = kernels::cmcStandard(s.lch.v, m_settings.cmc[0]);
  }
}

void FusedPath::conditionValues(int c, bool usable, Spaces& sample, double* values) {
  const unsigned need = m_needs[c];
  const double* white = m_settings.condition[c].white;
  if (usable) {
    derive(sample.xyz, sample.lab,
           [&](const double* xyz, double* lab) { return m_f.Cal_Lab(xyz, lab, white); });
    derive(sample.lab, sample.lch,
           [&](const double* lab, double* lch) { return m_f.Cal_LCH(lab, lch); });
    if ((need & kNeedYxy) != 0) {
      derive(sample.xyz, sample.yxy,
             [&](const double* xyz, double* yxy) { return m_f.Cal_Yxy(xyz, yxy); });
    }
  } else {
    setInvalid(sample.xyz);
    setInvalid(sample.lab);
    setInvalid(sample.lch);
    setInvalid(sample.yxy);
  }
  put(values + kXyzPlace, sample.xyz.v, 3);
  put(values + kLabPlace, sample.lab.v, 3);
  put(values + kLChPlace, sample.lch.v, 3);
  put(values + kYxyPlace, sample.yxy.v, 3);

  const Spaces& target = m_standard[c];
  const bool both = usable && m_standardUsable[c];
  // Sample - target of one space: d receives the difference or the invalid value.
  const auto difference = [&](const Space& t, const Space& s, Space& d, auto&& run) {
    d.v[0] = d.v[1] = d.v[2] = kInvalidValue;
    settle(d, both && bothValid(t, s) && run(t.v, s.v, d.v) != 0);
  };
  const auto plain = [&](const double* t, const double* s, double* d) {
    return m_f.Cal_Dlta(t, s, d);
  };
  Space dXyz, dLab, dLCh, dYxy;
  difference(target.lab, sample.lab, dLab, plain);
  difference(target.lch, sample.lch, dLCh, [&](const double* t, const double* s, double* d) {
    // ΔL*, ΔC*, ΔH* need a valid L*a*b* difference as well.
    return dLab.valid && m_f.Cal_dLCH(t, s, dLab.v, d) != 0;
  });
  if ((need & kNeedXyzDifference) != 0) difference(target.xyz, sample.xyz, dXyz, plain);
  if ((need & kNeedYxy) != 0) difference(target.yxy, sample.yxy, dYxy, plain);
  put(values + kDifferencePlace + kXyzPlace, dXyz.v, 3);
  put(values + kDifferencePlace + kLabPlace, dLab.v, 3);
  put(values + kDifferencePlace + kLChPlace, dLCh.v, 3);
  put(values + kDifferencePlace + kYxyPlace, dYxy.v, 3);

  // A difference record ready for a formula: both sides valid and a valid difference (a valid
  // difference is one of two valid sides, under a condition where both are usable).
  const bool labReady = dLab.valid;
  const bool lchReady = dLCh.valid;
  if ((need & kNeedDeltaEab) != 0) {
    double out[1] = {kInvalidValue};
    const bool ok = labReady && m_f.Cal_dE(dLab.v, out) != 0;
    putOutputs(values + kDeltaEabPlace, out, 1, ok);
  }
  if ((need & kNeedCmc) != 0) {
    double out[4] = {kInvalidValue, kInvalidValue, kInvalidValue, kInvalidValue};
    bool ok = lchReady && m_cmc[c].usable;
    if (ok) {
      double e;
      double terms[3];
      if (!kernels::cmcFromStandard(m_cmc[c], dLCh.v, &e, terms) && m_f.Cal_dE(terms, &e) == 0) {
        ok = false;
      } else {
        out[0] = e;
        std::copy(terms, terms + 3, out + 1);
      }
    }
    putOutputs(values + kCmcPlace, out, 4, ok);
  }
  if ((need & kNeedDeltaE94) != 0) {
    double out[4] = {kInvalidValue, kInvalidValue, kInvalidValue, kInvalidValue};
    const bool ok =
        lchReady && m_f.Cal_dE1994(target.lch.v, dLCh.v, m_settings.deltaE94[0], out, out + 1) != 0;
    putOutputs(values + kDeltaE94Place, out, 4, ok);
  }
  if ((need & kNeedDeltaE00) != 0) {
    double out[4] = {kInvalidValue, kInvalidValue, kInvalidValue, kInvalidValue};
    const bool ok = both && bothValid(target.lab, sample.lab) &&
                    bothValid(target.lch, sample.lch) &&
                    m_f.Cal_dE2000(sample.lab.v, target.lab.v, sample.lch.v, target.lch.v,
                                   m_settings.deltaE00[0], out, out + 1) != 0;
    putOutputs(values + kDeltaE00Place, out, 4, ok);
  }
}

void FusedPath::sampleRow(InputKind kind, const double* sample, double* values) {
  Spaces spaces[kConditionCount];
  bool usable[kConditionCount] = {};
  double reflectance[engine::kGridPoints];
  if (kind == InputKind::kSpectrum) {
    // A first value that is the invalid value marks a measurement not taken
    // (SpecimenStore::addSpectral); the grid values are held in 0.001 %.
    const bool taken = sample[0] != kInvalidValue;
    for (int c = 0; c < kConditionCount; ++c) usable[c] = taken;
    if (taken) {
      for (int k = 0; k < engine::kGridPoints; ++k) {
        reflectance[k] = sample[k] * engine::kReflectanceScale;
      }
    }
  } else {
    const bool accepted = std::all_of(
        sample, sample + 3, [](double x) { return x != kInvalidValue && std::isfinite(x); });
    usable[kFirstCondition] = m_tristimulusMatches && accepted;
  }
  for (int c = 0; c < kConditionCount; ++c) {
    if (m_needs[c] == 0) continue;
    Space& xyz = spaces[c].xyz;
    if (!usable[c]) {
      setInvalid(xyz);
    } else if (kind == InputKind::kSpectrum) {
      m_f.Cal_XYZ(m_settings.condition[c].weights, reflectance, xyz.v);
      settle(xyz, true);
    } else {
      std::copy(sample, sample + 3, xyz.v);
      xyz.valid = true;
    }
    conditionValues(c, usable[c], spaces[c], values + conditionBase(c));
  }
  // The metamerism index of condition d against the first condition.
  const bool referenceBoth = usable[kFirstCondition] && m_standardUsable[kFirstCondition];
  for (int d = kFirstCondition + 1; d < kConditionCount; ++d) {
    if ((m_needs[d] & kNeedMetamerism) == 0) continue;
    const Space& tTest = m_standard[d].lab;
    const Space& sTest = spaces[d].lab;
    const Space& tReference = m_standard[kFirstCondition].lab;
    const Space& sReference = spaces[kFirstCondition].lab;
    double mi = kInvalidValue;
    const bool ok = usable[d] && m_standardUsable[d] && referenceBoth && bothValid(tTest, sTest) &&
                    bothValid(tReference, sReference) &&
                    m_f.Cal_MI(tTest.v, sTest.v, tReference.v, sReference.v, &mi) != 0 &&
                    std::isfinite(mi);
    values[conditionBase(d) + kMetamerismPlace] = ok ? mi : kInvalidValue;
  }
}

void FusedPath::compare(InputKind kind, const double* samples, std::size_t count, double* results) {
  const std::size_t n = pointsOf(kind);
  const std::vector<int>& places = m_places[kind == InputKind::kSpectrum ? 0 : 1];
  const std::size_t columns = places.size();
  double* values = m_values.data();
  for (std::size_t s = 0; s < count; ++s) {
    sampleRow(kind, samples + s * n, values);
    double* row = results + s * columns;
    for (std::size_t i = 0; i < columns; ++i) row[i] = values[places[i]];
  }
}

}  // namespace tintrate::batch
