// Placeholder bodies; replaced by the implementation of this family.
#include "tintrate/CalculateRoutine.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"

short CalculateRoutine::Get_Batei_data(std::int16_t observer, Chromaticity** locus) {
  return 0;
}
short CalculateRoutine::Cal_batei_degree(const Chromaticity* locus, double* whiteYxy, long* angles) {
  return 0;
}
short CalculateRoutine::Cal_domi(const Chromaticity* locus, const long* angles, double* yxy, double* whiteYxy, double* out3) {
  return 0;
}
short CalculateRoutine::Cal_Tduv(const double* yxy, double* out3) {
  return 0;
}
