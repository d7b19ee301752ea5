// Vector kernels of the array routines: CIEDE2000 of blocks of pairs and CIELAB of blocks of
// tristimulus ratios, in structure-of-arrays form, written so that the compiler turns the loops
// into vector code: no calls, no table lookups, every branch a selection (this file is
// compiled without floating-point trap semantics, which the library never uses, so that the
// compiler may evaluate both sides of a selection).
// The same formula as kernels::deltaE2000 (CIE 142-2001 in the equivalent forms described in
// DifferenceKernels.h); the elementary functions are inline polynomials of the same accuracy as
// FastMath.h, the sine and cosine reduced by multiples of 90° and the exponential by powers of 2.
//
// The loops are compiled twice, for plain x86-64 (SSE2) and for AVX2, and the processor picks one
// when the library is loaded. Neither uses fused multiply-adds, so both give the same bits.
#include "routines/ArrayKernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "routines/DifferenceKernels.h"
#include "routines/FastMath.h"
#include "tintrate/ItemTypes.h"

namespace tintrate::arrays {

namespace {

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define TINTRATE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TINTRATE_VECTOR_CLONES
#endif
#define TINTRATE_INLINE inline __attribute__((always_inline))

constexpr double kHalfPi = fastmath::kHalfPi;
constexpr double kRadToDeg = fastmath::kRadToDeg;
constexpr double kDegToRad = fastmath::kDegToRad;

// atan(x) for 0 ≤ x ≤ 1 by the table of atan(k/16) (FastMath.h); the table entry is picked by
// a sum of 0/1-weighted entries, which vectorises where a table lookup would not.
TINTRATE_INLINE double atanUnit(double x) {
  const double k = static_cast<double>(static_cast<int>(x * 16 + 0.5));
  double atanC = 0.0;
  for (int j = 1; j <= 16; ++j) atanC += (k == j) * fastmath::detail::kAtanSixteenths[j];
  return atanC + fastmath::detail::atanReduced(x, k * 0.0625);
}

// atan(n/d) in radians; 0 when d = 0 (the callers select another value then).
TINTRATE_INLINE double atanQuotient(double n, double d) {
  const double an = std::fabs(n);
  const double ad = std::fabs(d);
  const bool swap = an > ad;
  const double num = swap ? ad : an;
  const double den = swap ? an : ad;
  const double x = num / (den > 0 ? den : 1.0);  // 0 when d = n = 0
  const double a0 = atanUnit(x);
  const double a = swap ? kHalfPi - a0 : a0;
  return (n < 0) != (d < 0) ? -a : a;
}

// sin x and cos x for |x| ≤ π/4 by their Taylor series (FastMath.h).
TINTRATE_INLINE void sinCosQuarter(double x, double& s, double& c) {
  const double x2 = x * x;
  const double x4 = x2 * x2;
  const double x8 = x4 * x4;
  s = x * (((1 - x2 * (1.0 / 6)) + x4 * (1.0 / 120 - x2 * (1.0 / 5040))) +
           x8 * ((1.0 / 362880 - x2 * (1.0 / 39916800)) +
                 x4 * ((1.0 / 6227020800 - x2 * (1.0 / 1307674368000)) +
                       x4 * (1.0 / 355687428096000))));
  c = ((1 - x2 * 0.5) + x4 * (1.0 / 24 - x2 * (1.0 / 720))) +
      x8 * ((1.0 / 40320 - x2 * (1.0 / 3628800)) +
            x4 * ((1.0 / 479001600 - x2 * (1.0 / 87178291200)) +
                  x4 * (1.0 / 20922789888000 - x2 * (1.0 / 6402373705728000))));
}

// sin and cos of an angle in degrees, |angle| ≤ 10⁶: reduced by the nearest multiple of 90°.
TINTRATE_INLINE void sinCosDegrees(double degrees, double& s, double& c) {
  const double quarters = degrees * (1.0 / 90);
  const int n = static_cast<int>(quarters + (quarters >= 0 ? 0.5 : -0.5));
  const double r = (degrees - 90.0 * n) * kDegToRad;
  double sr, cr;
  sinCosQuarter(r, sr, cr);
  const int q = n & 3;
  const double s1 = (q & 1) ? cr : sr;
  const double c1 = (q & 1) ? sr : cr;
  s = (q & 2) ? -s1 : s1;
  c = ((q + 1) & 2) ? -c1 : c1;
}

TINTRATE_VECTOR_CLONES
void deltaE2000Loop(const Block& in, std::size_t n, double kL, double kC, double kH, double* out) {
  for (std::size_t i = 0; i < n; ++i) {
    const double L1 = in.L1[i], a1 = in.a1[i], b1 = in.b1[i];
    const double L2 = in.L2[i], a2 = in.a2[i], b2 = in.b2[i];
    const double Cab1 = std::sqrt(a1 * a1 + b1 * b1);
    const double Cab2 = std::sqrt(a2 * a2 + b2 * b2);
    const double factor = 1 + 0.5 * (1 - std::sqrt(kernels::seventhPowerRatio((Cab1 + Cab2) / 2)));
    const double ap1 = factor * a1, ap2 = factor * a2;
    const double C1 = std::sqrt(ap1 * ap1 + b1 * b1);
    const double C2 = std::sqrt(ap2 * ap2 + b2 * b2);

    // h′ = base + angle by quadrant (kernels::de2000HueParts), the selections as 0/1 factors:
    // base 0 (a′ > 0, b′ ≥ 0), 360 (a′ > 0, b′ < 0), 180 (a′ < 0), 90 or 270 (a′ = 0); the angle
    // atan(b′/a′) except on the axes.
    const double t1 = atanQuotient(b1, ap1) * kRadToDeg;
    const double t2 = atanQuotient(b2, ap2) * kRadToDeg;
    const double pa1 = ap1 > 0, na1 = ap1<0, pb1 = b1> 0, nb1 = b1 < 0;
    const double pa2 = ap2 > 0, na2 = ap2<0, pb2 = b2> 0, nb2 = b2 < 0;
    const double base1 =
        pa1 * nb1 * 360.0 + na1 * 180.0 + (1 - pa1 - na1) * (pb1 * 90.0 + nb1 * 270.0);
    const double base2 =
        pa2 * nb2 * 360.0 + na2 * 180.0 + (1 - pa2 - na2) * (pb2 * 90.0 + nb2 * 270.0);
    const double angle1 = (pa1 * (pb1 + nb1) + na1) * t1;
    const double angle2 = (pa2 * (pb2 + nb2) + na2) * t2;
    const double h1 = base1 + angle1;
    const double h2 = base2 + angle2;
    const double h12 = (base1 - base2) + (angle1 - angle2);
    const double dhp = h12 < -180 ? h12 + 360 : (h12 > 180 ? h12 - 360 : h12);

    // ΔH′ by the half-angle theorems (kernels::deltaE2000).
    const double P = C1 * C2;
    const double dot = ap1 * ap2 + b1 * b2;
    const double near = kernels::kSqrt2 * (b1 * ap2 - ap1 * b2) / std::sqrt(P + std::fabs(dot));
    const double far = std::copysign(std::sqrt(2 * std::fabs(P - dot)), dhp);
    const double dHp = P > 0 ? (dot >= 0 ? near : far) : 0.0;

    const kernels::De2000Means m = kernels::de2000Means(L1, L2, C1, C2, h1, h2, h12);
    const double Cm = m.Cm, hm = m.hm, SL = m.SL, SC = m.SC;
    const double bx = ap1 * C2 + ap2 * C1;
    const double by = b1 * C2 + b2 * C1;
    const double b2n = bx * bx + by * by;
    const bool bisector = P > 0 && b2n >= 0.5 * P * P;
    const double inverse = 1 / std::sqrt(bisector ? b2n : 1.0);
    double sinHm, cosHm;
    sinCosDegrees(hm, sinHm, cosHm);
    const double c1 = bisector ? bx * inverse : cosHm;
    const double s1 = bisector ? by * inverse : sinHm;
    const double SH = 1 + 0.015 * Cm * kernels::de2000HueFunction(c1, s1);

    const double hmr = (hm - 275) / 25;
    const double dTheta = 30 * fastmath::detail::expMinusInRange(hmr * hmr);  // hmr² ≤ 113
    double sinTwoTheta, cosTwoTheta;
    sinCosDegrees(2 * dTheta, sinTwoTheta, cosTwoTheta);
    const double RT = -sinTwoTheta * 2 * std::sqrt(kernels::seventhPowerRatio(Cm));

    const double wL = SL * kL, wC = SC * kC, wH = SH * kH;
    const double wCH = wC * wH;
    const double inv = 1 / (wL * wCH);
    const double tL = (L1 - L2) * (wCH * inv);
    const double tC = (C1 - C2) * (wL * wH * inv);
    const double tH = dHp * (wL * wC * inv);
    out[i] = std::sqrt(tL * tL + tC * tC + tH * tH + RT * tC * tH);
  }
}

// CIE 15 f(t): the cube root above 0.008856, else 7.787·t + 16/116; ratios beyond the cube root's
// middle range (2^900, never a colour's) are marked in `outside` for the caller.
// f(t) and whether t lies beyond the cube root's middle range.
TINTRATE_INLINE double labF(double t, double& far) {
  const bool cube = t > 0.008856;
  const bool inRange = t <= 0x1p+900;
  far += cube & !inRange;
  const double root = fastmath::detail::cubeRootMidRange((cube & inRange) ? t : 1.0);
  return cube ? root : 7.787 * t + 0.13793103448275862;
}

TINTRATE_VECTOR_CLONES
void labLoop(const double* __restrict tx, const double* __restrict ty, const double* __restrict tz,
             std::size_t n, double* __restrict L, double* __restrict a, double* __restrict b,
             double* __restrict outside) {
  for (std::size_t i = 0; i < n; ++i) {
    double far = 0;
    const double fx = labF(tx[i], far);
    const double fy = labF(ty[i], far);
    const double fz = labF(tz[i], far);
    L[i] = 116 * fy - 16;
    a[i] = 500 * (fx - fy);
    b[i] = 200 * (fy - fz);
    outside[i] = far;
  }
}

TINTRATE_VECTOR_CLONES
void deltaEabLoop(const double* __restrict t, const double* __restrict s, std::size_t n,
                  double* __restrict out) {
  constexpr double kInvalid = kInvalidValue;
  for (std::size_t i = 0; i < n; ++i) {
    const double* a = t + 3 * i;
    const double* b = s + 3 * i;
    const bool usable = (std::fabs(a[0]) < kInvalid) & (std::fabs(a[1]) < kInvalid) &
                        (std::fabs(a[2]) < kInvalid) & (std::fabs(b[0]) < kInvalid) &
                        (std::fabs(b[1]) < kInvalid) & (std::fabs(b[2]) < kInvalid);
    const double dL = b[0] - a[0], da = b[1] - a[1], db = b[2] - a[2];
    const double dE = std::sqrt(dL * dL + da * da + db * db);
    out[i] = (usable & (dE < INFINITY)) ? dE : kInvalid;
  }
}

}  // namespace

void deltaEab(const double* labTarget, const double* labSample, std::size_t n, double* dE) {
  deltaEabLoop(labTarget, labSample, n, dE);
}

void labFromRatios(const double* tx, const double* ty, const double* tz, std::size_t n, double* L,
                   double* a, double* b, double* outside) {
  labLoop(tx, ty, tz, n, L, a, b, outside);
}

void deltaE2000(const Block& in, std::size_t n, double kL, double kC, double kH, double* out) {
  deltaE2000Loop(in, n, kL, kC, kH, out);
}

}  // namespace tintrate::arrays
