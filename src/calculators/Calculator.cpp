// The index calculators' observer rules and calculate() bodies: each calls one formula of
// CalculateRoutine and returns true exactly when that formula reports success.
#include "calculators/Calculator.h"

#include "refdata/tables/BuiltinWeightingTables.h"
#include "routines/MelaninCalc.h"
#include "tintrate/ItemTypes.h"

namespace tintrate {

namespace {

// The white point of the built-in weighting table of D65 for an observer (ASTM E308): the white
// of the CIE whiteness, and of the NC and Ns grading formulas under the 10° observer.
const double* d65White(int observer) {
  // Any observer other than kObserver2 gets the 10° table, so a caller must have settled the
  // observer beforehand.
  const tables::BuiltinWeighting* t =
      observer == kObserver2 ? tables::kBuiltinWeighting2deg : tables::kBuiltinWeighting10deg;
  // Illuminant codes count from 1 while the table rows count from 0, hence the subtraction.
  return t[kIlluminantD65 - 1].white;
}

// The NC and Ns grading formulas under the 2° observer use a white point of their own (it is not
// the white of the C/2° weighting table, 98.074, 100, 118.232).
constexpr double kNcWhite2[3] = {98.072, 100.0, 118.225};
// Only the 2° case has its own white; the 10° case shares the table white used by the CIE
// whiteness, so a change to that table row also moves the NC and Ns values.
const double* ncWhite(int observer) {
  return observer == kObserver2 ? kNcWhite2 : d65White(observer);
}

// Berger whiteness coefficients: single-precision constants widened to double.
constexpr double kBerger2[2] = {static_cast<double>(3.4f), static_cast<double>(3.895f)};
// The f suffix matters: 3.448f widened to double is not the double 3.448 but differs from it by
// less than 1e-6. Dropping the suffix would change the low digits of the results.
constexpr double kBerger10[2] = {static_cast<double>(3.448f), static_cast<double>(3.904f)};

// Codes other than A, C and D50 fall through to D65, so an unlisted illuminant is not reported as
// an error but computed as D65.
CalculateRoutine::illuminant_t illuminantType(int illuminant) {
  switch (illuminant) {
    case kIlluminantA:
      return CalculateRoutine::ILLUMINANT_A;
    case kIlluminantC:
      return CalculateRoutine::ILLUMINANT_C;
    case kIlluminantD50:
      return CalculateRoutine::ILLUMINANT_D50;
    default:
      return CalculateRoutine::ILLUMINANT_D65;
  }
}

}  // namespace

// Besides answering, this can change state: under kAdopts the observer is stored, and calculate()
// bodies that read m_observer then use it. Under kOnly the stored observer stays fixed and a
// different one is refused; kAny accepts without storing, so m_observer keeps its earlier value.
bool FixedIndexCalculator::acceptObserver(int observer) {
  switch (m_rule) {
    case ObserverRule::kAdopts:
      m_observer = observer;
      return true;
    case ObserverRule::kOnly:
      return observer == m_observer;
    case ObserverRule::kAny:
      return true;
    case ObserverRule::kNever:
      return false;
  }
  // Reached only when m_rule holds none of the four values above; the observer is then refused.
  return false;
}

// An adopting calculator takes over whatever observer it is offered, and the last one offered
// wins. Otherwise the observer given at construction is the only one accepted.
bool FixedDiffCalculator::acceptObserver(int observer) {
  if (m_adopts) {
    m_observer = observer;
    return true;
  }
  return observer == m_observer;
}

// ---- Whiteness and tint ------------------------------------------------------------------------

bool WI_CIE::whitenessAndTint(const double* yxy, double* out) {
  // The formula compares the specimen with the white in the same coordinates, so the table's XYZ
  // white is first converted to Yxy. It is looked up on each call because the observer may have
  // been adopted since the previous one.
  const double* white = d65White(m_observer);
  double whiteYxy[3] = {0.0, 0.0, 0.0};
  m_routine->Cal_Yxy(white, whiteYxy);
  // The formula takes the observer as a flag: 0 for 2°, 1 for anything else.
  const char flag = m_observer == kObserver2 ? 0 : 1;
  return m_routine->Cal_WIc(yxy, whiteYxy, flag, out) != 0;
}

// One computation yields both figures, whiteness in out[0] and tint in out[1]. The local array
// keeps the caller's result untouched when the formula fails.
bool WI_CIE::calculate(const double* values, double* result) {
  double out[2] = {0.0, 0.0};
  if (!whitenessAndTint(values, out)) return false;
  *result = out[0];
  return true;
}

// Runs the joint computation and keeps the second output, so tint fails exactly when the formula
// behind it does.
bool Tint_CIE::calculate(const double* values, double* result) {
  double out[2] = {0.0, 0.0};
  if (!whitenessAndTint(values, out)) return false;
  *result = out[1];
  return true;
}

bool WI_ASTM_E313_96::whitenessAndTint(const double* yxy, double* out) {
  return m_routine->Cal_WI_ASTM_E313_96(yxy, observerType(), illuminantType(m_illuminant), out) !=
         0;
}

bool WI_ASTM_E313_96::calculate(const double* values, double* result) {
  double out[2] = {0.0, 0.0};
  if (!whitenessAndTint(values, out)) return false;
  *result = out[0];
  return true;
}

bool Tint_ASTM_E313_96::calculate(const double* values, double* result) {
  double out[2] = {0.0, 0.0};
  if (!whitenessAndTint(values, out)) return false;
  *result = out[1];
  return true;
}

bool WI_ASTM::calculate(const double* values, double* result) {
  return m_routine->Cal_WIa(values, result) != 0;
}

bool WI_Hunter::calculate(const double* values, double* result) {
  return m_routine->Cal_WI_Hunter(values, result) != 0;
}

bool WI_TAUBE::calculate(const double* values, double* result) {
  return m_routine->Cal_WI_TAUBE(values, result) != 0;
}

bool WI_STENSBY::calculate(const double* values, double* result) {
  return m_routine->Cal_WI_STENSBY(values, result) != 0;
}

bool WI_BERGER::calculate(const double* values, double* result) {
  // The pair must match the observer: 3.4 and 3.895 for 2°, 3.448 and 3.904 otherwise.
  const double* c = m_observer == kObserver2 ? kBerger2 : kBerger10;
  return m_routine->Cal_WIb(values, result, c[0], c[1]) != 0;
}

// The item code may arrive negated; the base class is given its absolute value, so calculate() can
// compare m_itemId with the positive code. Only the 10° observer is accepted.
WI_Ganz::WI_Ganz(CalculateRoutine* routine, int itemId)
    : FixedIndexCalculator(routine, itemId < 0 ? -itemId : itemId, kObserver10, ObserverRule::kOnly,
                           kIlluminantD65, kSpaceYxy) {}

// Reads exactly seven values, so the array must hold at least that many. They are copied, and the
// caller's array need not outlive the call.
void WI_Ganz::setParameters(const double* parameters) {
  for (int i = 0; i < 7; ++i) m_parameters[i] = parameters[i];
}

bool WI_Ganz::calculate(const double* values, double* result) {
  double out[2] = {0.0, 0.0};
  // A single call fills both outputs; the item code then decides between tint in out[1] and
  // whiteness in out[0].
  if (m_routine->Cal_WI_Ganz(values, m_parameters, out) == 0) return false;
  *result = m_itemId == codes::kTintGanz ? out[1] : out[0];
  return true;
}

// ---- Yellowness and blue reflectance -----------------------------------------------------------

bool YI_D1925::calculate(const double* values, double* result) {
  return m_routine->Cal_YId(values, result) != 0;
}

bool YI_ASTM_E313_73::calculate(const double* values, double* result) {
  return m_routine->Cal_YIe(values, result) != 0;
}

// Adopts the observer while it is still 2°; afterwards only the adopted observer.
bool YI_ASTM_E313_96::acceptObserver(int observer) {
  // The order of calls counts: from 2°, offering 10° is accepted and stored, after which offering
  // 2° again is refused.
  if (m_observer == kObserver2) {
    m_observer = observer;
    return true;
  }
  return observer == m_observer;
}

bool YI_ASTM_E313_96::calculate(const double* values, double* result) {
  // Unlike illuminantType(), this knows only two cases: everything except C is computed as D65.
  const auto illuminant = m_illuminant == kIlluminantC ? CalculateRoutine::ILLUMINANT_C
                                                       : CalculateRoutine::ILLUMINANT_D65;
  return m_routine->Cal_YI_ASTM_E313_96(values, observerType(), illuminant, result) != 0;
}

// Under D65 any observer is adopted; under C only the 2° observer is accepted.
bool YI_DIN_6167::acceptObserver(int observer) {
  // Under D65 the observer can be switched back and forth, because each offer replaces the stored
  // one.
  if (m_illuminant == kIlluminantD65) {
    m_observer = observer;
    return true;
  }
  return observer == m_observer;
}

bool YI_DIN_6167::calculate(const double* values, double* result) {
  const auto illuminant = m_illuminant == kIlluminantC ? CalculateRoutine::ILLUMINANT_C
                                                       : CalculateRoutine::ILLUMINANT_D65;
  return m_routine->Cal_YI_DIN6167(values, observerType(), illuminant, result) != 0;
}

bool WB_E313::calculate(const double* values, double* result) {
  return m_routine->Cal_WB(values, result) != 0;
}

// ---- Tristimulus filter values -----------------------------------------------------------------

RxRyRzBase::RxRyRzBase(CalculateRoutine* routine, int itemId, int illuminant, int component)
    : FixedIndexCalculator(routine, itemId, kObserver2, ObserverRule::kAdopts, illuminant,
                           kSpaceXYZ),
      m_component(component) {}

// Under A and D65 any observer is adopted; under C only the 2° observer is accepted.
bool RxRyRzBase::acceptObserver(int observer) {
  // The illuminant decides here, not the kAdopts rule handed to the base class. The constructor
  // starts the observer at 2°, and no other branch changes it, which is why C stays at 2°.
  if (m_illuminant == kIlluminantA || m_illuminant == kIlluminantD65) {
    m_observer = observer;
    return true;
  }
  return observer == m_observer;
}

bool RxRyRzBase::calculate(const double* values, double* result) {
  double out[3] = {0.0, 0.0, 0.0};
  // The three filter values are computed together and m_component selects one, so it must be 0, 1
  // or 2.
  if (m_routine->Cal_RxRyRz(values, observerType(), illuminantType(m_illuminant), out) == 0) {
    return false;
  }
  *result = out[m_component];
  return true;
}

// ---- Spectral, depth and Y-based indices -------------------------------------------------------

bool Brightness_TAPPI::calculate(const double* values, double* result) {
  return m_routine->Cal_Brightness_TAPPI(values, result) != 0;
}

bool Brightness_ISO::calculate(const double* values, double* result) {
  return m_routine->Cal_Brightness_ISO(values, result) != 0;
}

bool StdDepth::calculate(const double* values, double* result) {
  return m_routine->Cal_StdDepth(values, result) != 0;
}

// No formula runs: the second input value is the index itself, and the call always succeeds.
bool Opacity::calculate(const double* values, double* result) {
  *result = values[1];
  return true;
}

bool Haze::calculate(const double* values, double* result) {
  *result = values[1];
  return true;
}

bool AdamsNickerson::calculate(const double* values, double* result) {
  *result = values[1];
  return true;
}

// The item code carries two choices: codes from kDensityStatusTBlue upwards select status T and
// lower ones status A, while the last decimal digit selects the component. A last digit of 1, 2 or
// 3 gives index 0, 1 or 2.
Density::Density(CalculateRoutine* routine, int itemId)
    : FixedIndexCalculator(routine, itemId, 0, ObserverRule::kNever, kIlluminantNone,
                           kSpaceSpectrum),
      m_status(itemId >= codes::kDensityStatusTBlue ? 'T' : 'A'),
      m_component((itemId % 10) - 1) {
  // A last digit of 0 gives -1 and one of 4 gives 3; both fall back to component 0, which keeps
  // the index into out within its three elements.
  if (m_component < 0 || m_component > 2) m_component = 0;
}

bool Density::calculate(const double* values, double* result) {
  double out[3] = {0.0, 0.0, 0.0};
  if (m_routine->Cal_Status(m_status, values, out) == 0) return false;
  *result = out[m_component];
  return true;
}

// ---- Indices of a sample against its target
// ------------------------------------------------------

bool StainTest::calculate(const double* sample, const double* target, double* result) {
  return m_routine->Cal_StainTest(sample, target, result) != 0;
}

bool GreyScale::calculate(const double* sample, const double* target, double* result) {
  return m_routine->Cal_GreyScale(sample, target, result) != 0;
}

bool GreyScaleRating::calculate(const double* sample, const double* target, double* result) {
  return m_routine->Cal_GreyScale_Rating(sample, target, result) != 0;
}

// The observer fixes the illuminant and the white together: 2° goes with C, anything else with
// D65. Adoption is switched off, since a later change of observer would leave m_white belonging to
// the old one.
NC::NC(CalculateRoutine* routine, int itemId, int observer)
    : FixedDiffCalculator(routine, itemId, observer, false,
                          observer == kObserver2 ? kIlluminantC : kIlluminantD65, kSpaceLCh) {
  const double* white = ncWhite(observer);
  for (int i = 0; i < 3; ++i) m_white[i] = white[i];
}

// The codes are matched in negated form, so a positive item code ends in the default branch and
// fails. The target goes to the formula first and the sample second, the reverse of this method's
// own parameters.
bool NC::calculate(const double* sample, const double* target, double* result) {
  switch (m_itemId) {
    case -codes::kNc2:
    case -codes::kNc10:
      return m_routine->Cal_NC(target, sample, result, m_white) != 0;
    case -codes::kNcGrade2:
    case -codes::kNcGrade10: {
      // A grade takes two steps: the NC value goes into a local, and only a successful one is
      // converted. If the first step fails, the result is set to the invalid value explicitly.
      double value = kInvalidValue;
      if (m_routine->Cal_NC(target, sample, &value, m_white) == 0) {
        *result = kInvalidValue;
        return false;
      }
      return m_routine->Cal_NC_Grade(value, result) != 0;
    }
    default:
      return false;
  }
}

Ns::Ns(CalculateRoutine* routine, int itemId, int observer)
    : FixedDiffCalculator(routine, itemId, observer, false,
                          observer == kObserver2 ? kIlluminantC : kIlluminantD65, kSpaceLCh) {
  const double* white = ncWhite(observer);
  for (int i = 0; i < 3; ++i) m_white[i] = white[i];
}

// Follows the same scheme as NC::calculate, with negated codes and the target passed before the
// sample.
bool Ns::calculate(const double* sample, const double* target, double* result) {
  switch (m_itemId) {
    case -codes::kNs2:
    case -codes::kNs10:
      return m_routine->Cal_Ns(target, sample, result, m_white) != 0;
    case -codes::kNsGrade2:
    case -codes::kNsGrade10: {
      double value = kInvalidValue;
      if (m_routine->Cal_Ns(target, sample, &value, m_white) == 0) {
        *result = kInvalidValue;
        return false;
      }
      // The grade uses the same Cal_NC_Grade conversion as NC, so a change to that routine affects
      // both classes.
      return m_routine->Cal_NC_Grade(value, result) != 0;
    }
    default:
      return false;
  }
}

}  // namespace tintrate

namespace tintrate {

// ---- Skin components
// -----------------------------------------------------------------------------

// The fit runs on the 21 reflectances from 500 nm (index 14) to 700 nm (index 34); a spectrum
// with no absorbance there (a reflectance <= 0) gives no value.
bool SkinComponent::calculate(const double* values, double* result) {
  // Turns a wavelength into an index at 10 nm per step: 500 nm is 14 steps above the start of the
  // spectrum. The input must therefore reach at least index 34.
  constexpr int kFirstIndex = (skin::kFirstWavelength - CalculateRoutine::MIN_WAVELENGTH) / 10;
  double buffer[skin::kSampleCount];
  for (int i = 0; i < skin::kSampleCount; ++i) buffer[i] = values[kFirstIndex + i];
  // The fit object is local, so nothing carries over between specimens; Compute must succeed
  // before its getters are read.
  CMelaninCalc fit;
  if (!fit.Compute(buffer, skin::kSampleCount)) return false;
  // Starting from the invalid value makes a component that matches no case fail at the check
  // below.
  double value = kInvalidValue;
  switch (m_component) {
    case Component::kMelanin:
      value = fit.GetMelanin();
      break;
    case Component::kOxHemoglobin:
      value = fit.GetOxHemoglobin();
      break;
    case Component::kReHemoglobin:
      value = fit.GetReHemoglobin();
      break;
    case Component::kHemoglobin:
      value = fit.GetHemoglobin();
      break;
    case Component::kSO2:
      value = fit.GetSO2();
      break;
  }
  // The result is written only past this point, so a component without a value leaves the caller's
  // variable as it was.
  if (value == kInvalidValue) return false;
  *result = value;
  return true;
}

}  // namespace tintrate
