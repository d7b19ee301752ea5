// Resampling of spectra onto a uniform grid: decimation, Sprague interpolation (CIE 167:2005)
// and four-point cubic Lagrange interpolation; see include/tintrate/Resampling.h.
//
// Sprague interpolation, as CIE 167:2005 gives it: between the measured points f0 (x = 0) and
// f1 (x = 1), with f−2, f−1, f2, f3 their neighbours at the same pitch,
//   f(x) = a0 + a1·x + a2·x² + a3·x³ + a4·x⁴ + a5·x⁵ with
//   a0 = f0
//   a1 = (2f−2 − 16f−1 + 16f1 − 2f2) / 24
//   a2 = (−f−2 + 16f−1 − 30f0 + 16f1 − f2) / 24
//   a3 = (−9f−2 + 39f−1 − 70f0 + 66f1 − 33f2 + 7f3) / 24
//   a4 = (13f−2 − 64f−1 + 126f0 − 124f1 + 61f2 − 12f3) / 24
//   a5 = (−5f−2 + 25f−1 − 50f0 + 50f1 − 25f2 + 5f3) / 24.
// The polynomial passes through f0 and f1 and reproduces polynomials of degree ≤ 4 exactly (a1
// and a2 are the five-point central differences). Before the first and after the last measured
// point two points are added with the coefficients of CIE 167:2005, Table 1:
//   f−2 = (884f0 − 1960f1 + 3033f2 − 2648f3 + 1080f4 − 180f5) / 209
//   f−1 = (508f0 − 540f1 + 488f2 − 367f3 + 144f4 − 24f5) / 209
// and the same coefficients mirrored at the other end.
#include "tintrate/Resampling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tintrate/ItemTypes.h"

namespace tintrate {

namespace {

// Rounded wavelengths (383.33, 386.67 …) still count as a uniform grid.
constexpr double kUniformTolerance = 0.01;  // of the pitch
// A wavelength this close to a grid point (in units of the pitch) is on it.
constexpr double kOnGrid = 1e-6;
constexpr std::size_t kSpraguePoints = 6;
constexpr std::size_t kCubicPoints = 4;

// CIE 167:2005, Table 1: the two points added before the first measured point, from the first
// six (mirrored at the other end).
constexpr double kSpragueEndDivisor = 209.0;
constexpr double kSpragueOuter[kSpraguePoints] = {884.0, -1960.0, 3033.0, -2648.0, 1080.0, -180.0};
constexpr double kSpragueInner[kSpraguePoints] = {508.0, -540.0, 488.0, -367.0, 144.0, -24.0};

bool nearInteger(double value) { return std::fabs(value - std::round(value)) <= kOnGrid; }

double sprague(const double* f, double x) {
  // f points at f−2; f[2] is f0 and f[3] is f1.
  const double a0 = f[2];
  const double a1 = (2.0 * f[0] - 16.0 * f[1] + 16.0 * f[3] - 2.0 * f[4]) / 24.0;
  const double a2 = (-f[0] + 16.0 * f[1] - 30.0 * f[2] + 16.0 * f[3] - f[4]) / 24.0;
  const double a3 =
      (-9.0 * f[0] + 39.0 * f[1] - 70.0 * f[2] + 66.0 * f[3] - 33.0 * f[4] + 7.0 * f[5]) / 24.0;
  const double a4 =
      (13.0 * f[0] - 64.0 * f[1] + 126.0 * f[2] - 124.0 * f[3] + 61.0 * f[4] - 12.0 * f[5]) /
      24.0;
  const double a5 =
      (-5.0 * f[0] + 25.0 * f[1] - 50.0 * f[2] + 50.0 * f[3] - 25.0 * f[4] + 5.0 * f[5]) / 24.0;
  return a0 + x * (a1 + x * (a2 + x * (a3 + x * (a4 + x * a5))));
}

// The measured values with two points added at each end (CIE 167:2005, Table 1).
std::vector<double> spragueExtended(const double* values, std::size_t n) {
  std::vector<double> g(n + 4);
  std::copy(values, values + n, g.begin() + 2);
  double outer0 = 0.0, inner0 = 0.0, outer1 = 0.0, inner1 = 0.0;
  for (std::size_t j = 0; j < kSpraguePoints; ++j) {
    outer0 += kSpragueOuter[j] * values[j];
    inner0 += kSpragueInner[j] * values[j];
    outer1 += kSpragueOuter[j] * values[n - 1 - j];
    inner1 += kSpragueInner[j] * values[n - 1 - j];
  }
  g[0] = outer0 / kSpragueEndDivisor;
  g[1] = inner0 / kSpragueEndDivisor;
  g[n + 2] = inner1 / kSpragueEndDivisor;
  g[n + 3] = outer1 / kSpragueEndDivisor;
  return g;
}

// Lagrange interpolation through the points first .. first + m − 1.
double lagrange(const double* x, const double* y, std::size_t first, std::size_t m, double at) {
  double sum = 0.0;
  for (std::size_t j = first; j < first + m; ++j) {
    double weight = 1.0;
    for (std::size_t k = first; k < first + m; ++k) {
      if (k != j) weight *= (at - x[k]) / (x[j] - x[k]);
    }
    sum += weight * y[j];
  }
  return sum;
}

}  // namespace

SpectralGrid describeSpectralGrid(const double* wavelengths, std::size_t count) {
  SpectralGrid grid;
  grid.count = count;
  if (wavelengths == nullptr || count < 2) return grid;
  double largest = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(wavelengths[i])) return grid;
    if (i > 0) {
      const double step = wavelengths[i] - wavelengths[i - 1];
      if (!(step > 0.0)) return grid;
      largest = std::max(largest, step);
    }
  }
  grid.valid = true;
  grid.first = wavelengths[0];
  grid.last = wavelengths[count - 1];
  const double mean = (grid.last - grid.first) / static_cast<double>(count - 1);
  bool uniform = true;
  for (std::size_t i = 0; i < count && uniform; ++i) {
    const double expected = grid.first + mean * static_cast<double>(i);
    uniform = std::fabs(wavelengths[i] - expected) <= kUniformTolerance * mean;
  }
  grid.uniform = uniform;
  grid.pitch = uniform ? mean : largest;
  return grid;
}

ResamplingMethod chooseResamplingMethod(const SpectralGrid& grid, double outStart, double outStep,
                                        std::size_t outCount) {
  if (!grid.valid || !(outStep > 0.0) || !std::isfinite(outStart) || outCount == 0) {
    return ResamplingMethod::kFailed;
  }
  if (!grid.uniform) return ResamplingMethod::kCubic;
  const bool aligned = nearInteger((outStart - grid.first) / grid.pitch);
  if (aligned && std::fabs(grid.pitch - outStep) <= kOnGrid * outStep) {
    return ResamplingMethod::kIdentity;
  }
  if (aligned && nearInteger(grid.pitch) && grid.pitch < outStep &&
      nearInteger(outStep / grid.pitch)) {
    return ResamplingMethod::kDecimation;
  }
  return grid.count >= kSpraguePoints ? ResamplingMethod::kSprague : ResamplingMethod::kCubic;
}

ResamplingMethod resampleSpectrum(const double* wavelengths, const double* values,
                                  std::size_t count, double outStart, double outStep,
                                  std::size_t outCount, double* out) {
  if (out == nullptr) return ResamplingMethod::kFailed;
  const SpectralGrid grid = describeSpectralGrid(wavelengths, count);
  ResamplingMethod method = chooseResamplingMethod(grid, outStart, outStep, outCount);
  if (method != ResamplingMethod::kFailed) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!std::isfinite(values[i])) method = ResamplingMethod::kFailed;
    }
  }
  if (method == ResamplingMethod::kFailed) {
    std::fill(out, out + outCount, kInvalidValue);
    return method;
  }

  const std::size_t n = count;
  std::vector<double> extended;
  if (method == ResamplingMethod::kSprague) extended = spragueExtended(values, n);
  std::size_t interval = 0;  // non-uniform grids: λ[interval] ≤ λ < λ[interval + 1]
  for (std::size_t o = 0; o < outCount; ++o) {
    const double at = outStart + outStep * static_cast<double>(o);
    if (at <= grid.first) {
      out[o] = values[0];
      continue;
    }
    if (at >= grid.last) {
      out[o] = values[n - 1];
      continue;
    }
    if (method != ResamplingMethod::kCubic) {
      const double t = (at - grid.first) / grid.pitch;
      const double nearest = std::round(t);
      if (std::fabs(t - nearest) <= kOnGrid) {
        // On a measured point (always so for identity and decimation).
        out[o] = values[static_cast<std::size_t>(nearest)];
        continue;
      }
      const std::size_t i = std::min(static_cast<std::size_t>(std::floor(t)), n - 2);
      out[o] = sprague(extended.data() + i, t - static_cast<double>(i));
      continue;
    }
    while (interval + 2 < n && wavelengths[interval + 1] <= at) ++interval;
    if (at == wavelengths[interval]) {
      out[o] = values[interval];
      continue;
    }
    const std::size_t m = std::min(n, kCubicPoints);
    const std::size_t first = std::min(interval > 0 ? interval - 1 : 0, n - m);
    out[o] = lagrange(wavelengths, values, first, m, at);
  }
  return method;
}

const char* resamplingMethodName(ResamplingMethod method) {
  switch (method) {
    case ResamplingMethod::kIdentity:
      return "none (already on the grid)";
    case ResamplingMethod::kDecimation:
      return "decimation (the measured values at the grid's wavelengths)";
    case ResamplingMethod::kSprague:
      return "Sprague interpolation (CIE 167:2005)";
    case ResamplingMethod::kCubic:
      return "cubic Lagrange interpolation (four nearest points)";
    case ResamplingMethod::kFailed:
      break;
  }
  return "not resampled (unusable input)";
}

}  // namespace tintrate
