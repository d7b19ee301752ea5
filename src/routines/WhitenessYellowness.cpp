// Whiteness, tint, yellowness, blue reflectance and brightness indices of near-white specimens.
//
// XYZ and Yxy on the scale where the perfect white has Y = 100; (xn, yn) the white point's
// chromaticity; reflectance in units of 0.001 %.
// - CIE 15 whiteness and tint, and ASTM E313-96 (same equations, tabulated white points):
//     WI = Y + 800·(xn − x) + 1700·(yn − y)
//     T  = k·(xn − x) − 650·(yn − y),  k = 1000 (2°) or 900 (10°)
//   ASTM E313 limits the formula to 40 < WI < 5·Y − 280 and −3 < T < 3.
// - ASTM E313-73 (C/2°): WI = 3.388·Z − 3·Y, YI = 100·(1 − 0.847·Z/Y), blue reflectance Z/1.181.
// - ASTM D1925: YI = 100·(1.28·X − 1.06·Z)/Y.
// - ASTM E313-96 and DIN 6167: YI = 100·(Cx·X − Cz·Z)/Y with coefficients per observer/illuminant.
// - Berger: WI = Y + c0·Z − c1·X;  Taube: WI = 3.3834·Z − 3·Y;
//   Ganz-Griesser: WI = p0·Y + p1·x + p2·y + p3, T = p4·x + p5·y + p6.
// - Hunter: WI = 100 − √((100 − L)² + a² + b²);  Stensby: WI = L + 3·(a − b).
// - Rx Ry Rz tristimulus reflectance factors, from the white point split X = c1·Rx + c2·Rz,
//   Z = c3·Rz:
//     Rx = (c3·X − c2·Z)/(c3·c1), Ry = Y, Rz = Z/c3.
// - ISO 2470 and TAPPI T 452 brightness: the weighted mean Σ R·F / Σ F over 360..760 nm.
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "routines/tables/BrightnessWeights.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/ItemTypes.h"

namespace {

constexpr double kZeroThreshold = 1e-37;    // a divisor below this counts as zero
constexpr double kReflToPercent = 0.001;    // 0.001 % units to percent
constexpr double kE313TintLimit = 3.0;      // ASTM E313: |T| < 3
constexpr double kE313WhitenessMin = 40.0;  // ASTM E313: WI > 40

bool isFinite(double v) { return std::isfinite(v); }

// White-point chromaticities of ASTM E313-96 (from the ASTM E308 white points), indexed by
// illuminant_t - 1 (C, D50, D65).
struct E313White {
  double x2, y2;    // 2° observer
  double x10, y10;  // 10° observer
};
constexpr E313White kE313Whites[] = {
    {0.3101, 0.3161, 0.3104, 0.3191},  // C
    {0.3457, 0.3585, 0.3477, 0.3595},  // D50
    {0.3127, 0.329, 0.3138, 0.331},    // D65
};

// Yellowness coefficients YI = 100·(Cx·X − Cz·Z)/Y.
struct YellownessCoefficients {
  int observer;    // observer_t
  int illuminant;  // illuminant_t
  double cx, cz;
};
// ASTM E313-96.
constexpr YellownessCoefficients kE313Yellowness[] = {
    {0, 1, 1.2769, 1.0592},
    {0, 3, 1.2985, 1.1335},
    {1, 1, 1.2871, 1.0781},
    {1, 3, 1.3013, 1.1498},
};
// DIN 6167.
constexpr YellownessCoefficients kDin6167Yellowness[] = {
    {0, 1, 1.277, 1.059},
    {0, 3, 1.298, 1.133},
    {1, 3, 1.301, 1.149},
};

// Rx Ry Rz white-point decomposition X = c1·Rx + c2·Rz, Z = c3·Rz.
struct FilterCoefficients {
  int observer;    // observer_t
  int illuminant;  // illuminant_t
  double c1, c2, c3;
};
constexpr FilterCoefficients kFilterCoefficients[] = {
    {0, 0, 1.045, 0.054, 0.356},  // A/2°
    {0, 1, 0.783, 0.198, 1.182},  // C/2°
    {0, 3, 0.77, 0.18, 1.089},    // D65/2°
    {1, 0, 1.057, 0.054, 0.352},  // A/10°
    {1, 3, 0.768, 0.18, 1.073},   // D65/10°
};

template <typename Row, std::size_t N>
const Row* findRow(const Row (&rows)[N], int observer, int illuminant) {
  for (const Row& row : rows) {
    if (row.observer == observer && row.illuminant == illuminant) return &row;
  }
  return nullptr;
}

// YI = 100·(Cx·X − Cz·Z)/Y for a table row; 0 for an unsupported pair or Y ≤ 0.
short yellowness(const YellownessCoefficients* row, const double* xyz, double* yi) {
  if (row == nullptr || !(xyz[1] > 0.0)) return 0;
  const double v = (row->cx * xyz[0] - row->cz * xyz[2]) * 100.0 / xyz[1];
  if (!isFinite(v)) return 0;
  *yi = v;
  return 1;
}

// Writes v to *out and returns 1 when v is finite; returns 0 otherwise.
short put(double v, double* out) {
  if (!isFinite(v)) return 0;
  *out = v;
  return 1;
}

// Writes {a, b} to out2 and returns 1 when both are finite; returns 0 otherwise.
short put2(double a, double b, double* out2) {
  if (!isFinite(a) || !isFinite(b)) return 0;
  out2[0] = a;
  out2[1] = b;
  return 1;
}

// CIE 15 whiteness and tint of (Y, x, y) against the white chromaticity (xn, yn).
void cieWhitenessTint(const double* yxy, double xn, double yn, double k, double* wi, double* tint) {
  const double dx = xn - yxy[1];
  const double dy = yn - yxy[2];
  *wi = yxy[0] + 800.0 * dx + 1700.0 * dy;
  *tint = k * dx - 650.0 * dy;
}

}  // namespace

// ASTM E313-73 whiteness, C/2°.
short CalculateRoutine::Cal_WIa(const double* xyz, double* wi) {
  return put(3.388 * xyz[2] - 3.0 * xyz[1], wi);
}

// Berger whiteness with caller-supplied coefficients (3.4/3.895 for 2°, 3.448/3.904 for 10°).
short CalculateRoutine::Cal_WIb(const double* xyz, double* wi, double c0, double c1) {
  return put(xyz[1] + c0 * xyz[2] - c1 * xyz[0], wi);
}

// CIE 15 whiteness and tint; CIE 15 states validity for 40 < WI < 5·Y − 280, −4 < T < 2 (not
// checked here).
short CalculateRoutine::Cal_WIc(const double* yxy, const double* whiteYxy, char observer,
                                double* out2) {
  const double k = observer != 0 ? 900.0 : 1000.0;
  double wi = 0.0;
  double tint = 0.0;
  cieWhitenessTint(yxy, whiteYxy[1], whiteYxy[2], k, &wi, &tint);
  return put2(wi, tint, out2);
}

// Hunter whiteness from Hunter Lab.
short CalculateRoutine::Cal_WI_Hunter(const double* hlab, double* wi) {
  const double dL = 100.0 - hlab[0];
  return put(100.0 - std::sqrt(dL * dL + hlab[1] * hlab[1] + hlab[2] * hlab[2]), wi);
}

// ASTM E313-96 whiteness and tint; valid for 40 < WI < 5·Y − 280 and |T| < 3.
short CalculateRoutine::Cal_WI_ASTM_E313_96(const double* yxy, observer_t observer,
                                            illuminant_t illuminant, double* out2) {
  if (illuminant < ILLUMINANT_C || illuminant > ILLUMINANT_D65) return 0;
  const E313White& white = kE313Whites[illuminant - 1];
  const bool twoDegree = observer == OBSERVER_2;
  double wi = 0.0;
  double tint = 0.0;
  cieWhitenessTint(yxy, twoDegree ? white.x2 : white.x10, twoDegree ? white.y2 : white.y10,
                   twoDegree ? 1000.0 : 900.0, &wi, &tint);
  if (!isFinite(wi) || !isFinite(tint)) {
    out2[0] = tintrate::kInvalidValue;
    out2[1] = tintrate::kInvalidValue;
    return 0;
  }
  out2[0] = wi;
  out2[1] = tint;
  const bool inRange =
      wi > kE313WhitenessMin && wi < 5.0 * yxy[0] - 280.0 && std::fabs(tint) < kE313TintLimit;
  return inRange ? 1 : 0;
}

// Stensby whiteness from Hunter Lab.
short CalculateRoutine::Cal_WI_STENSBY(const double* hlab, double* wi) {
  return put((hlab[1] - hlab[2]) * 3.0 + hlab[0], wi);
}

// Taube whiteness.
short CalculateRoutine::Cal_WI_TAUBE(const double* xyz, double* wi) {
  return put(3.3834 * xyz[2] - 3.0 * xyz[1], wi);
}

// Ganz-Griesser whiteness and tint with the seven parameters supplied by the caller.
short CalculateRoutine::Cal_WI_Ganz(const double* yxy, const double* params7, double* out2) {
  const double* p = params7;
  const double wi = p[0] * yxy[0] + p[1] * yxy[1] + p[2] * yxy[2] + p[3];
  const double tint = p[4] * yxy[1] + p[5] * yxy[2] + p[6];
  return put2(wi, tint, out2);
}

// ASTM E313 blue reflectance, C/2°.
short CalculateRoutine::Cal_WB(const double* xyz, double* wb) { return put(xyz[2] / 1.181, wb); }

// ASTM E313-73 yellowness, C/2°.
short CalculateRoutine::Cal_YIe(const double* xyz, double* yi) {
  if (!(xyz[1] >= kZeroThreshold)) return 0;
  return put((1.0 - 0.847 * xyz[2] / xyz[1]) * 100.0, yi);
}

// ASTM D1925 yellowness (C/2°).
short CalculateRoutine::Cal_YId(const double* xyz, double* yi) {
  if (!(xyz[1] >= kZeroThreshold)) return 0;
  return put((1.28 * xyz[0] - 1.06 * xyz[2]) * 100.0 / xyz[1], yi);
}

// ASTM E313-96 yellowness for C or D65, 2° or 10°.
short CalculateRoutine::Cal_YI_ASTM_E313_96(const double* xyz, observer_t observer,
                                            illuminant_t illuminant, double* yi) {
  return yellowness(findRow(kE313Yellowness, observer, illuminant), xyz, yi);
}

// DIN 6167 yellowness for C/2°, D65/2° and D65/10°.
short CalculateRoutine::Cal_YI_DIN6167(const double* xyz, observer_t observer,
                                       illuminant_t illuminant, double* yi) {
  return yellowness(findRow(kDin6167Yellowness, observer, illuminant), xyz, yi);
}

// Rx Ry Rz reflectance factors for A/2°, C/2°, D65/2°, A/10° and D65/10°.
short CalculateRoutine::Cal_RxRyRz(const double* xyz, observer_t observer, illuminant_t illuminant,
                                   double* out3) {
  const FilterCoefficients* c = findRow(kFilterCoefficients, observer, illuminant);
  if (c == nullptr) return 0;
  const double rx = (xyz[0] * c->c3 - xyz[2] * c->c2) / (c->c3 * c->c1);
  const double ry = xyz[1];
  const double rz = xyz[2] / c->c3;
  if (!isFinite(rx) || !isFinite(ry) || !isFinite(rz)) return 0;
  out3[0] = rx;
  out3[1] = ry;
  out3[2] = rz;
  return 1;
}

// ISO 2470 brightness (R457), percent.
short CalculateRoutine::Cal_Brightness_ISO(const double* refl, double* brightness) {
  const double mean =
      calcNormalizedProductSum(refl, tintrate::brightness::kIso, tintrate::brightness::kCount);
  if (mean == tintrate::kInvalidValue) return 0;
  return put(kReflToPercent * mean, brightness);
}

// TAPPI T 452 brightness, percent.
short CalculateRoutine::Cal_Brightness_TAPPI(const double* refl, double* brightness) {
  const double mean =
      calcNormalizedProductSum(refl, tintrate::brightness::kTappi, tintrate::brightness::kCount);
  if (mean == tintrate::kInvalidValue) return 0;
  return put(kReflToPercent * mean, brightness);
}

// Weighted mean Σ v·w / Σ w. A weight sum ≤ DBL_EPSILON is a division by zero: the result is the
// invalid value, which the brightness members test, instead of a raised error.
double CalculateRoutine::calcNormalizedProductSum(const double* values, const double* weights,
                                                  int count) {
  double s = 0.0;
  double w = 0.0;
  for (int k = 0; k < count; ++k) {
    s += values[k] * weights[k];
    w += weights[k];
  }
  if (!(w > DBL_EPSILON)) return tintrate::kInvalidValue;
  const double mean = s / w;
  return isFinite(mean) ? mean : tintrate::kInvalidValue;
}
