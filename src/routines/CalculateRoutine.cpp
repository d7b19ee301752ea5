// CalculateRoutine lifecycle: the class owns one MunsellRoutine; a copy gets its own.
#include "tintrate/CalculateRoutine.h"

#include "routines/MunsellRoutine.h"

CalculateRoutine::CalculateRoutine() : m_munsell(new MunsellRoutine()) {}

CalculateRoutine::CalculateRoutine(const CalculateRoutine& /*other*/)
    : m_munsell(new MunsellRoutine()) {}

CalculateRoutine& CalculateRoutine::operator=(const CalculateRoutine& other) {
  if (this != &other) {
    MunsellRoutine* own = new MunsellRoutine();
    delete m_munsell;
    m_munsell = own;
  }
  return *this;
}

CalculateRoutine::~CalculateRoutine() { delete m_munsell; }

// Munsell notation of L*C*h under illuminant C (flag != 0) or D65 (flag 0), 2° observer.
short CalculateRoutine::Cal_Munsell(const double* lch, double* out, int flag) {
  return m_munsell->convert(lch, out, flag);
}
