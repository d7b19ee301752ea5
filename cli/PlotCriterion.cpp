#include "PlotCriterion.h"

#include <cmath>
#include <cstdio>
#include <limits>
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

// The smallest r in (0, rMax] where ΔE of the colour `along(r)` from the standard first
// reaches the limit, kInvalidValue when it does not.
template <typename Along>
double reachAlong(const ToleranceRegion& region, const Lab& standard, Along along, double rMax) {
  const auto deltaE = [&](double r) { return regionDeltaE(region, standard, along(r)); };
  double lo = 0.0;
  double hi = std::min(region.limit, rMax);
  int steps = 0;
  for (double dE = deltaE(hi); dE == kInvalidValue || dE < region.limit; dE = deltaE(hi)) {
    if (dE == kInvalidValue || hi >= rMax || ++steps > kMaxBracketSteps) return kInvalidValue;
    lo = hi;
    hi = std::min(2.0 * hi, rMax);
  }
  for (int k = 0; k < kBisectionSteps; ++k) {
    const double mid = 0.5 * (lo + hi);
    const double dE = deltaE(mid);
    if (dE == kInvalidValue) return kInvalidValue;
    (dE < region.limit ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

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
    const double c = std::cos(t), s = std::sin(t);
    const auto along = [&](double r) { return Lab{standard[0], standard[1] + r * c, standard[2] + r * s}; };
    const double r = reachAlong(region, standard, along, kUnbounded);
    if (r == kInvalidValue) return {};
    points.push_back({standard[1] + r * c, standard[2] + r * s});
  }
  return points;
}

std::array<std::array<double, 2>, 3> componentReach(const ToleranceRegion& region,
                                                    const Lab& standard) {
  std::array<std::array<double, 2>, 3> reach{};
  for (auto& r : reach) r = {kInvalidValue, kInvalidValue};
  if (!validLab(standard) || !(region.limit > 0.0) || !finite(region.limit)) return reach;
  const std::array<double, 3> lch = lchOf(standard);
  const double L = lch[0], C = lch[1], h = lch[2] * std::numbers::pi / 180.0;
  // Colours that differ from the standard in one of ΔL*, ΔC*, ΔH* only, by `side`·r: lightness
  // moves L*; chroma moves along the hue angle (down to the neutral axis at most); hue turns
  // the angle by δ at constant chroma, ΔH* = 2 C* sin(δ/2) (up to 2 C*, the opposite hue).
  for (int side = 0; side < 2; ++side) {
    const double sign = side == 0 ? -1.0 : 1.0;
    const auto lightness = [&](double r) { return Lab{L + sign * r, standard[1], standard[2]}; };
    const auto chroma = [&](double r) {
      const double c = C + sign * r;
      return Lab{L, c * std::cos(h), c * std::sin(h)};
    };
    const auto hue = [&](double r) {
      const double delta = 2.0 * std::asin(std::min(1.0, r / (2.0 * C)));
      return Lab{L, C * std::cos(h + sign * delta), C * std::sin(h + sign * delta)};
    };
    const auto s = static_cast<std::size_t>(side);
    reach[0][s] = reachAlong(region, standard, lightness, kUnbounded);
    reach[1][s] = reachAlong(region, standard, chroma, side == 0 ? C : kUnbounded);
    reach[2][s] = C > 0.0 ? reachAlong(region, standard, hue, 2.0 * C) : kInvalidValue;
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
