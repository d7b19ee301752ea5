// Array routines: the library's colour-difference formulas and colour-space conversions applied
// to many colours or spectra in one call, for hosts and bindings that hold their data in arrays.
//
// Layout and units:
// - a colour is three doubles in the order of its space's name; an array of `count` colours holds
//   3·count doubles, colour i at [3i], [3i + 1], [3i + 2] (a C-ordered N×3 array);
// - L*a*b* and L*C*h as CIE 15 (hue in degrees [0, 360)); XYZ on the scale where the perfect
//   white has Y = 100; white points on the same scale;
// - a spectrum is 43 reflectance values in percent (100 % = 100.0) at 360, 370, …, 780 nm; an
//   array of `count` spectra holds 43·count doubles, spectrum i at [43i] … [43i + 42];
// - a weighting table is 3·43 doubles, rows X, Y, Z, each row at 360 … 780 nm, scaled so that a
//   reflectance of 100 % at every wavelength gives the row sums as X, Y, Z (the library's
//   built-in tables; see weightingTable).
//
// Results are the same numbers as the formula members of CalculateRoutine (within 1e-12) and as
// the engine's items. A result that cannot be computed is tintrate::kInvalidValue (FLT_MAX): an
// input that is not finite or is itself the invalid value, a white component below 1e-37, a CMC
// weighting function below 1e-37, a result that is not finite. An output is never NaN or
// infinite. Inputs and outputs must not overlap, except where a function says otherwise.
//
// The functions keep no state, take no lock and never touch the process locale: any number of
// threads may call them at once on different output arrays.
#pragma once

#include <cstddef>

#include "tintrate/export.h"

namespace tintrate {

// ---- Colour differences of `count` pairs: target i and sample i give dE[i] ------------------
// The CIE94, CIEDE2000 and CMC factors are rounded to single precision first, as the engine holds
// them, so that an array result matches the engine's item for the same factors.

/// CIE 15 ΔE*ab = √(ΔL*² + Δa*² + Δb*²).
TINTRATE_API void deltaEab(const double* labTarget, const double* labSample, std::size_t count,
                           double* dE);

/// CIE 116-1995 ΔE94 with the target's chroma in SC and SH and parametric factors kL, kC, kH
/// (1, 1, 1 for the reference conditions; 2, 1, 1 for textiles).
TINTRATE_API void deltaE94(const double* labTarget, const double* labSample, std::size_t count,
                           double kL, double kC, double kH, double* dE);

/// CIE 142-2001 / ISO 11664-6 ΔE00 with parametric factors kL, kC, kH (1, 1, 1 for the
/// reference conditions). Symmetric: swapping target and sample gives the same value.
TINTRATE_API void deltaE2000(const double* labTarget, const double* labSample, std::size_t count,
                             double kL, double kC, double kH, double* dE);

/// BS 6923 / ISO 105-J03 CMC(l:c) with the target's L*, C*, h in the weighting functions (l = 2,
/// c = 1 for acceptability; 1, 1 for perceptibility). Invalid where a weighting function is below
/// 1e-37.
TINTRATE_API void deltaECMC(const double* labTarget, const double* labSample, std::size_t count,
                            double l, double c, double* dE);

/// DIN 6176 ΔE99: the distance of the DIN99 (L99, a99, b99) of both colours, with the factors kE
/// and kCH (1, 1 for the reference conditions). All invalid unless kE > 0 and kCH > 0.
TINTRATE_API void deltaE99(const double* labTarget, const double* labSample, std::size_t count,
                           double kE, double kCH, double* dE);

// ---- Spectra ---------------------------------------------------------------------------------

/// CIE 15 tristimulus integration of `count` spectra (percent) with a weighting table: X, Y, Z of
/// spectrum i at xyz[3i …]. A negative total is 0. A spectrum with a value that is not finite or
/// reaches the invalid value gives three invalid values (so does one whose absolute values sum to
/// the invalid value, FLT_MAX, or more).
TINTRATE_API void spectraToXYZ(const double* reflectancePercent, std::size_t count,
                               const double* weights, double* xyz);

/// Tristimulus integration followed by CIE 15 CIELAB relative to the white point: L*, a*, b* of
/// spectrum i at lab[3i …]. All invalid when a white component is below 1e-37.
TINTRATE_API void spectraToLab(const double* reflectancePercent, std::size_t count,
                               const double* weights, const double* white, double* lab);

/// The built-in weighting table and white point of an observer (2 for CIE 1931 2°, 10 for CIE
/// 1964 10°) and a built-in illuminant id (1 A, 2 C, 3 D50, 4 D65, 5 F2, 6 F6, 7 F7, 8 F8, 9 F10,
/// 10 F11, 11 and 14 three-band lamps, 12 D55, 13 D75, 15 ID50, 16 ID65), written to weights
/// (3·43 doubles) and white (3 doubles). Returns false, writing nothing, for any other pair.
TINTRATE_API bool weightingTable(int observer, int illuminant, double* weights, double* white);

// ---- Colour-space conversions of `count` colours (outputs may be the inputs) -----------------

/// CIE 15 CIELAB from XYZ relative to the white point. All invalid when a white component is
/// below 1e-37.
TINTRATE_API void xyzToLab(const double* xyz, std::size_t count, const double* white, double* lab);

/// XYZ from CIE 15 CIELAB relative to the white point.
TINTRATE_API void labToXYZ(const double* lab, std::size_t count, const double* white, double* xyz);

/// CIE 15 L*C*h (hue in degrees [0, 360), 0 for a* = b* = 0) from L*a*b*.
TINTRATE_API void labToLCh(const double* lab, std::size_t count, double* lch);

/// L*a*b* from L*C*h (hue in degrees).
TINTRATE_API void lchToLab(const double* lch, std::size_t count, double* lab);

}  // namespace tintrate
