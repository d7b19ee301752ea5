// The index calculators: one small class per index item, binding the index to its formula in
// CalculateRoutine, to the observer and illuminant under which the index is defined, and to the
// colour space (or the raw 43-value reflectance spectrum) its formula starts from.
//
// The engine asks a calculator, in this order, for its illuminant, its space, whether it accepts
// the engine's observer (some classes adopt it), and its observer; then it calls calculate() once
// per data record. Calculators live on the stack for one request. Each is constructed with the
// item code it answers, given by the engine's binding table (engine/ItemTable.h).
#pragma once

#include "engine/EngineSupport.h"
#include "engine/ItemCodes.h"
#include "tintrate/CalculateRoutine.h"

namespace tintrate {

// Space codes a calculator may ask for (0 = the 43-value reflectance spectrum).
inline constexpr int kSpaceSpectrum = 0;
inline constexpr int kSpaceXYZ = codes::kXyz;
inline constexpr int kSpaceLab = codes::kLab;
inline constexpr int kSpaceLCh = codes::kLCh;
inline constexpr int kSpaceYxy = codes::kYxy;
inline constexpr int kSpaceHunterLab = codes::kHunterLab;
inline constexpr int kSpaceMunsellC = codes::kMunsellC;

// Observer and illuminant ids of the weighting tables (shared with the engine).
using engine::kIlluminantA;
using engine::kIlluminantC;
using engine::kIlluminantD50;
using engine::kIlluminantD65;
using engine::kObserver10;
using engine::kObserver2;
inline constexpr int kIlluminantNone = 0;  ///< the spectral calculators need no illuminant

/// Abstract root: the four questions the engine asks.
class Calculator {
 public:
  Calculator(CalculateRoutine* routine, int itemId) : m_routine(routine), m_itemId(itemId) {}
  virtual ~Calculator() = default;
  /// Whether values computed for `observer` (2 or 10) will do; adopting classes store it.
  virtual bool acceptObserver(int observer) = 0;
  /// The observer id the calculator needs (0 for the spectral classes).
  virtual int getObserver() = 0;
  /// The illuminant id it needs (0 for the spectral classes).
  virtual int getIlluminant() = 0;
  /// The space code of the values calculate() takes (0: the reflectance spectrum).
  virtual int getColorSpace() = 0;
  /// The item code it computes (negative for the difference indices).
  int itemId() const { return m_itemId; }

 protected:
  CalculateRoutine* m_routine;
  int m_itemId;
};

/// Indices of one specimen.
class IndexCalculator : public Calculator {
 public:
  using Calculator::Calculator;
  virtual bool calculate(const double* values, double* result) = 0;
};

/// Indices of a sample judged against its target.
class IndexDiffCalculator : public Calculator {
 public:
  using Calculator::Calculator;
  virtual bool calculate(const double* sample, const double* target, double* result) = 0;
};

// ---- Observer rules shared by the concrete classes --------------------------------------------

/// An index calculator with a fixed illuminant and space and one of the observer rules.
class FixedIndexCalculator : public IndexCalculator {
 public:
  enum class ObserverRule { kAdopts, kOnly, kAny, kNever };
  FixedIndexCalculator(CalculateRoutine* routine, int itemId, int observer, ObserverRule rule,
                       int illuminant, int space)
      : IndexCalculator(routine, itemId),
        m_observer(observer),
        m_rule(rule),
        m_illuminant(illuminant),
        m_space(space) {}
  bool acceptObserver(int observer) override;
  int getObserver() override { return m_observer; }
  int getIlluminant() override { return m_illuminant; }
  int getColorSpace() override { return m_space; }

 protected:
  CalculateRoutine::observer_t observerType() const {
    return m_observer == kObserver2 ? CalculateRoutine::OBSERVER_2 : CalculateRoutine::OBSERVER_10;
  }
  int m_observer;
  ObserverRule m_rule;
  int m_illuminant;
  int m_space;
};

// ---- Whiteness and tint ------------------------------------------------------------------------

/// CIE whiteness (CIE 15), D65, observer adopted (default 10°), from Yxy.
class WI_CIE : public FixedIndexCalculator {
 public:
  WI_CIE(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, kObserver10, ObserverRule::kAdopts, kIlluminantD65,
                             kSpaceYxy) {}
  bool calculate(const double* values, double* result) override;

 protected:
  bool whitenessAndTint(const double* yxy, double* out);
};

/// CIE tint (CIE 15): the second output of the CIE whiteness formula.
class Tint_CIE : public WI_CIE {
 public:
  Tint_CIE(CalculateRoutine* routine, int itemId) : WI_CIE(routine, itemId) {}
  bool calculate(const double* values, double* result) override;
};

/// ASTM E313-96 whiteness under C (2207), D50 (2208) or D65 (2209), from Yxy.
class WI_ASTM_E313_96 : public FixedIndexCalculator {
 public:
  WI_ASTM_E313_96(CalculateRoutine* routine, int itemId, int illuminant)
      : FixedIndexCalculator(routine, itemId, kObserver10, ObserverRule::kAdopts, illuminant,
                             kSpaceYxy) {}
  bool calculate(const double* values, double* result) override;

 protected:
  bool whitenessAndTint(const double* yxy, double* out);
};

/// ASTM E313-96 tint under C (2607), D50 (2608) or D65 (2609).
class Tint_ASTM_E313_96 : public WI_ASTM_E313_96 {
 public:
  Tint_ASTM_E313_96(CalculateRoutine* routine, int itemId, int illuminant)
      : WI_ASTM_E313_96(routine, itemId, illuminant) {}
  bool calculate(const double* values, double* result) override;
};

/// ASTM whiteness (C/2°, from XYZ).
class WI_ASTM : public FixedIndexCalculator {
 public:
  WI_ASTM(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kOnly, kIlluminantC,
                             kSpaceXYZ) {}
  bool calculate(const double* values, double* result) override;
};

/// Hunter whiteness (C/2°, from Hunter Lab).
class WI_Hunter : public FixedIndexCalculator {
 public:
  WI_Hunter(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kOnly, kIlluminantC,
                             kSpaceHunterLab) {}
  bool calculate(const double* values, double* result) override;
};

/// Taube whiteness (C/2°, from XYZ).
class WI_TAUBE : public FixedIndexCalculator {
 public:
  WI_TAUBE(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kOnly, kIlluminantC,
                             kSpaceXYZ) {}
  bool calculate(const double* values, double* result) override;
};

/// Stensby whiteness (C/2°, from Hunter Lab).
class WI_STENSBY : public FixedIndexCalculator {
 public:
  WI_STENSBY(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kOnly, kIlluminantC,
                             kSpaceHunterLab) {}
  bool calculate(const double* values, double* result) override;
};

/// Berger whiteness (D65, observer adopted, from XYZ).
class WI_BERGER : public FixedIndexCalculator {
 public:
  WI_BERGER(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, kObserver10, ObserverRule::kAdopts, kIlluminantD65,
                             kSpaceXYZ) {}
  bool calculate(const double* values, double* result) override;
};

/// Ganz-Griesser whiteness (2210) or tint (2610), D65/10°, from Yxy, with per-record parameters.
class WI_Ganz : public FixedIndexCalculator {
 public:
  WI_Ganz(CalculateRoutine* routine, int itemId);
  /// Copies the seven parameters p0 … p6 of the record about to be computed.
  void setParameters(const double* parameters);
  bool calculate(const double* values, double* result) override;

 private:
  double m_parameters[7] = {};
};

// ---- Yellowness and blue reflectance -----------------------------------------------------------

/// Yellowness ASTM D1925 (C, observer adopted, from XYZ).
class YI_D1925 : public FixedIndexCalculator {
 public:
  YI_D1925(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, kObserver10, ObserverRule::kAdopts, kIlluminantC,
                             kSpaceXYZ) {}
  bool calculate(const double* values, double* result) override;
};

/// Yellowness ASTM E313-73 (C/2°, from XYZ).
class YI_ASTM_E313_73 : public FixedIndexCalculator {
 public:
  YI_ASTM_E313_73(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kOnly, kIlluminantC,
                             kSpaceXYZ) {}
  bool calculate(const double* values, double* result) override;
};

/// Yellowness ASTM E313-96 under C (2303) or D65 (2304), from XYZ.
class YI_ASTM_E313_96 : public FixedIndexCalculator {
 public:
  YI_ASTM_E313_96(CalculateRoutine* routine, int itemId, int illuminant)
      : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kAdopts, illuminant,
                             kSpaceXYZ) {}
  bool acceptObserver(int observer) override;
  bool calculate(const double* values, double* result) override;
};

/// Yellowness DIN 6167 under C (2305) or D65 (2306), from XYZ.
class YI_DIN_6167 : public FixedIndexCalculator {
 public:
  YI_DIN_6167(CalculateRoutine* routine, int itemId, int illuminant)
      : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kAdopts, illuminant,
                             kSpaceXYZ) {}
  bool acceptObserver(int observer) override;
  bool calculate(const double* values, double* result) override;
};

/// Blue reflectance WB of ASTM E313 (C/2°, from XYZ).
class WB_E313 : public FixedIndexCalculator {
 public:
  WB_E313(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kOnly, kIlluminantC,
                             kSpaceXYZ) {}
  bool calculate(const double* values, double* result) override;
};

// ---- Tristimulus filter values -----------------------------------------------------------------

/// Rx, Ry, Rz under A (300x3), C (300x1) or D65 (300x2), from XYZ.
class RxRyRzBase : public FixedIndexCalculator {
 public:
  bool acceptObserver(int observer) override;
  bool calculate(const double* values, double* result) override;

 protected:
  RxRyRzBase(CalculateRoutine* routine, int itemId, int illuminant, int component);
  int m_component;
};

class RxRyRz_Rx : public RxRyRzBase {
 public:
  RxRyRz_Rx(CalculateRoutine* routine, int itemId, int illuminant)
      : RxRyRzBase(routine, itemId, illuminant, 0) {}
};
class RxRyRz_Ry : public RxRyRzBase {
 public:
  RxRyRz_Ry(CalculateRoutine* routine, int itemId, int illuminant)
      : RxRyRzBase(routine, itemId, illuminant, 1) {}
};
class RxRyRz_Rz : public RxRyRzBase {
 public:
  RxRyRz_Rz(CalculateRoutine* routine, int itemId, int illuminant)
      : RxRyRzBase(routine, itemId, illuminant, 2) {}
};

// ---- Spectral, depth and Y-based indices -------------------------------------------------------

/// Brightness TAPPI T452 (from the spectrum).
class Brightness_TAPPI : public FixedIndexCalculator {
 public:
  Brightness_TAPPI(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, 0, ObserverRule::kAny, kIlluminantNone,
                             kSpaceSpectrum) {}
  bool calculate(const double* values, double* result) override;
};

/// Brightness ISO 2470 (from the spectrum).
class Brightness_ISO : public FixedIndexCalculator {
 public:
  Brightness_ISO(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, 0, ObserverRule::kAny, kIlluminantNone,
                             kSpaceSpectrum) {}
  bool calculate(const double* values, double* result) override;
};

/// Standard depth (D65/10°, from L*C*h).
class StdDepth : public FixedIndexCalculator {
 public:
  StdDepth(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, kObserver10, ObserverRule::kOnly, kIlluminantD65,
                             kSpaceLCh) {}
  bool calculate(const double* values, double* result) override;
};

/// Y of XYZ under C (2901) or A (2902, any other id), 2°: the engine forms the opacity.
class Opacity : public FixedIndexCalculator {
 public:
  Opacity(CalculateRoutine* routine, int itemId, int illuminant)
      : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kOnly, illuminant,
                             kSpaceXYZ) {}
  bool calculate(const double* values, double* result) override;
};

/// Y of XYZ under A (2911) or C (2912), 2°: the engine forms the haze.
class Haze : public FixedIndexCalculator {
 public:
  Haze(CalculateRoutine* routine, int itemId, int illuminant)
      : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kOnly, illuminant,
                             kSpaceXYZ) {}
  bool calculate(const double* values, double* result) override;
};

/// The Munsell value of the C/2° notation: the engine forms the Adams-Nickerson items.
class AdamsNickerson : public FixedIndexCalculator {
 public:
  AdamsNickerson(CalculateRoutine* routine, int itemId)
      : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kAdopts, kIlluminantC,
                             kSpaceMunsellC) {}
  bool calculate(const double* values, double* result) override;
};

/// Status A (303x) and Status T (304x) densities of ISO 5-3, blue, green, red.
class Density : public FixedIndexCalculator {
 public:
  Density(CalculateRoutine* routine, int itemId);
  bool calculate(const double* values, double* result) override;

 private:
  char m_status;
  int m_component;
};

// ---- Skin components (from the reflectance at 500-700 nm) ---------------------------------------

class SkinComponent : public FixedIndexCalculator {
 public:
  enum class Component { kMelanin, kOxHemoglobin, kReHemoglobin, kHemoglobin, kSO2 };
  bool calculate(const double* values, double* result) override;

 protected:
  SkinComponent(CalculateRoutine* routine, int itemId, Component component)
      : FixedIndexCalculator(routine, itemId, 0, ObserverRule::kAny, kIlluminantNone,
                             kSpaceSpectrum),
        m_component(component) {}
  Component m_component;
};

class Melanin : public SkinComponent {
 public:
  Melanin(CalculateRoutine* routine, int itemId)
      : SkinComponent(routine, itemId, Component::kMelanin) {}
};
class OxHemoglobin : public SkinComponent {
 public:
  OxHemoglobin(CalculateRoutine* routine, int itemId)
      : SkinComponent(routine, itemId, Component::kOxHemoglobin) {}
};
class ReHemoglobin : public SkinComponent {
 public:
  ReHemoglobin(CalculateRoutine* routine, int itemId)
      : SkinComponent(routine, itemId, Component::kReHemoglobin) {}
};
class Hemoglobin : public SkinComponent {
 public:
  Hemoglobin(CalculateRoutine* routine, int itemId)
      : SkinComponent(routine, itemId, Component::kHemoglobin) {}
};
class SO2 : public SkinComponent {
 public:
  SO2(CalculateRoutine* routine, int itemId) : SkinComponent(routine, itemId, Component::kSO2) {}
};

// ---- Indices of a sample against its target
// ------------------------------------------------------

/// A difference index with a fixed illuminant and space and one of the observer rules.
class FixedDiffCalculator : public IndexDiffCalculator {
 public:
  FixedDiffCalculator(CalculateRoutine* routine, int itemId, int observer, bool adopts,
                      int illuminant, int space)
      : IndexDiffCalculator(routine, itemId),
        m_observer(observer),
        m_adopts(adopts),
        m_illuminant(illuminant),
        m_space(space) {}
  bool acceptObserver(int observer) override;
  int getObserver() override { return m_observer; }
  int getIlluminant() override { return m_illuminant; }
  int getColorSpace() override { return m_space; }

 protected:
  int m_observer;
  bool m_adopts;
  int m_illuminant;
  int m_space;
};

/// Staining-scale rating of ISO 105-A04 under C/2° (-4231) or D65/10° (-4232), from L*a*b*.
class StainTest : public FixedDiffCalculator {
 public:
  StainTest(CalculateRoutine* routine, int itemId, int illuminant)
      : FixedDiffCalculator(routine, itemId, illuminant == kIlluminantC ? kObserver2 : kObserver10,
                            false, illuminant, kSpaceLab) {}
  bool calculate(const double* sample, const double* target, double* result) override;
};

/// Continuous grey-scale rating of ISO 105-A05 under C (-4241) or D65 (-4242), from L*C*h.
class GreyScale : public FixedDiffCalculator {
 public:
  GreyScale(CalculateRoutine* routine, int itemId, int illuminant)
      : FixedDiffCalculator(routine, itemId, kObserver2, true, illuminant, kSpaceLCh) {}
  bool calculate(const double* sample, const double* target, double* result) override;
};

/// Grey-scale rating in half steps (ISO 105-A05) under C (-4245) or D65 (-4246).
class GreyScaleRating : public FixedDiffCalculator {
 public:
  GreyScaleRating(CalculateRoutine* routine, int itemId, int illuminant)
      : FixedDiffCalculator(routine, itemId, kObserver2, true, illuminant, kSpaceLCh) {}
  bool calculate(const double* sample, const double* target, double* result) override;
};

/// NC value (-4251, -4253) and its grade (-4252, -4254); C/2° or D65/10°, from L*C*h.
class NC : public FixedDiffCalculator {
 public:
  NC(CalculateRoutine* routine, int itemId, int observer);
  bool calculate(const double* sample, const double* target, double* result) override;

 private:
  double m_white[3];
};

/// Ns value (-4261, -4263) and its grade (-4262, -4264); C/2° or D65/10°, from L*C*h.
class Ns : public FixedDiffCalculator {
 public:
  Ns(CalculateRoutine* routine, int itemId, int observer);
  bool calculate(const double* sample, const double* target, double* result) override;

 private:
  double m_white[3];
};

}  // namespace tintrate
