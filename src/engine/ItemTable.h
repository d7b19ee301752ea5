// The item table: one constexpr row per engine code, the one place that says who answers a code.
//
// A row gives the code (a magnitude; `signs` says whether the value +code, the difference or
// comparison -code, or both are items), the route that computes it, the space that route
// computes first, the cache entry its value is read from (a value store or a space store and
// the component in it), and for the colour differences and the index calculators the
// evaluation: the per-record formula of a difference, the calculator class of an index.
//
// The dispatcher routes by looking the decoded code up here (itemRow); the cache builds its slot
// table from the stores the rows name (SpaceCache.h); the catalogue test checks the table
// against the catalogue. A mistake in the table fails the build (the static_asserts below).
//
// Adding a colour difference: its routine, a row `difference(code, needs, evaluator)` below and
// a catalogue row with its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "calculators/Calculator.h"
#include "engine/CacheRecords.h"
#include "engine/EngineSupport.h"
#include "engine/ItemCodes.h"
#include "engine/Settings.h"
#include "refdata/Customisation.h"
#include "tintrate/CalculateRoutine.h"

namespace tintrate::engine {

class SpaceCache;

/// Which signed codes of a row exist: +code (the value of a side), -code (the difference, or
/// an item that compares the sample with the target), or both.
enum Signs : std::uint8_t { kPlus = 1, kMinus = 2, kBoth = 3 };

/// The computation that answers a code. Each route is implemented in the unit its comment names.
enum class Route : std::uint8_t {
  kNone,                ///< a catalogue heading or a code nothing answers: the value stays
  kSpaceComponent,      ///< component of a cached colour space (SpaceItems.cpp)
  kLinearGrade,         ///< linear grade from the reflectance at fixed wavelengths (SpaceItems.cpp)
  kDifference,          ///< colour difference of every record (DifferenceItems.cpp)
  kMetamerismIndex,     ///< CIE 15 metamerism index between conditions (DifferenceItems.cpp)
  kDin6175,             ///< DIN 6175-2 difference at the sample's angle (DifferenceItems.cpp)
  kMunsell,             ///< Munsell notation (MunsellSpaces.cpp)
  kHaze,                ///< haze, ASTM D1003 (HazeItems.cpp)
  kGanz,                ///< Ganz-Griesser whiteness and tint (IndexItems.cpp)
  kAdamsNickerson,      ///< Adams-Nickerson value and its percentages (IndexItems.cpp)
  kOpacity,             ///< opacity from two backings (IndexItems.cpp)
  kIndexCalculator,     ///< index of one specimen by its calculator (IndexItems.cpp)
  kDiffCalculator,      ///< index of the sample against the target by its calculator
  kKubelkaMunk,         ///< K/S and absorbance at a wavelength (SpectralItems.cpp)
  kColourTemperature,   ///< Tcp and Δuv (SpectralItems.cpp)
  kRgb,                 ///< packed display RGB (SpectralItems.cpp)
  kGross,               ///< Gross value (SpectralItems.cpp)
  kYRatio,              ///< Y ratio to the reference record (SpectralItems.cpp)
  kGamutArea,           ///< gamut area relative to NTSC (SpectralItems.cpp)
  kGamutRatio,          ///< sample gamut area relative to the target's (SpectralItems.cpp)
  kDominantWavelength,  ///< dominant wavelength and purity (SpectralItems.cpp)
  kStrength,            ///< colour strength kept under the first condition (StrengthItems.cpp)
  kStrengthXyz,         ///< strength from XYZ under the requested condition (StrengthItems.cpp)
  kStrengthPseudoXyz,   ///< strength from pseudo-XYZ under the requested condition
};

/// Where a row's value is kept.
enum class Store : std::uint8_t {
  kNone,    ///< computed at each request, not kept
  kValues,  ///< value store: one ValueTriple per record
  kSpace,   ///< space store: one SpaceValues per record
};

/// The records a difference formula reads: the cached spaces of one condition and record.
struct DifferenceInputs {
  SpaceCache& cache;
  int condition;
  int record;
  CalculateRoutine& f;
  const Settings& settings;
  const Customisation& customisation;
  /// Record `record` of the space store of `code` under `condition`.
  const SpaceValues& space(int code) const;
};

/// One record of a difference item: writes its outputs (the value, then up to three further
/// outputs) and returns false when its inputs are not valid or its routine fails.
using DifferenceEvaluator = bool (*)(const DifferenceInputs& in, double out[4]);

/// Storage on the stack for the one calculator object a request uses.
class CalculatorSlot {
 public:
  CalculatorSlot() = default;
  CalculatorSlot(const CalculatorSlot&) = delete;
  CalculatorSlot& operator=(const CalculatorSlot&) = delete;
  ~CalculatorSlot() {
    if (m_object != nullptr) m_object->~Calculator();
  }
  template <class T, class... Args>
  T& make(Args&&... args) {
    static_assert(sizeof(T) <= kSize && alignof(T) <= alignof(std::max_align_t));
    T* object = new (m_storage) T(std::forward<Args>(args)...);
    m_object = object;
    return *object;
  }

 private:
  static constexpr std::size_t kSize = 160;
  alignas(std::max_align_t) unsigned char m_storage[kSize];
  Calculator* m_object = nullptr;
};

/// Builds the calculator of an item code in a slot.
using CalculatorFactory = Calculator& (*)(CalculateRoutine* f, int code, CalculatorSlot& slot);

/// The factory of calculator class T, constructed as T(routine, code, args...).
template <class T, auto... Args>
Calculator& makeCalculator(CalculateRoutine* f, int code, CalculatorSlot& slot) {
  return slot.make<T>(f, code, Args...);
}

struct ItemRow {
  int code;      ///< magnitude of the code (group code of a sub-indexed code)
  Signs signs;   ///< signed codes that are items
  Signs listed;  ///< signed codes that have a catalogue row
  Route route;
  int needs;       ///< the space its route computes first; 0 for none
  Store store;     ///< where its value is read
  int storeCode;   ///< the entry read (the first of `storeCount` consecutive entries)
  int storeCount;  ///< entries of a sub-indexed group (K/S, strength at a wavelength)
  int component;   ///< component of the space store, or output read
  int item;        ///< the code whose computation writes the entry (the row's own, or
                   ///< the difference item whose further outputs it reads)
  DifferenceEvaluator evaluate = nullptr;  ///< per-record formula of a difference item
  CalculatorFactory calculator = nullptr;  ///< calculator of an index item
  Store extraStore = Store::kNone;         ///< further outputs a difference item keeps
  int extraCode = 0;  ///< their entry (three consecutive value stores, or a space)
};

namespace table {

using namespace tintrate::codes;

// ---- Row builders -------------------------------------------------------------------------------

constexpr ItemRow heading(int code, Signs listed) {
  return {code, listed, listed, Route::kNone, 0, Store::kNone, 0, 1, 0, code};
}
constexpr ItemRow component(int code, Signs signs, int space, Signs listed) {
  return {code,          signs, listed, Route::kSpaceComponent, space,
          Store::kSpace, space, 1,      code - space - 1,       code};
}
constexpr ItemRow component(int code, Signs signs, int space) {
  return component(code, signs, space, signs);
}
constexpr ItemRow route(int code, Signs signs, Signs listed, Route r, int needs, Store store,
                        int storeCode = 0, int component = 0) {
  return {code, signs,     listed, r, needs, store, storeCode == 0 ? code : storeCode,
          1,    component, code};
}
constexpr ItemRow difference(int code, int needs, DifferenceEvaluator evaluate,
                             Store extraStore = Store::kNone, int extraCode = 0,
                             Signs listed = kMinus) {
  return {code, kMinus, listed, Route::kDifference, needs,   Store::kValues, code,
          1,    0,      code,   evaluate,           nullptr, extraStore,     extraCode};
}
/// A further output of a difference item, read from the entry the item keeps it in.
constexpr ItemRow differenceOutput(int code, int item, int needs, Store store, int storeCode,
                                   int component) {
  return {code, kMinus, kMinus, Route::kDifference, needs, store, storeCode, 1, component, item};
}
constexpr ItemRow calculator(int code, Signs signs, Route r, CalculatorFactory make,
                             int storeCode = 0, int needs = 0) {
  return {code, signs, signs, r,       needs, Store::kValues, storeCode == 0 ? code : storeCode,
          1,    0,     code,  nullptr, make};
}
constexpr ItemRow index(int code, CalculatorFactory make) {
  return calculator(code, kBoth, Route::kIndexCalculator, make);
}
constexpr ItemRow rating(int code, CalculatorFactory make, int storeCode = 0) {
  return calculator(code, kMinus, Route::kDiffCalculator, make, storeCode);
}
constexpr ItemRow group(int code, Signs signs, Signs listed, Route r, int count) {
  return {code, signs, listed, r, 0, Store::kValues, code, count, 0, code};
}

// ---- Difference formulas ---------------------------------------------------------------------

/// Both sides of a space record are valid values.
inline bool bothSides(const SpaceValues& v) {
  return v.valid[kTarget] && v.valid[kSample] && isValidTriple(v.value[kTarget]) &&
         isValidTriple(v.value[kSample]);
}
/// A valid difference record.
inline bool differenceReady(const SpaceValues& v) {
  return v.valid[kTarget] && v.valid[kSample] && isValidTriple(v.value[kDifference]);
}
/// ΔE as the distance of the difference record of `space` (CIE 15 ΔE*ab, Hunter ΔE, ΔE99).
template <int spaceCode>
bool distanceOf(const DifferenceInputs& in, double* out) {
  const SpaceValues& v = in.space(spaceCode);
  return differenceReady(v) && in.f.Cal_dE(v.value[kDifference], out) != 0;
}
/// NBS difference with the factor of its code.
template <int factor>
bool nbs(const DifferenceInputs& in, double* out) {
  const SpaceValues& yxy = in.space(kYxy);
  return bothSides(yxy) && in.f.Cal_NBS(yxy.value[kTarget], yxy.value[kSample], factor, out) != 0;
}

inline constexpr DifferenceEvaluator kCmc = [](const DifferenceInputs& in, double* out) {
  const SpaceValues& lch = in.space(kLCh);
  return differenceReady(lch) && isValidTriple(lch.value[kTarget]) &&
         in.f.Cal_CMC(lch.value[kTarget], lch.value[kDifference], in.settings.cmc[in.record], out,
                      out + 1) != 0;
};
inline constexpr DifferenceEvaluator kCie94 = [](const DifferenceInputs& in, double* out) {
  const SpaceValues& lch = in.space(kLCh);
  return differenceReady(lch) && isValidTriple(lch.value[kTarget]) &&
         in.f.Cal_dE1994(lch.value[kTarget], lch.value[kDifference],
                         in.settings.deltaE94[in.record], out, out + 1) != 0;
};
inline constexpr DifferenceEvaluator kCiede2000 = [](const DifferenceInputs& in, double* out) {
  const SpaceValues& lab = in.space(kLab);
  const SpaceValues& lch = in.space(kLCh);
  return bothSides(lab) && bothSides(lch) &&
         in.f.Cal_dE2000(lab.value[kSample], lab.value[kTarget], lch.value[kSample],
                         lch.value[kTarget], in.settings.deltaE00[in.record], out, out + 1) != 0;
};
inline constexpr DifferenceEvaluator kFmc2 = [](const DifferenceInputs& in, double* out) {
  const SpaceValues& xyz = in.space(kXyz);
  return bothSides(xyz) && in.f.Cal_FMC2(xyz.value[kTarget], xyz.value[kSample], out) != 0;
};
inline constexpr DifferenceEvaluator kJndCount = [](const DifferenceInputs& in, double* out) {
  // Only Δu' and Δv' enter the count.
  const double* d = in.space(kLuvPrime).value[kDifference];
  return isValid(d[1]) && isValid(d[2]) && in.f.Cal_JND(d, out) != 0;
};
inline constexpr DifferenceEvaluator kOrvalleAFormula = [](const DifferenceInputs& in,
                                                           double* out) {
  const SpaceValues& lab = in.space(kLab);
  const Customisation& k = in.customisation;
  return bothSides(lab) &&
         in.f.Cal_Orvalle_A(lab.value[kSample], lab.value[kTarget], k.orvalleKL, k.orvalleKC,
                            k.orvalleKH, k.orvalleP, k.orvalleQ, k.orvalleR, k.orvalleS, out) != 0;
};
inline constexpr DifferenceEvaluator kOrvalleYFormula = [](const DifferenceInputs& in,
                                                           double* out) {
  const SpaceValues& lab = in.space(kLab);
  return bothSides(lab) && in.f.Cal_Orvalle_Y(lab.value[kSample], lab.value[kTarget], out) != 0;
};
inline constexpr DifferenceEvaluator k555 = [](const DifferenceInputs& in, double* out) {
  const SpaceValues& lab = in.space(kLab);
  return bothSides(lab) && in.f.Cal_555(lab.value[kTarget], lab.value[kSample],
                                        in.settings.param555[in.record], out) != 0;
};

// NBS factors (Cal_NBS).
inline constexpr int kNbsFactor100 = 100;
inline constexpr int kNbsFactor200 = 200;

// ---- The table --------------------------------------------------------------------------------

// clang-format off
inline constexpr ItemRow kRows[] = {
    // Catalogue headings of the colour spaces: no item.
    heading(kXyz, kBoth), heading(kLab, kBoth), heading(kLCh, kBoth), heading(kYxy, kBoth),
    heading(kLuv, kBoth), heading(kLuvPrime, kBoth), heading(kHunterLab, kBoth),

    // Colour-space components: the side's value (+) or the difference (-) of record r.
    component(kXyz + 1, kBoth, kXyz), component(kXyz + 2, kBoth, kXyz),
    component(kXyz + 3, kBoth, kXyz),
    component(kLab + 1, kBoth, kLab), component(kLab + 2, kBoth, kLab),
    component(kLab + 3, kBoth, kLab),
    component(kLab99 + 2, kBoth, kLab99), component(kLab99 + 3, kBoth, kLab99),
    component(kLCh + 2, kBoth, kLCh), component(kLCh + 3, kBoth, kLCh),
    component(kLCh99 + 1, kBoth, kLCh99), component(kLCh99 + 2, kBoth, kLCh99),
    component(kLCh99 + 3, kBoth, kLCh99),
    component(kYxy + 1, kBoth, kYxy, kPlus),  // ΔY is asked as -1002
    component(kYxy + 2, kBoth, kYxy),
    component(kYxy + 3, kBoth, kYxy),
    component(kLuv + 2, kBoth, kLuv), component(kLuv + 3, kBoth, kLuv),
    component(kLuvPrime + 2, kBoth, kLuvPrime), component(kLuvPrime + 3, kBoth, kLuvPrime),
    component(kHunterLab + 1, kBoth, kHunterLab), component(kHunterLab + 2, kBoth, kHunterLab),
    component(kHunterLab + 3, kBoth, kHunterLab),
    component(kAssessmentLCh + 1, kMinus, kAssessmentLCh),
    component(kAssessmentLCh + 2, kMinus, kAssessmentLCh),
    component(kAssessmentLCh + 3, kMinus, kAssessmentLCh),
    component(kAssessmentAb + 1, kMinus, kAssessmentAb),
    component(kAssessmentAb + 2, kMinus, kAssessmentAb),

    // Munsell notation, kept under the first condition.
    route(kMunsellC + 1, kPlus, kPlus, Route::kMunsell, kLCh, Store::kSpace, kMunsellC, 0),
    route(kMunsellC + 2, kPlus, kPlus, Route::kMunsell, kLCh, Store::kSpace, kMunsellC, 1),
    route(kMunsellC + 3, kPlus, kPlus, Route::kMunsell, kLCh, Store::kSpace, kMunsellC, 2),
    route(kMunsellD65 + 1, kPlus, kPlus, Route::kMunsell, kLCh, Store::kSpace, kMunsellD65, 0),
    route(kMunsellD65 + 2, kPlus, kPlus, Route::kMunsell, kLCh, Store::kSpace, kMunsellD65, 1),
    route(kMunsellD65 + 3, kPlus, kPlus, Route::kMunsell, kLCh, Store::kSpace, kMunsellD65, 2),

    // Colour differences: code, the space whose difference is computed first, the formula.
    difference(kDeltaEab, kLab, distanceOf<kLab>),
    difference(kDeltaECmc, kLCh, kCmc, Store::kSpace, kCmcComponents),
    difference(kDeltaE94, kLCh, kCie94, Store::kSpace, kDeltaE94Components),
    difference(kDeltaE00, kLCh, kCiede2000, Store::kSpace, kDeltaE00Components),
    difference(kDeltaEHunter, kHunterLab, distanceOf<kHunterLab>),
    difference(kDeltaE99, kLab99, distanceOf<kLab99>),
    difference(kDeltaEFmc2, kXyz, kFmc2, Store::kValues, kFmc2Outputs),
    difference(kDeltaENbs100, kYxy, nbs<kNbsFactor100>),
    difference(kDeltaENbs200, kYxy, nbs<kNbsFactor200>),
    difference(kJnd, kLuvPrime, kJndCount, Store::kNone, 0, Signs{0}),  // not in the catalogue
    difference(kOrvalleA, kLab, kOrvalleAFormula),
    difference(kOrvalleY, kLab, kOrvalleYFormula),
    difference(kRating555, kLab, k555),
    // Their further outputs.
    differenceOutput(kFmc2Outputs, kDeltaEFmc2, kXyz, Store::kValues, kFmc2Outputs, 0),
    differenceOutput(kFmc2Outputs + 1, kDeltaEFmc2, kXyz, Store::kValues, kFmc2Outputs + 1, 0),
    differenceOutput(kFmc2Outputs + 2, kDeltaEFmc2, kXyz, Store::kValues, kFmc2Outputs + 2, 0),
    differenceOutput(kCmcComponents, kDeltaECmc, kLCh, Store::kSpace, kCmcComponents, 0),
    differenceOutput(kCmcComponents + 1, kDeltaECmc, kLCh, Store::kSpace, kCmcComponents, 1),
    differenceOutput(kCmcComponents + 2, kDeltaECmc, kLCh, Store::kSpace, kCmcComponents, 2),
    differenceOutput(kDeltaE94Components, kDeltaE94, kLCh, Store::kSpace, kDeltaE94Components, 0),
    differenceOutput(kDeltaE94Components + 1, kDeltaE94, kLCh, Store::kSpace, kDeltaE94Components, 1),
    differenceOutput(kDeltaE94Components + 2, kDeltaE94, kLCh, Store::kSpace, kDeltaE94Components, 2),
    differenceOutput(kDeltaE00Components, kDeltaE00, kLCh, Store::kSpace, kDeltaE00Components, 0),
    differenceOutput(kDeltaE00Components + 1, kDeltaE00, kLCh, Store::kSpace, kDeltaE00Components, 1),
    differenceOutput(kDeltaE00Components + 2, kDeltaE00, kLCh, Store::kSpace, kDeltaE00Components, 2),
    route(kMetamerismIndex, kPlus, kPlus, Route::kMetamerismIndex, kLab, Store::kValues),
    route(kDin6175First, kMinus, kMinus, Route::kDin6175, kLab, Store::kNone, 0, 0),
    route(kDin6175Second, kMinus, kMinus, Route::kDin6175, kLab, Store::kNone, 0, 1),

    // Linear grades from the reflectance.
    route(kWetCgv, kBoth, kBoth, Route::kLinearGrade, 0, Store::kNone),
    route(kDryCgv, kBoth, kBoth, Route::kLinearGrade, 0, Store::kNone),
    route(kWetAsh, kBoth, kBoth, Route::kLinearGrade, 0, Store::kNone),
    route(kDryAsh, kBoth, kBoth, Route::kLinearGrade, 0, Store::kNone),

    // Spectral items computed by the engine itself.
    route(kRgb, kPlus, kPlus, Route::kRgb, kXyz, Store::kValues),
    route(kRgbOfTarget, kPlus, kPlus, Route::kRgb, kXyz, Store::kValues, kRgb),
    route(kGross, kPlus, kPlus, Route::kGross, 0, Store::kValues),
    route(kYRatio, kPlus, Signs{0}, Route::kYRatio, kXyz, Store::kValues),
    route(kGamutArea, kPlus, Signs{0}, Route::kGamutArea, kYxy, Store::kValues),
    route(kGamutRatio, kPlus, Signs{0}, Route::kGamutRatio, kYxy, Store::kValues),
    route(kCct, kPlus, Signs{0}, Route::kColourTemperature, kYxy, Store::kSpace, kColourTemperature, 0),
    route(kDeltaUv, kPlus, Signs{0}, Route::kColourTemperature, kYxy, Store::kSpace, kColourTemperature, 1),
    route(kDominantWavelength, kBoth, kPlus, Route::kDominantWavelength, kYxy, Store::kValues),
    route(kExcitationPurity, kBoth, kPlus, Route::kDominantWavelength, kYxy, Store::kValues),
    group(kKubelkaMunk, kBoth, kPlus, Route::kKubelkaMunk, kGridValueCount),
    group(kAbsorbance, kBoth, kPlus, Route::kKubelkaMunk, kGridValueCount),

    // Index calculators: code and calculator class (observer, illuminant and space are the
    // calculator's own).
    index(kWhitenessCie, makeCalculator<WI_CIE>),
    index(kWhitenessAstm, makeCalculator<WI_ASTM>),
    index(kWhitenessHunter, makeCalculator<WI_Hunter>),
    index(kWhitenessTaube, makeCalculator<WI_TAUBE>),
    index(kWhitenessStensby, makeCalculator<WI_STENSBY>),
    index(kWhitenessBerger, makeCalculator<WI_BERGER>),
    index(kWhitenessE313C, makeCalculator<WI_ASTM_E313_96, kIlluminantC>),
    index(kWhitenessE313D50, makeCalculator<WI_ASTM_E313_96, kIlluminantD50>),
    index(kWhitenessE313D65, makeCalculator<WI_ASTM_E313_96, kIlluminantD65>),
    calculator(kWhitenessGanz, kBoth, Route::kGanz, makeCalculator<WI_Ganz>),
    index(kTintCie, makeCalculator<Tint_CIE>),
    index(kTintE313C, makeCalculator<Tint_ASTM_E313_96, kIlluminantC>),
    index(kTintE313D50, makeCalculator<Tint_ASTM_E313_96, kIlluminantD50>),
    index(kTintE313D65, makeCalculator<Tint_ASTM_E313_96, kIlluminantD65>),
    calculator(kTintGanz, kBoth, Route::kGanz, makeCalculator<WI_Ganz>),
    index(kYellownessD1925, makeCalculator<YI_D1925>),
    index(kYellownessE313_73, makeCalculator<YI_ASTM_E313_73>),
    index(kYellownessE313C, makeCalculator<YI_ASTM_E313_96, kIlluminantC>),
    index(kYellownessE313D65, makeCalculator<YI_ASTM_E313_96, kIlluminantD65>),
    index(kYellownessDin6167C, makeCalculator<YI_DIN_6167, kIlluminantC>),
    index(kYellownessDin6167D65, makeCalculator<YI_DIN_6167, kIlluminantD65>),
    index(kMelanin, makeCalculator<Melanin>),
    index(kOxyhaemoglobin, makeCalculator<OxHemoglobin>),
    index(kReducedHaemoglobin, makeCalculator<ReHemoglobin>),
    index(kHaemoglobin, makeCalculator<Hemoglobin>),
    index(kOxygenSaturation, makeCalculator<SO2>),
    index(kBlueReflectance, makeCalculator<WB_E313>),
    index(kStandardDepth, makeCalculator<StdDepth>),
    index(kBrightnessTappi, makeCalculator<Brightness_TAPPI>),
    index(kBrightnessIso, makeCalculator<Brightness_ISO>),
    index(kRxC, makeCalculator<RxRyRz_Rx, kIlluminantC>),
    index(kRxD65, makeCalculator<RxRyRz_Rx, kIlluminantD65>),
    index(kRxA, makeCalculator<RxRyRz_Rx, kIlluminantA>),
    index(kRyC, makeCalculator<RxRyRz_Ry, kIlluminantC>),
    index(kRyD65, makeCalculator<RxRyRz_Ry, kIlluminantD65>),
    index(kRyA, makeCalculator<RxRyRz_Ry, kIlluminantA>),
    index(kRzC, makeCalculator<RxRyRz_Rz, kIlluminantC>),
    index(kRzD65, makeCalculator<RxRyRz_Rz, kIlluminantD65>),
    index(kRzA, makeCalculator<RxRyRz_Rz, kIlluminantA>),
    index(kDensityStatusABlue, makeCalculator<Density>),
    index(kDensityStatusAGreen, makeCalculator<Density>),
    index(kDensityStatusARed, makeCalculator<Density>),
    index(kDensityStatusTBlue, makeCalculator<Density>),
    index(kDensityStatusTGreen, makeCalculator<Density>),
    index(kDensityStatusTRed, makeCalculator<Density>),
    calculator(kAdamsNickerson, kBoth, Route::kAdamsNickerson, makeCalculator<AdamsNickerson>, 0,
               kMunsellC),
    calculator(kAdamsNickersonTargetLoss, kMinus, Route::kAdamsNickerson,
               makeCalculator<AdamsNickerson>, kAdamsNickerson, kMunsellC),
    calculator(kAdamsNickersonSampleGain, kMinus, Route::kAdamsNickerson,
               makeCalculator<AdamsNickerson>, kAdamsNickerson, kMunsellC),
    calculator(kOpacityC, kBoth, Route::kOpacity, makeCalculator<Opacity, kIlluminantC>, 0, kXyz),
    calculator(kOpacityA, kBoth, Route::kOpacity, makeCalculator<Opacity, kIlluminantA>, 0, kXyz),
    calculator(kHazeA, kBoth, Route::kHaze, makeCalculator<Haze, kIlluminantA>, 0, kXyz),
    calculator(kHazeC, kBoth, Route::kHaze, makeCalculator<Haze, kIlluminantC>, 0, kXyz),

    // Ratings of the sample against the target (ISO 105-A04, ISO 105-A05, NC, Ns).
    rating(kStainingC, makeCalculator<StainTest, kIlluminantC>),
    rating(kStainingD65, makeCalculator<StainTest, kIlluminantD65>),
    rating(kStainingGradeC, makeCalculator<StainTest, kIlluminantC>, kStainingC),
    rating(kStainingGradeD65, makeCalculator<StainTest, kIlluminantD65>, kStainingD65),
    rating(kGreyScaleC, makeCalculator<GreyScale, kIlluminantC>),
    rating(kGreyScaleD65, makeCalculator<GreyScale, kIlluminantD65>),
    rating(kGreyScaleRatingC, makeCalculator<GreyScaleRating, kIlluminantC>),
    rating(kGreyScaleRatingD65, makeCalculator<GreyScaleRating, kIlluminantD65>),
    rating(kNc2, makeCalculator<NC, kObserver2>),
    rating(kNcGrade2, makeCalculator<NC, kObserver2>),
    rating(kNc10, makeCalculator<NC, kObserver10>),
    rating(kNcGrade10, makeCalculator<NC, kObserver10>),
    rating(kNs2, makeCalculator<Ns, kObserver2>),
    rating(kNsGrade2, makeCalculator<Ns, kObserver2>),
    rating(kNs10, makeCalculator<Ns, kObserver10>),
    rating(kNsGrade10, makeCalculator<Ns, kObserver10>),

    // Colour strength of the sample against the target.
    group(kStrengthAtWavelength, kMinus, kMinus, Route::kStrength, kStrengthWavelengthCount),
    route(kCorrectedDeltaEC, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kCorrectedDeltaED65, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kStrengthMaximum, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kStrengthApparent, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kCorrectedDeltaLC, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kCorrectedDeltaCC, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kCorrectedDeltaHC, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kCorrectedDeltaAC, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kCorrectedDeltaBC, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kCorrectedDeltaLD65, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kCorrectedDeltaCD65, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kCorrectedDeltaHD65, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kCorrectedDeltaAD65, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kCorrectedDeltaBD65, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kStrengthMaximumWavelength, kMinus, kMinus, Route::kStrength, 0, Store::kValues),
    route(kStrengthXyz, kMinus, kMinus, Route::kStrengthXyz, 0, Store::kValues, 0, 3),
    route(kStrengthX, kMinus, kMinus, Route::kStrengthXyz, 0, Store::kValues, 0, 0),
    route(kStrengthY, kMinus, kMinus, Route::kStrengthXyz, 0, Store::kValues, 0, 1),
    route(kStrengthZ, kMinus, kMinus, Route::kStrengthXyz, 0, Store::kValues, 0, 2),
    route(kStrengthPseudoXyz, kMinus, kMinus, Route::kStrengthPseudoXyz, 0, Store::kValues, 0, 3),
    route(kStrengthPseudoX, kMinus, kMinus, Route::kStrengthPseudoXyz, 0, Store::kValues, 0, 0),
    route(kStrengthPseudoY, kMinus, kMinus, Route::kStrengthPseudoXyz, 0, Store::kValues, 0, 1),
    route(kStrengthPseudoZ, kMinus, kMinus, Route::kStrengthPseudoXyz, 0, Store::kValues, 0, 2),

    // Catalogue rows that no computation answers: the value stays as the host passed it.
    heading(kFirstUnroutedCatalogueCode, kPlus), heading(kFirstUnroutedCatalogueCode + 1, kPlus),
    heading(kFirstUnroutedCatalogueCode + 2, kPlus), heading(kFirstUnroutedCatalogueCode + 3, kPlus),
    heading(kFirstUnroutedCatalogueCode + 4, kPlus), heading(kFirstUnroutedCatalogueCode + 5, kPlus),
    heading(kFirstUnroutedCatalogueCode + 6, kPlus), heading(kLastUnroutedCatalogueCode, kPlus),
};
// clang-format on

// ---- Lookup and checks at compile time --------------------------------------------------------

inline constexpr int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));

/// Signed code -> row index (-1: no row), for -kLargestCode … kLargestCode.
struct RowIndex {
  std::int16_t row[2 * kLargestCode + 1];
  bool distinct;  ///< no signed code has two rows
};
constexpr RowIndex buildRowIndex() {
  RowIndex index{};
  index.distinct = true;
  for (auto& r : index.row) r = -1;
  for (int i = 0; i < kRowCount; ++i) {
    const ItemRow& row = kRows[i];
    for (int sign : {1, -1}) {
      if ((row.signs & (sign > 0 ? kPlus : kMinus)) == 0) continue;
      std::int16_t& slot = index.row[sign * row.code + kLargestCode];
      if (slot != -1) index.distinct = false;
      slot = static_cast<std::int16_t>(i);
    }
  }
  return index;
}
inline constexpr RowIndex kRowIndex = buildRowIndex();
static_assert(kRowIndex.distinct, "a signed code has two rows in the item table");

/// Every row's stores lie inside the codes the cache can hold.
constexpr bool storesInRange() {
  for (const ItemRow& r : kRows) {
    if (r.code <= 0 || r.code > kLargestCode) return false;
    if (r.store != Store::kNone &&
        (r.storeCode <= 0 || r.storeCode + r.storeCount - 1 > kLargestCode)) {
      return false;
    }
  }
  return true;
}
static_assert(storesInRange(), "an item-table row names a code outside the cache's range");

}  // namespace table

/// The row of a decoded signed code, or null when no row names it.
constexpr const ItemRow* itemRow(int signedCode) {
  if (signedCode < -codes::kLargestCode || signedCode > codes::kLargestCode) return nullptr;
  const int i = table::kRowIndex.row[signedCode + codes::kLargestCode];
  return i < 0 ? nullptr : &table::kRows[i];
}

/// Every row of the table, for the cache's slot table and the consistency test.
constexpr const ItemRow* itemRowsBegin() { return table::kRows; }
constexpr const ItemRow* itemRowsEnd() { return table::kRows + table::kRowCount; }

}  // namespace tintrate::engine
