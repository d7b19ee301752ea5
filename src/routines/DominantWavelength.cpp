// Dominant wavelength, excitation purity and correlated colour temperature.
//
// Dominant wavelength and excitation purity (CIE 15:2004, 9.1): the dominant wavelength λd of a
// colour is the wavelength of the spectrum-locus point met by the ray from the white point (xn, yn)
// through the colour (x, y); when the ray meets the line of purples instead, the ray in the
// opposite direction gives the complementary wavelength λc. The excitation purity is
//   pe = (distance white → colour) / (distance white → boundary point),
// the boundary being the locus (λd) or the line of purples (λc). The search works in integer
// chromaticity units (x·100000, y·100000) and integer millidegrees: each locus point gets the
// direction angle from the white point, the table is made non-increasing with the wavelength, the
// colour's angle is bracketed in it and the wavelength interpolated linearly between the two 5-nm
// points, rounded to 0.01 nm.
//
// Correlated colour temperature (CIE 15:2004, 9.5), in the CIE 1960 UCS
//   u = 4x/(12y + 3 − 2x), v = 6y/(12y + 3 − 2x),
// approximated by a quartic in the slope n = (u − 0.286)/(v − 0.245) of the colour seen from the
// point (0.286, 0.245), near which the isotemperature lines meet:
//   T = 2312 − 1376·n + 1975·n² + 613·n³ + 129·n⁴   (T < 2650 K: T −= (2650 − T)/10),
// and the distance from the Planckian locus, approximated as a circle about that point,
//   Duv = √((u − 0.286)² + (v − 0.245)²) − (109.1 − 0.2227·T/1000)/1000.
// Valid for 2300 K ≤ T ≤ 20000 K and |Duv| < 0.1.
#include <cmath>

#include "routines/tables/SpectrumLocus.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/ItemTypes.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kChromaticityScale = 100000.0;    // integer chromaticity units per unit
constexpr long kMilliDegreesFull = 360000;         // a full turn
constexpr long kMilliDegreesHalf = 180000;         // half a turn
constexpr int kLast = spectrum_locus::kCount - 1;  // index of 720 nm
constexpr int kMiddle = 34;                        // index of 550 nm, where the search starts
constexpr double kMinDivisor = 1e-37;

// CIE 1960 UCS point (u, v) from which the correlated-colour-temperature slope is taken.
constexpr double kCctU0 = 0.286;
constexpr double kCctV0 = 0.245;
// The colour must lie left of u = 0.286 and above v = 0.27.
constexpr double kCctVMin = 0.27;
constexpr double kCctMin = 2300.0;
constexpr double kCctMax = 20000.0;
constexpr double kCctLowKnee = 2650.0;
constexpr double kDuvLimit = 0.1;

// Largest |x·100000| accepted, so that differences of two points still fit 32 bits.
constexpr double kMaxUnits = 1e9;

// x·100000 (or y·100000) rounded half up: truncation of the value plus one half. False (and no
// conversion) for a value that is NaN or too large to be a chromaticity.
bool toChromaticityUnits(double v, long& units) {
  const double scaled = v * kChromaticityScale + 0.5;
  if (!(std::fabs(scaled) < kMaxUnits)) return false;
  units = static_cast<long>(scaled);
  return true;
}

}  // namespace

short CalculateRoutine::Get_Batei_data(std::int16_t observer, Chromaticity** locus) {
  const Chromaticity* table =
      observer == 0 ? spectrum_locus::kCie1931_2deg.data() : spectrum_locus::kCie1964_10deg.data();
  // The interface hands out a non-const pointer; the table itself is constant.
  *locus = const_cast<Chromaticity*>(table);
  return 1;
}

short CalculateRoutine::Cal_BateiH(const Chromaticity& direction, long& angle) {
  angle = 0;
  if (direction.x == 0 && direction.y == 0) return 0;
  double theta = std::atan2(static_cast<double>(direction.y), static_cast<double>(direction.x)) *
                 kDegreesPerRadian;
  if (theta < 0.0) theta += 360.0;
  angle = static_cast<long>(theta * 1000.0 + 0.5);
  return 1;
}

short CalculateRoutine::Cal_batei_degree(const Chromaticity* locus, double* whiteYxy,
                                         long* angles) {
  long wx = 0;
  long wy = 0;
  if (!toChromaticityUnits(whiteYxy[1], wx) || !toChromaticityUnits(whiteYxy[2], wy)) return 0;
  for (int i = 0; i <= kLast; ++i) {
    const Chromaticity d{static_cast<std::int32_t>(locus[i].x - wx),
                         static_cast<std::int32_t>(locus[i].y - wy)};
    if (Cal_BateiH(d, angles[i]) == 0) return 0;
    if (angles[i] > angles[0]) angles[i] -= kMilliDegreesFull;
  }
  // Where the locus folds back (its ends), hold the angle so that the table never increases.
  for (int i = kMiddle + 1; i <= kLast; ++i) {
    if (angles[i] > angles[i - 1]) angles[i] = angles[i - 1];
  }
  for (int i = kMiddle - 1; i >= 0; --i) {
    if (angles[i] < angles[i + 1]) angles[i] = angles[i + 1];
  }
  return 1;
}

short CalculateRoutine::Cal_domi(const Chromaticity* locus, const long* angles, double* yxy,
                                 double* whiteYxy, double* out3) {
  long wx = 0;
  long wy = 0;
  long sx = 0;
  long sy = 0;
  if (!toChromaticityUnits(whiteYxy[1], wx) || !toChromaticityUnits(whiteYxy[2], wy) ||
      !toChromaticityUnits(yxy[1], sx) || !toChromaticityUnits(yxy[2], sy)) {
    return 0;
  }
  const long dx = sx - wx;
  const long dy = sy - wy;

  long theta = 0;
  const Chromaticity d{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)};
  if (Cal_BateiH(d, theta) == 0) return 0;  // the colour is at the white point

  out3[2] = 1.0;
  if (theta > angles[0]) {
    theta -= kMilliDegreesFull;
    if (theta < angles[kLast]) {
      // The ray meets the line of purples: take the opposite direction (complementary).
      out3[2] = -1.0;
      theta += kMilliDegreesHalf;
    }
  }

  // Bracket theta between two neighbouring locus angles, searching outward from 550 nm.
  int lo = -1;
  int hi = -1;
  if (angles[kMiddle] > theta) {
    for (int i = kMiddle + 1; i <= kLast; ++i) {
      if (angles[i] <= theta) {
        lo = i - 1;
        hi = i;
        break;
      }
    }
  } else {
    for (int i = kMiddle; i >= 0; --i) {
      if (angles[i] >= theta) {
        lo = i;
        hi = i + 1;
        break;
      }
    }
  }
  if (lo < 0) return 0;
  if (angles[hi] == angles[lo]) return 0;

  const double fraction =
      static_cast<double>(theta - angles[lo]) / static_cast<double>(angles[hi] - angles[lo]);
  // Wavelength in 0.01 nm: 380 nm + 5 nm·(lo + fraction), rounded half up.
  const long w = static_cast<long>((fraction + lo) * 500.0 + 38000.5);
  out3[0] = static_cast<double>(w) / 100.0;

  // Boundary segment: the locus between the two points, or the line of purples (380–720 nm).
  const Chromaticity& first = out3[2] < 0.0 ? locus[0] : locus[lo];
  const Chromaticity& second = out3[2] < 0.0 ? locus[kLast] : locus[hi];
  const double ex = static_cast<double>(first.x) - second.x;
  const double ey = static_cast<double>(first.y) - second.y;
  const double px = static_cast<double>(second.x) - wx;
  const double py = static_cast<double>(second.y) - wy;
  const double den = px * ey - py * ex;
  if (std::fabs(den) < kMinDivisor) return 0;
  out3[1] = 100.0 * (ey * static_cast<double>(dx) - ex * static_cast<double>(dy)) / den;
  return 1;
}

short CalculateRoutine::Cal_Tduv(const double* yxy, double* out3) {
  const auto fail = [out3]() -> short {
    out3[0] = out3[1] = out3[2] = tintrate::kInvalidValue;
    return 0;
  };
  const double Y = yxy[0];
  const double x = yxy[1];
  const double y = yxy[2];
  if (Y < 0.0 && x < 0.0 && y < 0.0) return fail();

  const double d = 12.0 * y + 3.0 - 2.0 * x;
  const double u = 4.0 * x / d;
  const double v = 6.0 * y / d;
  if (!(u < kCctU0 && v > kCctVMin)) return fail();

  const double n = (u - kCctU0) / (v - kCctV0);
  double T = 2312.0 - 1376.0 * n + 1975.0 * std::pow(n, 2.0) + 613.0 * std::pow(n, 3.0) +
             129.0 * std::pow(n, 4.0);
  if (T < kCctLowKnee) T = T - (kCctLowKnee - T) / 10.0;
  if (!(T >= kCctMin && T <= kCctMax)) return fail();

  const double duv = std::sqrt((u - kCctU0) * (u - kCctU0) + (v - kCctV0) * (v - kCctV0)) -
                     (109.1 - (T / 1000.0) * 0.2227) / 1000.0;
  if (!(std::fabs(duv) < kDuvLimit)) return fail();
  out3[0] = T;
  out3[1] = duv;
  return 1;
}
