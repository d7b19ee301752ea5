// Placeholder; replaced by the Munsell conversion.
#include "routines/MunsellRoutine.h"

short MunsellRoutine::convert(const double* /*lch*/, double* out, int /*flag*/) const {
  out[0] = out[1] = out[2] = 0.0;
  return 0;
}
