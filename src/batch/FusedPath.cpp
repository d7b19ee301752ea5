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
//   by Cal_Lab (the condition's white), L*C*h by Cal_LCH, Yxy by Cal_Yxy, L*u*v*, L*u'v' and
//   Hunter Lab by Cal_Luv, Cal_LuvD and Cal_HLab (the condition's white), DIN99 L99 C99 h99 by
//   Cal_LCH99 (kE = kCH = 1) and L99 a99 b99 by Cal_Lab99: a space is valid when its base is
//   valid, its routine succeeds and its three values are valid;
// - differences, under a condition where standard and sample are both usable: Cal_Dlta (target
//   first), Cal_dLCH with the L*a*b* difference for ΔL* ΔC* ΔH*, Cal_dLCH99 for DIN99;
// - ΔE*ab, Hunter ΔE and ΔE99 by Cal_dE of the L*a*b*, Hunter Lab or L99 a99 b99 difference;
//   CMC(l:c) from the standard's L*C*h and the L*C*h difference (Cal_CMC's two steps); ΔE94 by
//   Cal_dE1994 with the standard's L*C*h; ΔE00 by Cal_dE2000 with the sample first; FMC-2 by
//   Cal_FMC2 and NBS by Cal_NBS (target first); each valid when its inputs are and all its
//   outputs are finite;
// - the colour assessments by Cal_ColorAssessment and Cal_ColorAssessmentAB where their
//   differences are valid, each kept when all its codes are finite;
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
using engine::isValidTriple;
using engine::kConditionCount;
using engine::kFirstCondition;
using engine::kObserver10;
using Space = FusedPath::Space;
using Spaces = FusedPath::Spaces;

// The spaces, by index: the engine's code of each and the index of its base space.
enum SpaceIndex : int {
  kXyzIndex,
  kLabIndex,
  kLChIndex,
  kYxyIndex,
  kLuvIndex,
  kLuvPrimeIndex,
  kHunterIndex,
  kLCh99Index,
  kLab99Index,
};
constexpr int kSpaceCodes[FusedPath::kSpaceCount] = {kXyz,      kLab,       kLCh,   kYxy,  kLuv,
                                                     kLuvPrime, kHunterLab, kLCh99, kLab99};
// A base comes before the spaces built from it.
constexpr int kBaseIndex[FusedPath::kSpaceCount] = {kXyzIndex, kXyzIndex, kLabIndex,
                                                    kXyzIndex, kXyzIndex, kXyzIndex,
                                                    kXyzIndex, kLabIndex, kLCh99Index};
// DIN 6176 factors kE and kCH of every DIN99 value (engine/SpaceComputations.cpp).
constexpr double kUnitLCh99 = 1.0;

// Places of one condition's values in a row: three values per space, then three per difference,
// then the difference items.
enum Place : int {
  kDifferencePlace = 3 * FusedPath::kSpaceCount,  // + the place of the space: its difference
  kDeltaEabPlace = 6 * FusedPath::kSpaceCount,
  kCmcPlace,                            // ΔE, then its three terms
  kDeltaE94Place = kCmcPlace + 4,       // ΔE94, then its three terms
  kDeltaE00Place = kDeltaE94Place + 4,  // ΔE00, then its three terms
  kHunterDeltaEPlace = kDeltaE00Place + 4,
  kDeltaE99Place,
  kFmc2Place,  // ΔE, then its three further outputs
  kNbs100Place = kFmc2Place + 4,
  kNbs200Place,
  kMetamerismPlace,
  kAssessmentLChPlace,                           // three codes
  kAssessmentAbPlace = kAssessmentLChPlace + 3,  // two codes
  kPlacesPerCondition = kAssessmentAbPlace + 2,
};

// Groups of values a condition's columns need: a space of the sample (and of the standard), the
// difference of a space, a difference item.
constexpr unsigned needSpace(int index) { return 1u << index; }
constexpr unsigned needDifference(int index) { return 1u << (10 + index); }
static_assert(FusedPath::kSpaceCount <= 10);
enum Need : unsigned {
  kNeedDeltaEab = 1u << 20,
  kNeedCmc = 1u << 21,
  kNeedDeltaE94 = 1u << 22,
  kNeedDeltaE00 = 1u << 23,
  kNeedHunterDeltaE = 1u << 24,
  kNeedNbs = 1u << 25,
  kNeedMetamerism = 1u << 26,
  kNeedDeltaE99 = 1u << 27,
  kNeedFmc2 = 1u << 28,
  kNeedAssessmentLCh = 1u << 29,
  kNeedAssessmentAb = 1u << 30,
};
// Every condition in use computes XYZ, L*a*b*, L*C*h and their differences (the differences of
// L*a*b* and L*C*h feed the difference items).
constexpr unsigned kNeedCore = needSpace(kXyzIndex) | needSpace(kLabIndex) | needSpace(kLChIndex) |
                               needDifference(kLabIndex) | needDifference(kLChIndex);

// The first place of condition c's values; place 0 holds the invalid value.
constexpr int conditionBase(int c) { return 1 + c * kPlacesPerCondition; }

int spaceIndexOf(int code) {
  for (int i = 0; i < FusedPath::kSpaceCount; ++i) {
    if (kSpaceCodes[i] == code) return i;
  }
  return -1;
}

// Place and need of a difference item's row (its value, or one of its further outputs).
bool differencePlace(const engine::ItemRow& row, int& place, unsigned& need) {
  // The further outputs of an item have consecutive codes from the first one.
  const auto outputFrom = [&row](int firstOutput) {
    return row.code == row.item ? 0 : 1 + (row.code - firstOutput);
  };
  int output = 0;
  switch (row.item) {
    case kDeltaEab:
      place = kDeltaEabPlace;
      need = kNeedDeltaEab;
      return row.code == row.item;
    case kDeltaECmc:
      output = outputFrom(kCmcComponents);
      place = kCmcPlace + output;
      need = kNeedCmc;
      return true;
    case kDeltaE94:
      output = outputFrom(kDeltaE94Components);
      place = kDeltaE94Place + output;
      need = kNeedDeltaE94;
      return true;
    case kDeltaE00:
      output = outputFrom(kDeltaE00Components);
      place = kDeltaE00Place + output;
      need = kNeedDeltaE00;
      return true;
    case kDeltaEHunter:
      place = kHunterDeltaEPlace;
      need = kNeedHunterDeltaE | needSpace(kHunterIndex) | needDifference(kHunterIndex);
      return row.code == row.item;
    case kDeltaE99:
      place = kDeltaE99Place;
      need = kNeedDeltaE99 | needSpace(kLab99Index) | needDifference(kLab99Index);
      return row.code == row.item;
    case kDeltaEFmc2:
      output = outputFrom(kFmc2Outputs);
      place = kFmc2Place + output;
      need = kNeedFmc2;
      return true;
    case kDeltaENbs100:
    case kDeltaENbs200:
      place = row.item == kDeltaENbs100 ? kNbs100Place : kNbs200Place;
      need = kNeedNbs | needSpace(kYxyIndex);
      return row.code == row.item;
    default:
      return false;
  }
}

void setInvalid(Space& s) {
  s.valid = false;
  s.v[0] = s.v[1] = s.v[2] = kInvalidValue;
}

void setInvalid(Spaces& s) {
  for (Space& space : s.space) setInvalid(space);
}

// A space from the status of its routine and the values it wrote into s.v.
void settle(Space& s, bool ok) {
  s.valid = ok && isValidTriple(s.v);
  if (!s.valid) setInvalid(s);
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
      unsigned need = kNeedCore;
      switch (item.route) {
        case engine::Route::kSpaceComponent: {
          // The colour assessments: codes of the difference only.
          if (row.storeCode == kAssessmentLCh || row.storeCode == kAssessmentAb) {
            if (item.code > 0) return nullptr;
            const bool lch = row.storeCode == kAssessmentLCh;
            place = (lch ? kAssessmentLChPlace : kAssessmentAbPlace) + row.component;
            need |= lch ? kNeedAssessmentLCh : kNeedAssessmentAb;
            break;
          }
          const int index = spaceIndexOf(row.storeCode);
          if (index < 0) return nullptr;
          // Y reported in another unit is not computed here.
          if (index == kYxyIndex && settings.brightnessUnit != 0) return nullptr;
          const bool difference = item.code < 0;
          place = 3 * index + row.component + (difference ? kDifferencePlace : 0);
          need |= needSpace(index) | (difference ? needDifference(index) : 0);
          break;
        }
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
          path->m_needs[kFirstCondition] |= kNeedCore;
        }
        spectral = conditionBase(c) + place;
        // Y of tristimulus values is not reported under the 10° observer (SpaceItems.cpp).
        const bool yOfYxy = item.route == engine::Route::kSpaceComponent && row.storeCode == kYxy &&
                            row.component == 0;
        tristimulus = (yOfYxy && settings.observer == kObserver10) ? 0 : spectral;
      }
    }
    path->m_places[0].push_back(spectral);
    path->m_places[1].push_back(tristimulus);
  }
  // A space needs its base (the table lists a base before the spaces built from it).
  for (unsigned& need : path->m_needs) {
    for (int i = kSpaceCount - 1; i > kXyzIndex; --i) {
      if ((need & needSpace(i)) != 0) need |= needSpace(kBaseIndex[i]);
    }
  }
  return path;
}

void FusedPath::takeStandard(CalculateManager& engine) {
  const engine::SpecimenStore& standard = engine.specimen(engine::kTarget);
  for (int c = 0; c < kConditionCount; ++c) {
    Spaces& s = m_standard[c];
    setInvalid(s);
    m_cmc[c] = kernels::CmcStandard{};
    m_standardUsable[c] = standard.usable(c);
    if (m_needs[c] == 0 || !m_standardUsable[c]) continue;
    for (int i = 0; i < kSpaceCount; ++i) {
      if ((m_needs[c] & needSpace(i)) == 0) continue;
      const int code = kSpaceCodes[i];
      Space& space = s.space[i];
      engine.computeTarget(code, c);
      const engine::SpaceValues& v = engine.cache().spaces(c, code)[0];
      std::copy(v.value[engine::kTarget], v.value[engine::kTarget] + 3, space.v);
      space.valid = v.valid[engine::kTarget] && isValidTriple(space.v);
      if (!space.valid) setInvalid(space);
    }
    // The CMC formula's terms of the standard (Cal_CMC reads them for a valid L*C*h only).
    const Space& lch = s.space[kLChIndex];
    if (lch.valid) m_cmc[c] = kernels::cmcStandard(lch.v, m_settings.cmc[0]);
  }
}

void FusedPath::conditionValues(int c, bool usable, Spaces& sample, double* values) {
  const unsigned need = m_needs[c];
  const double* white = m_settings.condition[c].white;
  Space* spaces = sample.space;
  if (usable) {
    // Each space from its base, in the table's order (a base comes before the spaces built
    // from it).
    for (int i = kLabIndex; i < kSpaceCount; ++i) {
      if ((need & needSpace(i)) == 0) continue;
      const Space& base = spaces[kBaseIndex[i]];
      Space& s = spaces[i];
      s.v[0] = s.v[1] = s.v[2] = kInvalidValue;
      short status = 0;
      if (base.valid) {
        switch (i) {
          case kLabIndex:
            status = m_f.Cal_Lab(base.v, s.v, white);
            break;
          case kLChIndex:
            status = m_f.Cal_LCH(base.v, s.v);
            break;
          case kYxyIndex:
            status = m_f.Cal_Yxy(base.v, s.v);
            break;
          case kLuvIndex:
            status = m_f.Cal_Luv(base.v, s.v, white);
            break;
          case kLuvPrimeIndex:
            status = m_f.Cal_LuvD(base.v, s.v, white);
            break;
          case kHunterIndex:
            status = m_f.Cal_HLab(base.v, s.v, white);
            break;
          case kLCh99Index:
            status = m_f.Cal_LCH99(base.v, s.v, kUnitLCh99, kUnitLCh99);
            break;
          case kLab99Index:
            status = m_f.Cal_Lab99(base.v, s.v);
            break;
          default:
            break;
        }
      }
      settle(s, status != 0);
    }
  } else {
    setInvalid(sample);
  }
  for (int i = 0; i < kSpaceCount; ++i) {
    if ((need & needSpace(i)) != 0) put(values + 3 * i, spaces[i].v, 3);
  }

  // Sample - target of each space, under a condition where both are usable: L*C*h by Cal_dLCH
  // with a valid L*a*b* difference, L99 C99 h99 by Cal_dLCH99 (whose status is not tested: with
  // a zero divisor it leaves the plain differences), every other space by Cal_Dlta.
  const Space* target = m_standard[c].space;
  const bool both = usable && m_standardUsable[c];
  Space d[kSpaceCount];
  for (int i = 0; i < kSpaceCount; ++i) {
    if ((need & needDifference(i)) == 0) continue;
    const Space& t = target[i];
    const Space& s = spaces[i];
    bool ok = both && bothValid(t, s);
    if (ok) {
      switch (i) {
        case kLChIndex:
          ok = d[kLabIndex].valid && m_f.Cal_dLCH(t.v, s.v, d[kLabIndex].v, d[i].v) != 0;
          break;
        case kLCh99Index:
          m_f.Cal_dLCH99(t.v, s.v, d[i].v);
          break;
        default:
          ok = m_f.Cal_Dlta(t.v, s.v, d[i].v) != 0;
          break;
      }
    }
    settle(d[i], ok);
    put(values + kDifferencePlace + 3 * i, d[i].v, 3);
  }

  // A difference record ready for a formula: both sides valid and a valid difference (a valid
  // difference is one of two valid sides, under a condition where both are usable).
  const Space& dLab = d[kLabIndex];
  const Space& dLCh = d[kLChIndex];
  const Space& tLab = target[kLabIndex];
  const Space& tLCh = target[kLChIndex];
  if ((need & kNeedDeltaEab) != 0) {
    double out[1] = {kInvalidValue};
    const bool ok = dLab.valid && m_f.Cal_dE(dLab.v, out) != 0;
    putOutputs(values + kDeltaEabPlace, out, 1, ok);
  }
  if ((need & kNeedCmc) != 0) {
    double out[4] = {kInvalidValue, kInvalidValue, kInvalidValue, kInvalidValue};
    bool ok = dLCh.valid && m_cmc[c].usable;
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
        dLCh.valid && m_f.Cal_dE1994(tLCh.v, dLCh.v, m_settings.deltaE94[0], out, out + 1) != 0;
    putOutputs(values + kDeltaE94Place, out, 4, ok);
  }
  if ((need & kNeedDeltaE00) != 0) {
    double out[4] = {kInvalidValue, kInvalidValue, kInvalidValue, kInvalidValue};
    const bool ok = both && bothValid(tLab, spaces[kLabIndex]) &&
                    bothValid(tLCh, spaces[kLChIndex]) &&
                    m_f.Cal_dE2000(spaces[kLabIndex].v, tLab.v, spaces[kLChIndex].v, tLCh.v,
                                   m_settings.deltaE00[0], out, out + 1) != 0;
    putOutputs(values + kDeltaE00Place, out, 4, ok);
  }
  if ((need & kNeedHunterDeltaE) != 0) {
    double out[1] = {kInvalidValue};
    const Space& dHunter = d[kHunterIndex];
    const bool ok = dHunter.valid && m_f.Cal_dE(dHunter.v, out) != 0;
    putOutputs(values + kHunterDeltaEPlace, out, 1, ok);
  }
  if ((need & kNeedDeltaE99) != 0) {
    double out[1] = {kInvalidValue};
    const Space& d99 = d[kLab99Index];
    const bool ok = d99.valid && m_f.Cal_dE(d99.v, out) != 0;
    putOutputs(values + kDeltaE99Place, out, 1, ok);
  }
  if ((need & kNeedFmc2) != 0) {
    double out[4] = {kInvalidValue, kInvalidValue, kInvalidValue, kInvalidValue};
    const Space& tXyz = target[kXyzIndex];
    const bool ok = both && bothValid(tXyz, spaces[kXyzIndex]) &&
                    m_f.Cal_FMC2(tXyz.v, spaces[kXyzIndex].v, out) != 0;
    putOutputs(values + kFmc2Place, out, 4, ok);
  }
  // Colour assessments, from the L*C*h of both and their difference, or from the standard's
  // L*C*h and L*a*b* and the L*a*b* difference; each code is kept when all are finite, and the
  // routines' status is not tested (engine/SpaceComputations.cpp).
  if ((need & kNeedAssessmentLCh) != 0) {
    double a[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
    if (dLCh.valid) m_f.Cal_ColorAssessment(tLCh.v, spaces[kLChIndex].v, dLCh.v, a);
    const bool ok = std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
    for (int i = 0; i < 3; ++i) values[kAssessmentLChPlace + i] = ok ? a[i] : kInvalidValue;
  }
  if ((need & kNeedAssessmentAb) != 0) {
    double a[2] = {kInvalidValue, kInvalidValue};
    if (dLab.valid && tLCh.valid) m_f.Cal_ColorAssessmentAB(tLCh.v, tLab.v, dLab.v, a);
    const bool ok = std::isfinite(a[0]) && std::isfinite(a[1]);
    for (int i = 0; i < 2; ++i) values[kAssessmentAbPlace + i] = ok ? a[i] : kInvalidValue;
  }
  if ((need & kNeedNbs) != 0) {
    const Space& tYxy = target[kYxyIndex];
    const Space& sYxy = spaces[kYxyIndex];
    const bool ready = both && bothValid(tYxy, sYxy);
    for (const int factor : {100, 200}) {
      double out[1] = {kInvalidValue};
      const bool ok = ready && m_f.Cal_NBS(tYxy.v, sYxy.v, factor, out) != 0;
      putOutputs(values + (factor == 100 ? kNbs100Place : kNbs200Place), out, 1, ok);
    }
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
    Space& xyz = spaces[c].space[kXyzIndex];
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
    const Space& tTest = m_standard[d].space[kLabIndex];
    const Space& sTest = spaces[d].space[kLabIndex];
    const Space& tReference = m_standard[kFirstCondition].space[kLabIndex];
    const Space& sReference = spaces[kFirstCondition].space[kLabIndex];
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
