// Placeholder bodies; replaced by the implementation of this family.
#include "tintrate/CalculateRoutine.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"

short CalculateRoutine::Cal_GreyScale(const double* lch1, const double* lch2, double* value) {
  return 0;
}
short CalculateRoutine::Cal_GreyScale_Rating(const double* lch1, const double* lch2, double* value) {
  return 0;
}
short CalculateRoutine::Cal_StainTest(const double* lab1, const double* lab2, double* value) {
  return 0;
}
short CalculateRoutine::Cal_NBS(const double* yxy1, const double* yxy2, double factor, double* value) {
  return 0;
}
short CalculateRoutine::Cal_555(const double* lab1, const double* lab2, const double* tolerances, double* value) {
  return 0;
}
short CalculateRoutine::Cal_NC(const double* lch1, const double* lch2, double* value, const double* white) {
  return 0;
}
short CalculateRoutine::Cal_Ns(const double* lch1, const double* lch2, double* value, const double* white) {
  return 0;
}
short CalculateRoutine::Cal_NC_Grade(double value, double* grade) {
  return 0;
}
short CalculateRoutine::Cal_Ns_Grade(double value, double* grade) {
  return 0;
}
