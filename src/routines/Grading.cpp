// Grading and fastness ratings: grey-scale and staining-scale ratings, half-step grades, the NBS
// colour difference, the 555 shade-sorting code and the chroma-weighted NC and Ns ratings.
//
// Grey scale for change in colour (ISO 105-A05), from the CIELAB differences of two L*C*h colours:
//   hm = mean hue, Cm = (C1 + C2)/2, E = exp(−((hm − 280)/30)²)  (hue distance taken ≤ 180°),
//   D = ΔC·Cm·E/100, ΔCF = (ΔC − D)/(1 + (20·Cm/1000)²), ΔHF = (ΔH − D)/(1 + (10·Cm/1000)²),
//   ΔEF = √(ΔL² + ΔCF² + ΔHF²),
//   GS = 5 − ΔEF/1.7 for ΔEF ≤ 3.4, otherwise GS = 5 − log10(ΔEF/0.85)/log10(2),
// and in half steps by the bands 0.40, 1.25, 2.10, 2.95, 4.10, 5.80, 8.20, 11.60.
// Grey scale for staining (ISO 105-A04):
//   ΔEGS = ΔE*ab − 0.4·√(Δa² + Δb²), SSR = 6.1 − 1.45·ln(ΔEGS), or 5 − 0.23·ΔEGS when SSR > 4.
// NBS unit of colour difference (Judd–Hunter), on Y in percent:
//   α = (2.4266x − 1.3631y − 0.3214)/(x + 2.2633y + 1.1054),
//   β = (0.5710x + 1.2447y − 0.5708)/(x + 2.2633y + 1.1054),
//   ΔE = √((k·Δ√(Y/100))² + (f·Δα)² + (f·Δβ)²), f = 700·(Y1/100)^0.25, k = 100 (or 200).
// 555 shade sorting: one digit per axis L*, a*, b*, 5 + (the difference in tolerance steps,
// rounded half away from zero), 0 … 10, packed two decimal places apart (50505 = on target).
// NC and Ns: chroma-weighted ratings from a chroma factor Kc(h), the saturation
// B = 10·C·Kc/(L − L²/100) and the lightness-like quantity
//   Dx = 10^((z + 101 − L)·0.0150515), z = 10·H·Kc·C, H = (1.1 − g(h))·0.33219
// (100 instead of 101 for Y/Yn ≤ 0.008856), combined as
//   ΔN = √(2.1706·(|ΔB|/25·(L1 − L2·L1/100))² + ΔDx² + 1.0853·X),
//   X = 2·(1 − cos Δh)·(C1·Kc1)·(C2·Kc2), r = ΔN/Dx1,
//   NC = 5.5 − log2(1 + ((1.1 − 0.65·cos a)·r)^0.3·r/0.015),  a = hue weight angle of the target,
//   Ns = 5.5 − log2(|ΔDx|/0.18415 + 1), truncated toward zero to two decimals.
// A rating that cannot be computed (not finite) is reported by status 0.
#include <cmath>

#include "tintrate/CalculateRoutine.h"
#include "tintrate/ItemTypes.h"

namespace {

// Degrees to radians in the NC/Ns formulas: π/180 with π taken as 3.1415926535.
constexpr double kNcDegree = 0.017453292519444445;

// ISO 105-A05 half-step bands: a ΔEF below `upper` takes `rating` (the first row includes 0.40).
struct GreyScaleBand {
  double upper;   // ΔEF (exclusive upper bound)
  double rating;  // grey-scale rating
};
constexpr GreyScaleBand kGreyScaleBands[] = {
    {1.25, 4.5}, {2.10, 4.0}, {2.95, 3.5}, {4.10, 3.0}, {5.80, 2.5}, {8.20, 2.0}, {11.60, 1.5},
};
constexpr double kGreyScaleTop = 0.4;  // ΔEF up to and including this rates 5.0
constexpr double kGreyScaleBottom = 1.0;

// NC/Ns half-step grades: a value at or above `lower` takes `grade`.
struct HalfStepGrade {
  double lower;  // smallest value of the band
  double grade;
};
constexpr HalfStepGrade kHalfStepGrades[] = {
    {5.0, 5.0}, {4.5, 4.5}, {4.0, 4.0}, {3.5, 3.5}, {3.0, 3.0},
    {2.5, 2.5}, {2.0, 2.0}, {1.5, 1.5}, {1.0, 1.0},
};
constexpr double kGradeTop = 5.5;
constexpr double kGradeBottom = 0.5;

// 555 digits: 5 on target, clamped to 0 … 10.
constexpr int k555Centre = 5;
constexpr int k555Top = 10;
constexpr double k555MaxSteps = 6.0;  // quotients from here on all give the top (bottom) digit

constexpr double kCieEpsilon = 0.008856;  // CIE 15 (6/29)³ as usually tabulated

// Grey-scale colour difference ΔEF (ISO 105-A05) of the change from lch1 to lch2.
double greyScaleDeltaEF(CalculateRoutine& routine, const double* lch1, const double* lch2) {
  const double S = std::fabs(lch1[2] + lch2[2]);
  const double D = std::fabs(lch2[2] - lch1[2]);
  double hm = S / 2.0;
  if (D > 180.0) hm = S >= 360.0 ? S / 2.0 - 180.0 : S / 2.0 + 180.0;

  const double Cm = (lch1[1] + lch2[1]) / 2.0;
  double x = std::fabs(hm - 280.0);
  if (x > 180.0) x = 360.0 - x;
  const double E = std::exp(-x * x / 900.0);

  const double delta_C = lch2[1] - lch1[1];
  const double Dc = E * delta_C * Cm / 100.0;
  const double delta_L = lch2[0] - lch1[0];

  double lab1[3];
  double lab2[3];
  if (routine.LCHToLab(lch1, lab1) == 0 || routine.LCHToLab(lch2, lab2) == 0) {
    return std::nan("");
  }
  const double dLab[3] = {lab2[0] - lab1[0], lab2[1] - lab1[1], lab2[2] - lab1[2]};
  double dLCh[3] = {0.0, 0.0, 0.0};
  if (routine.Cal_dLCH(lch1, lch2, dLab, dLCh) == 0) return std::nan("");
  const double delta_H = dLCh[2];

  const double delta_CF = (delta_C - Dc) / (1.0 + 0.0004 * Cm * Cm);
  const double delta_HF = (delta_H - Dc) / (1.0 + 0.0001 * Cm * Cm);
  return std::sqrt(delta_HF * delta_HF + delta_CF * delta_CF + delta_L * delta_L);
}

// Chroma factor Kc of a hue (degrees) for the NC and Ns ratings.
double chromaFactor(double h) {
  if (h > 0.0 && h < 100.0) {
    const double v = std::pow(h + 80.0, 3.0) / 180.0;
    return 0.22075 - std::pow(10.0, -2.0) * 2.925 *
                         (std::pow(10.0, -5.0) * 6.17265 * v - std::cos(std::sqrt(v) * kNcDegree));
  }
  const double t = std::fabs(h - 280.0);
  if (h > 100.0 && h <= 280.0) {
    return 0.22075 - std::pow(10.0, -2.0) * 2.925 *
                         (std::pow(10.0, -5.0) * 6.17265 * t * t - std::cos(t * kNcDegree));
  }
  // h ≤ 0, h = 100 exactly, h > 280.
  return 0.25 - std::pow(10.0, -3.0) * 1.84691 * t + std::pow(10.0, -5.0) * 5.06787 * t * t -
         std::pow(10.0, -7.0) * 3.77912 * t * t * t;
}

}  // namespace

short CalculateRoutine::Cal_GreyScale(const double* lch1, const double* lch2, double* value) {
  const double dEF = greyScaleDeltaEF(*this, lch1, lch2);
  if (!std::isfinite(dEF)) {
    *value = tintrate::kInvalidValue;
    return 0;
  }
  *value = dEF <= 3.4 ? 5.0 - dEF / 1.7 : 5.0 - std::log10(dEF / 0.85) / std::log10(2.0);
  return 1;
}

short CalculateRoutine::Cal_GreyScale_Rating(const double* lch1, const double* lch2,
                                             double* value) {
  const double dEF = greyScaleDeltaEF(*this, lch1, lch2);
  if (!std::isfinite(dEF)) {
    *value = tintrate::kInvalidValue;
    return 0;
  }
  if (dEF <= kGreyScaleTop) {
    *value = 5.0;
    return 1;
  }
  for (const GreyScaleBand& band : kGreyScaleBands) {
    if (dEF < band.upper) {
      *value = band.rating;
      return 1;
    }
  }
  *value = kGreyScaleBottom;
  return 1;
}

short CalculateRoutine::Cal_StainTest(const double* lab1, const double* lab2, double* value) {
  const double dL = lab2[0] - lab1[0];
  const double da = lab2[1] - lab1[1];
  const double db = lab2[2] - lab1[2];
  const double dE = std::sqrt(dL * dL + da * da + db * db);
  const double dEGS = dE - 0.4 * std::sqrt(da * da + db * db);
  // ΔEGS = 0 gives +∞ here, and so the second form, 5.
  double rating = 6.1 - 1.45 * std::log(dEGS);
  if (rating > 4.0) rating = 5.0 - 0.23 * dEGS;
  if (!std::isfinite(rating)) {
    *value = tintrate::kInvalidValue;
    return 0;
  }
  *value = rating;
  return 1;
}

short CalculateRoutine::Cal_NBS(const double* yxy1, const double* yxy2, double factor,
                                double* value) {
  const double f = 700.0 * std::pow(yxy1[0] / 100.0, 0.25);
  const auto alphaBeta = [](const double* yxy, double& alpha, double& beta) {
    const double x = yxy[1];
    const double y = yxy[2];
    const double d = x + 2.2633 * y + 1.1054;
    alpha = (2.4266 * x - 1.3631 * y - 0.3214) / d;
    beta = (0.571 * x + 1.2447 * y - 0.5708) / d;
  };
  double alpha1 = 0.0;
  double beta1 = 0.0;
  double alpha2 = 0.0;
  double beta2 = 0.0;
  alphaBeta(yxy1, alpha1, beta1);
  alphaBeta(yxy2, alpha2, beta2);
  const double dLight = factor * std::sqrt(yxy2[0] / 100.0) - factor * std::sqrt(yxy1[0] / 100.0);
  const double dAlpha = f * (alpha2 - alpha1);
  const double dBeta = f * (beta2 - beta1);
  const double dE = std::sqrt(dLight * dLight + dAlpha * dAlpha + dBeta * dBeta);
  if (!std::isfinite(dE)) {
    *value = tintrate::kInvalidValue;
    return 0;
  }
  *value = dE;
  return 1;
}

short CalculateRoutine::Cal_555(const double* lab1, const double* lab2, const double* tolerances,
                                double* value) {
  int digits[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const double t = tolerances[i];
    if (t < 0.0 || std::isnan(t)) return 0;
    if (t == 0.0) {
      digits[i] = 0;
      continue;
    }
    const double d = lab2[i] - lab1[i];
    if (std::isnan(d)) return 0;
    const int sign = d < 0.0 ? -1 : 1;
    // Limit the quotient before the conversion: 6 steps and more all give the end digits.
    double q = std::fabs(d) / t + 0.5;
    if (std::isnan(q)) return 0;  // an infinite difference in infinite steps
    if (q >= k555MaxSteps) q = k555MaxSteps;
    const int n = static_cast<int>(q);
    int digit = sign * n + k555Centre;
    if (digit >= k555Top) digit = k555Top;
    if (digit < 1) digit = 0;
    digits[i] = digit;
  }
  *value = static_cast<double>((digits[0] * 100 + digits[1]) * 100 + digits[2]);
  return 1;
}

void CalculateRoutine::Calc_NC_Kc_B(const double* lch, double* kc, double* b) {
  const double L = lch[0];
  const double C = lch[1];
  *kc = chromaFactor(lch[2]);
  *b = C * *kc * 10.0 / (L - L * L / 100.0);
}

void CalculateRoutine::Calc_Ns_Dx(const double* lch, double* dx, const double* white) {
  const double L = lch[0];
  const double C = lch[1];
  const double h = lch[2];
  double lab[3];
  double xyz[3];
  if (LCHToLab(lch, lab) == 0 || LabToXYZ(lab, xyz, white) == 0) {
    *dx = std::nan("");  // the rating becomes the invalid value
    return;
  }
  const double q = xyz[1] / white[1];

  double g = 0.0;
  if (h >= 0.0 && h < 115.0) {
    g = (115.0 - h) / 155.0;
  } else if (h >= 115.0 && h < 320.0) {
    g = (h - 115.0) / 205.0;
  } else {
    g = (475.0 - h) / 155.0;
  }
  const double H = (1.1 - g) * 0.33219;
  const double z = H * 10.0 * chromaFactor(h) * C;
  *dx = q > kCieEpsilon ? std::pow(10.0, (z + 101.0 - L) * 0.0150515)
                        : std::pow(10.0, (z + 100.0 - L) * 0.0150515);
}

short CalculateRoutine::Cal_NC(const double* lch1, const double* lch2, double* value,
                               const double* white) {
  double Kc1 = 0.0;
  double B1 = 0.0;
  double Kc2 = 0.0;
  double B2 = 0.0;
  double Dx1 = 0.0;
  double Dx2 = 0.0;
  Calc_NC_Kc_B(lch1, &Kc1, &B1);
  Calc_NC_Kc_B(lch2, &Kc2, &B2);
  Calc_Ns_Dx(lch1, &Dx1, white);
  Calc_Ns_Dx(lch2, &Dx2, white);

  const double L1 = lch1[0];
  const double L2 = lch2[0];
  const double C1 = lch1[1];
  const double C2 = lch2[1];
  const double h1 = lch1[2];
  const double h2 = lch2[2];

  // Hue term; a negative X (chroma factors of opposite sign) has no root and gives NaN.
  const double X = (1.0 - std::cos((h2 - h1) * kNcDegree)) * 2.0 * (C1 * Kc1) * (C2 * Kc2);
  const double rootX = std::sqrt(X);
  // Saturation term: (|ΔB|/25)·L1·(1 − L2/100), read left to right.
  const double sat = std::fabs(B2 - B1) / 25.0 * (L1 - L2 * L1 / 100.0);
  const double dDx = std::fabs(Dx2 - Dx1);
  const double dN = std::sqrt(2.1706 * sat * sat + dDx * dDx + 1.0853 * rootX * rootX);

  const double r = dN / Dx1;
  const double a = (h1 >= 0.0 && h1 <= 271.0) ? std::fabs(91.0 - h1) : 451.0 - h1;
  const double w = (1.1 - 0.65 * std::cos(a * kNcDegree)) * r;
  const double nc = 5.5 - std::log10(1.0 + std::pow(w, 0.3) * r / 0.015) / std::log10(2.0);
  if (!std::isfinite(nc)) {
    *value = tintrate::kInvalidValue;
    return 0;
  }
  *value = nc;
  return 1;
}

short CalculateRoutine::Cal_Ns(const double* lch1, const double* lch2, double* value,
                               const double* white) {
  double Dx1 = 0.0;
  double Dx2 = 0.0;
  Calc_Ns_Dx(lch1, &Dx1, white);
  Calc_Ns_Dx(lch2, &Dx2, white);
  const double ns = 5.5 - std::log10(std::fabs(Dx2 - Dx1) / 0.18415 + 1.0) / std::log10(2.0);
  if (!std::isfinite(ns)) {
    *value = tintrate::kInvalidValue;
    return 0;
  }
  // Two decimals, truncated toward zero (std::trunc: no integer conversion, no overflow).
  *value = std::trunc(ns * 100.0) / 100.0;
  return 1;
}

short CalculateRoutine::Cal_NC_Grade(double value, double* grade) {
  if (std::isnan(value) || value > kGradeTop) {
    *grade = tintrate::kInvalidValue;
    return 0;
  }
  for (const HalfStepGrade& band : kHalfStepGrades) {
    if (value >= band.lower) {
      *grade = band.grade;
      return 1;
    }
  }
  *grade = kGradeBottom;
  return 1;
}

short CalculateRoutine::Cal_Ns_Grade(double value, double* grade) {
  return Cal_NC_Grade(value, grade);
}
