// Weighted sums of a spectrum for CIE 15 tristimulus integration: Σ W·R of each of three rows,
// each in four partial sums (term k in partial sum k mod 4, the terms past the last multiple of
// four added to partial sum 0, the four combined as (s0 + s1) + (s2 + s3)), so that four short
// chains of additions replace one long one. Two partial sums share one SSE2 register; the
// multiplications and additions are lane-wise IEEE operations, so the results have the bits of
// the same sums written with scalar accumulators.
#pragma once

#include <cmath>
#include <cstring>

namespace tintrate::routines {

using Pair = double __attribute__((vector_size(16)));
using PairBits = long long __attribute__((vector_size(16)));

inline Pair loadPair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline Pair absPair(Pair v) {
  constexpr long long kMagnitude = 0x7fffffffffffffffLL;
  return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(v) & PairBits{kMagnitude, kMagnitude});
}

// Four partial sums: `low` holds sums 0 and 1, `high` sums 2 and 3.
struct PartialSums {
  Pair low{}, high{};
  void add(Pair a, Pair b) {
    low += a;
    high += b;
  }
  double total(double first) const { return (first + low[1]) + (high[0] + high[1]); }
};

/// sums[c] = Σ_k rows[c][k]·r[k] over `count` terms, in one pass over r. With `magnitude` set,
/// also Σ_k |r[k]| in the same four partial sums.
template <bool kWithMagnitude>
inline void weightedSums(const double* const rows[3], const double* r, int count, double sums[3],
                         double* magnitude) {
  PartialSums row[3], absolute;
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const Pair r0 = loadPair(r + k), r1 = loadPair(r + k + 2);
    for (int c = 0; c < 3; ++c) {
      row[c].add(loadPair(rows[c] + k) * r0, loadPair(rows[c] + k + 2) * r1);
    }
    if constexpr (kWithMagnitude) absolute.add(absPair(r0), absPair(r1));
  }
  double first[3] = {row[0].low[0], row[1].low[0], row[2].low[0]};
  double firstAbsolute = absolute.low[0];
  for (; k < count; ++k) {
    for (int c = 0; c < 3; ++c) first[c] += rows[c][k] * r[k];
    if constexpr (kWithMagnitude) firstAbsolute += std::fabs(r[k]);
  }
  for (int c = 0; c < 3; ++c) sums[c] = row[c].total(first[c]);
  if constexpr (kWithMagnitude) *magnitude = absolute.total(firstAbsolute);
}

}  // namespace tintrate::routines
