// The inline elementary functions against the C library's long double functions: within the
// stated units in the last place over their domains, special values passed through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "routines/FastMath.h"

namespace {

namespace fm = tintrate::fastmath;

// Distance in units in the last place of the double nearest to the reference.
double ulps(double value, long double reference) {
  // The reference is rounded to a double just to find the local spacing, measured upward from it;
  // for a reference of 0 that is the smallest subnormal, so the division stays defined. The error
  // is taken in long double against the unrounded reference, so even a perfectly rounded value can
  // score up to 0.5.
  const double nearest = static_cast<double>(reference);
  const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
  return static_cast<double>(std::fabs(static_cast<long double>(value) - reference) / ulp);
}

// A linear congruential step modulo 2^64, relying on unsigned wraparound. The shift drops the 11
// low bits, the weakest of such a generator, and leaves 53, as many as a double holds exactly.
std::uint64_t nextState(std::uint64_t& s) {
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  return s >> 11;
}

double unit(std::uint64_t& s) { return static_cast<double>(nextState(s)) * 0x1.0p-53; }

TEST(FastMathTest, CubeRootIsCorrectlyRoundedButForNearHalfwayCases) {
  std::uint64_t s = 1;
  double worst = 0;
  for (int i = 0; i < 400000; ++i) {
    // Every binade from 2^-1074 (subnormal) to 2^1023.
    const int exponent = static_cast<int>(nextState(s) % 2098) - 1074;
    const double x = std::ldexp(1 + unit(s), exponent);
    // 1 + unit(s) can round up to 2, and 2·2^1023 overflows to infinity, which has its own check
    // below.
    if (!std::isfinite(x)) continue;
    worst = std::fmax(worst, ulps(fm::cubeRoot(x), std::cbrt(static_cast<long double>(x))));
  }
  // Correct rounding means 0.5 at most; the extra 0.001 admits the wrong neighbour when the true
  // root lies almost midway between two doubles.
  EXPECT_LE(worst, 0.501);
  // Exact cubes and special values.
  const double kExact[][2] = {{0, 0}, {1, 1}, {8, 2}, {27, 3}, {0.125, 0.5}, {1e300, 1e100}};
  for (const auto& c : kExact) EXPECT_EQ(fm::cubeRoot(c[0]), c[1]) << c[0];
  EXPECT_EQ(fm::cubeRoot(INFINITY), INFINITY);
  EXPECT_TRUE(std::isnan(fm::cubeRoot(std::numeric_limits<double>::quiet_NaN())));
}

TEST(FastMathTest, ArcTangentAndHueAngle) {
  std::uint64_t s = 2;
  double worstAtan = 0, worstHue = 0, worstPositive = 0;
  for (int i = 0; i < 400000; ++i) {
    const double z = (unit(s) - 0.5) * std::pow(10.0, 12 * unit(s) - 6);
    worstAtan =
        std::fmax(worstAtan, ulps(fm::atanRatio(z), std::atan(static_cast<long double>(z))));
    // Anywhere in the a*b* plane, and (one in four) next to an axis or a diagonal, where the
    // octant and the interval of the reduction change.
    double a = (unit(s) - 0.5) * 256, b = (unit(s) - 0.5) * 256;
    // i % 8 == 0 puts b within 5e-7 relative of a, next to the diagonal; i % 8 == 4 makes b about
    // 1e-9·|a|, next to either half of the a axis. The swap below moves half of that second group
    // (i % 16 == 4) next to the b axis.
    if (i % 4 == 0) b = (i % 8 == 0 ? a : std::fabs(a) * 1e-9) * (1 + (unit(s) - 0.5) * 1e-6);
    if (i % 16 == 4) std::swap(a, b);
    const long double h = std::atan2(static_cast<long double>(b), static_cast<long double>(a)) *
                          180 / 3.14159265358979323846264338327950288L;
    worstHue = std::fmax(worstHue, ulps(fm::hueDegrees(b, a), h));
    worstPositive =
        std::fmax(worstPositive, ulps(fm::hueDegreesPositive(b, a), h < 0 ? h + 360 : h));
  }
  EXPECT_LE(worstAtan, 2.0);
  EXPECT_LE(worstHue, 5.0);
  EXPECT_LE(worstPositive, 5.0);
  struct Case {
    double b, a, degrees, positive;
  };
  // Rows hold b before a, as the calls do. {-0.0, -1} must give 180, where atan2 gives −180 for
  // the negative zero; {3e-320, 1e-300} divides a subnormal, and its hue of about 2e-18 degrees
  // passes as 0 within the tolerance.
  const Case kAxes[] = {{0, 1, 0, 0},          {1, 0, 90, 90},         {0, -1, 180, 180},
                        {-1, 0, -90, 270},     {1, 1, 45, 45},         {-1, -1, -135, 225},
                        {1, -0.0, 90, 90},     {1e-300, -1, 180, 180}, {-0.0, -1, 180, 180},
                        {-1, 1, -45, 315},     {1, -1, 135, 135},      {0, 0, 0, 0},
                        {3e-320, 1e-300, 0, 0}};
  for (const Case& c : kAxes) {
    EXPECT_NEAR(fm::hueDegrees(c.b, c.a), c.degrees, 1e-13) << c.b << " " << c.a;
    EXPECT_NEAR(fm::hueDegreesPositive(c.b, c.a), c.positive, 1e-13) << c.b << " " << c.a;
  }
  // A NaN gives NaN; a hue just below the +a axis is 360 at most.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(fm::hueDegrees(nan, 1)) && std::isnan(fm::hueDegrees(1, nan)));
  EXPECT_TRUE(std::isnan(fm::hueDegreesPositive(nan, 1)) &&
              std::isnan(fm::hueDegreesPositive(1, nan)));
  // The hue of about −6e-299 vanishes when added to 360, so 360 itself is a valid result and the
  // bound is inclusive.
  EXPECT_LE(fm::hueDegreesPositive(-1e-300, 1), 360.0);
  EXPECT_EQ(fm::atanRatio(INFINITY), fm::kHalfPi);
  EXPECT_TRUE(std::isnan(fm::atanRatio(std::numeric_limits<double>::quiet_NaN())));
}

TEST(FastMathTest, SineAndCosineOfDegrees) {
  std::uint64_t s = 3;
  const long double kDeg = 3.14159265358979323846264338327950288L / 180;
  double worst = 0, worstCos = 0;
  for (int i = 0; i < 400000; ++i) {
    const double d = (unit(s) - 0.5) * 2000;
    double sn, cs;
    fm::sinCosDegrees(d, sn, cs);
    // Absolute error: near a zero of the function the relative error is not meaningful.
    worst = std::fmax(worst, static_cast<double>(std::fabs(sn - std::sin(d * kDeg))));
    worst = std::fmax(worst, static_cast<double>(std::fabs(cs - std::cos(d * kDeg))));
    worstCos =
        std::fmax(worstCos, static_cast<double>(std::fabs(fm::cosDegrees(d) - std::cos(d * kDeg))));
  }
  EXPECT_LE(worst, 3e-16);
  EXPECT_LE(worstCos, 4e-16);
  for (const double d : {0.0, 180.0, -180.0, 360.0, 720.0}) {
    EXPECT_EQ(fm::cosDegrees(d), std::fmod(std::fabs(d), 360) == 0 ? 1.0 : -1.0) << d;
  }
  EXPECT_TRUE(std::isnan(fm::cosDegrees(std::numeric_limits<double>::quiet_NaN())));
  // Degrees, sine, cosine, compared exactly: sin 180 must be 0, not the 1.2e-16 that converting to
  // radians with a rounded π would leave.
  const double kExact[][3] = {{0, 0, 1}, {90, 1, 0}, {180, 0, -1}, {-90, -1, 0}, {360, 0, 1}};
  for (const auto& c : kExact) {
    double sn, cs;
    fm::sinCosDegrees(c[0], sn, cs);
    EXPECT_EQ(sn, c[1]) << c[0];
    EXPECT_EQ(cs, c[2]) << c[0];
  }
  double sn, cs;
  fm::sinCosDegrees(std::numeric_limits<double>::quiet_NaN(), sn, cs);
  EXPECT_TRUE(std::isnan(sn) && std::isnan(cs));
}

TEST(FastMathTest, SineOfSmallArguments) {
  std::uint64_t s = 5;
  double worst = 0;
  for (int i = 0; i < 400000; ++i) {
    const double x = (unit(s) - 0.5) * 2 * (3.141592653589793 / 3);
    worst = std::fmax(worst, static_cast<double>(std::fabs(fm::sinSmall(x) -
                                                           std::sin(static_cast<long double>(x)))));
  }
  EXPECT_LE(worst, 1.5e-16);
  EXPECT_EQ(fm::sinSmall(0), 0.0);
}

TEST(FastMathTest, ExponentialOfMinusU) {
  std::uint64_t s = 4;
  double worst = 0;
  for (int i = 0; i < 400000; ++i) {
    // Even i stay below 20; odd i reach up to 700, where the result, about 1e-304, is still a
    // normal double with full precision.
    const double u = unit(s) * (i % 2 ? 700 : 20);
    worst = std::fmax(worst, ulps(fm::expMinus(u), std::exp(-static_cast<long double>(u))));
  }
  EXPECT_LE(worst, 2.0);
  EXPECT_EQ(fm::expMinus(0), 1.0);
  // exp(−800) lies below the smallest subnormal, so it must come out as 0.
  EXPECT_EQ(fm::expMinus(800), 0.0);
  EXPECT_EQ(fm::expMinus(INFINITY), 0.0);
  EXPECT_TRUE(std::isnan(fm::expMinus(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(fm::expMinus(-1)));
}

}  // namespace
