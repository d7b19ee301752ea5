// CMelaninCalc: least-squares fit of skin absorbance to the melanin, oxyhaemoglobin and reduced
// haemoglobin absorption spectra (see MelaninCalc.h for the model):
//   A_i = log10(100/R_i), i = 0 … 20 (500 … 700 nm),
//   (m, o, r)ᵀ = M·(cov(A, E_mel), cov(A, E_oxy), cov(A, E_red))ᵀ,
//   cov(x, y) = Σ(x_i − x̄)(y_i − ȳ)/n.
#include "routines/MelaninCalc.h"

#include <cmath>

#include "tintrate/ItemTypes.h"

bool CMelaninCalc::Compute(const double* values, int count) {
  if (count < skin::kSampleCount) {
    m_melanin = m_oxyHemoglobin = m_reHemoglobin = tintrate::kInvalidValue;
    return false;
  }
  double A[skin::kSampleCount];
  double Emel[skin::kSampleCount];
  double Eoxy[skin::kSampleCount];
  double Ered[skin::kSampleCount];
  for (int i = 0; i < skin::kSampleCount; ++i) {
    const double R = values[i];
    if (!(R > 0.0) || !std::isfinite(R) || R == tintrate::kInvalidValue) {
      m_melanin = m_oxyHemoglobin = m_reHemoglobin = tintrate::kInvalidValue;
      return false;
    }
    A[i] = std::log10(100.0 / R);
    Emel[i] = skin::kAbsorption[i].melanin;
    Eoxy[i] = skin::kAbsorption[i].oxy;
    Ered[i] = skin::kAbsorption[i].reduced;
  }
  // A constant offset of A does not change the fit; taking it relative to the first sample makes
  // a flat spectrum give exactly zero covariances (and so exactly zero amounts).
  const double A0 = A[0];
  for (double& a : A) a -= A0;

  const double c_mel = Covariance(A, Emel, skin::kSampleCount);
  const double c_oxy = Covariance(A, Eoxy, skin::kSampleCount);
  const double c_red = Covariance(A, Ered, skin::kSampleCount);
  const auto& M = skin::kFitMatrix;
  m_melanin = M[0][0] * c_mel + M[0][1] * c_oxy + M[0][2] * c_red;
  m_oxyHemoglobin = M[1][0] * c_mel + M[1][1] * c_oxy + M[1][2] * c_red;
  m_reHemoglobin = M[2][0] * c_mel + M[2][1] * c_oxy + M[2][2] * c_red;
  return true;
}

double CMelaninCalc::GetHemoglobin() const {
  if (m_oxyHemoglobin == tintrate::kInvalidValue || m_reHemoglobin == tintrate::kInvalidValue) {
    return tintrate::kInvalidValue;
  }
  return m_reHemoglobin + m_oxyHemoglobin;
}

double CMelaninCalc::GetSO2() const {
  const double total = GetHemoglobin();
  if (total == tintrate::kInvalidValue || total == 0.0) return tintrate::kInvalidValue;
  return m_oxyHemoglobin / total * 100.0;
}

double CMelaninCalc::Covariance(const double* x, const double* y, int n) {
  double sx = 0.0;
  double sy = 0.0;
  for (int i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
  }
  const double mx = sx / n;
  const double my = sy / n;
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (x[i] - mx) * (y[i] - my);
  return s / n;
}
