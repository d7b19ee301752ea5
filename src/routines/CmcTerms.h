// BS 6923:1988 / ISO 105-J03 CMC(l:c) in two steps: the terms that depend only on the standard
// (its L*C*h and the factors l and c), and the colour difference of one sample from them.
//
// CalculateRoutine::Cal_CMC computes every difference through these two functions; a caller
// that compares many samples with one standard keeps the standard's terms and runs the second
// step per sample, with the same operations in the same order (so the same results, bit for
// bit).
//
//   SL, SC, SH of the standard (kernels::cmcWeights), wL = l·SL, wC = c·SC;
//   ΔE = √((ΔL·wC·SH)² + (ΔC·wL·SH)² + (ΔH·wL·wC)²) · |1/(wL·wC·SH)|,
//   terms ΔL/(l·SL), ΔC/(c·SC), ΔH/SH as the numerators times 1/(wL·wC·SH).
#pragma once

#include <cmath>

#include "routines/DifferenceKernels.h"

namespace tintrate::kernels {

/// The standard's side of CMC(l:c).
struct CmcStandard {
  bool usable = false;  ///< SL, SC and SH are all at least 1e-37
  double wCSH = 0;      ///< c·SC·SH, the factor of ΔL
  double wLSH = 0;      ///< l·SL·SH, the factor of ΔC
  double wLC = 0;       ///< l·SL·c·SC, the factor of ΔH
  double inverse = 0;   ///< 1/(l·SL·c·SC·SH)
};

/// The standard's terms from its L*, C*, h and the factors l and c.
inline CmcStandard cmcStandard(const double* lch1, const float* lc) {
  CmcStandard s;
  double SL, SC, SH;
  s.usable = cmcWeights(lch1[0], lch1[1], lch1[2], SL, SC, SH);
  if (!s.usable) return s;
  const double l = lc[0];
  const double c = lc[1];
  const double wL = SL * l, wC = SC * c;
  s.wLC = wL * wC;
  s.inverse = 1 / (s.wLC * SH);
  s.wCSH = wC * SH;
  s.wLSH = wL * SH;
  return s;
}

/// Largest ΔE taken from the numerators; beyond it (or when it is not finite) the squares of
/// the terms might not fit the doubles, and ΔE must be taken as the length of the terms.
inline constexpr double kCmcSafeLength = 1e150;

/// ΔE CMC(l:c) of one (ΔL*, ΔC*, ΔH*) from a usable standard's terms into *dE and terms[3].
/// False when *dE is not to be used: ΔE is then the length of the terms (the caller's Cal_dE).
inline bool cmcFromStandard(const CmcStandard& s, const double* dLCh, double* dE, double terms[3]) {
  const double nL = dLCh[0] * s.wCSH, nC = dLCh[1] * s.wLSH, nH = dLCh[2] * s.wLC;
  terms[0] = nL * s.inverse;
  terms[1] = nC * s.inverse;
  terms[2] = nH * s.inverse;
  *dE = std::sqrt(nL * nL + nC * nC + nH * nH) * std::fabs(s.inverse);
  return *dE <= kCmcSafeLength;
}

}  // namespace tintrate::kernels
