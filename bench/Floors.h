// The arithmetic floors of the figures: the least work that gives the same numbers, written
// inline with the fastest correct means at hand, so that a figure's ratio to its floor says what
// the library's structure costs beyond the arithmetic itself.
#pragma once

#include <cmath>

#include "routines/FastMath.h"

namespace tintrate::bench {

/// DIN 6176 L99 a99 b99 of an L*a*b* colour (kE = kCH = 1) with the least arithmetic: two
/// logarithms, the 16° rotation, and a99 = C99·e/G, b99 = C99·f/G without trigonometry.
inline void din99Floor(const double* lab, double* out) {
  constexpr double kCos16 = 0.9612616959383189;   // cos 16°
  constexpr double kSin16 = 0.27563735581699916;  // sin 16°
  const double e = lab[1] * kCos16 + lab[2] * kSin16;
  const double f = 0.7 * (lab[2] * kCos16 - lab[1] * kSin16);
  const double G = std::sqrt(e * e + f * f);
  const double scale = G > 0 ? std::log(1 + 0.045 * G) / (0.045 * G) : 1.0;
  out[0] = 105.51 * std::log(1 + 0.0158 * lab[0]);
  out[1] = scale * e;
  out[2] = scale * f;
}

/// CIE 15 spectrum (percent, 43 values) → XYZ → L*a*b*: 129 multiply-adds in four independent
/// partial sums per row, one scaling per component (the weighting table's 0.01 and 1/white
/// folded into one factor), three correctly rounded cube roots (the library's inline one, faster
/// than glibc's cbrt, which is not correctly rounded) and the CIELAB combination. Dark colours
/// take CIELAB's linear branch.
inline void spectrumToLabFloor(const double (*table)[43], const double* percent,
                               const double* scale, double* lab) {
  double f[3];
  for (int c = 0; c < 3; ++c) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int k = 0;
    for (; k + 4 <= 43; k += 4) {
      s0 += table[c][k] * percent[k];
      s1 += table[c][k + 1] * percent[k + 1];
      s2 += table[c][k + 2] * percent[k + 2];
      s3 += table[c][k + 3] * percent[k + 3];
    }
    for (; k < 43; ++k) s0 += table[c][k] * percent[k];
    const double t = ((s0 + s1) + (s2 + s3)) * scale[c];
    f[c] = t > 0.008856 ? fastmath::cubeRoot(t) : 7.787 * t + 0.13793103448275862;
  }
  lab[0] = 116 * f[1] - 16;
  lab[1] = 500 * (f[0] - f[1]);
  lab[2] = 200 * (f[1] - f[2]);
}

}  // namespace tintrate::bench
