// Colour-difference formulas of CalculateRoutine.
//
// Standards and defining equations:
// - CIE 15:2004 ΔE*ab = √(ΔL*² + Δa*² + Δb*²); ΔH*ab = ±√(Δa*² + Δb*² − ΔC*ab²), with the sign
//   of the hue-angle difference.
// - CIE 116-1995 (CIE94): ΔE94 = √((ΔL/(kL·SL))² + (ΔC/(kC·SC))² + (ΔH/(kH·SH))²), SL = 1,
//   SC = 1 + 0.045·C*, SH = 1 + 0.015·C* (C* of the standard).
// - CIE 142-2001 / ISO 11664-6 (CIEDE2000): a′ = (1 + G)·a*, G = 0.5·(1 − √(C̄⁷/(C̄⁷ + 25⁷)));
//   ΔH′ = 2·√(C′1·C′2)·sin(Δh′/2); SL = 1 + 0.015·(L̄′ − 50)²/√(20 + (L̄′ − 50)²),
//   SC = 1 + 0.045·C̄′, SH = 1 + 0.015·C̄′·T, T = 1 − 0.17·cos(h̄′ − 30°) + 0.24·cos(2h̄′)
//   + 0.32·cos(3h̄′ + 6°) − 0.20·cos(4h̄′ − 63°); RT = −sin(2Δθ)·2·√(C̄′⁷/(C̄′⁷ + 25⁷)),
//   Δθ = 30°·exp(−((h̄′ − 275°)/25°)²);
//   ΔE00 = √(tL² + tC² + tH² + RT·tC·tH), tL = ΔL′/(kL·SL), tC = ΔC′/(kC·SC), tH = ΔH′/(kH·SH).
//   The mean hue of two hues more than 180° apart is (h′1 + h′2 + 360°)/2 without reduction.
// - CMC(l:c), BS 6923:1988 / ISO 105-J03: SL = 0.040975·L/(1 + 0.01765·L) (0.511 for L < 16),
//   SC = 0.0638·C/(1 + 0.0131·C) + 0.638, SH = SC·(F·T + 1 − F), F = √(C⁴/(C⁴ + 1900)),
//   T = 0.56 + |0.2·cos(h + 168°)| for 164° ≤ h ≤ 345°, else 0.36 + |0.4·cos(h + 35°)|;
//   ΔE = √((ΔL/(l·SL))² + (ΔC/(c·SC))² + (ΔH/SH)²).
// - FMC-2 (Friele–MacAdam–Chickering): P = 0.724X + 0.382Y − 0.098Z,
//   Q = −0.48X + 1.37Y + 0.1276Z, S = 0.686Z; ΔE = √(ΔC² + ΔL²) with the K1, K2 lightness
//   polynomials in Y.
// - DIN 6175-2 colour differences of effect colours at a measurement angle; DIN 6176 (DIN99)
//   hue difference ΔH99 = (a1·b2 − b1·a2)/√((C1·C2 + a1·a2 + b1·b2)/2).
// - CIE 15:2004 metamerism index: ΔE of the pair under the test condition corrected by the pair's
//   difference under the reference condition (additive correction).
//
// The formulas are computed in numerically equivalent forms (DifferenceKernels.h, FastMath.h):
// products for powers, sqrt for square roots, the CIEDE2000 hue function from one sine and cosine;
// tests/routines/Equivalence_tests.cpp holds them to within 1e-12 of the literal formulas.
#include <cmath>

#include "routines/CmcTerms.h"
#include "routines/DifferenceKernels.h"
#include "routines/FiniteResults.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/ItemTypes.h"

namespace {

using tintrate::kInvalidValue;
using tintrate::kernels::cmcWeights;
using tintrate::kernels::de2000AFactor;
using tintrate::kernels::de2000Hue;
using tintrate::kernels::de2000MeanHue;
using tintrate::kernels::de2000Weights;
using tintrate::routines::finite;
using tintrate::routines::fitsFloat;
using tintrate::routines::invalidOutputs;

constexpr double kSqrt3 = 1.7320508075688772;

// DIN 6175-2: the single-precision 0.7 floor of SL and SC, and the second factor set.
constexpr double kDin6175Floor = 0.699999988079071;
constexpr double kDin6175Factors[2][5] = {{1, 1, 1, 1, 1}, {2.0, 1.2, 1.2, 1.8, 1.2}};

// Orvalle formulas: the marker input value and the limit of a usable result.
constexpr double kOrvalleMarker = 290.0;
constexpr double kOrvalleLimit = 99.99;

// Colour-assessment direction codes: toward +a* (0°), +b* (90°), −a* (180°), −b* (270°); none.
constexpr double kTowardPlusA = 10000;
constexpr double kTowardPlusB = 20000;
constexpr double kTowardMinusA = 30000;
constexpr double kTowardMinusB = 40000;
constexpr double kNoDifference = 50000;

// JND step in u′v′.
constexpr double kJndStep = 0.004;

inline bool allFinite(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// Colour-assessment code of one a* or b* component from the target's sign and the difference:
// 10000 / 30000 farther out along the target's positive / negative half-axis, 20000 / 40000
// nearer the neutral axis from the positive / negative side, 50000 no difference.
inline double axisCode(double target, double difference) {
  constexpr double kOutFromPositive = 10000;
  constexpr double kInFromPositive = 20000;
  constexpr double kOutFromNegative = 30000;
  constexpr double kInFromNegative = 40000;
  if (difference == 0.0) return kNoDifference;
  if (target > 0.0) return difference > 0.0 ? kOutFromPositive : kInFromPositive;
  return difference > 0.0 ? kInFromNegative : kOutFromNegative;
}

// Orvalle result rule: beyond ±99.99 (or not finite) is the invalid value.
inline double orvalleResult(double v) {
  return (std::isfinite(v) && v <= kOrvalleLimit && v >= -kOrvalleLimit) ? v : kInvalidValue;
}

inline bool hasOrvalleMarker(const double* lab1, const double* lab2) {
  for (int i = 0; i < 3; ++i) {
    if (lab1[i] == kOrvalleMarker || lab2[i] == kOrvalleMarker) return true;
  }
  return false;
}

}  // namespace

// Component difference d = b − a (any triple). 1, or 0 with the invalid value when a difference
// is not finite (as for every member below that computes without other failures).
short CalculateRoutine::Cal_Dlta(const double* a, const double* b, double* d) {
  const double d0 = b[0] - a[0];
  const double d1 = b[1] - a[1];
  const double d2 = b[2] - a[2];
  if (!finite({d0, d1, d2})) return invalidOutputs(d, 3);
  d[0] = d0;
  d[1] = d1;
  d[2] = d2;
  return 1;
}

// Difference of one value, *d = *b − *a.
short CalculateRoutine::Cal_dIndex(const double* a, const double* b, double* d) {
  const double difference = *b - *a;
  if (!finite({difference})) return invalidOutputs(d, 1);
  *d = difference;
  return 1;
}

// Euclidean length of a difference triple (CIE 15 ΔE*ab of an L*a*b* difference).
short CalculateRoutine::Cal_dE(const double* d, double* dE) {
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!finite({length})) return invalidOutputs(dE, 1);
  *dE = length;
  return 1;
}

// CIE 15 (ΔL*, ΔC*, ΔH*) of lch2 from lch1; ΔH* takes the sign of the hue-angle difference.
short CalculateRoutine::Cal_dLCH(const double* lch1, const double* lch2, const double* dLab,
                                 double* dLCh) {
  const double dC = lch2[1] - lch1[1];
  const double dH = tintrate::kernels::signedDeltaH(dC, dLab[1], dLab[2], lch2[2] - lch1[2]);
  const double dL = lch2[0] - lch1[0];
  if (!finite({dL, dC, dH})) return invalidOutputs(dLCh, 3);
  dLCh[2] = dH;
  dLCh[0] = dL;
  dLCh[1] = dC;
  return 1;
}

// DIN 6176 (ΔL99, ΔC99, ΔH99) of lch2 from lch1; 0 when the ΔH99 divisor is 0 (or undefined).
short CalculateRoutine::Cal_dLCH99(const double* lch1, const double* lch2, double* dLCh99) {
  double lab1[3], lab2[3];
  if (LCHToLab(lch1, lab1) == 0 || LCHToLab(lch2, lab2) == 0 || Cal_Dlta(lch1, lch2, dLCh99) == 0) {
    return invalidOutputs(dLCh99, 3);
  }
  const double D = std::sqrt((lch1[1] * lch2[1] + lab1[1] * lab2[1] + lab1[2] * lab2[2]) * 0.5);
  // A rounding-negative radicand (opposite hues) gives NaN: treated like a zero divisor.
  if (!(D > 0.0)) return 0;
  const double dH = (lab1[1] * lab2[2] - lab1[2] * lab2[1]) / D;
  if (!finite({dH})) return invalidOutputs(dLCh99, 3);
  dLCh99[2] = dH;
  return 1;
}

// CIE 116-1995 ΔE94 with the chroma of lch1 (the standard). Always 1.
short CalculateRoutine::Cal_dE1994(const double* lch1, const double* dLCh, const float* kLCH,
                                   double* dE) {
  double components[3];
  return Cal_dE1994(lch1, dLCh, kLCH, dE, components);
}

// CIE 116-1995 ΔE94 and its weighted terms (ΔL/kL, ΔC/(SC·kC), ΔH/(SH·kH)). Always 1.
short CalculateRoutine::Cal_dE1994(const double* lch1, const double* dLCh, const float* kLCH,
                                   double* dE, double* components) {
  const double C = lch1[1];
  const double SC = 1 + 0.045 * C;
  const double SH = 1 + 0.015 * C;
  const double kL = kLCH[0];
  const double kC = kLCH[1];
  const double kH = kLCH[2];
  const double tL = dLCh[0] / kL;
  const double tC = dLCh[1] / (SC * kC);
  const double tH = dLCh[2] / (SH * kH);
  const double e = std::sqrt(tL * tL + tC * tC + tH * tH);
  if (!finite({e, tL, tC, tH})) {
    invalidOutputs(components, 3);
    return invalidOutputs(dE, 1);
  }
  *dE = e;
  components[0] = tL;
  components[1] = tC;
  components[2] = tH;
  return 1;
}

// CIE94 factors from wanted tolerances ΔL, ΔC, ΔH at a ΔE tolerance; tolerances × √3 in place.
short CalculateRoutine::Cal_dE1994_AutoTolerance(const double* lch1, double* tolerances,
                                                 float* kLCH, double dETolerance) {
  const double C = lch1[1];
  const double SC = 1 + 0.045 * C;
  const double SH = 1 + 0.015 * C;
  const double E = dETolerance;
  for (int i = 0; i < 3; ++i) tolerances[i] *= kSqrt3;
  const double k[3] = {tolerances[0] / E, tolerances[1] / (E * SC), tolerances[2] / (E * SH)};
  if (!finite({tolerances[0], tolerances[1], tolerances[2]}) || !fitsFloat({k[0], k[1], k[2]})) {
    invalidOutputs(tolerances, 3);
    return invalidOutputs(kLCH, 3);
  }
  for (int i = 0; i < 3; ++i) kLCH[i] = static_cast<float>(k[i]);
  return 1;
}

// CIEDE2000 L′a′b′ of lab: a* scaled by 1 + G from the mean chroma of lch1 and lch2.
void CalculateRoutine::Cal_LabToLab00(const double* lch1, const double* lch2, const double* lab,
                                      double* lab00) {
  const double factor = de2000AFactor((lch1[1] + lch2[1]) / 2);
  lab00[0] = lab[0];
  lab00[1] = factor * lab[1];
  lab00[2] = lab[2];
}

// CIEDE2000 L′C′h′ (h′ in degrees) of L′a′b′.
void CalculateRoutine::Cal_Lab00ToLCh00(const double* lab00, double* lch00) {
  const double ap = lab00[1];
  const double bp = lab00[2];
  lch00[0] = lab00[0];
  lch00[1] = std::sqrt(ap * ap + bp * bp);
  lch00[2] = de2000Hue(ap, bp);
}

// CIEDE2000 ΔE00 of L′C′h′ a minus b, with the weighted terms (tL, tC, tH) when components is
// not null.
void CalculateRoutine::Cal_LChToDE2000(const double* lch00a, const double* lch00b, double kL,
                                       double kC, double kH, double* dE, double* components) {
  const double L1 = lch00a[0], C1 = lch00a[1], h1 = lch00a[2];
  const double L2 = lch00b[0], C2 = lch00b[1], h2 = lch00b[2];
  const double dLp = L1 - L2;
  const double dCp = C1 - C2;
  double dhp = h1 - h2;
  if (dhp < -180) {
    dhp += 360;
  } else if (dhp > 180) {
    dhp -= 360;
  }
  const double dHp = 2 * std::sqrt(C1 * C2) * tintrate::fastmath::sinDegrees(dhp * 0.5);

  const double Lm = (L1 + L2) / 2;
  const double Cm = (C1 + C2) / 2;
  const double hm = de2000MeanHue(h1, h2);
  double SL, SC, SH;
  de2000Weights(Lm, Cm, hm, SL, SC, SH);

  const double hmr = (hm - 275) / 25;
  const double dTheta = 30 * std::exp(-(hmr * hmr));
  const double RT = -tintrate::fastmath::sinDegrees(2 * dTheta) * 2 *
                    std::sqrt(tintrate::kernels::seventhPowerRatio(Cm));

  const double tL = dLp / (SL * kL);
  const double tC = dCp / (SC * kC);
  const double tH = dHp / (SH * kH);
  *dE = std::sqrt(tL * tL + tC * tC + tH * tH + RT * tC * tH);
  if (components != nullptr) {
    components[0] = tL;
    components[1] = tC;
    components[2] = tH;
  }
}

// CIE 142-2001 ΔE00 of colour 1 minus colour 2, from L*a*b* and L*C*h of both. Always 1.
short CalculateRoutine::Cal_dE2000(const double* lab1, const double* lab2, const double* lch1,
                                   const double* lch2, const float* kLCH, double* dE) {
  return Cal_dE2000(lab1, lab2, lch1, lch2, kLCH, dE, nullptr);
}

// CIE 142-2001 ΔE00 and its weighted terms (tL, tC, tH), signs of colour 1 minus 2. Always 1.
short CalculateRoutine::Cal_dE2000(const double* lab1, const double* lab2, const double* lch1,
                                   const double* lch2, const float* kLCH, double* dE,
                                   double* components) {
  const tintrate::kernels::De2000 r =
      tintrate::kernels::deltaE2000(lab1, lab2, lch1[1], lch2[1], kLCH[0], kLCH[1], kLCH[2]);
  if (!finite({r.dE, r.terms[0], r.terms[1], r.terms[2]})) {
    if (components != nullptr) invalidOutputs(components, 3);
    return invalidOutputs(dE, 1);
  }
  *dE = r.dE;
  if (components != nullptr) {
    components[0] = r.terms[0];
    components[1] = r.terms[1];
    components[2] = r.terms[2];
  }
  return 1;
}

// CIEDE2000 factors from wanted tolerances at a ΔE tolerance; tolerances × √3 in place.
short CalculateRoutine::Cal_dE2000_AutoTolerance(const double* lab1, const double* lab2,
                                                 const double* lch1, const double* lch2,
                                                 float* kLCH, double dETolerance,
                                                 double* tolerances) {
  double lab00a[3], lab00b[3], lch00a[3], lch00b[3];
  Cal_LabToLab00(lch1, lch2, lab1, lab00a);
  Cal_LabToLab00(lch1, lch2, lab2, lab00b);
  Cal_Lab00ToLCh00(lab00a, lch00a);
  Cal_Lab00ToLCh00(lab00b, lch00b);
  const double Lm = (lch00a[0] + lch00b[0]) / 2;
  const double Cm = (lch00a[1] + lch00b[1]) / 2;
  const double hm = de2000MeanHue(lch00a[2], lch00b[2]);
  double SL, SC, SH;
  de2000Weights(Lm, Cm, hm, SL, SC, SH);
  const double E = dETolerance;
  for (int i = 0; i < 3; ++i) tolerances[i] *= kSqrt3;
  const double k[3] = {tolerances[0] / (SL * E), tolerances[1] / (SC * E),
                       tolerances[2] / (SH * E)};
  if (!finite({tolerances[0], tolerances[1], tolerances[2]}) || !fitsFloat({k[0], k[1], k[2]})) {
    invalidOutputs(tolerances, 3);
    return invalidOutputs(kLCH, 3);
  }
  for (int i = 0; i < 3; ++i) kLCH[i] = static_cast<float>(k[i]);
  return 1;
}

// BS 6923 / ISO 105-J03 CMC(l:c) from the standard's L*C*h; 0 when a weighting is below 1e-37.
short CalculateRoutine::Cal_CMC(const double* lch1, const double* dLCh, const float* lc,
                                double* dE) {
  double components[3];
  return Cal_CMC(lch1, dLCh, lc, dE, components);
}

// BS 6923 / ISO 105-J03 CMC(l:c) and its terms (ΔL/(l·SL), ΔC/(c·SC), ΔH/SH).
short CalculateRoutine::Cal_CMC(const double* lch1, const double* dLCh, const float* lc, double* dE,
                                double* components) {
  // The three terms ΔL/(l·SL), ΔC/(c·SC), ΔH/SH over their common denominator l·SL·c·SC·SH, with
  // one division; ΔE is the length of the numerators times the magnitude of its inverse (the
  // factors l and c may be negative: the length is not), so that the square root need not wait
  // for the division (CmcTerms.h).
  const tintrate::kernels::CmcStandard standard = tintrate::kernels::cmcStandard(lch1, lc);
  if (!standard.usable) return 0;
  double terms[3];
  double e;
  // Not finite, or so large that the squares of the terms might not fit the doubles: as the
  // length of the terms (Cal_dE fails when a term or the length is not finite).
  if (!tintrate::kernels::cmcFromStandard(standard, dLCh, &e, terms) && Cal_dE(terms, &e) == 0) {
    invalidOutputs(components, 3);
    return invalidOutputs(dE, 1);
  }
  *dE = e;
  components[0] = terms[0];
  components[1] = terms[1];
  components[2] = terms[2];
  return 1;
}

short CalculateRoutine::Cal_CMC_AutoTolerance(const double* lch1, const double* tolerances,
                                              float* lc, double* commercialFactor) {
  double SL, SC, SH;
  if (!cmcWeights(lch1[0], lch1[1], lch1[2], SL, SC, SH)) return 0;
  const double cf = tolerances[2] * kSqrt3 / SH;
  const double l = tolerances[0] * kSqrt3 / (SL * cf);
  const double c = tolerances[1] * kSqrt3 / (cf * SC);
  if (!allFinite(cf, l, c) || !fitsFloat({l, c})) return 0;
  *commercialFactor = cf;
  lc[0] = static_cast<float>(l);
  lc[1] = static_cast<float>(c);
  return 1;
}

// FMC-2 of sample xyz2 from standard xyz1: ΔE, lightness, red-green, yellow-blue differences.
// 0 (output untouched) on a zero divisor.
short CalculateRoutine::Cal_FMC2(const double* xyz1, const double* xyz2, double* out4) {
  const double X1 = xyz1[0], Y1 = xyz1[1], Z1 = xyz1[2];
  const double X2 = xyz2[0], Y2 = xyz2[1], Z2 = xyz2[2];
  const double P1 = 0.724 * X1 + 0.382 * Y1 - 0.098 * Z1;
  const double Q1 = -0.48 * X1 + 1.37 * Y1 + 0.1276 * Z1;
  const double S1 = 0.686 * Z1;
  const double P2 = 0.724 * X2 + 0.382 * Y2 - 0.098 * Z2;
  const double Q2 = -0.48 * X2 + 1.37 * Y2 + 0.1276 * Z2;
  const double S2 = 0.686 * Z2;

  const double P1sq = P1 * P1;
  const double Q1sq = Q1 * Q1;
  const double D = P1sq * P1sq + Q1sq * Q1sq;
  if (D == 0.0) return 0;
  const double g = 1 + 2.73 * P1sq * Q1sq / D;
  if (g == 0.0) return 0;
  const double a = 0.00416 * std::sqrt((P1sq + Q1sq) / g);
  if (a == 0.0) return 0;
  const double yTerm = 0.4489 * Y1;
  const double b = 0.0176 * std::sqrt(yTerm * yTerm + S1 * S1);
  if (b == 0.0) return 0;

  const double K1 =
      0.55669 + Y1 * (0.049434 + Y1 * (-0.00082575 + Y1 * (7.9172e-6 + Y1 * -3.0087e-8)));
  const double K2 =
      0.17548 + Y1 * (0.027556 + Y1 * (-0.00057262 + Y1 * (6.3893e-6 + Y1 * -2.6731e-8)));

  const double dP = P2 - P1;
  const double dQ = Q2 - Q1;
  const double dS = S2 - S1;
  const double N = P1sq + Q1sq;
  const double radial = P1 * dP + Q1 * dQ;
  const double u = (K2 * 0.279 / a) * radial;
  const double w = (Q1 * dP - P1 * dQ) * K1 / a;
  const double z = (radial * S1 / N - dS) * K1 / b;
  const double rootN = std::sqrt(N);
  const double dE = std::sqrt(z * z + (u * u + w * w) / N);
  const double dL = u / rootN;
  const double dCrg = w / rootN;
  if (!allFinite(dE, dL, dCrg) || !std::isfinite(z)) return 0;
  out4[0] = dE;
  out4[1] = dL;
  out4[2] = dCrg;
  out4[3] = z;
  return 1;
}

// DIN 6175-2 difference of effect colours at a measurement angle in degrees, for the factor sets
// (1, 1, 1, 1, 1) and (2.0, 1.2, 1.2, 1.8, 1.2); 0 on a null output, a zero angle or a result
// that is not finite (L1·L2 < 0).
short CalculateRoutine::Cal_DIN6175(const double* lab1, const double* lab2, int angle,
                                    double* out2) {
  if (out2 == nullptr || angle == 0) return 0;
  const double L1 = lab1[0], a1 = lab1[1], b1 = lab1[2];
  const double L2 = lab2[0], a2 = lab2[1], b2 = lab2[2];
  const double dL = L1 - L2;
  const double da = a1 - a2;
  const double db = b1 - b2;
  const double Lm = std::sqrt(L1 * L2);
  const double r = std::sqrt(Lm);
  const double C1 = std::sqrt(a1 * a1 + b1 * b1);
  const double C2 = std::sqrt(a2 * a2 + b2 * b2);
  const double Cm = std::sqrt(C1 * C2);

  const double SL0 = 31.5 / angle + 0.15 * r;
  const int q42 = 42 / angle;
  const int q21 = 21 / angle;
  const double rootCm = std::sqrt(Cm);
  double SC = 0.48 * rootCm - 0.35 * rootCm + q42;
  const double SH = 0.14 * std::sqrt(SL0) - 0.2 * r + q21 + 0.7;
  double SL = SL0;
  if (SL < kDin6175Floor) SL = kDin6175Floor;
  if (SC < kDin6175Floor) SC = kDin6175Floor;

  const double w = 1 / (1 + std::exp(Cm - (8 / (1 + std::exp(27 - Lm)) + 10)));
  double result[2];
  for (int s = 0; s < 2; ++s) {
    const double* k = kDin6175Factors[s];
    const double tL = dL / (k[0] * SL);
    const double t1a = da / (0.7 * k[1]);
    const double t1b = db / (0.7 * k[2]);
    const double t2a = da / (k[3] * SC);
    const double t2b = db / (k[4] * SH);
    const double E1 = std::sqrt(tL * tL + t1a * t1a + t1b * t1b);
    const double E2 = std::sqrt(tL * tL + t2a * t2a + t2b * t2b);
    result[s] = w * E1 + (1 - w) * E2;
  }
  if (!std::isfinite(result[0]) || !std::isfinite(result[1])) return 0;
  out2[0] = result[0];
  out2[1] = result[1];
  return 1;
}

// Just noticeable differences: √(Δu′² + Δv′²)/0.004 from components 1 and 2. Always 1.
short CalculateRoutine::Cal_JND(const double* d, double* count) {
  const double n = std::sqrt(d[1] * d[1] + d[2] * d[2]) / kJndStep;
  if (!finite({n})) return invalidOutputs(count, 1);
  *count = n;
  return 1;
}

// CIE 15 metamerism index ‖(b − a) − (d − c)‖. Always 1.
short CalculateRoutine::Cal_MI(const double* a, const double* b, const double* c, const double* d,
                               double* mi) {
  double d1[3], d2[3], dd[3];
  if (Cal_Dlta(a, b, d1) == 0 || Cal_Dlta(c, d, d2) == 0 || Cal_Dlta(d2, d1, dd) == 0) {
    return invalidOutputs(mi, 1);
  }
  return Cal_dE(dd, mi);
}

// Weighted L*C*h difference of colour 1 from colour 2 with coefficients KL, KC, KH, P, Q, R, S;
// 290.0 when an input component is 290.0, the invalid value beyond ±99.99. Always 1.
short CalculateRoutine::Cal_Orvalle_A(const double* lab1, const double* lab2, double KL, double KC,
                                      double KH, double P, double Q, double R, double S,
                                      double* value) {
  if (hasOrvalleMarker(lab1, lab2)) {
    *value = kOrvalleMarker;
    return 1;
  }
  double d[3], lch1[3], lch2[3], dLCh[3];
  if (Cal_Dlta(lab2, lab1, d) == 0 || Cal_LCH(lab1, lch1) == 0 || Cal_LCH(lab2, lch2) == 0 ||
      Cal_dLCH(lch2, lch1, d, dLCh) == 0) {
    return invalidOutputs(value, 1);
  }
  const double C1 = lch1[1];
  const double C2 = lch2[1];
  const double Cm = std::pow(C2 * C2 * C1 * C1, 0.25);
  const double tL = dLCh[0] / ((1 + P * std::fabs(std::sqrt(lab1[0] * lab2[0]) - S)) * KL);
  const double tC = dLCh[1] / ((1 + Q * Cm) * KC);
  const double tH = dLCh[2] / ((1 + R * Cm) * KH);
  *value = orvalleResult(std::sqrt(tL * tL + tC * tC + tH * tH));
  return 1;
}

// Linear L*a*b* difference score of colour 1 from colour 2; 290.0 when an input component is
// 290.0, the invalid value beyond ±99.99. Always 1.
short CalculateRoutine::Cal_Orvalle_Y(const double* lab1, const double* lab2, double* value) {
  if (hasOrvalleMarker(lab1, lab2)) {
    *value = kOrvalleMarker;
    return 1;
  }
  double d[3], lch1[3], lch2[3];
  if (Cal_Dlta(lab2, lab1, d) == 0 || Cal_LCH(lab1, lch1) == 0 || Cal_LCH(lab2, lch2) == 0) {
    return invalidOutputs(value, 1);
  }
  const double C1 = lch1[1];
  const double C2 = lch2[1];
  const double V =
      0.011635 * std::pow(C1 * C1 * C2 * C2, 0.25) -
      (0.275883 * std::fabs(d[0]) + 0.363738 * std::fabs(d[1]) + 0.365811 * std::fabs(d[2])) +
      3.0379;
  *value = orvalleResult(V);
  return 1;
}

// (ΔL*, ΔC*, |ΔH*| + code of the axis toward which the sample's hue moved from the target's);
// out3[2] is the invalid value for a target hue outside [0, 360]. Always 1.
short CalculateRoutine::Cal_ColorAssessment(const double* lch1, const double* lch2,
                                            const double* dLCh, double* out3) {
  const double ht = lch1[2];
  const double hs = lch2[2];
  double code;
  if (ht == 0.0 || ht == 180.0) {
    code = (180 <= hs && hs < 360) ? kTowardMinusB : kTowardPlusB;
  } else if (ht == 90.0 || ht == 270.0) {
    code = (90 <= hs && hs < 270) ? kTowardMinusA : kTowardPlusA;
  } else if (0 < ht && ht < 90) {
    code = (ht < hs && hs < ht + 180) ? kTowardPlusB : kTowardPlusA;
  } else if (90 < ht && ht < 180) {
    code = (ht < hs && hs < ht + 180) ? kTowardMinusA : kTowardPlusB;
  } else if (180 < ht && ht < 270) {
    code = (ht - 180 < hs && hs < ht) ? kTowardMinusA : kTowardMinusB;
  } else if (270 < ht && ht <= 360) {
    code = (ht - 180 < hs && hs < ht) ? kTowardMinusB : kTowardPlusA;
  } else {
    code = kInvalidValue;
  }
  const double third = code == kInvalidValue ? kInvalidValue : std::fabs(dLCh[2]) + code;
  if (!finite({dLCh[0], dLCh[1], third})) return invalidOutputs(out3, 3);
  out3[0] = dLCh[0];
  out3[1] = dLCh[1];
  out3[2] = third;
  return 1;
}

// (|Δa*| + code, |Δb*| + code) for a target strictly inside a quadrant of the a*b* plane; both
// the invalid value otherwise. Always 1.
short CalculateRoutine::Cal_ColorAssessmentAB(const double* lch1, const double* lab1,
                                              const double* dLab, double* out2) {
  const double h = lch1[2];
  const double a = lab1[1];
  const double b = lab1[2];
  const bool inQuadrant =
      (0 < h && h < 90 && a > 0 && b > 0) || (90 < h && h < 180 && a < 0 && b > 0) ||
      (180 < h && h < 270 && a < 0 && b < 0) || (270 < h && h <= 360 && a > 0 && b < 0);
  if (!inQuadrant) {
    out2[0] = kInvalidValue;
    out2[1] = kInvalidValue;
    return 1;
  }
  const double first = std::fabs(dLab[1]) + axisCode(a, dLab[1]);
  const double second = std::fabs(dLab[2]) + axisCode(b, dLab[2]);
  if (!finite({first, second})) return invalidOutputs(out2, 2);
  out2[0] = first;
  out2[1] = second;
  return 1;
}
