// Elementary functions for the colour formulas, inline and free of calls, so that the formulas
// pay no call overhead and the array routines' loops can be vectorised by the compiler.
//
// Each function stays within a few units in the last place of the exact value on the domain that
// it states (tests/routines/FastMath_tests.cpp checks them against long double references):
// - cubeRoot: x^(1/3) for x ≥ 0, correctly rounded but for rare near-halfway cases;
// - atanRatio: atan(z) in radians for any z, within 2 units in the last place;
// - hueDegrees, hueDegreesPositive: atan2(b, a) in degrees, (−180, 180] or [0, 360], within
//   5 units in the last place;
// - expMinus: exp(−u) for 0 ≤ u ≤ 700, within 2 units in the last place;
// - cosDegrees: cosine of an angle in degrees, |angle| up to 10⁶, within 4e-16;
// - sinSmall: sin x for |x| ≤ π/3, within 1.5e-16;
// - sinCosDegrees: sine and cosine of an angle in degrees, |angle| up to 10⁶ (beyond it the
//   reduction by multiples of 45° loses digits), within 3e-16.
// Arithmetic only: +, −, ×, ÷, conversions, comparisons and exact selections (minimum, maximum,
// bit masks), with no fused multiply-add, so the results are the same on every x86-64 processor
// whatever the compiler's target options.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The small functions of the formulas' critical paths are always inlined: left to the
// compiler's heuristics, large callers (the CIEDE2000 kernel) call them out of line.
#if defined(__GNUC__)
#define TINTRATE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define TINTRATE_ALWAYS_INLINE inline
#endif

namespace tintrate::fastmath {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kRadToDeg = 57.29577951308232;
inline constexpr double kDegToRad = 0.017453292519943295;

// Veltkamp's splitting constant 2^27 + 1: hi(x) = x·c − (x·c − x) holds the upper 26 bits.
inline constexpr double kSplitter = 134217729.0;

namespace detail {

// x^(1/3) for 2^-900 ≤ x ≤ 2^900.
inline double cubeRootMidRange(double x) {
  // A first guess from the exponent bits (about 3 % off), then a Taylor polynomial of
  // (t³/x)^(−1/3) around 1 to u⁸, evaluated in pairs of terms (about 1e-10 off).
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const std::uint32_t high = static_cast<std::uint32_t>(bits >> 32);
  const std::uint64_t guessBits = static_cast<std::uint64_t>(high / 3 + 715094163u) << 32;
  double t;
  std::memcpy(&t, &guessBits, sizeof t);
  const double invX = 1 / x;
  const double u = t * t * t * invX - 1;
  const double u2 = u * u;
  const double u4 = u2 * u2;
  // (1 + u)^(−1/3) = 1 − u/3 + 2u²/9 − 14u³/81 + 35u⁴/243 − 91u⁵/729 + 728u⁶/6561
  //                  − 1976u⁷/19683 + 5434u⁸/59049
  t = t * (((1 - u * (1.0 / 3)) + u2 * (2.0 / 9 - u * (14.0 / 81))) +
           u4 * (((35.0 / 243 - u * (91.0 / 729)) + u2 * (728.0 / 6561 - u * (1976.0 / 19683))) +
                 u4 * (5434.0 / 59049)));
  // A Newton step with the residual x − t³ computed exactly (Dekker's products): about 1e-18 off
  // before the final rounding.
  double g = kSplitter * t;
  const double tHi = g - (g - t);
  const double tLo = t - tHi;
  const double p = t * t;
  const double pErr = ((tHi * tHi - p) + 2 * tHi * tLo) + tLo * tLo;
  g = kSplitter * p;
  const double pHi = g - (g - p);
  const double pLo = p - pHi;
  const double q = p * t;
  const double qErr = ((pHi * tHi - q) + pHi * tLo + pLo * tHi) + pLo * tLo;
  const double residual = ((x - q) - qErr) - pErr * t;
  return t + residual * (t * invX) * (1.0 / 3);
}

}  // namespace detail

/// x^(1/3) for x ≥ 0 (infinity and NaN are returned unchanged).
inline double cubeRoot(double x) {
  // Outside the middle range the argument is scaled by an exact power of 2^3.
  if (x > 0x1p+900) return x < INFINITY ? 0x1p+300 * detail::cubeRootMidRange(x * 0x1p-900) : x;
  if (x < 0x1p-900) return x > 0 ? 0x1p-300 * detail::cubeRootMidRange(x * 0x1p+900) : x;
  if (std::isnan(x)) return x;
  return detail::cubeRootMidRange(x);
}

// Constants computed by the maths functions: GCC evaluates those in constant expressions
// (correctly rounded); other compilers (clang) do not, and compute them once at start-up.
#if defined(__GNUC__) && !defined(__clang__)
#define TINTRATE_MATH_CONSTANT constexpr
#else
#define TINTRATE_MATH_CONSTANT const
#endif

namespace detail {

// atan(k/16) for k = 0 … 16, evaluated and rounded by the compiler.
inline TINTRATE_MATH_CONSTANT double kAtanSixteenths[17] = {
    std::atan(0.0 / 16),  std::atan(1.0 / 16),  std::atan(2.0 / 16),  std::atan(3.0 / 16),
    std::atan(4.0 / 16),  std::atan(5.0 / 16),  std::atan(6.0 / 16),  std::atan(7.0 / 16),
    std::atan(8.0 / 16),  std::atan(9.0 / 16),  std::atan(10.0 / 16), std::atan(11.0 / 16),
    std::atan(12.0 / 16), std::atan(13.0 / 16), std::atan(14.0 / 16), std::atan(15.0 / 16),
    std::atan(16.0 / 16)};

// atan((x − c)/(1 + x·c)) for |x − c| ≤ 1/32 by its Taylor series to y¹¹ (exact to 1e-19):
// y·(1 − y²/3 + y⁴/5 − y⁶/7 + y⁸/9 − y¹⁰/11), the terms paired to shorten the chain.
inline double atanReduced(double x, double c) {
  const double y = (x - c) / (1 + x * c);
  const double y2 = y * y;
  const double y4 = y2 * y2;
  return y * ((1 - y2 * (1.0 / 3)) +
              y4 * ((1.0 / 5 - y2 * (1.0 / 7)) + y4 * (1.0 / 9 - y2 * (1.0 / 11))));
}

// atan(x) for 0 ≤ x ≤ 1: atan(c) + atan((x − c)/(1 + x·c)) with c the nearest k/16.
inline double atanUnit(double x) {
  const int k = static_cast<int>((x < 1 ? x : 1) * 16 + 0.5);  // a NaN takes k = 16, stays NaN
  return kAtanSixteenths[k] + atanReduced(x, k * 0.0625);
}

// √2/2 = sin 45°, rounded.
inline constexpr double kSqrtHalf = 0.7071067811865476;

// sin(45°·n) for n = 0 … 7; cos(45°·n) is sin(45°·(n + 2)).
inline constexpr double kSinEighths[8] = {0.0, kSqrtHalf,  1.0,  kSqrtHalf,
                                          0.0, -kSqrtHalf, -1.0, -kSqrtHalf};

// sin x and cos x for |x| ≤ π/8 (22.5°) by their Taylor series to x¹³ and x¹⁴ (exact to 1e-18),
// as x + x³·p(x²) and 1 + x²·q(x²), the terms grouped by powers of x⁴ and x⁸.
TINTRATE_ALWAYS_INLINE void sinCosEighth(double x, double& s, double& c) {
  const double x2 = x * x;
  const double x4 = x2 * x2;
  const double x8 = x4 * x4;
  s = x + (x * x2) * (((-1.0 / 6 + x2 * (1.0 / 120)) + x4 * (-1.0 / 5040 + x2 * (1.0 / 362880))) +
                      x8 * (-1.0 / 39916800 + x2 * (1.0 / 6227020800)));
  c = 1 + x2 * (((-0.5 + x2 * (1.0 / 24)) + x4 * (-1.0 / 720 + x2 * (1.0 / 40320))) +
                x8 * ((-1.0 / 3628800 + x2 * (1.0 / 479001600)) + x4 * (-1.0 / 87178291200)));
}

}  // namespace detail

/// atan(z) in radians for any z (NaN gives NaN).
inline double atanRatio(double z) {
  const double x = std::fabs(z);
  const double a = x <= 1 ? detail::atanUnit(x) : kHalfPi - detail::atanUnit(1 / x);
  return z < 0 ? -a : a;
}

/// atan(n/d) in radians for d ≠ 0, with one division.
inline double atanQuotient(double n, double d) {
  const double an = std::fabs(n);
  const double ad = std::fabs(d);
  const double a = an <= ad ? detail::atanUnit(an / ad) : kHalfPi - detail::atanUnit(ad / an);
  return std::signbit(n) != std::signbit(d) ? -a : a;
}

namespace detail {

// x < y ? x : y and x > y ? x : y by the processor's minimum and maximum instructions where
// there are such: a compiler otherwise may turn the selections into a branch, mispredicted for
// random data. A NaN in x is passed on by the second one only, in y by both.
TINTRATE_ALWAYS_INLINE double lessOrSecond(double x, double y) {
#if defined(__SSE2__)
  return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(x), _mm_set_sd(y)));
#else
  return x < y ? x : y;
#endif
}

TINTRATE_ALWAYS_INLINE double greaterOrSecond(double x, double y) {
#if defined(__SSE2__)
  return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(x), _mm_set_sd(y)));
#else
  return x > y ? x : y;
#endif
}

// The angle of a point (a, b) is taken in three steps:
// - its octant o = (|b| > |a|) + 2·(a < 0) + 4·(b < 0) gives the angle as offset + sign·θ, with
//   θ in [0°, 45°] measured from the nearer axis (kOctantOffsets…, kOctantSigns);
// - θ lies in one of four intervals k of [0°, 45°]: the first around 0 of half-width
//   w = 180°/28, the others of width 2w around 2w, 4w and 6w (kOctantBounds: tan w, tan 3w,
//   tan 5w; kOctantCentres: the tangents c of the centres);
// - θ = atan(c) + atan(y), y = (q − c)/(1 + q·c), q = min/max of |a|, |b|, |y| ≤ tan w, by its
//   Taylor series. kOctantCentreDegrees holds atan(c) in degrees of the rounded c, so that the
//   identity holds with the stored c.
// All constants are evaluated and rounded by the compiler.
inline constexpr double kOctantW = kPi / 28;
inline TINTRATE_MATH_CONSTANT double kOctantBounds[3] = {std::tan(kOctantW), std::tan(3 * kOctantW),
                                                         std::tan(5 * kOctantW)};
inline TINTRATE_MATH_CONSTANT double kOctantCentres[4] = {
    0.0, std::tan(2 * kOctantW), std::tan(4 * kOctantW), std::tan(6 * kOctantW)};
inline TINTRATE_MATH_CONSTANT double kOctantCentreDegrees[4] = {
    0.0, std::atan(std::tan(2 * kOctantW)) * 180 / kPi,
    std::atan(std::tan(4 * kOctantW)) * 180 / kPi, std::atan(std::tan(6 * kOctantW)) * 180 / kPi};

// Offset and sign of θ by octant, for angles in (−180°, 180°] and in [0°, 360°].
inline constexpr double kOctantOffsetsSigned[8] = {0, 90, 180, 90, -0.0, -90, -180, -90};
inline constexpr double kOctantOffsetsPositive[8] = {0, 90, 180, 90, 360, 270, 180, 270};
inline constexpr double kOctantSigns[8] = {1, -1, -1, 1, -1, 1, 1, -1};

// offset + sign·atan(c) by 4·octant + interval, rounded once: the part of the angle known before
// the division.
struct OctantBases {
  double value[32];
};

inline TINTRATE_MATH_CONSTANT OctantBases octantBases(const double (&offsets)[8]) {
  OctantBases out{};
  for (int o = 0; o < 8; ++o) {
    for (int k = 0; k < 4; ++k)
      out.value[4 * o + k] = offsets[o] + kOctantSigns[o] * kOctantCentreDegrees[k];
  }
  return out;
}

inline TINTRATE_MATH_CONSTANT OctantBases kOctantBasesSigned = octantBases(kOctantOffsetsSigned);
inline TINTRATE_MATH_CONSTANT OctantBases kOctantBasesPositive =
    octantBases(kOctantOffsetsPositive);

// atan(y) in degrees for |y| ≤ tan(180°/28) = 0.1127 by its Taylor series to y¹⁷ (the first
// term left out is below 6e-20): y·(1 − y²/3 + y⁴/5 − … + y¹⁶/17), the terms grouped by powers
// of y⁴ and y⁸ to shorten the chain of dependent operations.
TINTRATE_ALWAYS_INLINE double atanSmallDegrees(double y) {
  const double y2 = y * y;
  const double y4 = y2 * y2;
  const double y8 = y4 * y4;
  const double p =
      ((1 - y2 * (1.0 / 3)) + y4 * (1.0 / 5 - y2 * (1.0 / 7))) +
      y8 * (((1.0 / 9 - y2 * (1.0 / 11)) + y4 * (1.0 / 13 - y2 * (1.0 / 15))) + y8 * (1.0 / 17));
  return (y * kRadToDeg) * p;
}

// The octant, the interval and sign·atan(y) in degrees of a point (a, b): one division and no
// branches (the octant and the interval are comparisons turned into table indices).
struct OctantAngle {
  int octant;
  int interval;
  double rest;  // sign·atan(y) in degrees
  int base() const { return 4 * octant + interval; }
};

TINTRATE_ALWAYS_INLINE OctantAngle octantAngle(double b, double a) {
  const double ax = std::fabs(a);
  const double bx = std::fabs(b);
  // n = (ax < bx ? ax : bx), d = (bx > ax ? bx : ax): a NaN stays in n or d.
  const double n = lessOrSecond(ax, bx);
  const double d = greaterOrSecond(bx, ax);
  const int octant =
      static_cast<int>(bx > ax) + 2 * static_cast<int>(a < 0) + 4 * static_cast<int>(b < 0);
#if defined(__SSE2__)
  // The comparisons n > bound·d as bit masks: they are nested, so the bits of the interval's c
  // are (m0 & c1) ^ (m1 & (c1 ^ c2)) ^ (m2 & (c2 ^ c3)), an exact selection that does not wait
  // for a load; the interval's index, needed later, from the masks' sign bits.
  const __m128d vn = _mm_set_sd(n);
  const __m128d vd = _mm_set_sd(d);
  const __m128d m0 = _mm_cmpgt_sd(vn, _mm_mul_sd(_mm_set_sd(kOctantBounds[0]), vd));
  const __m128d m1 = _mm_cmpgt_sd(vn, _mm_mul_sd(_mm_set_sd(kOctantBounds[1]), vd));
  const __m128d m2 = _mm_cmpgt_sd(vn, _mm_mul_sd(_mm_set_sd(kOctantBounds[2]), vd));
  const __m128d c1 = _mm_set_sd(kOctantCentres[1]);
  const __m128d c2 = _mm_set_sd(kOctantCentres[2]);
  const __m128d c3 = _mm_set_sd(kOctantCentres[3]);
  const double c =
      _mm_cvtsd_f64(_mm_xor_pd(_mm_xor_pd(_mm_and_pd(m0, c1), _mm_and_pd(m1, _mm_xor_pd(c1, c2))),
                               _mm_and_pd(m2, _mm_xor_pd(c2, c3))));
  const int k = (_mm_movemask_pd(m0) & 1) + (_mm_movemask_pd(m1) & 1) + (_mm_movemask_pd(m2) & 1);
#else
  const int k = static_cast<int>(n > kOctantBounds[0] * d) +
                static_cast<int>(n > kOctantBounds[1] * d) +
                static_cast<int>(n > kOctantBounds[2] * d);
  const double c = kOctantCentres[k];
#endif
  // sign·(n/d − c)/(1 + c·n/d) with one division (the sign, exact, applied to n and d while the
  // interval is being picked); 0 when a and b are both 0.
  const double sign = kOctantSigns[octant];
  const double den = d + c * n;
  const double y = (sign * n - c * (sign * d)) / (den > 0 ? den : 1.0);
  return {octant, k, atanSmallDegrees(y)};
}

}  // namespace detail

/// atan2(b, a) in degrees, in (−180, 180], for finite a and b not both zero (both zero give 0);
/// b = −0 counts as 0.
TINTRATE_ALWAYS_INLINE double hueDegrees(double b, double a) {
  const detail::OctantAngle o = detail::octantAngle(b, a);
  return detail::kOctantBasesSigned.value[o.base()] + o.rest;
}

/// atan2(b, a) in degrees taken in [0, 360] (360 only for a tiny negative b that rounds to it),
/// for finite a and b not both zero (both zero give 0).
TINTRATE_ALWAYS_INLINE double hueDegreesPositive(double b, double a) {
  const detail::OctantAngle o = detail::octantAngle(b, a);
  return detail::kOctantBasesPositive.value[o.base()] + o.rest;
}

/// sin and cos of an angle in degrees.
TINTRATE_ALWAYS_INLINE void sinCosDegrees(double degrees, double& s, double& c) {
  // The nearest multiple n of 45°, by adding and subtracting 1.5·2^52 (the sum's low bits hold n
  // modulo 8, without conversions to integers): the remainder is exact and at most 22.5°; then
  // the addition theorems with the sine and cosine of the multiple.
  constexpr double kRoundingShift = 0x1.8p52;
  double eighths = degrees * (1.0 / 45);
  if (!(std::fabs(eighths) < 1e15)) eighths = 0;  // a NaN or infinity stays one
  const double shifted = eighths + kRoundingShift;
  const double n = shifted - kRoundingShift;
  const double r = (degrees - 45.0 * n) * kDegToRad;
  double sr, cr;
  detail::sinCosEighth(r, sr, cr);
  std::uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  const unsigned m = static_cast<unsigned>(bits) & 7u;
  const double sn = detail::kSinEighths[m];
  const double cn = detail::kSinEighths[(m + 2) & 7u];
  s = sn * cr + cn * sr;
  c = cn * cr - sn * sr;
}

inline constexpr double kLn2Hi = 0.693147180369123816490;     // ln 2 to 32 bits
inline constexpr double kLn2Lo = 1.90821492927058770002e-10;  // ln 2 − kLn2Hi
inline constexpr double kInvLn2 = 1.4426950408889634;

namespace detail {

// exp(−u) for 0 ≤ u ≤ 700 (unchecked).
TINTRATE_ALWAYS_INLINE double expMinusInRange(double uc) {
  // k = round(u/ln 2) by adding 1.5·2^52: the sum's last bit has the weight 1, so it holds the
  // rounded k and subtracting 1.5·2^52 again gives k exactly, without conversions to integers;
  // the sum's bits minus those of 1.5·2^52 are k as an integer.
  constexpr double kRoundingShift = 0x1.8p52;
  const double shifted = uc * kInvLn2 + kRoundingShift;
  const double k = shifted - kRoundingShift;
  const double x = k * kLn2Lo - (uc - k * kLn2Hi);  // −r
  const double x2 = x * x;
  const double x4 = x2 * x2;
  // exp(x) = Σ xⁿ/n! to x¹⁴, the terms grouped by powers of x², x⁴ and x⁸ (Estrin's scheme) to
  // shorten the chain of dependent operations.
  const double x8 = x4 * x4;
  // The small terms are summed first and added to the leading ones last, in one rounding.
  const double series =
      ((1 + x) + x2 * (0.5 + x * (1.0 / 6))) +
      (x4 * ((1.0 / 24 + x * (1.0 / 120)) + x2 * (1.0 / 720 + x * (1.0 / 5040))) +
       x8 * (((1.0 / 40320 + x * (1.0 / 362880)) + x2 * (1.0 / 3628800 + x * (1.0 / 39916800))) +
             x4 * ((1.0 / 479001600 + x * (1.0 / 6227020800)) + x2 * (1.0 / 87178291200))));
  std::int64_t shiftedBits, shiftBits;
  std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
  std::memcpy(&shiftBits, &kRoundingShift, sizeof shiftBits);
  const std::int64_t bits = (1023 - (shiftedBits - shiftBits)) << 52;
  double scale;
  std::memcpy(&scale, &bits, sizeof scale);
  return series * scale;
}

}  // namespace detail

/// exp(−u) for 0 ≤ u ≤ 700: u = k·ln 2 + r with |r| ≤ ln 2 / 2 (Cody and Waite's two-part ln 2),
/// the Taylor series of exp(−r) to r¹⁴ (exact to 1e-19), times 2^−k from the exponent bits.
TINTRATE_ALWAYS_INLINE double expMinus(double u) {
  const double value = detail::expMinusInRange(((u >= 0) & (u <= 700)) ? u : 0.0);
  // Beyond 700 the result is below 1e-304; a NaN, and a negative u outside the domain, give NaN.
  if (u >= 0 && u <= 700) return value;
  return u > 700 ? 0.0 : NAN;
}

/// sin x for |x| ≤ π/3 by its Taylor series to x¹⁹ (the first term left out is below 6e-20):
/// x + x³·q(x²), the terms of q grouped by powers of x⁴ and x⁸ to shorten the chain of
/// dependent operations, and x added last so that the result is rounded once at its magnitude.
TINTRATE_ALWAYS_INLINE double sinSmall(double x) {
  const double x2 = x * x;
  const double x4 = x2 * x2;
  const double x8 = x4 * x4;
  const double q = ((-1.0 / 6 + x2 * (1.0 / 120)) + x4 * (-1.0 / 5040 + x2 * (1.0 / 362880))) +
                   x8 * ((-1.0 / 39916800 + x2 * (1.0 / 6227020800)) +
                         x4 * ((-1.0 / 1307674368000 + x2 * (1.0 / 355687428096000)) +
                               x4 * (-1.0 / 121645100408832000)));
  return x + (x * x2) * q;
}

/// sin of an angle in degrees.
TINTRATE_ALWAYS_INLINE double sinDegrees(double degrees) {
  double s, c;
  sinCosDegrees(degrees, s, c);
  return s;
}

/// cos of an angle in degrees, |angle| up to 10⁶: the nearest multiple n of 180° (by adding and
/// subtracting 1.5·2^52; the parity of n is the sum's last bit), then (−1)ⁿ·cos r for
/// |r| ≤ 90° by its Taylor series to r²² (the first term left out is below 1e-19), one
/// polynomial where the sine and cosine of sinCosDegrees take two.
TINTRATE_ALWAYS_INLINE double cosDegrees(double degrees) {
  constexpr double kRoundingShift = 0x1.8p52;
  constexpr double kParitySigns[2] = {1.0, -1.0};
  double halfTurns = degrees * (1.0 / 180);
  if (!(std::fabs(halfTurns) < 1e15)) halfTurns = 0;  // a NaN or infinity stays one
  const double shifted = halfTurns + kRoundingShift;
  const double n = shifted - kRoundingShift;
  const double x = (degrees - 180.0 * n) * kDegToRad;
  const double x2 = x * x;
  const double x4 = x2 * x2;
  const double x8 = x4 * x4;
  // cos x = 1 + x²·q(x²), q = −1/2! + x²/4! − x⁴/6! + … − x²⁰/22!.
  const double q = ((-1.0 / 2 + x2 * (1.0 / 24)) + x4 * (-1.0 / 720 + x2 * (1.0 / 40320))) +
                   x8 * (((-1.0 / 3628800 + x2 * (1.0 / 479001600)) +
                          x4 * (-1.0 / 87178291200 + x2 * (1.0 / 20922789888000))) +
                         x8 * ((-1.0 / 6402373705728000 + x2 * (1.0 / 2432902008176640000)) +
                               x4 * (-1.0 / 1124000727777607680000.0)));
  std::uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  return kParitySigns[bits & 1u] * (1 + x2 * q);
}

}  // namespace tintrate::fastmath
