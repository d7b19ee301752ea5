// Placeholder bodies; replaced by the implementation of this family.
#include "tintrate/CalculateRoutine.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"

short CalculateRoutine::Cal_WIa(const double* xyz, double* wi) {
  return 0;
}
short CalculateRoutine::Cal_WIb(const double* xyz, double* wi, double c0, double c1) {
  return 0;
}
short CalculateRoutine::Cal_WIc(const double* yxy, const double* whiteYxy, char observer, double* wi, double* tint) {
  return 0;
}
short CalculateRoutine::Cal_WI_Hunter(const double* hlab, double* wi) {
  return 0;
}
short CalculateRoutine::Cal_WI_ASTM_E313_96(const double* yxy, observer_t observer, illuminant_t illuminant, double* wi, double* tint) {
  return 0;
}
short CalculateRoutine::Cal_WI_STENSBY(const double* hlab, double* wi) {
  return 0;
}
short CalculateRoutine::Cal_WI_TAUBE(const double* xyz, double* wi) {
  return 0;
}
short CalculateRoutine::Cal_WI_Ganz(const double* yxy, const double* params7, double* wi, double* tint) {
  return 0;
}
short CalculateRoutine::Cal_WB(const double* xyz, double* wb) {
  return 0;
}
short CalculateRoutine::Cal_YIe(const double* xyz, double* yi) {
  return 0;
}
short CalculateRoutine::Cal_YId(const double* xyz, double* yi) {
  return 0;
}
short CalculateRoutine::Cal_YI_ASTM_E313_96(const double* xyz, observer_t observer, illuminant_t illuminant, double* yi) {
  return 0;
}
short CalculateRoutine::Cal_YI_DIN6167(const double* xyz, observer_t observer, illuminant_t illuminant, double* yi) {
  return 0;
}
short CalculateRoutine::Cal_RxRyRz(const double* xyz, observer_t observer, illuminant_t illuminant, double* rx, double* ry, double* rz) {
  return 0;
}
short CalculateRoutine::Cal_Brightness_ISO(const double* refl, double* brightness) {
  return 0;
}
short CalculateRoutine::Cal_Brightness_TAPPI(const double* refl, double* brightness) {
  return 0;
}
