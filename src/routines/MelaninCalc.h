// CMelaninCalc: melanin, oxyhaemoglobin and reduced-haemoglobin amounts of skin from its
// reflectance between 500 nm and 700 nm.
//
// The absorbance A(λ) = log10(100/R(λ)) at the 21 wavelengths 500, 510, …, 700 nm is fitted by
// ordinary least squares with a free constant term,
//   A(λ) ≈ a + m·E_mel(λ) + o·E_oxy(λ) + r·E_red(λ),
// so that (m, o, r) = M·(cov(A, E_mel), cov(A, E_oxy), cov(A, E_red)) with M the inverse of the
// population covariance matrix (divisor 21) of the three absorption spectra. The amounts are
// dimensionless, on the scale of the absorption spectra; a common factor on all reflectances (the
// reflectance unit) changes none of them. Derived: haemoglobin = o + r, SO2 = 100·o/(o + r) (%).
//
// Internal class; an object lives on the stack for one computation.
#pragma once

#include <array>

namespace skin {

/// Reflectance samples the fit uses: 500 nm to 700 nm at 10 nm.
inline constexpr int kSampleCount = 21;
inline constexpr int kFirstWavelength = 500;  // nm of sample 0
inline constexpr int kStep = 10;              // nm between samples

/// Relative absorption of the three skin chromophores at one wavelength.
struct Absorption {
  double melanin;  // E_mel
  double oxy;      // E_oxy, oxyhaemoglobin
  double reduced;  // E_red, reduced (deoxy-) haemoglobin
};

/// Absorption spectra of melanin, oxyhaemoglobin and reduced haemoglobin, relative units, as
/// smoothed for the skin-colour fit (melanin falling steadily with wavelength; the haemoglobins
/// with their 540/576 nm (oxy) and 555 nm (reduced) Q bands and vanishing above 640 nm).
// E_mel, E_oxy, E_red  // nm
inline constexpr std::array<Absorption, kSampleCount> kAbsorption = {{
    {0.305, 0.05, 0.04},   // 500
    {0.28, 0.05, 0.05},    // 510
    {0.26, 0.06, 0.06},    // 520
    {0.24, 0.10, 0.08},    // 530
    {0.22, 0.13, 0.09},    // 540
    {0.21, 0.12, 0.12},    // 550
    {0.20, 0.08, 0.12},    // 560
    {0.19, 0.115, 0.105},  // 570
    {0.18, 0.135, 0.07},   // 580
    {0.17, 0.03, 0.06},    // 590
    {0.16, 0.01, 0.06},    // 600
    {0.15, 0.0, 0.04},     // 610
    {0.14, 0.0, 0.03},     // 620
    {0.13, 0.0, 0.02},     // 630
    {0.12, 0.0, 0.01},     // 640
    {0.12, 0.0, 0.0},      // 650
    {0.11, 0.0, 0.0},      // 660
    {0.11, 0.0, 0.0},      // 670
    {0.10, 0.0, 0.0},      // 680
    {0.10, 0.0, 0.0},      // 690
    {0.10, 0.0, 0.0},      // 700
}};

/// Fit matrix: the inverse of the population covariance matrix (divisor 21) of the three spectra
/// above, rows melanin, oxyhaemoglobin, reduced haemoglobin; columns E_mel, E_oxy, E_red. Held to
/// the twelve significant digits to which it was tabulated (an exact inversion of kAbsorption's
/// covariances agrees to that precision).
inline constexpr double kFitMatrix[3][3] = {
    {476.677697517776, -204.708270150163, -247.981652535485},
    {-204.708270150163, 1583.94104533753, -1478.80765882254},
    {-247.981652535485, -1478.80765882254, 2432.14427746278},
};

}  // namespace skin

class CMelaninCalc {
 public:
  CMelaninCalc() = default;
  virtual ~CMelaninCalc() = default;

  /// Fits the 21 reflectances at 500, 510, …, 700 nm (any unit, e.g. 0.001 % as the data store
  /// holds them). Returns false, and sets every amount to kInvalidValue, when count < 21 or a
  /// reflectance is ≤ 0, not finite or kInvalidValue (no absorbance exists there). Values beyond
  /// the 21st are never read.
  bool Compute(const double* values, int count);

  /// Fitted amounts (0 before Compute, kInvalidValue after a failed Compute).
  double GetMelanin() const { return m_melanin; }
  double GetOxHemoglobin() const { return m_oxyHemoglobin; }
  double GetReHemoglobin() const { return m_reHemoglobin; }
  /// Oxyhaemoglobin + reduced haemoglobin; kInvalidValue when the amounts are.
  double GetHemoglobin() const;
  /// Oxygen saturation 100·oxy/(oxy + reduced) in %; kInvalidValue when the amounts are invalid
  /// or oxy + reduced is exactly 0 (a spectrum flat from 500 nm to 700 nm).
  double GetSO2() const;

  /// Population covariance Σ(x − x̄)(y − ȳ)/n of two series of n values (n > 0).
  static double Covariance(const double* x, const double* y, int n);

 private:
  double m_melanin = 0.0;
  double m_oxyHemoglobin = 0.0;
  double m_reHemoglobin = 0.0;
};
