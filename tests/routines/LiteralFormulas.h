// Reference copies of the colour formulas written literally as their standards state them, with
// the general power function, one trigonometric call per term and the reflectance scale factors
// applied term by term. The library computes the same numbers by equivalent, faster forms; the
// equivalence tests hold it to within 1e-12 of these.
#pragma once

#include <cmath>

namespace tintrate::literal {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kRadToDeg = 57.29577951308232;
inline constexpr double kDegToRad00 = 3.141592653589793 / 180;
inline constexpr double kPow25To7 = 6103515625.0;

// CIE 15 tristimulus integration, each term W·R·0.001·0.01; negative totals give 0.
inline void xyz(const double table[3][43], const double refl[43], double* out) {
  for (int i = 0; i < 3; ++i) {
    double sum = 0.0;
    for (int k = 0; k < 43; ++k) sum += table[i][k] * refl[k] * 0.001 * 0.01;
    out[i] = sum < 0.0 ? 0.0 : sum;
  }
}

// CIE 15 CIELAB f(t) with the power 0.3333333333333333.
inline double labF(double t) {
  return t > 0.008856 ? std::pow(t, 0.3333333333333333) : 7.787 * t + 0.13793103448275862;
}

inline void lab(const double* xyz, const double* white, double* out) {
  const double fx = labF(xyz[0] / white[0]);
  const double fy = labF(xyz[1] / white[1]);
  const double fz = labF(xyz[2] / white[2]);
  out[0] = 116 * fy - 16;
  out[1] = 500 * (fx - fy);
  out[2] = 200 * (fy - fz);
}

// CIE 15 L*C*h: hue by atan2 in degrees [0, 360).
inline void lch(const double* lab, double* out) {
  const double a = lab[1];
  const double b = lab[2];
  double h = 0.0;
  if (!(std::fabs(b) < 1e-37 && std::fabs(a) < 1e-37)) {
    h = std::atan2(b, a) * 180 / kPi;
    if (h < 0.0) h += 360;
    if (h >= 360.0) h = 0.0;
  }
  out[0] = lab[0];
  out[1] = std::sqrt(a * a + b * b);
  out[2] = h;
}

inline void lchToLab(const double* lch, double* out) {
  out[0] = lch[0];
  out[1] = lch[1] * std::cos(lch[2] * kDegToRad);
  out[2] = lch[1] * std::sin(lch[2] * kDegToRad);
}

// DIN 6176 DIN99 L99 C99 h99 (kE = kCH = 1).
inline void lch99(const double* lab, double* out) {
  const double L99 = 105.51 * std::log(1 + 0.0158 * lab[0]);
  const double cos16 = std::cos(0.2792526803190927);
  const double sin16 = std::sin(0.2792526803190927);
  const double e = lab[1] * cos16 + lab[2] * sin16;
  const double f = 0.7 * (lab[2] * cos16 - lab[1] * sin16);
  const double G = std::sqrt(e * e + f * f);
  const double C99 = std::log(1 + 0.045 * G) / 0.045;
  double h;
  if (e > 0.0) {
    h = f >= 0.0 ? std::atan(f / e) : std::atan(f / e) + 6.283185307179586;
  } else if (e < 0.0) {
    h = std::atan(f / e) + kPi;
  } else if (f > 0.0) {
    h = 1.5707963267948966;
  } else if (f < 0.0) {
    h = 4.71238898038469;
  } else {
    h = 0.0;
  }
  out[0] = L99;
  out[1] = C99;
  out[2] = h * kRadToDeg;
}

// CIE 15 (ΔL*, ΔC*, signed ΔH*) of lch2 from lch1 with dLab = 2 − 1.
inline void dLCh(const double* lch1, const double* lch2, const double* dLab, double* out) {
  const double dC = lch2[1] - lch1[1];
  const double absH = std::sqrt(std::fabs(dLab[1] * dLab[1] + dLab[2] * dLab[2] - dC * dC));
  double dh = lch2[2] - lch1[2];
  if (dh < 0.0) dh += 360;
  out[0] = lch2[0] - lch1[0];
  out[1] = dC;
  out[2] = dh > 180 ? -absH : absH;
}

// CIE 116-1995 ΔE94 and its terms.
inline double dE94(const double* lch1, const double* d, const float* k, double* terms) {
  const double SC = 1 + 0.045 * lch1[1];
  const double SH = 1 + 0.015 * lch1[1];
  terms[0] = d[0] / k[0];
  terms[1] = d[1] / (SC * k[1]);
  terms[2] = d[2] / (SH * k[2]);
  return std::sqrt(terms[0] * terms[0] + terms[1] * terms[1] + terms[2] * terms[2]);
}

// BS 6923 CMC(l:c) and its terms; false when a weighting function is below 1e-37.
inline bool cmc(const double* lch1, const double* d, const float* lc, double* dE, double* terms) {
  const double L = lch1[0], C = lch1[1], h = lch1[2];
  const double T = (164 <= h && h <= 345) ? 0.56 + std::fabs(0.2 * std::cos((h + 168) * kDegToRad))
                                          : 0.36 + std::fabs(0.4 * std::cos((h + 35) * kDegToRad));
  const double F = std::sqrt(std::pow(C, 4) / (1900 + std::pow(C, 4)));
  const double SL = L < 16 ? 0.511 : 0.040975 * L / (1 + 0.01765 * L);
  const double SC = 0.0638 * C / (1 + 0.0131 * C) + 0.638;
  const double SH = SC * (F * T + 1 - F);
  if (SL < 1e-37 || SC < 1e-37 || SH < 1e-37) return false;
  terms[0] = d[0] / (SL * lc[0]);
  terms[1] = d[1] / (SC * lc[1]);
  terms[2] = d[2] / SH;
  *dE = std::sqrt(terms[0] * terms[0] + terms[1] * terms[1] + terms[2] * terms[2]);
  return true;
}

// CIEDE2000 h′ in degrees by quadrant.
inline double hue00(double ap, double bp) {
  if (ap > 0.0) {
    const double h = std::atan(bp / ap) * 180 / kPi;
    if (bp > 0.0) return h;
    if (bp < 0.0) return h + 360;
    return 0.0;
  }
  if (ap < 0.0) return std::atan(bp / ap) * 180 / kPi + 180;
  if (bp > 0.0) return 90.0;
  if (bp < 0.0) return 270.0;
  return 0.0;
}

// CIE 142-2001 ΔE00 of colour 1 minus colour 2 and its terms (tL, tC, tH), every power by pow
// and every trigonometric term by its own call; the weighting functions (SL, SC, SH) too when
// `weights` is not null.
inline double dE2000(const double* lab1, const double* lab2, const double* lch1, const double* lch2,
                     const float* k, double* terms, double* weights = nullptr) {
  const double meanCab = (lch1[1] + lch2[1]) / 2;
  const double c7 = std::pow(meanCab, 7.0);
  const double factor = 1 + 0.5 * (1 - std::pow(c7 / (kPow25To7 + c7), 0.5));
  const double ap1 = factor * lab1[1], ap2 = factor * lab2[1];
  const double L1 = lab1[0], C1 = std::pow(ap1 * ap1 + lab1[2] * lab1[2], 0.5);
  const double L2 = lab2[0], C2 = std::pow(ap2 * ap2 + lab2[2] * lab2[2], 0.5);
  const double h1 = hue00(ap1, lab1[2]), h2 = hue00(ap2, lab2[2]);
  const double dLp = L1 - L2;
  const double dCp = C1 - C2;
  double dhp = h1 - h2;
  if (dhp < -180) {
    dhp += 360;
  } else if (dhp > 180) {
    dhp -= 360;
  }
  const double dHp = 2 * std::pow(C1 * C2, 0.5) * std::sin(dhp * kDegToRad * 0.5);
  const double Lm = (L1 + L2) / 2;
  const double Cm = (C1 + C2) / 2;
  const double hm = std::fabs(h1 - h2) <= 180 ? (h1 + h2) / 2 : (h1 + h2 + 360) / 2;
  const double dL50 = (Lm - 50) * (Lm - 50);
  const double SL = 1 + 0.015 * dL50 / std::pow(20 + dL50, 0.5);
  const double SC = 1 + 0.045 * Cm;
  const double T =
      1 - 0.17 * std::cos((hm - 30) * kDegToRad00) + 0.24 * std::cos(2 * hm * kDegToRad00) +
      0.32 * std::cos((3 * hm + 6) * kDegToRad00) - 0.2 * std::cos((4 * hm - 63) * kDegToRad00);
  const double SH = 1 + 0.015 * Cm * T;
  if (weights != nullptr) {
    weights[0] = SL;
    weights[1] = SC;
    weights[2] = SH;
  }
  const double hmr = (hm - 275) / 25;
  const double dTheta = 30 * std::exp(-(hmr * hmr));
  const double Cm7 = std::pow(Cm, 7.0);
  const double RT =
      -std::sin(2 * dTheta * kDegToRad00) * 2 * std::pow(Cm7 / (kPow25To7 + Cm7), 0.5);
  terms[0] = dLp / (SL * k[0]);
  terms[1] = dCp / (SC * k[1]);
  terms[2] = dHp / (SH * k[2]);
  return std::pow(
      terms[0] * terms[0] + terms[1] * terms[1] + terms[2] * terms[2] + RT * terms[1] * terms[2],
      0.5);
}

}  // namespace tintrate::literal
