// Placeholder bodies; replaced by the implementation of this family.
#include "tintrate/CalculateRoutine.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"

short CalculateRoutine::Cal_XYZ(const double table[3][43], const double refl[43], double* xyz) {
  return 0;
}
short CalculateRoutine::Cal_XYZ_Rad(const double table[3][401], const double spectrum[401], double* xyz) {
  return 0;
}
short CalculateRoutine::Cal_Yxy(const double* xyz, double* yxy) {
  return 0;
}
short CalculateRoutine::Cal_Lab(const double* xyz, double* lab, const double* white) {
  return 0;
}
short CalculateRoutine::Cal_LCH(const double* lab, double* lch) {
  return 0;
}
short CalculateRoutine::Cal_LCH99(const double* lab, double* lch99, double kE, double kCH) {
  return 0;
}
short CalculateRoutine::Cal_Lab99(const double* lch99, double* lab99) {
  return 0;
}
short CalculateRoutine::Cal_HLab(const double* xyz, double* hlab, const double* white) {
  return 0;
}
short CalculateRoutine::Cal_HLab_2C(const double* xyz, double* hlab) {
  return 0;
}
short CalculateRoutine::Cal_Luv(const double* xyz, double* luv, const double* white) {
  return 0;
}
short CalculateRoutine::Cal_LuvD(const double* xyz, double* luvd, const double* white) {
  return 0;
}
short CalculateRoutine::YxyToXYZ(const double* yxy, double* xyz) {
  return 0;
}
short CalculateRoutine::LabToXYZ(const double* lab, double* xyz, const double* white) {
  return 0;
}
short CalculateRoutine::LCHToLab(const double* lch, double* lab) {
  return 0;
}
short CalculateRoutine::HLabToXYZ(const double* hlab, double* xyz, const double* white) {
  return 0;
}
short CalculateRoutine::YuvToXYZ(const double* yuv, double* xyz) {
  return 0;
}
void CalculateRoutine::convertXYZtoRGB(const double* xyz, unsigned long* rgb) {
  return;
}
