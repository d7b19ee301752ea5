// Resampling of measured spectra onto a uniform wavelength grid (the library's 10 nm grid from
// 360 to 780 nm, the 5 nm grid of user illuminants, or any other), one documented method per
// kind of input grid:
//
// - decimation: where the input pitch is a whole number of nanometres that divides the output
//   step and the input wavelengths fall on the output grid (1, 2 or 5 nm data to 10 nm), the
//   measured values at the output wavelengths are taken unchanged;
// - Sprague interpolation (CIE 167:2005, the method CIE 15:2004 recommends): any other uniform
//   input grid (20 nm, 3.33 nm, 5 nm data not aligned to 10 nm). Between two measured points
//   the fifth-degree polynomial through the six nearest points is used; at the ends two points
//   are added on each side with CIE 167's extrapolation coefficients;
// - cubic Lagrange interpolation: non-uniform input grids, and uniform grids of fewer than six
//   points. Between two measured points the cubic through the four nearest measured points
//   (shifted inward at the ends) is used; it reproduces polynomials of degree up to 3 exactly.
//
// Outside the measured range the first and last measured values are carried outward. The
// functions are pure (no state, no allocation beyond their results) and safe to call from any
// thread.
#pragma once

#include <cstddef>

#include "tintrate/export.h"

namespace tintrate {

/// How a spectrum was brought onto the output grid.
enum class ResamplingMethod : int {
  kFailed = 0,      ///< unusable input; every output value is kInvalidValue
  kIdentity = 1,    ///< the input grid is the output grid (values copied, ends carried)
  kDecimation = 2,  ///< measured values at the output wavelengths taken unchanged
  kSprague = 3,     ///< Sprague interpolation of a uniform grid (CIE 167:2005)
  kCubic = 4,       ///< four-point cubic Lagrange interpolation of a non-uniform grid
};

/// A description of an input grid, for messages and for choosing the method.
struct SpectralGrid {
  bool valid = false;    ///< at least two finite wavelengths, strictly rising
  bool uniform = false;  ///< equal steps (within 1 % of the step, for rounded wavelengths)
  double first = 0.0;    ///< first and last wavelength in nm
  double last = 0.0;
  double pitch = 0.0;  ///< the step in nm when uniform, else the largest step
  std::size_t count = 0;
};

/// Describes the grid of `count` wavelengths in nm.
TINTRATE_API SpectralGrid describeSpectralGrid(const double* wavelengths, std::size_t count);

/// The method resampleSpectrum() uses for this input grid and output step and origin.
TINTRATE_API ResamplingMethod chooseResamplingMethod(const SpectralGrid& grid, double outStart,
                                                     double outStep, std::size_t outCount);

/// Resamples `values` measured at `wavelengths` (nm, strictly rising, `count` ≥ 2, all finite)
/// onto the `outCount` wavelengths outStart, outStart + outStep, …; writes `out` and returns the
/// method used. Unusable input (fewer than two points, wavelengths not rising, a non-finite
/// value, outStep ≤ 0) returns kFailed and fills `out` with the library's invalid value.
TINTRATE_API ResamplingMethod resampleSpectrum(const double* wavelengths, const double* values,
                                               std::size_t count, double outStart,
                                               double outStep, std::size_t outCount,
                                               double* out);

/// A short English name of a method ("decimation", "Sprague interpolation (CIE 167:2005)" …).
TINTRATE_API const char* resamplingMethodName(ResamplingMethod method);

}  // namespace tintrate
