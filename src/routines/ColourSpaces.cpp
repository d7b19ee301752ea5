// Tristimulus integration and colour-space conversions of CalculateRoutine.
//
// Standards and defining equations:
// - CIE 15:2004 tristimulus integration: X = Σ W_X(λ)·R(λ) (weights already include the
//   illuminant, the observer and the normalisation to Y = 100 for the perfect white).
// - CIE 15:2004 chromaticity: x = X/(X+Y+Z), y = Y/(X+Y+Z).
// - CIE 15:2004 CIELAB: L* = 116·f(Y/Yn) − 16, a* = 500·(f(X/Xn) − f(Y/Yn)),
//   b* = 200·(f(Y/Yn) − f(Z/Zn)), f(t) = t^(1/3) for t > 0.008856, else 7.787·t + 16/116;
//   C*ab = √(a*² + b*²), hab = atan2(b*, a*).
// - CIE 15:2004 CIELUV: u* = 13·L*·(u′ − u′n), v* = 13·L*·(v′ − v′n), u′ = 4X/(X+15Y+3Z),
//   v′ = 9Y/(X+15Y+3Z).
// - DIN 6176 (DIN99): L99 = 105.51·ln(1 + 0.0158·L*)/kE; e = a*·cos16° + b*·sin16°,
//   f = 0.7·(b*·cos16° − a*·sin16°), G = √(e² + f²); C99 = ln(1 + 0.045·G)/(kCH·kE·0.045),
//   h99 = atan2(f, e).
// - Hunter Lab (ASTM E308 / Hunter 1958): L = 100·√(Y/Yn), a = Ka·(X/Xn − Y/Yn)/√(Y/Yn),
//   b = Kb·(Y/Yn − Z/Zn)/√(Y/Yn), with Ka = 175·√(0.0102·Xn), Kb = 70·√(0.00847·Zn).
// - IEC 61966-2-1 (sRGB) encoding for the display colour.
//
// Numerically equivalent forms (within 1e-12 of the literal formulas, tests/routines/
// Equivalence_tests.cpp): the two reflectance scale factors applied once per sum, the CIELAB cube
// root and the hue angles by the inline functions of FastMath.h.
#include <cmath>

#include "routines/DifferenceKernels.h"
#include "routines/FastMath.h"
#include "routines/WeightedSums.h"
#include "routines/FiniteResults.h"
#include "tintrate/CalculateRoutine.h"

namespace {

using tintrate::routines::finite;
using tintrate::routines::invalidOutputs;

// A divisor or white-point component below this counts as zero.
constexpr double kZeroThreshold = 1e-37;

// Reflectance in 0.001 % to a fraction, then the weights' Y = 100 scale: 0.001 · 0.01.
constexpr double kReflectanceScale = 0.001 * 0.01;

// CIELAB (CIE 15:2004): linear-branch threshold, slope and offset (16/116).
constexpr double kLabEpsilon = 0.008856;
constexpr double kLabKappa = 7.787;
constexpr double kLabOffset = 0.13793103448275862;
// Inverse threshold on f: 7.787·0.008856 + 16/116, rounded as written.
constexpr double kLabInverseThreshold = 0.2068927;

// DIN 6176 rotation angle of 16° in radians.
constexpr double kDin99Angle = 0.2792526803190927;

// Hunter Lab inverse: 1/0.0102 and 1/0.00847.
constexpr double kHunterKaInverse = 98.0392156862745;
constexpr double kHunterKbInverse = 118.06375442739079;

// sRGB (IEC 61966-2-1) encoding: XYZ → linear RGB matrix, linear-segment threshold, exponent.
constexpr double kSrgbMatrix[3][3] = {
    {3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};
constexpr double kSrgbThreshold = 0.00304;
constexpr double kSrgbExponent = 0.4166666666666667;

// True when a white-point component or divisor is usable (not below the zero threshold; a NaN
// is not usable either).
inline bool usable(double v) { return v >= kZeroThreshold; }

inline bool allFinite(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// CIELAB companding function f(t): the cube root above the threshold (the power
// t^0.3333333333333333 of the decimal exponent differs from it by less than 1e-16 relative).
inline double labF(double t) {
  return t > kLabEpsilon ? tintrate::fastmath::cubeRoot(t) : kLabKappa * t + kLabOffset;
}

// Inverse of labF.
inline double labG(double f) {
  return f > kLabInverseThreshold ? f * f * f : (f - kLabOffset) / kLabKappa;
}

// sRGB companding of one linear value into a channel 0..254 (NaN gives 0).
inline unsigned long srgbChannel(double v) {
  double c;
  if (!(v >= 0.0)) {
    c = 0.0;
  } else {
    if (v > 1.0) v = 1.0;
    c = v > kSrgbThreshold ? 1.055 * std::pow(v, kSrgbExponent) - 0.055 : 12.92 * v;
  }
  return static_cast<unsigned long>(c * 255);
}

}  // namespace

// CIE 15 tristimulus integration of a 43-value reflectance (0.001 % units) with a weighting table;
// fails (the invalid value) when a sum is not finite.
short CalculateRoutine::Cal_XYZ(const double table[3][43], const double refl[43], double* xyz) {
  // Σ W·R in four partial sums per row, then the two scale factors 0.001 and 0.01 as one
  // multiplication.
  const double* const rows[3] = {table[0], table[1], table[2]};
  double sums[3];
  tintrate::routines::weightedSums<false>(rows, refl, MAX_REFL_INDEX, sums, nullptr);
  for (int i = 0; i < 3; ++i) {
    const double sum = sums[i] * kReflectanceScale;
    sums[i] = sum < 0.0 ? 0.0 : sum;
  }
  if (!finite({sums[0], sums[1], sums[2]})) return invalidOutputs(xyz, 3);
  for (int i = 0; i < 3; ++i) xyz[i] = sums[i];
  return 1;
}

// Radiometric integration of a 401-value spectrum with a 1-nm table (no scale factors).
short CalculateRoutine::Cal_XYZ_Rad(const double table[3][401], const double spectrum[401],
                                    double* xyz) {
  double sums[3];
  for (int i = 0; i < 3; ++i) {
    double sum = 0.0;
    for (int k = 0; k < 401; ++k) sum += table[i][k] * spectrum[k];
    sums[i] = sum < 0.0 ? 0.0 : sum;
  }
  if (!finite({sums[0], sums[1], sums[2]})) return invalidOutputs(xyz, 3);
  for (int i = 0; i < 3; ++i) xyz[i] = sums[i];
  return 1;
}

// CIE 15 chromaticity (Y, x, y); fails when X + Y + Z is below 1e-37.
short CalculateRoutine::Cal_Yxy(const double* xyz, double* yxy) {
  const double S = xyz[0] + xyz[1] + xyz[2];
  if (!usable(S)) return 0;
  const double x = xyz[0] / S;
  const double y = xyz[1] / S;
  if (!allFinite(xyz[1], x, y)) return 0;
  yxy[0] = xyz[1];
  yxy[1] = x;
  yxy[2] = y;
  return 1;
}

// CIE 15 CIELAB relative to the white point; fails on a white component below 1e-37.
short CalculateRoutine::Cal_Lab(const double* xyz, double* lab, const double* white) {
  double f[3];
  for (int i = 0; i < 3; ++i) {
    if (!usable(white[i])) return 0;
    f[i] = labF(xyz[i] / white[i]);
  }
  const double L = 116 * f[1] - 16;
  const double a = 500 * (f[0] - f[1]);
  const double b = 200 * (f[1] - f[2]);
  if (!allFinite(L, a, b)) return 0;
  lab[0] = L;
  lab[1] = a;
  lab[2] = b;
  return 1;
}

// CIE 15 CIELAB polar form (L*, C*ab, hab in degrees [0, 360)); fails (the invalid value) only
// when a result is not finite.
short CalculateRoutine::Cal_LCH(const double* lab, double* lch) {
  const double a = lab[1];
  const double b = lab[2];
  // C* first: the colour differences that follow need C* at once, the hue angle later or never.
  const double C = std::sqrt(a * a + b * b);
  const double h = tintrate::kernels::labHue(a, b);
  // A finite C* means finite a* and b*, whose hue angle is finite.
  if (!finite({lab[0], C})) return invalidOutputs(lch, 3);
  lch[0] = lab[0];
  lch[1] = C;
  lch[2] = h;
  return 1;
}

// DIN 6176 DIN99 (L99, C99, h99 in degrees); fails unless kE > 0 and kCH > 0, or when
// L* ≤ −63.29 leaves the logarithm undefined.
short CalculateRoutine::Cal_LCH99(const double* lab, double* lch99, double kE, double kCH) {
  if (!(kE > 0.0 && kCH > 0.0)) return 0;
  const double L99 = 105.51 * std::log(1 + 0.0158 * lab[0]) / kE;
  const double cos16 = std::cos(kDin99Angle);
  const double sin16 = std::sin(kDin99Angle);
  const double e = lab[1] * cos16 + lab[2] * sin16;
  const double f = 0.7 * (lab[2] * cos16 - lab[1] * sin16);
  const double G = std::sqrt(e * e + f * f);
  const double C99 = std::log(1 + 0.045 * G) / (kCH * 0.045 * kE);
  // atan2(f, e) in degrees by quadrant: [0°, 360°], 90° and 270° on the f axis, 0 for e = f = 0.
  const double h99 = tintrate::fastmath::hueDegreesPositive(f, e);
  // A finite C99 means finite e and f, whose hue angle is finite.
  if (!std::isfinite(L99) || !std::isfinite(C99)) return 0;
  lch99[0] = L99;
  lch99[1] = C99;
  lch99[2] = h99;
  return 1;
}

// DIN 6176 DIN99 rectangular form (L99, a99, b99) from (L99, C99, h99).
short CalculateRoutine::Cal_Lab99(const double* lch99, double* lab99) {
  return LCHToLab(lch99, lab99);
}

// Hunter Lab relative to the white point; fails on a white component or Y/Yn below 1e-37.
short CalculateRoutine::Cal_HLab(const double* xyz, double* hlab, const double* white) {
  double r[3];
  for (int i = 0; i < 3; ++i) {
    if (!usable(white[i])) return 0;
    r[i] = xyz[i] / white[i];
  }
  const double rX = r[0];
  const double rY = r[1];
  const double rZ = r[2];
  if (!usable(rY)) return 0;
  const double L = 100 * std::sqrt(rY);
  const double a = 175 * std::sqrt(0.0102 * white[0] / rY) * (rX - rY);
  const double b = 70 * std::sqrt(0.00847 * white[2] / rY) * (rY - rZ);
  if (!allFinite(L, a, b)) return 0;
  hlab[0] = L;
  hlab[1] = a;
  hlab[2] = b;
  return 1;
}

// Hunter Lab in the illuminant C form (Y on the 0..100 scale); fails (the invalid value) only
// when a result is not finite.
short CalculateRoutine::Cal_HLab_2C(const double* xyz, double* hlab) {
  const double X = xyz[0];
  const double Y = xyz[1];
  const double Z = xyz[2];
  const double rootY = std::sqrt(Y);
  const double L = 10 * rootY;
  const double a = 17.5 * (1.02 * X - Y) / rootY;
  const double b = 7.0 * (Y - 0.847 * Z) / rootY;
  if (!finite({L, a, b})) return invalidOutputs(hlab, 3);
  hlab[0] = L;
  hlab[1] = a;
  hlab[2] = b;
  return 1;
}

// CIE 15 CIELUV (L*, u*, v*); fails on Yn below 1e-37 or a zero denominator X + 15Y + 3Z.
short CalculateRoutine::Cal_Luv(const double* xyz, double* luv, const double* white) {
  if (!usable(white[1])) return 0;
  const double L = 116 * labF(xyz[1] / white[1]) - 16;
  const double d = xyz[0] + 15 * xyz[1] + 3 * xyz[2];
  const double dn = white[0] + 15 * white[1] + 3 * white[2];
  if (d == 0.0 || dn == 0.0) return 0;
  const double u = 52 * L * (xyz[0] / d - white[0] / dn);
  const double v = 117 * L * (xyz[1] / d - white[1] / dn);
  if (!allFinite(L, u, v)) return 0;
  luv[0] = L;
  luv[1] = u;
  luv[2] = v;
  return 1;
}

// CIE 15 L*u′v′ (the white point serves only for L*); fails on Yn below 1e-37 or a zero
// denominator.
short CalculateRoutine::Cal_LuvD(const double* xyz, double* luvd, const double* white) {
  if (!usable(white[1])) return 0;
  const double L = 116 * labF(xyz[1] / white[1]) - 16;
  const double d = xyz[0] + 15 * xyz[1] + 3 * xyz[2];
  if (d == 0.0) return 0;
  const double u = 4 * xyz[0] / d;
  const double v = 9 * xyz[1] / d;
  if (!allFinite(L, u, v)) return 0;
  luvd[0] = L;
  luvd[1] = u;
  luvd[2] = v;
  return 1;
}

// XYZ from (Y, x, y); fails when y is below 1e-37.
short CalculateRoutine::YxyToXYZ(const double* yxy, double* xyz) {
  const double Y = yxy[0];
  const double x = yxy[1];
  const double y = yxy[2];
  if (!usable(y)) return 0;
  const double X = (x / y) * Y;
  const double Z = ((1 - x - y) / y) * Y;
  if (!allFinite(X, Y, Z)) return 0;
  xyz[0] = X;
  xyz[1] = Y;
  xyz[2] = Z;
  return 1;
}

// XYZ from CIELAB relative to the white point (CIE 15 inverse); fails (the invalid value) only
// when a result is not finite.
short CalculateRoutine::LabToXYZ(const double* lab, double* xyz, const double* white) {
  const double fy = (lab[0] + 16) / 116;
  const double fx = fy + lab[1] / 500;
  const double fz = fy - lab[2] / 200;
  const double X = white[0] * labG(fx);
  const double Y = white[1] * labG(fy);
  const double Z = white[2] * labG(fz);
  if (!finite({X, Y, Z})) return invalidOutputs(xyz, 3);
  xyz[0] = X;
  xyz[1] = Y;
  xyz[2] = Z;
  return 1;
}

// Rectangular (L, a, b) from polar (L, C, h in degrees); fails (the invalid value) only when a
// result is not finite.
short CalculateRoutine::LCHToLab(const double* lch, double* lab) {
  const double L = lch[0];
  const double C = lch[1];
  double s, c;
  tintrate::fastmath::sinCosDegrees(lch[2], s, c);
  if (!finite({L, C * c, C * s})) return invalidOutputs(lab, 3);
  lab[0] = L;
  lab[1] = C * c;
  lab[2] = C * s;
  return 1;
}

// XYZ from Hunter Lab relative to the white point (inverse of Cal_HLab); fails when Xn or Zn is
// below 1e-37.
short CalculateRoutine::HLabToXYZ(const double* hlab, double* xyz, const double* white) {
  const double Xn = white[0];
  const double Yn = white[1];
  const double Zn = white[2];
  if (!usable(Xn) || !usable(Zn)) return 0;
  const double L = hlab[0];
  const double r = L * L / 10000;
  const double X = Xn * (std::sqrt(r / Xn) * hlab[1] * std::sqrt(kHunterKaInverse) / 175 + r);
  const double Y = r * Yn;
  const double Z = Zn * (r - std::sqrt(r / Zn) * hlab[2] * std::sqrt(kHunterKbInverse) / 70);
  if (!allFinite(X, Y, Z)) return 0;
  xyz[0] = X;
  xyz[1] = Y;
  xyz[2] = Z;
  return 1;
}

// XYZ from (Y, u′, v′) (CIE 1976 UCS inverse); fails when u′ or v′ is below 1e-37.
short CalculateRoutine::YuvToXYZ(const double* yuv, double* xyz) {
  const double Y = yuv[0];
  const double u = yuv[1];
  const double v = yuv[2];
  if (!usable(u) || !usable(v)) return 0;
  const double X = u * 9 * Y * 0.25 / v;
  const double Z = ((4 * X - X * u - 15 * u * Y) / 3) / u;
  if (!allFinite(X, Y, Z)) return 0;
  xyz[0] = X;
  xyz[1] = Y;
  xyz[2] = Z;
  return 1;
}

// sRGB (IEC 61966-2-1) display colour packed as R + 256·G + 65536·B, each channel 0..254.
void CalculateRoutine::convertXYZtoRGB(const double* xyz, unsigned long* rgb) {
  const double x = xyz[0] / 100;
  const double y = xyz[1] / 100;
  const double z = xyz[2] / 100;
  unsigned long packed = 0;
  unsigned long shift = 1;
  for (const auto& row : kSrgbMatrix) {
    packed += srgbChannel(row[0] * x + row[1] * y + row[2] * z) * shift;
    shift *= 256;
  }
  *rgb = packed;
}
