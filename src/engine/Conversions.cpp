// Direct conversions that touch neither the specimen data nor the cache: the inverse conversions
// to XYZ (CIE 15) under a condition or with the table loaded by setObsIll, and the quick
// conversion of one measurement into a flat list of 15 values.
#include <algorithm>
#include <cmath>

#include "engine/CalculateManager.h"
#include "refdata/ColourMatchingFunctions.h"

using tintrate::kInvalidValue;
using tintrate::engine::kConditionCount;
using tintrate::engine::kGridPoints;
using tintrate::engine::kReflectance;
using tintrate::engine::kSpectrum401;
using tintrate::engine::kSpectrumPoints;
using tintrate::engine::resampleOntoGrid;

namespace {

// Positions in the quick-conversion list (getCalculateData order).
constexpr int kXyzAt = 0;     // 1001 … 1003
// Each block of three starts where the one before it ends, so the last one fills 12 to 14 of the
// kConversionCount (15) values. A further block needs a higher count, or storeConversion would
// write past m_conversion.
constexpr int kLabAt = 3;     // 1101 … 1103
constexpr int kHunterAt = 6;  // 1601 … 1603
constexpr int kYxyAt = 9;     // 1301 … 1303
constexpr int kLuvAt = 12;    // 1501 … 1503

// One bad component rejects the whole triple. The invalid value is compared explicitly, apart from
// the test for NaN and infinity.
bool finiteTriple(const double* v) {
  return std::all_of(v, v + 3, [](double x) { return x != kInvalidValue && std::isfinite(x); });
}

// Runs `conversion` into a temporary XYZ and copies that into `xyz` only when the routine
// succeeded with three finite values other than the invalid value; otherwise false and `xyz` is
// left as it was (the inverse cube of a far-out L*a*b*, for one, overflows).
template <typename Conversion>
bool deliver(Conversion&& conversion, double* xyz) {
  // Prefilled so that a routine which reports success but leaves a component unwritten is still
  // rejected. Because the routine writes here and not to `xyz`, a caller may pass the same array
  // as input and output.
  double result[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  if (conversion(result) == 0 || !finiteTriple(result)) return false;
  std::copy(result, result + 3, xyz);
  return true;
}

}  // namespace

// The condition exists, has an illuminant, and matches the observer and illuminant given.
bool CalculateManager::conditionMatches(int condition, int observer, int illuminant) const {
  // The range test must come first: conditions count from 1 but the arrays from 0, so condition 0
  // would read index -1.
  if (condition < 1 || condition > kConditionCount) return false;
  const int c = condition - 1;
  // The observer is shared by the conditions, while each condition has its own illuminant. A
  // mismatch is refused because the callers go on to use the stored white point, which would
  // belong to another illuminant or observer.
  return m_settings.conditionSet(c) && observer == m_settings.observer &&
         illuminant == m_settings.illuminant[c];
}

bool CalculateManager::convertYxyToXYZ(double* yxy, double* xyz, const int& condition, int observer,
                                       const int& illuminant) {
  // The condition only decides whether the conversion runs. No white point enters it, so an
  // accepted call gives the same XYZ as the overload without a condition.
  if (yxy == nullptr || xyz == nullptr || !conditionMatches(condition, observer, illuminant)) {
    return false;
  }
  return deliver([&](double* out) { return m_routine->YxyToXYZ(yxy, out); }, xyz);
}

bool CalculateManager::convertLabToXYZ(double* lab, double* xyz, const int& condition, int observer,
                                       const int& illuminant) {
  if (lab == nullptr || xyz == nullptr || !conditionMatches(condition, observer, illuminant)) {
    return false;
  }
  // Safe to index only after conditionMatches has accepted the condition.
  const double* white = m_settings.condition[condition - 1].white;
  return deliver([&](double* out) { return m_routine->LabToXYZ(lab, out, white); }, xyz);
}

bool CalculateManager::convertLChToXYZ(double* lch, double* xyz, const int& condition, int observer,
                                       const int& illuminant) {
  if (lch == nullptr || xyz == nullptr || !conditionMatches(condition, observer, illuminant)) {
    return false;
  }
  double lab[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  const double* white = m_settings.condition[condition - 1].white;
  // L*C*h goes through L*a*b*. When the first step fails, the && skips the second and `xyz` keeps
  // its old content.
  return m_routine->LCHToLab(lch, lab) != 0 &&
         deliver([&](double* out) { return m_routine->LabToXYZ(lab, out, white); }, xyz);
}

bool CalculateManager::convertHLabToXYZ(double* hlab, double* xyz, const int& condition,
                                        int observer, const int& illuminant) {
  if (hlab == nullptr || xyz == nullptr || !conditionMatches(condition, observer, illuminant)) {
    return false;
  }
  const double* white = m_settings.condition[condition - 1].white;
  return deliver([&](double* out) { return m_routine->HLabToXYZ(hlab, out, white); }, xyz);
}

bool CalculateManager::convertYuvToXYZ(double* yuv, double* xyz, const int& condition, int observer,
                                       const int& illuminant) {
  if (yuv == nullptr || xyz == nullptr || !conditionMatches(condition, observer, illuminant)) {
    return false;
  }
  return deliver([&](double* out) { return m_routine->YuvToXYZ(yuv, out); }, xyz);
}

// Needs no white point, so it works before setObsIll has loaded a table.
bool CalculateManager::convertYxyToXYZ(double* yxy, double* xyz) {
  return yxy != nullptr && xyz != nullptr &&
         deliver([&](double* out) { return m_routine->YxyToXYZ(yxy, out); }, xyz);
}

bool CalculateManager::convertLabToXYZ(double* lab, double* xyz) {
  // Without a table loaded by setObsIll there is no white point to convert with.
  return lab != nullptr && xyz != nullptr && m_settings.conversionLoaded &&
         deliver(
             [&](double* out) {
               // This white point belongs to the separate conversion table, so the result can
               // differ from that of the overload with a condition.
               return m_routine->LabToXYZ(lab, out, m_settings.conversion.white);
             },
             xyz);
}

bool CalculateManager::convertHLabToXYZ(double* hlab, double* xyz) {
  return hlab != nullptr && xyz != nullptr && m_settings.conversionLoaded &&
         deliver(
             [&](double* out) {
               return m_routine->HLabToXYZ(hlab, out, m_settings.conversion.white);
             },
             xyz);
}

bool CalculateManager::convertYuvToXYZ(double* yuv, double* xyz) {
  return yuv != nullptr && xyz != nullptr &&
         deliver([&](double* out) { return m_routine->YuvToXYZ(yuv, out); }, xyz);
}

// Three results at `at`: the values, or the invalid value when they could not be computed.
void CalculateManager::storeConversion(int at, const double* values, bool ok) {
  // A block is stored whole or not at all: {50, NaN, 3} at position 3 puts the invalid value into
  // 3, 4 and 5.
  ok = ok && finiteTriple(values);
  for (int i = 0; i < 3; ++i) m_conversion[at + i] = ok ? values[i] : kInvalidValue;
}

void CalculateManager::setDataForCalculate(double* xyz) {
  // Cleared before the null test, so a null input leaves 15 invalid values and no results of an
  // earlier measurement.
  std::fill(std::begin(m_conversion), std::end(m_conversion), kInvalidValue);
  if (xyz == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    // XYZ is kept component by component, unlike the derived blocks: {20, infinity, 30} keeps 20
    // and 30, and the next test then leaves the other blocks invalid.
    m_conversion[kXyzAt + i] = std::isfinite(xyz[i]) ? xyz[i] : kInvalidValue;
  }
  if (!finiteTriple(xyz)) return;
  const double* white = m_settings.conversion.white;
  const bool loaded = m_settings.conversionLoaded;
  double lab[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  double hunter[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  double yxy[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  double luv[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  // The third argument runs the routine that fills `lab`. The second passes only the address, so
  // storeConversion sees the finished values whatever the order in which the arguments are
  // evaluated. With no table loaded the && skips the routine, and `white` is not used.
  storeConversion(kLabAt, lab, loaded && m_routine->Cal_Lab(xyz, lab, white) != 0);
  storeConversion(kHunterAt, hunter, loaded && m_routine->Cal_HLab(xyz, hunter, white) != 0);
  // The one derived block here that needs no white point: without a loaded table, only positions 0
  // to 2 and 9 to 11 can hold values.
  storeConversion(kYxyAt, yxy, m_routine->Cal_Yxy(xyz, yxy) != 0);
  storeConversion(kLuvAt, luv, loaded && m_routine->Cal_LuvD(xyz, luv, white) != 0);
}

bool CalculateManager::setDataForCalculate(std::vector<double>& data, const int& pitch,
                                           const int& start, const int& end, int kind) {
  // Input refused here leaves the previous list untouched, whereas every later failure has already
  // cleared it. A 401-value spectrum with 402 values keeps the old results; one with 400 passes
  // this test, clears the list and then fails.
  if (data.empty() || (kind == kSpectrum401 && data.size() > kSpectrumPoints)) return false;
  std::fill(std::begin(m_conversion), std::end(m_conversion), kInvalidValue);
  double xyz[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  bool ok = false;
  if (kind == kReflectance) {
    // Only a spectrum that reaches every grid point gives XYZ.
    double grid[kGridPoints] = {};
    // The weights are read only once resampling has succeeded and a table is loaded, so
    // reflectance data gives no XYZ before setObsIll.
    ok = resampleOntoGrid(data.data(), data.size(), pitch, start, end, grid) &&
         m_settings.conversionLoaded &&
         m_routine->Cal_XYZ(m_settings.conversion.weights, grid, xyz) != 0;
  } else if (kind == kSpectrum401) {
    if (data.size() == kSpectrumPoints) {
      double spectrum[kSpectrumPoints];
      std::copy(data.begin(), data.end(), spectrum);
      // Integrates with the built-in 2° functions, not the loaded table, so XYZ and Yxy are
      // available without setObsIll. L*a*b* and Hunter Lab still need its white point.
      ok = m_routine->Cal_XYZ_Rad(tintrate::cmf::kCie1931_2deg_380_780, spectrum, xyz) != 0;
    }
  } else {
    // An unknown kind also ends with a cleared list.
    return false;
  }
  ok = ok && finiteTriple(xyz);
  storeConversion(kXyzAt, xyz, ok);
  if (!ok) return false;
  const double* white = m_settings.conversion.white;
  const bool loaded = m_settings.conversionLoaded;
  double lab[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  double hunter[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  double yxy[3] = {kInvalidValue, kInvalidValue, kInvalidValue};
  storeConversion(kLabAt, lab, loaded && m_routine->Cal_Lab(xyz, lab, white) != 0);
  storeConversion(kHunterAt, hunter, loaded && m_routine->Cal_HLab(xyz, hunter, white) != 0);
  storeConversion(kYxyAt, yxy, m_routine->Cal_Yxy(xyz, yxy) != 0);
  // True promises a valid XYZ only; a derived block can still hold the invalid value, as L*a*b*
  // does when no table is loaded.
  return true;
}

// Replaces the content and size of `out` with the 15 values. The result is true even when they are
// all invalid, so callers must test the values themselves.
bool CalculateManager::getCalculateData(std::vector<double>& out) {
  out.assign(std::begin(m_conversion), std::end(m_conversion));
  return true;
}
