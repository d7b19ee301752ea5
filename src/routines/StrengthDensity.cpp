// Placeholder bodies; replaced by the implementation of this family.
#include "tintrate/CalculateRoutine.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"

short CalculateRoutine::Cal_Strength_max(const double* target, const double* sample, double* value) {
  return 0;
}
short CalculateRoutine::Cal_Strength_max_Wavelength(const double* target, const double* sample, double* value) {
  return 0;
}
short CalculateRoutine::Cal_Strength_user(const double* target, const double* sample, int index, double* value) {
  return 0;
}
short CalculateRoutine::Cal_Strength_apparent(const double* target, const double* sample, double* value) {
  return 0;
}
short CalculateRoutine::Cal_Strength_XYZ(const double* xyzTarget, const double* xyzSample, double* out4) {
  return 0;
}
short CalculateRoutine::Cal_Strength_PseudoXYZ(const double* target, const double* sample, const double table[3][43], double* out4) {
  return 0;
}
short CalculateRoutine::Cal_StdDepth(const double* lch, double* value) {
  return 0;
}
short CalculateRoutine::Cal_Status(char status, const double* refl, double* out3) {
  return 0;
}
short CalculateRoutine::Cal_Gross(const double table[3][43], const double* refl1, const double* refl2, double* value) {
  return 0;
}
short CalculateRoutine::Cal_Square(const double* p1, const double* p2, const double* p3, double* area) {
  return 0;
}
