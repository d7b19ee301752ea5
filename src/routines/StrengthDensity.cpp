// Colour strength, standard depth, reflection density, ȳ-weighted difference and triangle area.
//
// Reflectance values are in units of 0.001 % (100 % = 100000); r is the fraction value·0.00001.
// - Kubelka-Munk function: K/S = KM(r) = (1 − r)² / (2·r). Colour strength of a sample against
//   its target (ISO 105-J02 / AATCC 182 style): S = 100·KM(r_sample)/KM(r_target) at the target's
//   wavelength of maximum absorption (minimum reflectance, 420–680 nm), at a chosen wavelength, or
//   as 100·ΣKM(sample)/ΣKM(target) over 420–680 nm (apparent strength).
// - Strength from tristimulus values: 100·Xs/Xt, 100·Ys/Yt, 100·Zs/Zt, 100·ΣXYZs/ΣXYZt; with
//   "pseudo" tristimulus values the K/S spectra are integrated with the weighting table instead.
// - 1/1 standard depth (ISO 105-A06): per hue segment t = h − h0,
//     k = (c0 + c1·t + c2·t² + c3·t³)·C*,  value = 6·exp(−k/6) + k + 20.4.
// - ISO 5-3 Status A and Status T reflection densities: D = −log10 Σ w(λ)·R(λ), the weights of each
//   channel normalised so that a 100 % reflector gives D = 0.
// - Weighted ȳ difference G = 0.227·Σ (A − B)·ȳ with A, B in percent.
// - Triangle area by Heron's formula, A = √(s·(s − d1)·(s − d2)·(s − d3)), s = (d1 + d2 + d3)/2.
#include <array>
#include <cfloat>
#include <cmath>

#include "routines/tables/StandardDepthSegments.h"
#include "routines/tables/StatusDensityWeights.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/ItemTypes.h"

namespace {

constexpr double kReflToFraction = 0.00001;  // 0.001 % units to a fraction
constexpr double kFullScale = 100000.0;      // 100 % in 0.001 % units
constexpr double kZeroThreshold = 1e-37;     // a divisor below this counts as zero
constexpr double kGrossLimit = 2000.0;       // largest meaningful weighted ȳ difference
constexpr double kGrossFactor = 0.227;

bool isFinite(double v) { return std::isfinite(v); }

// Kubelka-Munk K/S of a reflectance fraction.
double km(double r) { return (1.0 - r) * (1.0 - r) / (2.0 * r); }

// 100·KM(sample)/KM(target) at index k; false when a reflectance ≤ 0, KM(target) ≤ 0 or the
// ratio is not finite.
bool strengthAt(const double* target, const double* sample, int k, double* strength) {
  if (!(sample[k] > 0.0) || !(target[k] > 0.0)) return false;
  const double kmTarget = km(target[k] * kReflToFraction);
  if (!(kmTarget > 0.0)) return false;
  const double s = km(sample[k] * kReflToFraction) * 100.0 / kmTarget;
  if (!isFinite(s)) return false;
  *strength = s;
  return true;
}

// Index of the target's smallest reflectance in 420..680 nm; a tie keeps the shorter wavelength.
int maximumAbsorptionIndex(const double* target) {
  int best = CalculateRoutine::INDEX_REFL_420;
  for (int k = CalculateRoutine::INDEX_REFL_420 + 1; k <= CalculateRoutine::INDEX_REFL_680; ++k) {
    if (target[k] < target[best]) best = k;
  }
  return best;
}

// Kubelka-Munk spectrum divided by 100000, the input of the pseudo-tristimulus integration.
bool kmSpectrum(const double* refl, double* out) {
  for (int k = 0; k < CalculateRoutine::MAX_REFL_INDEX; ++k) {
    if (!(refl[k] > 0.0)) return false;
    const double a = 1.0 - refl[k] / kFullScale;
    out[k] = a * a / ((refl[k] * 2.0 / kFullScale) * kFullScale);
  }
  return true;
}

// Euclidean distance in the plane of components 1 and 2 of two triples.
double distance(const double* p, const double* q) {
  const double d1 = p[1] - q[1];
  const double d2 = p[2] - q[2];
  return std::sqrt(d1 * d1 + d2 * d2);
}

}  // namespace

// Strength (%) at the wavelength of maximum absorption of the target, 420–680 nm.
short CalculateRoutine::Cal_Strength_max(const double* target, const double* sample,
                                         double* value) {
  return strengthAt(target, sample, maximumAbsorptionIndex(target), value) ? 1 : 0;
}

// Wavelength (nm) of maximum absorption of the target, 420–680 nm.
short CalculateRoutine::Cal_Strength_max_Wavelength(const double* target, const double* sample,
                                                    double* value) {
  const int k = maximumAbsorptionIndex(target);
  double strength = 0.0;
  if (!strengthAt(target, sample, k, &strength)) return 0;
  *value = MIN_WAVELENGTH + 10.0 * k;
  return 1;
}

// Strength (%) at reflectance index 0..42 (360–780 nm).
short CalculateRoutine::Cal_Strength_user(const double* target, const double* sample, int index,
                                          double* value) {
  if (index < 0 || index >= MAX_REFL_INDEX) return 0;
  return strengthAt(target, sample, index, value) ? 1 : 0;
}

// Apparent strength (%) summed over 420–680 nm.
short CalculateRoutine::Cal_Strength_apparent(const double* target, const double* sample,
                                              double* value) {
  double sumSample = 0.0;
  double sumTarget = 0.0;
  bool complete = true;
  for (int k = INDEX_REFL_420; k <= INDEX_REFL_680; ++k) {
    if (!(sample[k] > 0.0) || !(target[k] > 0.0)) {
      complete = false;
      break;
    }
    sumSample += km(sample[k] * kReflToFraction);
    sumTarget += km(target[k] * kReflToFraction);
  }
  if (!(sumTarget > 0.0)) return 0;
  const double s = 100.0 * sumSample / sumTarget;
  if (!isFinite(s)) return 0;
  *value = s;
  return complete ? 1 : 0;
}

// Strength (%) from the tristimulus values of target and sample.
short CalculateRoutine::Cal_Strength_XYZ(const double* xyzTarget, const double* xyzSample,
                                         double* out4) {
  const double sumTarget = xyzTarget[0] + xyzTarget[1] + xyzTarget[2];
  if (!(sumTarget > FLT_MIN)) return 0;
  short status = 1;
  for (int i = 0; i < 3; ++i) {
    // A component whose target value is not positive (or whose ratio overflows) is not written.
    const double s = xyzSample[i] / xyzTarget[i] * 100.0;
    if (xyzTarget[i] > 0.0 && isFinite(s)) {
      out4[i] = s;
    } else {
      status = 0;
    }
  }
  const double total = 100.0 * (xyzSample[0] + xyzSample[1] + xyzSample[2]) / sumTarget;
  if (!isFinite(total)) return 0;
  out4[3] = total;
  return status;
}

// Strength (%) from Kubelka-Munk spectra integrated with a weighting table. Every division by
// zero is reported by status 0 before anything is written.
short CalculateRoutine::Cal_Strength_PseudoXYZ(const double* target, const double* sample,
                                               const double table[3][43], double* out4) {
  std::array<double, MAX_REFL_INDEX> kmTarget{};
  std::array<double, MAX_REFL_INDEX> kmSample{};
  if (!kmSpectrum(target, kmTarget.data()) || !kmSpectrum(sample, kmSample.data())) return 0;
  double pt[3] = {};
  double ps[3] = {};
  if (Cal_XYZ(table, kmTarget.data(), pt) == 0 || Cal_XYZ(table, kmSample.data(), ps) == 0) {
    return 0;
  }
  // The target's X, Y and Z are all divisors (a zero Z, e.g. no reflectance where z̄ is non-zero,
  // fails like a zero X or Y).
  if (!(pt[0] >= kZeroThreshold) || !(pt[1] >= kZeroThreshold) || !(pt[2] >= kZeroThreshold)) {
    return 0;
  }
  double result[4];
  for (int i = 0; i < 3; ++i) result[i] = ps[i] * 100.0 / pt[i];
  result[3] = 100.0 * (ps[0] + ps[1] + ps[2]) / (pt[0] + pt[1] + pt[2]);
  for (double v : result) {
    if (!isFinite(v)) return 0;
  }
  for (int i = 0; i < 4; ++i) out4[i] = result[i];
  return 1;
}

// ISO 105-A06 1/1 standard-depth value from L*C*h, hue 0–360°.
short CalculateRoutine::Cal_StdDepth(const double* lch, double* value) {
  const double h = lch[2];
  const tintrate::standard_depth::Segment* segment = nullptr;
  for (const auto& s : tintrate::standard_depth::kSegments) {
    if (h <= s.hMax) {
      segment = &s;
      break;
    }
  }
  if (segment == nullptr) return 0;  // hue above 360° or not a number
  const double t = h - segment->h0;
  const double k = (((segment->c3 * t + segment->c2) * t + segment->c1) * t + segment->c0) * lch[1];
  const double v = 6.0 * std::exp(k / -6.0) + k + 20.4;
  if (!isFinite(v)) return 0;
  *value = v;
  return 1;
}

// ISO 5-3 Status A or Status T reflection densities (blue, green, red) of a 360–780 nm spectrum.
short CalculateRoutine::Cal_Status(char status, const double* refl, double* out3) {
  const double(*weights)[tintrate::status_density::kCount] = nullptr;
  if (status == 'A') {
    weights = tintrate::status_density::kStatusA;
  } else if (status == 'T') {
    weights = tintrate::status_density::kStatusT;
  } else {
    return 0;
  }
  short result = 1;
  for (int row = 0; row < 3; ++row) {
    double s = 0.0;
    for (int k = 0; k < MAX_REFL_INDEX; ++k) s += weights[row][k] * refl[k];
    if (s < 0.0) s = 0.0;
    const double density = -std::log10(s);
    // No reflected light in the channel: the density is infinite and cannot be given.
    if (isFinite(density)) {
      out3[row] = density;
    } else {
      out3[row] = tintrate::kInvalidValue;
      result = 0;
    }
  }
  return result;
}

// ȳ-weighted difference of two spectra (percent); valid up to 2000.
short CalculateRoutine::Cal_Gross(const double table[3][43], const double* refl1,
                                  const double* refl2, double* value) {
  double sum = 0.0;
  for (int k = 0; k < MAX_REFL_INDEX; ++k)
    sum += (refl1[k] / 1000.0 - refl2[k] / 1000.0) * table[1][k];
  const double g = kGrossFactor * sum;
  if (!(g <= kGrossLimit)) {  // also catches a NaN sum
    *value = tintrate::kInvalidValue;
    return 0;
  }
  *value = g < 0.0 ? 0.0 : g;
  return 1;
}

// Area of the triangle spanned by components 1 and 2 of three triples (Heron's formula).
short CalculateRoutine::Cal_Square(const double* p1, const double* p2, const double* p3,
                                   double* area) {
  const double d1 = distance(p1, p2);
  const double d2 = distance(p2, p3);
  const double d3 = distance(p3, p1);
  bool triangle = !(d1 + d2 <= d3) && !(d3 + d2 <= d1) && !(d3 + d1 <= d2);
  double a = 0.0;
  if (triangle) {
    const double s = (d1 + d2 + d3) / 2.0;
    a = std::sqrt(s * (s - d1) * (s - d2) * (s - d3));
    triangle = isFinite(a);
  }
  if (!triangle) {
    *area = tintrate::kInvalidValue;
    return 0;
  }
  *area = a;
  return 1;
}
