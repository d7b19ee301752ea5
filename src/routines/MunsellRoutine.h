// MunsellRoutine: Munsell hue, value and chroma from CIELAB L*C*h (placeholder interface).
#pragma once

class MunsellRoutine {
 public:
  MunsellRoutine() = default;
  virtual ~MunsellRoutine() = default;
  /// flag != 0: illuminant C level set; 0: D65 set. Status 1 on success; out = (0, 0, 0) on failure.
  short convert(const double* lch, double* out, int flag) const;
};
