#include "PlotCriterion.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

namespace tintrate::cli {

namespace {

// CIE 15:2004 white point of illuminant D65, CIE 1931 2° observer (Y = 100): the white of the
// sRGB display (IEC 61966-2-1).
constexpr double kD65White[3] = {95.047, 100.0, 108.883};
// Root search along a ray: the bracket grows by doubling at most this often, then bisection
// halves it this often (2^-60 of the bracket is below double resolution).
constexpr int kMaxBracketSteps = 80;
constexpr int kBisectionSteps = 60;

std::array<double, 3> lchOf(const Lab& lab) {
  CalculateRoutine routine;
  double in[3] = {lab[0], lab[1], lab[2]};
  std::array<double, 3> lch{};
  routine.Cal_LCH(in, lch.data());
  return lch;
}

bool finite(double value) { return std::isfinite(value) && value != kInvalidValue; }

// Distance r ≥ 0 along the unit direction `u` (in L*a*b*) where ΔE first reaches the limit,
// kInvalidValue when it never does.
double reachAlong(const ToleranceRegion& region, const Lab& standard, const Lab& u) {
  const auto excess = [&](double r) {
    const Lab sample{standard[0] + r * u[0], standard[1] + r * u[1], standard[2] + r * u[2]};
    return regionDeltaE(region, standard, sample);
  };
  double lo = 0.0;
  double hi = region.limit;
  int steps = 0;
  for (double dE = excess(hi); dE == kInvalidValue || dE < region.limit; dE = excess(hi)) {
    if (dE == kInvalidValue || ++steps > kMaxBracketSteps) return kInvalidValue;
    lo = hi;
    hi *= 2.0;
  }
  for (int k = 0; k < kBisectionSteps; ++k) {
    const double mid = 0.5 * (lo + hi);
    const double dE = excess(mid);
    if (dE == kInvalidValue) return kInvalidValue;
    (dE < region.limit ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace

bool validLab(const Lab& lab) {
  for (const double v : lab) {
    if (!finite(v)) return false;
  }
  return true;
}

double regionDeltaE(const ToleranceRegion& region, const Lab& standard, const Lab& sample) {
  if (!validLab(standard) || !validLab(sample)) return kInvalidValue;
  CalculateRoutine routine;
  double lab1[3] = {standard[0], standard[1], standard[2]};
  double lab2[3] = {sample[0], sample[1], sample[2]};
  double d[3] = {lab2[0] - lab1[0], lab2[1] - lab1[1], lab2[2] - lab1[2]};
  std::array<double, 3> lch1 = lchOf(standard);
  std::array<double, 3> lch2 = lchOf(sample);
  double dLCh[3] = {0.0, 0.0, 0.0};
  routine.Cal_dLCH(lch1.data(), lch2.data(), d, dLCh);
  const float* factors = region.factors.data();
  double dE = kInvalidValue;
  short status = 0;
  switch (region.formula) {
    case DeltaEFormula::kCie76:
      status = routine.Cal_dE(d, &dE);
      break;
    case DeltaEFormula::kCmc:
      status = routine.Cal_CMC(lch1.data(), dLCh, factors, &dE);
      break;
    case DeltaEFormula::kCie94:
      status = routine.Cal_dE1994(lch1.data(), dLCh, factors, &dE);
      break;
    case DeltaEFormula::kCiede2000:
      // Cal_dE2000 takes the sample first.
      status = routine.Cal_dE2000(lab2, lab1, lch2.data(), lch1.data(), factors, &dE);
      break;
  }
  return status == 1 && finite(dE) ? dE : kInvalidValue;
}

std::vector<std::array<double, 2>> traceRegion(const ToleranceRegion& region, const Lab& standard,
                                               int directions) {
  std::vector<std::array<double, 2>> points;
  if (!validLab(standard) || !(region.limit > 0.0) || !finite(region.limit) || directions < 3) {
    return points;
  }
  for (int k = 0; k < directions; ++k) {
    const double t = 2.0 * std::numbers::pi * k / directions;
    const double r = reachAlong(region, standard, {0.0, std::cos(t), std::sin(t)});
    if (r == kInvalidValue) return {};
    points.push_back({standard[1] + r * std::cos(t), standard[2] + r * std::sin(t)});
  }
  return points;
}

std::array<std::array<double, 2>, 3> componentReach(const ToleranceRegion& region,
                                                    const Lab& standard) {
  std::array<std::array<double, 2>, 3> reach{};
  for (auto& r : reach) r = {kInvalidValue, kInvalidValue};
  if (!validLab(standard) || !(region.limit > 0.0) || !finite(region.limit)) return reach;
  const double h = lchOf(standard)[2] * std::numbers::pi / 180.0;
  // Unit steps of +ΔL*, +ΔC* (away from the neutral axis) and +ΔH* (counter-clockwise).
  const Lab directions[3] = {
      {1.0, 0.0, 0.0}, {0.0, std::cos(h), std::sin(h)}, {0.0, -std::sin(h), std::cos(h)}};
  for (std::size_t c = 0; c < 3; ++c) {
    const Lab& u = directions[c];
    reach[c][0] = reachAlong(region, standard, {-u[0], -u[1], -u[2]});
    reach[c][1] = reachAlong(region, standard, u);
  }
  return reach;
}

std::array<double, 3> differenceLCh(const Lab& standard, const Lab& sample) {
  if (!validLab(standard) || !validLab(sample)) {
    return {kInvalidValue, kInvalidValue, kInvalidValue};
  }
  CalculateRoutine routine;
  std::array<double, 3> lch1 = lchOf(standard);
  std::array<double, 3> lch2 = lchOf(sample);
  double d[3] = {sample[0] - standard[0], sample[1] - standard[1], sample[2] - standard[2]};
  std::array<double, 3> out{};
  routine.Cal_dLCH(lch1.data(), lch2.data(), d, out.data());
  for (double& v : out) {
    if (!finite(v)) v = kInvalidValue;
  }
  return out;
}

std::string displayColour(const Lab& lab) {
  if (!validLab(lab)) return "";
  CalculateRoutine routine;
  double in[3] = {lab[0], lab[1], lab[2]};
  double xyz[3] = {0.0, 0.0, 0.0};
  routine.LabToXYZ(in, xyz, kD65White);
  for (const double v : xyz) {
    if (!std::isfinite(v)) return "";
  }
  unsigned long packed = 0;
  routine.convertXYZtoRGB(xyz, &packed);
  char text[8];
  std::snprintf(text, sizeof text, "#%02lx%02lx%02lx", packed & 0xFF, (packed >> 8) & 0xFF,
                (packed >> 16) & 0xFF);
  return text;
}

}  // namespace tintrate::cli
