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
TINTRATE_ALWAYS_INLINE double seventhPowerRatio(double C) {
  const double C2 = C * C;
  const double C7 = (C2 * C2) * (C2 * C);
  return C7 / (C7 + kPow25To7);
}

/// CIEDE2000 a* factor 1 + G from the mean chroma C̄ab.
inline double de2000AFactor(double meanCab) {
  return 1.5 - 0.5 * std::sqrt(seventhPowerRatio(meanCab));  // 1 + 0.5·(1 − √…)
}

/// CIEDE2000 hue angle h′ in degrees by quadrant, as base + angle: the base is 0, 90, 180, 270
/// or 360 and the angle, of at most 45° either way, is measured from the nearer axis
/// (fastmath::hueDegreesPositive). h′ = base + angle lies in [0, 360] (360 only for a tiny
/// negative b′); 0 when a′ = b′ = 0.
struct Hue00 {
  double base;
  double angle;
  double degrees() const { return base + angle; }
};

TINTRATE_ALWAYS_INLINE Hue00 de2000HueParts(double ap, double bp) {
  namespace fd = fastmath::detail;
  const fd::OctantAngle o = fd::octantAngle(bp, ap);
  // sign·atan(c) + sign·atan(y) = sign·(atan(c) + atan(y)) exactly: two points symmetric about
  // the origin get the same angle.
  return {fd::kOctantOffsetsPositive[o.octant],
          fd::kOctantSigns[o.octant] * fd::kOctantCentreDegrees[o.interval] + o.rest};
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
TINTRATE_ALWAYS_INLINE double de2000HueFunction(double c1, double s1) {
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
  // The two hue angles are computed side by side, each with one division and no branches.
  const Hue00 hue1 = de2000HueParts(ap1, bp1);
  const Hue00 hue2 = de2000HueParts(ap2, bp2);
  const double h1 = hue1.degrees();
  const double h2 = hue2.degrees();
  const double h12 = de2000HueDifference(hue1, hue2);
  // Δh′ is h′1 − h′2 brought into [−180°, 180°]; only its sign is needed below.
  const double dhp = h12 - (h12 > 180 ? 360.0 : 0.0) + (h12 < -180 ? 360.0 : 0.0);
  // ΔH′ = 2·√(C′1·C′2)·sin(Δh′/2) by the half-angle theorems, free of cancellation, with
  // P·cos Δh′ and P·sin Δh′ from the a′b′ vectors: √2·P sin Δh′/√(P + P cos Δh′) for
  // |Δh′| ≤ 90°, ±√(2·(P − P cos Δh′)) with the sign of Δh′ beyond; 0 when a chroma is 0.
  const double P = C1 * C2;
  const double dot = ap1 * ap2 + bp1 * bp2;    // P·cos Δh′
  const double cross = bp1 * ap2 - ap1 * bp2;  // P·sin Δh′
  double dHp = 0.0;
  if (P > 0.0) {
    dHp = dot >= 0.0 ? kSqrt2 * cross / std::sqrt(P + dot)
                     : std::copysign(std::sqrt(2 * (P - dot)), dhp);
  }
  // The mean hue, without reduction by 360° after adding 360° to the sum of two hues more than
  // 180° apart.
  const double hm = (h1 + h2 + (std::fabs(h12) > 180 ? 360.0 : 0.0)) * 0.5;
  // cos h̄′ and sin h̄′: h̄′ points along the bisector C′2·(a′1, b′1) + C′1·(a′2, b′2) of the two
  // hues (with the standard's rule for hues more than 180° apart too); for hues less than about
  // 139° apart (|bisector|² ≥ P²/2) they are its components over its length, which is known
  // before h̄′ is; farther apart, the sine and cosine of h̄′.
  const double bx = ap1 * C2 + ap2 * C1;
  const double by = bp1 * C2 + bp2 * C1;
  const double b2 = bx * bx + by * by;
  double sinHm, cosHm;
  if (P > 0.0 && b2 >= 0.5 * P * P) {
    const double inverse = 1 / std::sqrt(b2);
    cosHm = bx * inverse;
    sinHm = by * inverse;
  } else {
    fastmath::sinCosDegrees(hm, sinHm, cosHm);
  }
  const double Cm = (C1 + C2) / 2;
  const double Lm = (L1 + L2) / 2;
  const double dL50 = (Lm - 50) * (Lm - 50);
  const double SL = 1 + 0.015 * dL50 / std::sqrt(20 + dL50);
  const double SC = 1 + 0.045 * Cm;
  const double SH = 1 + 0.015 * Cm * de2000HueFunction(cosHm, sinHm);

  // Δθ = 30°·exp(−((h̄′ − 275°)/25°)²) lies in [0°, 30°]: sin 2Δθ by its series in radians.
  const double hmr = (hm - 275) * (1.0 / 25);
  const double twoTheta = (60 * fastmath::kDegToRad) * fastmath::expMinus(hmr * hmr);
  const double RT = -fastmath::sinSmall(twoTheta) * 2 * std::sqrt(seventhPowerRatio(Cm));

  De2000 out;
  // One division for the three terms ΔL′/(SL·kL), ΔC′/(SC·kC), ΔH′/(SH·kH).
  const double wL = SL * kL, wC = SC * kC, wH = SH * kH;
  const double wCH = wC * wH;
  const double inverse = 1 / (wL * wCH);
  const double tL = (L1 - L2) * (wCH * inverse);
  const double tC = (C1 - C2) * (wL * wH * inverse);
  const double tH = dHp * (wL * wC * inverse);
  // RT·tC·tH added last: the squares are summed while RT is still being computed.
  out.dE = std::sqrt((tL * tL + tC * tC + tH * tH) + RT * (tC * tH));
  out.terms[0] = tL;
  out.terms[1] = tC;
  out.terms[2] = tH;
  return out;
}

/// BS 6923 / ISO 105-J03 CMC(l:c) weighting functions from the standard's L*, C*, h; false when
/// one is below 1e-37 (or not a number).
inline bool cmcWeights(double L, double C, double h, double& SL, double& SC, double& SH) {
  // T = 0.56 + |0.2·cos(h + 168°)| for 164° ≤ h ≤ 345°, else 0.36 + |0.4·cos(h + 35°)|, and
  // SL = 0.511 for L < 16: the constants are picked by index, so that random hues and
  // lightnesses cost no mispredicted branches.
  static constexpr double kTOffset[2] = {0.36, 0.56};
  static constexpr double kTFactor[2] = {0.4, 0.2};
  static constexpr double kTAngle[2] = {35, 168};
  const int band = static_cast<int>(164 <= h) & static_cast<int>(h <= 345);
  const double T =
      kTOffset[band] + std::fabs(kTFactor[band] * fastmath::cosDegrees(h + kTAngle[band]));
  const double C2 = C * C;
  const double C4 = C2 * C2;
  const double F = std::sqrt(C4 / (1900 + C4));
  const double SLs[2] = {0.040975 * L / (1 + 0.01765 * L), 0.511};
  SL = SLs[static_cast<int>(L < 16)];
  SC = 0.0638 * C / (1 + 0.0131 * C) + 0.638;
  SH = SC * (F * T + 1 - F);
  constexpr double kZeroThreshold = 1e-37;
  return SL >= kZeroThreshold && SC >= kZeroThreshold && SH >= kZeroThreshold;
}

/// CIE 15 L*C*h hue in degrees [0, 360), 0 when |a*| and |b*| are both below 1e-37.
TINTRATE_ALWAYS_INLINE double labHue(double a, double b) {
  constexpr double kZeroThreshold = 1e-37;
  if (std::fabs(b) < kZeroThreshold && std::fabs(a) < kZeroThreshold) return 0.0;
  const double h = fastmath::hueDegreesPositive(b, a);
  return h >= 360.0 ? 0.0 : h;  // a tiny negative angle rounds to 360
}

/// CIE 15 signed ΔH* of a pair from ΔC*, the a*b* differences and the hue-angle difference
/// sample − target: negative when the hue difference, taken in [0, 360), exceeds 180°.
TINTRATE_ALWAYS_INLINE double signedDeltaH(double dC, double da, double db, double dh) {
  const double absH = std::sqrt(std::fabs(da * da + db * db - dC * dC));
#if defined(__SSE2__)
  // d = dh + 360° where dh < 0, and the sign of absH flipped where d > 180°, by comparison
  // masks: no branch (mispredicted for random hue differences) and no table load.
  const __m128d vdh = _mm_set_sd(dh);
  const __m128d d =
      _mm_add_sd(vdh, _mm_and_pd(_mm_cmplt_sd(vdh, _mm_setzero_pd()), _mm_set_sd(360.0)));
  const __m128d flip = _mm_and_pd(_mm_cmpgt_sd(d, _mm_set_sd(180.0)), _mm_set_sd(-0.0));
  return _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(absH), flip));
#else
  const double d = dh < 0.0 ? dh + 360 : dh;
  return d > 180 ? -absH : absH;
#endif
}

}  // namespace tintrate::kernels
