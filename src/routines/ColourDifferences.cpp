// Placeholder bodies; replaced by the implementation of this family.
#include "tintrate/CalculateRoutine.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"

short CalculateRoutine::Cal_Dlta(const double* a, const double* b, double* d) {
  return 0;
}
short CalculateRoutine::Cal_dIndex(const double* a, const double* b, double* d) {
  return 0;
}
short CalculateRoutine::Cal_dE(const double* d, double* dE) {
  return 0;
}
short CalculateRoutine::Cal_dLCH(const double* lch1, const double* lch2, const double* dLab, double* dLCh) {
  return 0;
}
short CalculateRoutine::Cal_dLCH99(const double* lch1, const double* lch2, double* dLCh99) {
  return 0;
}
short CalculateRoutine::Cal_dE1994(const double* lch1, const double* dLCh, const float* kLCH, double* dE) {
  return 0;
}
short CalculateRoutine::Cal_dE1994(const double* lch1, const double* dLCh, const float* kLCH, double* dE, double* components) {
  return 0;
}
short CalculateRoutine::Cal_dE1994_AutoTolerance(const double* lch1, double* tolerances, float* kLCH, double dETolerance) {
  return 0;
}
short CalculateRoutine::Cal_dE2000(const double* lab1, const double* lab2, const double* lch1, const double* lch2, const float* kLCH, double* dE) {
  return 0;
}
short CalculateRoutine::Cal_dE2000(const double* lab1, const double* lab2, const double* lch1, const double* lch2, const float* kLCH, double* dE, double* components) {
  return 0;
}
short CalculateRoutine::Cal_dE2000_AutoTolerance(const double* lab1, const double* lab2, const double* lch1, const double* lch2, float* kLCH, double dETolerance, double* tolerances) {
  return 0;
}
short CalculateRoutine::Cal_CMC(const double* lch1, const double* dLCh, const float* lc, double* dE) {
  return 0;
}
short CalculateRoutine::Cal_CMC(const double* lch1, const double* dLCh, const float* lc, double* dE, double* components) {
  return 0;
}
short CalculateRoutine::Cal_CMC_AutoTolerance(const double* lch1, const double* tolerances, float* lc, double* commercialFactor) {
  return 0;
}
short CalculateRoutine::Cal_FMC2(const double* xyz1, const double* xyz2, double* out4) {
  return 0;
}
short CalculateRoutine::Cal_DIN6175(const double* lab1, const double* lab2, int angle, double* out2) {
  return 0;
}
short CalculateRoutine::Cal_JND(const double* d, double* count) {
  return 0;
}
short CalculateRoutine::Cal_MI(const double* a, const double* b, const double* c, const double* d, double* mi) {
  return 0;
}
short CalculateRoutine::Cal_Orvalle_A(const double* lab1, const double* lab2, double KL, double KC, double KH, double P, double Q, double R, double S, double* value) {
  return 0;
}
short CalculateRoutine::Cal_Orvalle_Y(const double* lab1, const double* lab2, double* value) {
  return 0;
}
short CalculateRoutine::Cal_ColorAssessment(const double* lch1, const double* lch2, const double* dLCh, double* out3) {
  return 0;
}
short CalculateRoutine::Cal_ColorAssessmentAB(const double* lch1, const double* lab1, const double* dLab, double* out2) {
  return 0;
}
