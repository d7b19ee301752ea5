// The colour-difference formulas as inline functions of plain numbers, shared by the formula
// members of CalculateRoutine, the array routines and the engine's difference items.
//
// They follow the standards named in ColourDifferences.cpp in numerically equivalent forms: the
// seventh powers as products, square roots by sqrt, the four cosines of the CIEDE2000 hue
// function T from one sine and cosine of the mean hue by the multiple-angle identities, and the
// elementary functions of FastMath.h. tests/routines/Equivalence_tests.cpp holds every result to
// within 1e-12 of the formulas written literally.
#pragma once

#include <cmath>

#include "routines/FastMath.h"

namespace tintrate::kernels {

inline constexpr double kSqrt2 = 1.4142135623730951;

// 25⁷, exact in double precision (CIE 142-2001).
inline constexpr double kPow25To7 = 6103515625.0;

// cos and sin of the angles of the CIEDE2000 hue function T (30°, 6°, 63°), evaluated by the
// compiler.
inline TINTRATE_MATH_CONSTANT double kCos30 = std::cos(30 * fastmath::kPi / 180);
inline TINTRATE_MATH_CONSTANT double kSin30 = std::sin(30 * fastmath::kPi / 180);
inline TINTRATE_MATH_CONSTANT double kCos6 = std::cos(6 * fastmath::kPi / 180);
inline TINTRATE_MATH_CONSTANT double kSin6 = std::sin(6 * fastmath::kPi / 180);
inline TINTRATE_MATH_CONSTANT double kCos63 = std::cos(63 * fastmath::kPi / 180);
inline TINTRATE_MATH_CONSTANT double kSin63 = std::sin(63 * fastmath::kPi / 180);

/// C⁷/(C⁷ + 25⁷) of CIEDE2000.
inline double seventhPowerRatio(double C) {
  const double C2 = C * C;
  const double C7 = C2 * C2 * C2 * C;
  return C7 / (C7 + kPow25To7);
}

/// CIEDE2000 a* factor 1 + G from the mean chroma C̄ab.
inline double de2000AFactor(double meanCab) {
  return 1 + 0.5 * (1 - std::sqrt(seventhPowerRatio(meanCab)));
}

/// CIEDE2000 hue angle h′ in degrees by quadrant, as base + angle: the base is 0, 90, 180, 270
/// or 360 and the angle atan(b′/a′) in degrees (0 on an axis). h′ = base + angle lies in
/// [0, 360] (360 only for a tiny negative b′).
struct Hue00 {
  double base;
  double angle;
  double degrees() const { return base + angle; }
};

inline Hue00 de2000HueParts(double ap, double bp) {
  if (ap > 0.0) {
    const double h = fastmath::atanQuotient(bp, ap) * fastmath::kRadToDeg;
    if (bp > 0.0) return {0.0, h};
    if (bp < 0.0) return {360.0, h};
    return {0.0, 0.0};
  }
  if (ap < 0.0) return {180.0, fastmath::atanQuotient(bp, ap) * fastmath::kRadToDeg};
  if (bp > 0.0) return {90.0, 0.0};
  if (bp < 0.0) return {270.0, 0.0};
  return {0.0, 0.0};
}

/// CIEDE2000 hue angle h′ in degrees by quadrant: [0, 360] (360 only for a tiny negative b′).
inline double de2000Hue(double ap, double bp) { return de2000HueParts(ap, bp).degrees(); }

/// h′1 − h′2 as the difference of the bases plus the difference of the angles: exact when the
/// two angles are equal, so that hues exactly 180° apart (pairs such as (−a, b) and (a, −b))
/// give exactly ±180°, as the standard's worked examples expect.
inline double de2000HueDifference(const Hue00& h1, const Hue00& h2) {
  return (h1.base - h2.base) + (h1.angle - h2.angle);
}

/// CIEDE2000 arithmetic mean hue: no reduction by 360 after adding it.
inline double de2000MeanHue(double h1, double h2) {
  return std::fabs(h1 - h2) <= 180 ? (h1 + h2) / 2 : (h1 + h2 + 360) / 2;
}

/// CIEDE2000 hue function T from cos h̄′ and sin h̄′: 1 − 0.17·cos(h̄′ − 30°) + 0.24·cos 2h̄′ +
/// 0.32·cos(3h̄′ + 6°) − 0.20·cos(4h̄′ − 63°), by the multiple-angle and addition theorems.
inline double de2000HueFunction(double c1, double s1) {
  const double c2 = (c1 - s1) * (c1 + s1);
  const double s2 = 2 * s1 * c1;
  const double c3 = c1 * c2 - s1 * s2;
  const double s3 = s1 * c2 + c1 * s2;
  const double c4 = (c2 - s2) * (c2 + s2);
  const double s4 = 2 * s2 * c2;
  return 1 - 0.17 * (c1 * kCos30 + s1 * kSin30) + 0.24 * c2 + 0.32 * (c3 * kCos6 - s3 * kSin6) -
         0.2 * (c4 * kCos63 + s4 * kSin63);
}

/// CIEDE2000 weighting functions SL, SC, SH from the means.
inline void de2000Weights(double Lm, double Cm, double hm, double& SL, double& SC, double& SH) {
  const double dL50 = (Lm - 50) * (Lm - 50);
  SL = 1 + 0.015 * dL50 / std::sqrt(20 + dL50);
  SC = 1 + 0.045 * Cm;
  double s1, c1;
  fastmath::sinCosDegrees(hm, s1, c1);
  SH = 1 + 0.015 * Cm * de2000HueFunction(c1, s1);
}

/// CIEDE2000 means C̄′ and h̄′ (h′1 − h′2 given as h12) and the weighting functions SL, SC.
struct De2000Means {
  double Cm, hm, SL, SC;
};

inline De2000Means de2000Means(double L1, double L2, double C1, double C2, double h1, double h2,
                               double h12) {
  De2000Means m;
  const double Lm = (L1 + L2) / 2;
  m.Cm = (C1 + C2) / 2;
  m.hm = std::fabs(h12) <= 180 ? (h1 + h2) / 2 : (h1 + h2 + 360) / 2;
  const double dL50 = (Lm - 50) * (Lm - 50);
  m.SL = 1 + 0.015 * dL50 / std::sqrt(20 + dL50);
  m.SC = 1 + 0.045 * m.Cm;
  return m;
}

/// The result of CIEDE2000: ΔE00 and the weighted terms (tL, tC, tH), signs of 1 minus 2.
struct De2000 {
  double dE;
  double terms[3];
};

/// CIE 142-2001 ΔE00 of colour 1 minus colour 2 from both L*a*b* and both chromas C*ab.
inline De2000 deltaE2000(const double* lab1, const double* lab2, double Cab1, double Cab2,
                         double kL, double kC, double kH) {
  // L′a′b′ and L′C′h′ of both colours: the a* factor depends only on the mean chroma.
  const double factor = de2000AFactor((Cab1 + Cab2) / 2);
  const double L1 = lab1[0], ap1 = factor * lab1[1], bp1 = lab1[2];
  const double L2 = lab2[0], ap2 = factor * lab2[1], bp2 = lab2[2];
  const double C1 = std::sqrt(ap1 * ap1 + bp1 * bp1);
  const double C2 = std::sqrt(ap2 * ap2 + bp2 * bp2);
  const double P = C1 * C2;
  const double dot = ap1 * ap2 + bp1 * bp2;    // P·cos Δh′
  const double cross = bp1 * ap2 - ap1 * bp2;  // P·sin Δh′
  // The bisector C′2·(a′1, b′1) + C′1·(a′2, b′2) of the two hues points along h̄′ (the mean hue
  // plus 180° when they are more than 180° apart points the same way).
  const double bx = ap1 * C2 + ap2 * C1;
  const double by = bp1 * C2 + bp2 * C1;
  const double b2 = bx * bx + by * by;

  double dHp, hm, cosHm, sinHm;
  if (P > 0.0 && b2 >= 0.5 * P * P) {
    // Hues less than about 139° apart: everything from the two a′b′ vectors and the bisector.
    // ΔH′ = 2·√(C′1·C′2)·sin(Δh′/2) by the half-angle theorems, free of cancellation:
    // √2·P sin Δh′/√(P + P cos Δh′) for |Δh′| ≤ 90°, ±√(2·(P − P cos Δh′)) beyond (the sign of
    // sin Δh′).
    dHp = dot >= 0.0 ? kSqrt2 * cross / std::sqrt(P + dot)
                     : std::copysign(std::sqrt(2 * (P - dot)), cross);
    const double inverse = 1 / std::sqrt(b2);
    cosHm = bx * inverse;
    sinHm = by * inverse;
    // h̄′ is the bisector's angle; the standard's rule adds 360° to the sum of two hues more than
    // 180° apart (a pair on both sides of the +a′ axis, h′ 0 on the b′ ≥ 0 side): then h̄′ lies in
    // (270°, 450°).
    double phi = fastmath::hueDegrees(by, bx);
    if (phi < 0.0) phi += 360;
    const bool apart = (bp1 < 0.0) != (bp2 < 0.0) && bx > 0.0;
    hm = apart && phi < 180 ? phi + 360 : phi;
  } else {
    // Hues far apart, or a chroma of 0: from the hue angles by quadrant.
    const Hue00 hue1 = de2000HueParts(ap1, bp1);
    const Hue00 hue2 = de2000HueParts(ap2, bp2);
    const double h1 = hue1.degrees();
    const double h2 = hue2.degrees();
    const double h12 = de2000HueDifference(hue1, hue2);
    double dhp = h12;
    if (dhp < -180) {
      dhp += 360;
    } else if (dhp > 180) {
      dhp -= 360;
    }
    dHp = 0.0;
    if (P > 0.0) {
      dHp = dot >= 0.0 ? kSqrt2 * cross / std::sqrt(P + dot)
                       : std::copysign(std::sqrt(2 * (P - dot)), dhp);
    }
    hm = std::fabs(h12) <= 180 ? (h1 + h2) / 2 : (h1 + h2 + 360) / 2;
    fastmath::sinCosDegrees(hm, sinHm, cosHm);
  }
  const double Cm = (C1 + C2) / 2;
  const double Lm = (L1 + L2) / 2;
  const double dL50 = (Lm - 50) * (Lm - 50);
  const double SL = 1 + 0.015 * dL50 / std::sqrt(20 + dL50);
  const double SC = 1 + 0.045 * Cm;
  const double SH = 1 + 0.015 * Cm * de2000HueFunction(cosHm, sinHm);

  const double hmr = (hm - 275) / 25;
  const double dTheta = 30 * fastmath::expMinus(hmr * hmr);
  const double RT = -fastmath::sinDegrees(2 * dTheta) * 2 * std::sqrt(seventhPowerRatio(Cm));

  De2000 out;
  // One division for the three terms ΔL′/(SL·kL), ΔC′/(SC·kC), ΔH′/(SH·kH).
  const double wL = SL * kL, wC = SC * kC, wH = SH * kH;
  const double wCH = wC * wH;
  const double inverse = 1 / (wL * wCH);
  const double tL = (L1 - L2) * (wCH * inverse);
  const double tC = (C1 - C2) * (wL * wH * inverse);
  const double tH = dHp * (wL * wC * inverse);
  out.dE = std::sqrt(tL * tL + tC * tC + tH * tH + RT * tC * tH);
  out.terms[0] = tL;
  out.terms[1] = tC;
  out.terms[2] = tH;
  return out;
}

/// BS 6923 / ISO 105-J03 CMC(l:c) weighting functions from the standard's L*, C*, h; false when
/// one is below 1e-37 (or not a number).
inline bool cmcWeights(double L, double C, double h, double& SL, double& SC, double& SH) {
  const double T = (164 <= h && h <= 345) ? 0.56 + std::fabs(0.2 * fastmath::cosDegrees(h + 168))
                                          : 0.36 + std::fabs(0.4 * fastmath::cosDegrees(h + 35));
  const double C2 = C * C;
  const double C4 = C2 * C2;
  const double F = std::sqrt(C4 / (1900 + C4));
  SL = L < 16 ? 0.511 : 0.040975 * L / (1 + 0.01765 * L);
  SC = 0.0638 * C / (1 + 0.0131 * C) + 0.638;
  SH = SC * (F * T + 1 - F);
  constexpr double kZeroThreshold = 1e-37;
  return SL >= kZeroThreshold && SC >= kZeroThreshold && SH >= kZeroThreshold;
}

/// CIE 15 L*C*h hue in degrees [0, 360), 0 when |a*| and |b*| are both below 1e-37.
inline double labHue(double a, double b) {
  constexpr double kZeroThreshold = 1e-37;
  if (std::fabs(b) < kZeroThreshold && std::fabs(a) < kZeroThreshold) return 0.0;
  double h = fastmath::hueDegrees(b, a);
  if (h < 0.0) h += 360;
  if (h >= 360.0) h = 0.0;  // a tiny negative angle rounds to 360
  return h;
}

/// CIE 15 signed ΔH* of a pair from ΔC*, the a*b* differences and the hue-angle difference
/// sample − target: negative when the hue difference, taken in [0, 360), exceeds 180°.
inline double signedDeltaH(double dC, double da, double db, double dh) {
  const double absH = std::sqrt(std::fabs(da * da + db * db - dC * dC));
  if (dh < 0.0) dh += 360;
  return dh > 180 ? -absH : absH;
}

}  // namespace tintrate::kernels
