// CalculateRoutine lifecycle: the class owns one MunsellRoutine; a copy gets its own.
#include "tintrate/CalculateRoutine.h"

#include "routines/MunsellRoutine.h"

CalculateRoutine::CalculateRoutine() : m_munsell(new MunsellRoutine()) {}

CalculateRoutine::CalculateRoutine(const CalculateRoutine& /*other*/)
    : m_munsell(new MunsellRoutine()) {}

CalculateRoutine& CalculateRoutine::operator=(const CalculateRoutine& other) {
  if (this != &other) {
    delete m_munsell;
    m_munsell = new MunsellRoutine();
  }
  return *this;
}

CalculateRoutine::~CalculateRoutine() { delete m_munsell; }

short CalculateRoutine::Cal_Munsell(const double* lch, double* out, int flag) {
  return m_munsell->convert(lch, out, flag);
}
