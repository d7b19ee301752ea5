// The built-in weighting tables: illuminants 1-16 for the CIE 1931 2° and CIE 1964 10° observers,
// weights for 360, 370, ..., 780 nm (rows X, Y, Z) rounded to three decimals, and the white point
// returned with each table.
#pragma once

namespace tintrate::tables {

inline constexpr int kBuiltinIlluminantCount = 16;  // illuminant ids 1 ... 16

struct BuiltinWeighting {
  int illuminant;       // illuminant id
  double white[3];      // Xn, Yn, Zn
  double table[3][43];  // X, Y, Z weights at 360 + 10 j nm
};

/// Entry i holds illuminant id i + 1.
extern const BuiltinWeighting kBuiltinWeighting2deg[kBuiltinIlluminantCount];
extern const BuiltinWeighting kBuiltinWeighting10deg[kBuiltinIlluminantCount];

}  // namespace tintrate::tables
