// Resampling of spectra: Sprague interpolation (CIE 167:2005) against polynomials it must
// reproduce, decimation against the measured values, the cubic method on non-uniform grids,
// CIE D65 at 10 nm against CIE 15's 5 nm table, and the invalid value for unusable input.
#include "tintrate/Resampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tintrate/TintrateControl.h"

namespace tintrate {
namespace {

constexpr double kExact = 1e-9;  // relative, for results that must be exact up to rounding

std::vector<double> grid(double first, double step, std::size_t count) {
  std::vector<double> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = first + step * static_cast<double>(i);
  return out;
}

std::vector<double> resampled(const std::vector<double>& nm, const std::vector<double>& values,
                              double start, double step, std::size_t count,
                              ResamplingMethod expected) {
  std::vector<double> out(count, 0.0);
  EXPECT_EQ(resampleSpectrum(nm.data(), values.data(), nm.size(), start, step, count, out.data()),
            expected);
  return out;
}

// A spectrum at the given wavelengths from a function of λ.
std::vector<double> sample(const std::vector<double>& nm, const std::function<double(double)>& f) {
  std::vector<double> out;
  for (const double w : nm) out.push_back(f(w));
  return out;
}

// The polynomial Σ c_k·u^k with u = (λ − 550) / 100: a smooth curve of spectral size.
std::function<double(double)> polynomial(int degree) {
  return [degree](double nm) {
    const double u = (nm - 550.0) / 100.0;
    double value = 0.0, power = 1.0;
    for (int k = 0; k <= degree; ++k) {
      value += (k % 2 == 0 ? 30.0 : -12.0) / (k + 1) * power;
      power *= u;
    }
    return value;
  };
}

TEST(Resampling, SpragueReproducesPolynomialsOfDegreeUpToFourBetweenInnerPoints) {
  // Sprague's coefficients reproduce every polynomial of degree ≤ 4 between two measured points
  // that have two measured neighbours on each side (the five-point differences in a1 and a2
  // limit it to degree 4); the added end points are exact for degree ≤ 1.
  struct Case {
    double pitch;
    double first;
    std::size_t count;
  };
  const Case kCases[] = {{20.0, 380.0, 19}, {10.0 / 3.0, 350.0, 121}, {5.0, 382.0, 80}};
  for (const Case& c : kCases) {
    const std::vector<double> nm = grid(c.first, c.pitch, c.count);
    const double inner0 = nm[2], inner1 = nm[c.count - 3];
    for (int degree = 0; degree <= 4; ++degree) {
      const auto f = polynomial(degree);
      const std::vector<double> out =
          resampled(nm, sample(nm, f), 360.0, 1.0, 421, ResamplingMethod::kSprague);
      for (std::size_t o = 0; o < out.size(); ++o) {
        const double at = 360.0 + static_cast<double>(o);
        if (at < inner0 || at > inner1) continue;
        EXPECT_NEAR(out[o], f(at), kExact * 100.0)
            << "pitch " << c.pitch << ", degree " << degree << ", at " << at << " nm";
      }
    }
    // Linear data are reproduced all the way to the measured ends.
    const auto line = polynomial(1);
    const std::vector<double> out =
        resampled(nm, sample(nm, line), 360.0, 1.0, 421, ResamplingMethod::kSprague);
    for (std::size_t o = 0; o < out.size(); ++o) {
      const double at = 360.0 + static_cast<double>(o);
      if (at < nm.front() || at > nm.back()) continue;
      EXPECT_NEAR(out[o], line(at), kExact * 100.0) << "pitch " << c.pitch << ", at " << at;
    }
  }
}

TEST(Resampling, SpraguePassesThroughTheMeasuredPoints) {
  // 20 nm data resampled to 10 nm: every measured point is kept exactly, the ones between lie
  // on a smooth curve (a peak stays a peak, no values from a neighbouring interval).
  const std::vector<double> nm = grid(380.0, 20.0, 17);
  std::vector<double> values;
  for (std::size_t i = 0; i < nm.size(); ++i) values.push_back(i % 3 == 0 ? 80.0 : 20.0 + i);
  const std::vector<double> out =
      resampled(nm, values, 360.0, 10.0, 43, ResamplingMethod::kSprague);
  for (std::size_t i = 0; i < nm.size(); ++i) {
    EXPECT_EQ(out[static_cast<std::size_t>((nm[i] - 360.0) / 10.0)], values[i]) << nm[i];
  }
}

TEST(Resampling, DecimationTakesTheMeasuredValues) {
  struct Case {
    double pitch;
    double first;
    double last;
  };
  const Case kCases[] = {{1.0, 360.0, 780.0}, {2.0, 380.0, 730.0}, {5.0, 355.0, 750.0}};
  for (const Case& c : kCases) {
    const std::size_t count = static_cast<std::size_t>((c.last - c.first) / c.pitch) + 1;
    const std::vector<double> nm = grid(c.first, c.pitch, count);
    // Values no interpolation reproduces: every one differs from its neighbours' mean.
    std::vector<double> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(std::sin(0.7 * i) * 40.0 + 50.0);
    const std::vector<double> out =
        resampled(nm, values, 360.0, 10.0, 43, ResamplingMethod::kDecimation);
    for (std::size_t o = 0; o < out.size(); ++o) {
      const double at = 360.0 + 10.0 * static_cast<double>(o);
      const double clamped = std::min(std::max(at, c.first), c.last);
      const auto index = static_cast<std::size_t>(std::lround((clamped - c.first) / c.pitch));
      EXPECT_EQ(out[o], values[index]) << "pitch " << c.pitch << " at " << at << " nm";
    }
  }
}

TEST(Resampling, MethodFollowsTheGrid) {
  struct Case {
    std::vector<double> nm;
    double outStep;
    ResamplingMethod method;
  };
  const Case kCases[] = {
      {grid(360.0, 10.0, 43), 10.0, ResamplingMethod::kIdentity},
      {grid(400.0, 10.0, 31), 10.0, ResamplingMethod::kIdentity},
      {grid(400.0, 5.0, 61), 10.0, ResamplingMethod::kDecimation},
      {grid(403.0, 5.0, 61), 10.0, ResamplingMethod::kSprague},  // not on the 10 nm points
      {grid(400.0, 20.0, 16), 10.0, ResamplingMethod::kSprague},
      {grid(400.0, 10.0, 31), 5.0, ResamplingMethod::kSprague},
      {grid(400.0, 2.5, 121), 10.0, ResamplingMethod::kSprague},  // not a whole number of nm
      {{400.0, 402.0, 404.0, 404.5, 405.0}, 10.0, ResamplingMethod::kCubic},
      {grid(400.0, 20.0, 5), 10.0, ResamplingMethod::kCubic},  // too few for Sprague
      {{400.0, 400.0, 410.0}, 10.0, ResamplingMethod::kFailed},
      {{400.0}, 10.0, ResamplingMethod::kFailed},
  };
  for (const Case& c : kCases) {
    const SpectralGrid g = describeSpectralGrid(c.nm.data(), c.nm.size());
    EXPECT_EQ(chooseResamplingMethod(g, 360.0, c.outStep, 43), c.method)
        << c.nm.front() << " nm, " << c.nm.size() << " points, step " << c.outStep;
  }
  // Wavelengths rounded to two decimals (3.33 nm data) are still a uniform grid.
  std::vector<double> rounded = grid(350.0, 10.0 / 3.0, 121);
  for (double& w : rounded) w = std::round(w * 100.0) / 100.0;
  const SpectralGrid g = describeSpectralGrid(rounded.data(), rounded.size());
  EXPECT_TRUE(g.uniform);
  EXPECT_NEAR(g.pitch, 10.0 / 3.0, 1e-9);
}

TEST(Resampling, CubicReproducesCubicsOnNonUniformGrids) {
  const std::vector<double> nm = {380.0, 383.0, 391.0, 400.0, 404.0, 420.0, 437.0, 450.0,
                                  470.0, 475.0, 500.0, 540.0, 555.0, 600.0, 660.0, 700.0};
  for (int degree = 0; degree <= 3; ++degree) {
    const auto f = polynomial(degree);
    const std::vector<double> out =
        resampled(nm, sample(nm, f), 380.0, 1.0, 321, ResamplingMethod::kCubic);
    for (std::size_t o = 0; o < out.size(); ++o) {
      const double at = 380.0 + static_cast<double>(o);
      EXPECT_NEAR(out[o], f(at), kExact * 100.0) << "degree " << degree << " at " << at;
    }
  }
}

TEST(Resampling, EndValuesCarryOutward) {
  const std::vector<double> nm = grid(400.0, 20.0, 16);  // 400..700 nm
  std::vector<double> values;
  for (std::size_t i = 0; i < nm.size(); ++i) values.push_back(10.0 + 3.0 * i);
  const std::vector<double> out =
      resampled(nm, values, 360.0, 10.0, 43, ResamplingMethod::kSprague);
  for (std::size_t o = 0; o < out.size(); ++o) {
    const double at = 360.0 + 10.0 * static_cast<double>(o);
    if (at <= 400.0) {
      EXPECT_EQ(out[o], values.front()) << at;
    }
    if (at >= 700.0) {
      EXPECT_EQ(out[o], values.back()) << at;
    }
  }
}

TEST(Resampling, UnusableInputGivesTheInvalidValue) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::vector<double> nm;
    std::vector<double> values;
    double step;
  };
  const Case kCases[] = {
      {"one point", {400.0}, {50.0}, 10.0},
      {"falling wavelengths", {410.0, 400.0, 390.0}, {1.0, 2.0, 3.0}, 10.0},
      {"repeated wavelength", {400.0, 400.0, 410.0}, {1.0, 2.0, 3.0}, 10.0},
      {"non-finite wavelength", {400.0, nan, 420.0}, {1.0, 2.0, 3.0}, 10.0},
      {"non-finite value", {400.0, 410.0, 420.0}, {1.0, nan, 3.0}, 10.0},
      {"infinite value", {400.0, 410.0, 420.0}, {1.0, 2.0, HUGE_VAL}, 10.0},
      {"zero step", {400.0, 410.0, 420.0}, {1.0, 2.0, 3.0}, 0.0},
  };
  for (const Case& c : kCases) {
    std::vector<double> out(43, 0.0);
    EXPECT_EQ(resampleSpectrum(c.nm.data(), c.values.data(), c.nm.size(), 360.0, c.step, 43,
                               out.data()),
              ResamplingMethod::kFailed)
        << c.what;
    for (const double v : out) EXPECT_EQ(v, kInvalidValue) << c.what;
  }
}

// Rows of numbers from a CSV file of the project's data folder (the header row skipped).
std::vector<std::vector<double>> readDataTable(const std::string& name) {
  std::ifstream in(std::string(TINTRATE_DATA_DIR) + "/" + name);
  EXPECT_TRUE(in.good()) << "data/" << name << " is missing";
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    std::istringstream fields(line);
    std::vector<double> row;
    std::string field;
    while (std::getline(fields, field, ',')) row.push_back(std::stod(field));
    rows.push_back(row);
  }
  return rows;
}

TEST(Resampling, CieD65At10nmMatchesThe5nmTable) {
  // CIE 15 lists D65 at 5 nm (300–780 nm); its values between the 10 nm points are the linear
  // means of their neighbours, so Sprague's curve through the 10 nm values differs from them by
  // the curvature of the spectrum only (most at the 760 nm oxygen band). Decimating the 5 nm
  // table gives the 10 nm values exactly.
  const auto table = readDataTable("illuminants/D65.csv");
  ASSERT_EQ(table.front()[0], 300.0);
  ASSERT_EQ(table.back()[0], 780.0);
  std::vector<double> nm10, d65at10, nm5, d65at5;
  for (const auto& row : table) {
    nm5.push_back(row[0]);
    d65at5.push_back(row[1]);
    if (std::fmod(row[0], 10.0) == 0.0) {
      nm10.push_back(row[0]);
      d65at10.push_back(row[1]);
    }
  }
  const std::vector<double> decimated =
      resampled(nm5, d65at5, 300.0, 10.0, nm10.size(), ResamplingMethod::kDecimation);
  for (std::size_t i = 0; i < nm10.size(); ++i) EXPECT_EQ(decimated[i], d65at10[i]) << nm10[i];

  // Sprague to 5 nm, 360–780 nm: the user-illuminant grid.
  const std::vector<double> out =
      resampled(nm10, d65at10, 360.0, 5.0, 85, ResamplingMethod::kSprague);
  constexpr double kCurvature = 3.5;  // largest |Sprague − linear mean|, relative power
  const auto cmf = readDataTable("cmf_cie1931_2deg_1nm.csv");  // 360–780 nm at 1 nm
  ASSERT_EQ(cmf.front()[0], 360.0);
  double xyzTable[3] = {0.0, 0.0, 0.0}, xyzResampled[3] = {0.0, 0.0, 0.0};
  for (std::size_t o = 0; o < out.size(); ++o) {
    const double at = 360.0 + 5.0 * static_cast<double>(o);
    const auto row = static_cast<std::size_t>((at - 300.0) / 5.0);
    ASSERT_EQ(table[row][0], at);
    if (std::fmod(at, 10.0) == 0.0) {
      EXPECT_EQ(out[o], table[row][1]) << at;
    } else {
      EXPECT_NEAR(out[o], table[row][1], kCurvature) << at;
    }
    const auto& bar = cmf[5 * o];
    ASSERT_EQ(bar[0], at);
    for (int k = 0; k < 3; ++k) {
      xyzTable[k] += table[row][1] * bar[1 + k];
      xyzResampled[k] += out[o] * bar[1 + k];
    }
  }
  // The white point of D65/2° from the resampled spectrum: x, y within 0.0002 of the table's.
  const double sumTable = xyzTable[0] + xyzTable[1] + xyzTable[2];
  const double sumResampled = xyzResampled[0] + xyzResampled[1] + xyzResampled[2];
  constexpr double kChromaticity = 2e-4;
  EXPECT_NEAR(xyzResampled[0] / sumResampled, xyzTable[0] / sumTable, kChromaticity);
  EXPECT_NEAR(xyzResampled[1] / sumResampled, xyzTable[1] / sumTable, kChromaticity);
  EXPECT_NEAR(xyzResampled[1] / xyzTable[1], 1.0, 1e-3);
}

}  // namespace
}  // namespace tintrate
