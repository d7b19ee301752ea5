// Array routines: the formula members of CalculateRoutine applied element by element, with the
// invalid-value rules of the array interface (a non-finite or invalid input, a failed formula or
// a non-finite result gives kInvalidValue).
#include "tintrate/ArrayRoutines.h"

#include <cmath>

#include "refdata/tables/BuiltinWeightingTables.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/ItemTypes.h"

namespace tintrate {

namespace {

constexpr int kBands = CalculateRoutine::MAX_REFL_INDEX;
// Percent to the formula members' reflectance unit, 0.001 %.
constexpr double kPercentToMilliPercent = 1000.0;

inline bool usableInput(double v) { return std::isfinite(v) && v != kInvalidValue; }

inline bool usableTriple(const double* v) {
  return usableInput(v[0]) && usableInput(v[1]) && usableInput(v[2]);
}

inline double checked(double v) { return std::isfinite(v) ? v : kInvalidValue; }

inline void setInvalid(double* v) { v[0] = v[1] = v[2] = kInvalidValue; }

inline void storeTriple(const double* in, double* out) {
  if (std::isfinite(in[0]) && std::isfinite(in[1]) && std::isfinite(in[2])) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  } else {
    setInvalid(out);
  }
}

// Applies a conversion member to each of `count` triples; in and out may be the same array.
template <typename Convert>
void convertEach(const double* in, std::size_t count, double* out, Convert convert) {
  CalculateRoutine r;
  for (std::size_t i = 0; i < count; ++i) {
    double result[3];
    if (usableTriple(in + 3 * i) && convert(r, in + 3 * i, result)) {
      storeTriple(result, out + 3 * i);
    } else {
      setInvalid(out + 3 * i);
    }
  }
}

// Applies a difference formula to each of `count` pairs.
template <typename Difference>
void differenceEach(const double* labT, const double* labS, std::size_t count, double* dE,
                    Difference difference) {
  CalculateRoutine r;
  for (std::size_t i = 0; i < count; ++i) {
    const double* t = labT + 3 * i;
    const double* s = labS + 3 * i;
    double e;
    dE[i] =
        usableTriple(t) && usableTriple(s) && difference(r, t, s, &e) ? checked(e) : kInvalidValue;
  }
}

// Target and sample L*C*h and their differences as the engine passes them to CMC and CIE94.
struct PolarPair {
  double lchT[3], lchS[3], dLCh[3];
};

PolarPair polarPair(CalculateRoutine& r, const double* labT, const double* labS) {
  PolarPair p;
  double dLab[3];
  r.Cal_LCH(labT, p.lchT);
  r.Cal_LCH(labS, p.lchS);
  r.Cal_Dlta(labT, labS, dLab);
  r.Cal_dLCH(p.lchT, p.lchS, dLab, p.dLCh);
  return p;
}

// DIN99 L99 a99 b99 of an L*a*b* colour; false when it cannot be computed.
bool din99(CalculateRoutine& r, const double* lab, double kE, double kCH, double* lab99) {
  double lch99[3];
  return r.Cal_LCH99(lab, lch99, kE, kCH) != 0 && r.Cal_Lab99(lch99, lab99) != 0;
}

}  // namespace

void deltaEab(const double* labTarget, const double* labSample, std::size_t count, double* dE) {
  differenceEach(labTarget, labSample, count, dE,
                 [](CalculateRoutine& r, const double* t, const double* s, double* e) {
                   double d[3];
                   r.Cal_Dlta(t, s, d);
                   return r.Cal_dE(d, e) != 0;
                 });
}

void deltaE94(const double* labTarget, const double* labSample, std::size_t count, double kL,
              double kC, double kH, double* dE) {
  const float k[3] = {static_cast<float>(kL), static_cast<float>(kC), static_cast<float>(kH)};
  differenceEach(labTarget, labSample, count, dE,
                 [&k](CalculateRoutine& r, const double* t, const double* s, double* e) {
                   const PolarPair p = polarPair(r, t, s);
                   return r.Cal_dE1994(p.lchT, p.dLCh, k, e) != 0;
                 });
}

void deltaE2000(const double* labTarget, const double* labSample, std::size_t count, double kL,
                double kC, double kH, double* dE) {
  const float k[3] = {static_cast<float>(kL), static_cast<float>(kC), static_cast<float>(kH)};
  differenceEach(labTarget, labSample, count, dE,
                 [&k](CalculateRoutine& r, const double* t, const double* s, double* e) {
                   double lchT[3], lchS[3];
                   r.Cal_LCH(t, lchT);
                   r.Cal_LCH(s, lchS);
                   return r.Cal_dE2000(s, t, lchS, lchT, k, e) != 0;
                 });
}

void deltaECMC(const double* labTarget, const double* labSample, std::size_t count, double l,
               double c, double* dE) {
  const float lc[2] = {static_cast<float>(l), static_cast<float>(c)};
  differenceEach(labTarget, labSample, count, dE,
                 [&lc](CalculateRoutine& r, const double* t, const double* s, double* e) {
                   const PolarPair p = polarPair(r, t, s);
                   return r.Cal_CMC(p.lchT, p.dLCh, lc, e) != 0;
                 });
}

void deltaE99(const double* labTarget, const double* labSample, std::size_t count, double kE,
              double kCH, double* dE) {
  differenceEach(labTarget, labSample, count, dE,
                 [kE, kCH](CalculateRoutine& r, const double* t, const double* s, double* e) {
                   double t99[3], s99[3], d[3];
                   if (!din99(r, t, kE, kCH, t99) || !din99(r, s, kE, kCH, s99)) return false;
                   r.Cal_Dlta(t99, s99, d);
                   return r.Cal_dE(d, e) != 0;
                 });
}

void spectraToXYZ(const double* reflectancePercent, std::size_t count, const double* weights,
                  double* xyz) {
  CalculateRoutine r;
  double table[3][kBands];
  for (int row = 0; row < 3; ++row) {
    for (int k = 0; k < kBands; ++k) table[row][k] = weights[row * kBands + k];
  }
  for (std::size_t i = 0; i < count; ++i) {
    const double* spectrum = reflectancePercent + kBands * i;
    double refl[kBands];
    bool usable = true;
    for (int k = 0; k < kBands; ++k) {
      usable = usable && usableInput(spectrum[k]);
      refl[k] = spectrum[k] * kPercentToMilliPercent;
    }
    double out[3];
    if (usable) r.Cal_XYZ(table, refl, out);
    if (usable) {
      storeTriple(out, xyz + 3 * i);
    } else {
      setInvalid(xyz + 3 * i);
    }
  }
}

void spectraToLab(const double* reflectancePercent, std::size_t count, const double* weights,
                  const double* white, double* lab) {
  spectraToXYZ(reflectancePercent, count, weights, lab);
  xyzToLab(lab, count, white, lab);
}

bool weightingTable(int observer, int illuminant, double* weights, double* white) {
  if (illuminant < 1 || illuminant > tables::kBuiltinIlluminantCount) return false;
  const tables::BuiltinWeighting* set = nullptr;
  if (observer == 2) set = tables::kBuiltinWeighting2deg;
  if (observer == 10) set = tables::kBuiltinWeighting10deg;
  if (set == nullptr) return false;
  const tables::BuiltinWeighting& w = set[illuminant - 1];
  for (int row = 0; row < 3; ++row) {
    for (int k = 0; k < kBands; ++k) weights[row * kBands + k] = w.table[row][k];
    white[row] = w.white[row];
  }
  return true;
}

void xyzToLab(const double* xyz, std::size_t count, const double* white, double* lab) {
  convertEach(xyz, count, lab, [white](CalculateRoutine& r, const double* in, double* out) {
    return usableTriple(white) && r.Cal_Lab(in, out, white) != 0;
  });
}

void labToXYZ(const double* lab, std::size_t count, const double* white, double* xyz) {
  convertEach(lab, count, xyz, [white](CalculateRoutine& r, const double* in, double* out) {
    return usableTriple(white) && r.LabToXYZ(in, out, white) != 0;
  });
}

void labToLCh(const double* lab, std::size_t count, double* lch) {
  convertEach(lab, count, lch, [](CalculateRoutine& r, const double* in, double* out) {
    return r.Cal_LCH(in, out) != 0;
  });
}

void lchToLab(const double* lch, std::size_t count, double* lab) {
  convertEach(lch, count, lab, [](CalculateRoutine& r, const double* in, double* out) {
    return r.LCHToLab(in, out) != 0;
  });
}

}  // namespace tintrate
