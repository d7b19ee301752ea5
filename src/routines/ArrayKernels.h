// Vectorisable kernels of the array routines: blocks of colours in structure-of-arrays form.
#pragma once

#include <cstddef>

namespace tintrate::arrays {

/// A block of pairs as separate arrays of L*, a*, b* of the first and of the second colours.
struct Block {
  const double* L1;
  const double* a1;
  const double* b1;
  const double* L2;
  const double* a2;
  const double* b2;
};

/// CIE 142-2001 ΔE00 of first minus second colour for the n pairs of a block, with parametric
/// factors kL, kC, kH. Every input must be finite; a result may be NaN only for inputs beyond the
/// range of colours (the caller maps it to the invalid value).
void deltaE2000(const Block& in, std::size_t n, double kL, double kC, double kH, double* out);

/// CIE 15 ΔE*ab of n pairs of L*a*b* triples (interleaved), the invalid value where an input is
/// not finite or reaches the invalid value, or the result is not finite.
void deltaEab(const double* labTarget, const double* labSample, std::size_t n, double* dE);

/// CIE 15 L*, a*, b* of n colours from their ratios X/Xn, Y/Yn, Z/Zn (each finite and not
/// negative). outside[i] is not 0 for a colour with a ratio beyond 2^900, whose values the caller
/// must compute another way.
void labFromRatios(const double* tx, const double* ty, const double* tz, std::size_t n, double* L,
                   double* a, double* b, double* outside);

}  // namespace tintrate::arrays
