// Array routines: the colour formulas applied element by element, with the invalid-value rules of
// the array interface (a non-finite or invalid input, a failed formula or a non-finite result
// gives kInvalidValue). The differences run the fused kernels of DifferenceKernels.h and skip
// what their result does not depend on (the sample's hue angle, whose only use is the sign of
// ΔH*, which ΔE squares); the spectra are integrated with the scale factors folded into one
// factor per component. tests/routines/Equivalence_tests.cpp holds them to within 1e-12 of the
// literal formulas.
#include "tintrate/ArrayRoutines.h"

#include <cmath>

#include "refdata/tables/BuiltinWeightingTables.h"
#include "routines/ArrayKernels.h"
#include "routines/DifferenceKernels.h"
#include "routines/FastMath.h"
#include "routines/WeightedSums.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/ItemTypes.h"

namespace tintrate {

namespace {

constexpr int kBands = CalculateRoutine::MAX_REFL_INDEX;
// Reflectance in percent to a fraction: the weighting tables give Y = 100 for the perfect white.
constexpr double kPercentScale = 0.01;
constexpr double kZeroThreshold = 1e-37;

// Finite and below the invalid value (which, and anything beyond it, marks a missing value).
inline bool usableInput(double v) { return std::fabs(v) < kInvalidValue; }

inline bool usableTriple(const double* v) {
  return usableInput(v[0]) && usableInput(v[1]) && usableInput(v[2]);
}

inline double checked(double v) { return std::isfinite(v) ? v : kInvalidValue; }

inline void setInvalid(double* v) { v[0] = v[1] = v[2] = kInvalidValue; }

inline void storeTriple(const double* in, double* out) {
  if (std::isfinite(in[0]) && std::isfinite(in[1]) && std::isfinite(in[2])) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  } else {
    setInvalid(out);
  }
}

// A white point that CIELAB can divide by: every component finite and not below 1e-37.
inline bool usableWhite(const double* white) {
  return usableTriple(white) && white[0] >= kZeroThreshold && white[1] >= kZeroThreshold &&
         white[2] >= kZeroThreshold;
}

// CIE 15 CIELAB f(t) with the inline cube root.
inline double labF(double t) {
  return t > 0.008856 ? fastmath::cubeRoot(t) : 7.787 * t + 0.13793103448275862;
}

// Integrates one spectrum with the weighting table (four partial sums per row), clamps negative
// totals to 0 and multiplies component c by scale[c]; false when the spectrum is not usable: a
// value that is not finite or reaches the invalid value (tested as the sum of the absolute
// values, accumulated in the same pass, so that it costs no loop of its own; a sum of usable
// values reaching FLT_MAX, some 10³⁴ times any reflectance, counts as unusable too).
inline bool integrate(const double* r, const double* weights, const double* scale, double* t) {
  const double* const rows[3] = {weights, weights + kBands, weights + 2 * kBands};
  double sums[3], magnitude;
  routines::weightedSums<true>(rows, r, kBands, sums, &magnitude);
  for (int c = 0; c < 3; ++c) t[c] = (sums[c] < 0.0 ? 0.0 : sums[c]) * scale[c];
  return magnitude < kInvalidValue;
}

// Applies a conversion member to each of `count` triples; in and out may be the same array.
template <typename Convert>
void convertEach(const double* in, std::size_t count, double* out, Convert convert) {
  CalculateRoutine r;
  for (std::size_t i = 0; i < count; ++i) {
    double result[3];
    if (usableTriple(in + 3 * i) && convert(r, in + 3 * i, result)) {
      storeTriple(result, out + 3 * i);
    } else {
      setInvalid(out + 3 * i);
    }
  }
}

// Applies a difference formula of two L*a*b* colours to each of `count` pairs.
template <typename Difference>
void kernelEach(const double* labT, const double* labS, std::size_t count, double* dE,
                Difference difference) {
  for (std::size_t i = 0; i < count; ++i) {
    const double* t = labT + 3 * i;
    const double* s = labS + 3 * i;
    dE[i] = usableTriple(t) && usableTriple(s) ? checked(difference(t, s)) : kInvalidValue;
  }
}

// CIE 15 ΔH*² = |Δa*² + Δb*² − ΔC*²|.
inline double squaredDeltaH(double dC, double da, double db) {
  return std::fabs(da * da + db * db - dC * dC);
}

// DIN 6176 L99 a99 b99 (kE, kCH > 0): a99 = C99·cos h99 and b99 = C99·sin h99 with
// h99 = atan2(f, e) are C99·e/G and C99·f/G.
inline void din99Lab(const double* lab, double kE, double kCH, double* out) {
  TINTRATE_MATH_CONSTANT double kCos16 = std::cos(0.2792526803190927);
  TINTRATE_MATH_CONSTANT double kSin16 = std::sin(0.2792526803190927);
  const double e = lab[1] * kCos16 + lab[2] * kSin16;
  const double f = 0.7 * (lab[2] * kCos16 - lab[1] * kSin16);
  const double G = std::sqrt(e * e + f * f);
  const double C99 = std::log(1 + 0.045 * G) / (kCH * 0.045 * kE);
  const double scale = G > 0 ? C99 / G : 0.0;
  out[0] = 105.51 * std::log(1 + 0.0158 * lab[0]) / kE;
  out[1] = scale * e;
  out[2] = scale * f;
}

}  // namespace

void deltaEab(const double* labTarget, const double* labSample, std::size_t count, double* dE) {
  arrays::deltaEab(labTarget, labSample, count, dE);
}

void deltaE94(const double* labTarget, const double* labSample, std::size_t count, double kL,
              double kC, double kH, double* dE) {
  // Factors as the engine passes them: single-precision floats widened.
  const double k[3] = {static_cast<float>(kL), static_cast<float>(kC), static_cast<float>(kH)};
  kernelEach(labTarget, labSample, count, dE, [&k](const double* t, const double* s) {
    const double Ct = std::sqrt(t[1] * t[1] + t[2] * t[2]);
    const double Cs = std::sqrt(s[1] * s[1] + s[2] * s[2]);
    const double dC = Cs - Ct;
    const double dH2 = squaredDeltaH(dC, s[1] - t[1], s[2] - t[2]);
    const double tL = (s[0] - t[0]) / k[0];
    const double tC = dC / ((1 + 0.045 * Ct) * k[1]);
    const double wH = (1 + 0.015 * Ct) * k[2];
    return std::sqrt(tL * tL + tC * tC + dH2 / (wH * wH));
  });
}

void deltaE2000(const double* labTarget, const double* labSample, std::size_t count, double kL,
                double kC, double kH, double* dE) {
  const double k[3] = {static_cast<float>(kL), static_cast<float>(kC), static_cast<float>(kH)};
  // Blocks of pairs in structure-of-arrays form for the vector kernel; an unusable pair enters
  // as two black colours and leaves as the invalid value.
  constexpr std::size_t kBlock = 256;
  double soa[6][kBlock];
  bool usable[kBlock];
  const arrays::Block block{soa[0], soa[1], soa[2], soa[3], soa[4], soa[5]};
  for (std::size_t start = 0; start < count; start += kBlock) {
    const std::size_t n = count - start < kBlock ? count - start : kBlock;
    for (std::size_t j = 0; j < n; ++j) {
      // Sample first, as the engine passes the pair.
      const double* s = labSample + 3 * (start + j);
      const double* t = labTarget + 3 * (start + j);
      usable[j] = usableTriple(t) && usableTriple(s);
      for (int c = 0; c < 3; ++c) {
        soa[c][j] = usable[j] ? s[c] : 0.0;
        soa[3 + c][j] = usable[j] ? t[c] : 0.0;
      }
    }
    arrays::deltaE2000(block, n, k[0], k[1], k[2], dE + start);
    for (std::size_t j = 0; j < n; ++j) {
      dE[start + j] = usable[j] ? checked(dE[start + j]) : kInvalidValue;
    }
  }
}

void deltaECMC(const double* labTarget, const double* labSample, std::size_t count, double l,
               double c, double* dE) {
  const double lc[2] = {static_cast<float>(l), static_cast<float>(c)};
  kernelEach(labTarget, labSample, count, dE, [&lc](const double* t, const double* s) {
    const double Ct = std::sqrt(t[1] * t[1] + t[2] * t[2]);
    const double Cs = std::sqrt(s[1] * s[1] + s[2] * s[2]);
    double SL, SC, SH;
    if (!kernels::cmcWeights(t[0], Ct, kernels::labHue(t[1], t[2]), SL, SC, SH)) {
      return static_cast<double>(kInvalidValue);
    }
    const double dC = Cs - Ct;
    const double dH2 = squaredDeltaH(dC, s[1] - t[1], s[2] - t[2]);
    const double tL = (s[0] - t[0]) / (SL * lc[0]);
    const double tC = dC / (SC * lc[1]);
    return std::sqrt(tL * tL + tC * tC + dH2 / (SH * SH));
  });
}

void deltaE99(const double* labTarget, const double* labSample, std::size_t count, double kE,
              double kCH, double* dE) {
  if (!(kE > 0.0 && kCH > 0.0)) {
    for (std::size_t i = 0; i < count; ++i) dE[i] = kInvalidValue;
    return;
  }
  kernelEach(labTarget, labSample, count, dE, [kE, kCH](const double* t, const double* s) {
    double t99[3], s99[3];
    din99Lab(t, kE, kCH, t99);
    din99Lab(s, kE, kCH, s99);
    const double dL = s99[0] - t99[0], da = s99[1] - t99[1], db = s99[2] - t99[2];
    return std::sqrt(dL * dL + da * da + db * db);
  });
}

void spectraToXYZ(const double* reflectancePercent, std::size_t count, const double* weights,
                  double* xyz) {
  const double scale[3] = {kPercentScale, kPercentScale, kPercentScale};
  for (std::size_t i = 0; i < count; ++i) {
    double t[3];
    if (integrate(reflectancePercent + kBands * i, weights, scale, t)) {
      storeTriple(t, xyz + 3 * i);
    } else {
      setInvalid(xyz + 3 * i);
    }
  }
}

void spectraToLab(const double* reflectancePercent, std::size_t count, const double* weights,
                  const double* white, double* lab) {
  if (!usableWhite(white)) {
    for (std::size_t i = 0; i < 3 * count; ++i) lab[i] = kInvalidValue;
    return;
  }
  // X/Xn, Y/Yn, Z/Zn directly: the 0.01 of percent and the white point in one factor each; the
  // ratios of a block of spectra first, then their CIELAB in the vector kernel.
  const double scale[3] = {kPercentScale / white[0], kPercentScale / white[1],
                           kPercentScale / white[2]};
  constexpr std::size_t kBlock = 128;
  double ratios[3][kBlock], out[3][kBlock], outside[kBlock];
  bool usable[kBlock];
  for (std::size_t start = 0; start < count; start += kBlock) {
    const std::size_t n = count - start < kBlock ? count - start : kBlock;
    for (std::size_t j = 0; j < n; ++j) {
      double t[3];
      usable[j] = integrate(reflectancePercent + kBands * (start + j), weights, scale, t);
      for (int c = 0; c < 3; ++c) ratios[c][j] = usable[j] ? t[c] : 0.0;
    }
    arrays::labFromRatios(ratios[0], ratios[1], ratios[2], n, out[0], out[1], out[2], outside);
    for (std::size_t j = 0; j < n; ++j) {
      double* dst = lab + 3 * (start + j);
      if (!usable[j]) {
        setInvalid(dst);
        continue;
      }
      double result[3] = {out[0][j], out[1][j], out[2][j]};
      if (outside[j] != 0) {
        const double f[3] = {labF(ratios[0][j]), labF(ratios[1][j]), labF(ratios[2][j])};
        result[0] = 116 * f[1] - 16;
        result[1] = 500 * (f[0] - f[1]);
        result[2] = 200 * (f[1] - f[2]);
      }
      storeTriple(result, dst);
    }
  }
}

bool weightingTable(int observer, int illuminant, double* weights, double* white) {
  if (illuminant < 1 || illuminant > tables::kBuiltinIlluminantCount) return false;
  const tables::BuiltinWeighting* set = nullptr;
  if (observer == 2) set = tables::kBuiltinWeighting2deg;
  if (observer == 10) set = tables::kBuiltinWeighting10deg;
  if (set == nullptr) return false;
  const tables::BuiltinWeighting& w = set[illuminant - 1];
  for (int row = 0; row < 3; ++row) {
    for (int k = 0; k < kBands; ++k) weights[row * kBands + k] = w.table[row][k];
    white[row] = w.white[row];
  }
  return true;
}

void xyzToLab(const double* xyz, std::size_t count, const double* white, double* lab) {
  convertEach(xyz, count, lab, [white](CalculateRoutine& r, const double* in, double* out) {
    return usableWhite(white) && r.Cal_Lab(in, out, white) != 0;
  });
}

void labToXYZ(const double* lab, std::size_t count, const double* white, double* xyz) {
  convertEach(lab, count, xyz, [white](CalculateRoutine& r, const double* in, double* out) {
    return usableTriple(white) && r.LabToXYZ(in, out, white) != 0;
  });
}

void labToLCh(const double* lab, std::size_t count, double* lch) {
  convertEach(lab, count, lch, [](CalculateRoutine& r, const double* in, double* out) {
    return r.Cal_LCH(in, out) != 0;
  });
}

void lchToLab(const double* lch, std::size_t count, double* lab) {
  convertEach(lch, count, lab, [](CalculateRoutine& r, const double* in, double* out) {
    return r.LCHToLab(in, out) != 0;
  });
}

}  // namespace tintrate
