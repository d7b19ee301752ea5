// Fixed pseudo-random inputs shared by every benchmark: pairs of CIELAB colours (a standard and
// a nearby sample, as in colour quality control), smooth reflectance spectra, and the QC request
// (target and sample, two records, three conditions) that the facade benchmark and the start-up
// probe run. The generator is seeded with a constant, so every run and every benchmark sees the
// same numbers.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tintrate::bench {

/// SplitMix64: a small, fast, well-mixed generator; enough for benchmark inputs.
class InputGenerator {
 public:
  explicit InputGenerator(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  /// Uniform in [lo, hi).
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53;
  }

 private:
  std::uint64_t m_state;
};

inline constexpr std::uint64_t kSeed = 20240517;

/// Number of colour pairs and spectra; a power of two so that `i & kMask` cycles through them.
inline constexpr std::size_t kInputCount = 1024;
inline constexpr std::size_t kInputMask = kInputCount - 1;

/// One CIELAB pair: the standard and the sample.
struct LabPair {
  double target[3];
  double sample[3];
};

/// Standards spread over the gamut of surface colours (L* 5..95, a*, b* −80..80) and samples
/// within ±4 units per component, plus one pair in eight with a large difference (±40), so
/// that the hue-wrap branches of the CIEDE2000 mean hue are taken too.
inline const std::vector<LabPair>& labPairs() {
  static const std::vector<LabPair> pairs = [] {
    InputGenerator gen(kSeed);
    std::vector<LabPair> out(kInputCount);
    for (std::size_t i = 0; i < kInputCount; ++i) {
      LabPair& p = out[i];
      p.target[0] = gen.uniform(5, 95);
      p.target[1] = gen.uniform(-80, 80);
      p.target[2] = gen.uniform(-80, 80);
      const double spread = (i % 8 == 7) ? 40 : 4;
      for (int c = 0; c < 3; ++c) p.sample[c] = p.target[c] + gen.uniform(-spread, spread);
      if (p.sample[0] < 1) p.sample[0] = 1;
      if (p.sample[0] > 99) p.sample[0] = 99;
    }
    return out;
  }();
  return pairs;
}

/// Values of a reflectance spectrum: 360..780 nm at 10 nm.
inline constexpr int kBands = 43;
using Spectrum = std::array<double, kBands>;

/// A smooth reflectance in percent (2..95 %): a base level and two Gaussian bands.
inline Spectrum randomSpectrumPercent(InputGenerator& gen) {
  const double base = gen.uniform(3, 40);
  const double peak1 = gen.uniform(380, 760), width1 = gen.uniform(20, 90),
               height1 = gen.uniform(-30, 50);
  const double peak2 = gen.uniform(380, 760), width2 = gen.uniform(20, 90),
               height2 = gen.uniform(-20, 40);
  Spectrum s{};
  for (int k = 0; k < kBands; ++k) {
    const double wl = 360 + 10 * k;
    const double g1 = (wl - peak1) / width1, g2 = (wl - peak2) / width2;
    double r = base + height1 * std::exp(-g1 * g1) + height2 * std::exp(-g2 * g2);
    if (r < 2) r = 2;
    if (r > 95) r = 95;
    s[k] = r;
  }
  return s;
}

/// The spectra in percent.
inline const std::vector<Spectrum>& spectraPercent() {
  static const std::vector<Spectrum> spectra = [] {
    InputGenerator gen(kSeed + 1);
    std::vector<Spectrum> out(kInputCount);
    for (auto& s : out) s = randomSpectrumPercent(gen);
    return out;
  }();
  return spectra;
}

/// The same spectra in the library's internal unit, 0.001 % (100 % = 100000).
inline const std::vector<Spectrum>& spectraMilliPercent() {
  static const std::vector<Spectrum> spectra = [] {
    std::vector<Spectrum> out = spectraPercent();
    for (auto& s : out) {
      for (double& v : s) v *= 1000;
    }
    return out;
  }();
  return spectra;
}

// ---- The QC request ------------------------------------------------------------------------
// A colour-QC host measures a standard and a sample (two records each, e.g. specular included
// and excluded), selects the 2° observer and D65, A and F11 (conditions 1..3), and asks for the
// usual page of numbers for the sample: components under each condition, the ΔE family under
// the first, the metamerism index against the other two conditions, and the indices of the
// first condition: CIE whiteness, ASTM E313-96 yellowness, Munsell notation and colour strength.

inline constexpr int kQcObserver = 2;
inline constexpr int kQcIlluminants[3] = {4, 1, 10};  // D65, A, F11
inline constexpr int kQcRecords = 2;

/// Target and sample spectra in percent, one per record, fixed by the seed.
struct QcSpecimens {
  std::vector<double> target[kQcRecords];
  std::vector<double> sample[kQcRecords];
};

/// `variant` selects another sample (new sample data for every measurement): the target stays,
/// the sample is the target with a small, variant-dependent change.
inline QcSpecimens qcSpecimens(unsigned variant = 0) {
  QcSpecimens out;
  InputGenerator gen(kSeed + 2);
  for (int r = 0; r < kQcRecords; ++r) {
    const Spectrum t = randomSpectrumPercent(gen);
    out.target[r].assign(t.begin(), t.end());
  }
  InputGenerator change(kSeed + 3 + variant);
  for (int r = 0; r < kQcRecords; ++r) {
    out.sample[r] = out.target[r];
    const double gain = change.uniform(0.95, 1.05);
    const double tilt = change.uniform(-0.002, 0.002);
    for (int k = 0; k < kBands; ++k) out.sample[r][k] *= gain + tilt * (k - kBands / 2);
  }
  return out;
}

/// The item ids of the QC request (about 70): ±(10000 × condition + code).
inline std::vector<std::int32_t> qcItemIds() {
  std::vector<std::int32_t> ids;
  const int componentCodes[] = {1001, 1002, 1003, 1101, 1102, 1103, 1202, 1203};
  const int differenceCodes[] = {1101, 1102, 1103, 1202, 1203};
  for (int n = 1; n <= 3; ++n) {
    for (int code : componentCodes) ids.push_back(10000 * n + code);
    for (int code : differenceCodes) ids.push_back(-(10000 * n + code));
    ids.push_back(-(10000 * n + 6000));  // ΔE*ab
  }
  // The ΔE family under the first condition, with components.
  const int deltaECodes[] = {6001, 6151, 6152, 6153, 6002, 6201, 6202, 6203,
                             6003, 6251, 6252, 6253, 6004, 6005, 6010};
  for (int code : deltaECodes) ids.push_back(-(10000 + code));
  ids.push_back(10000 + 1301);  // Y, x, y
  ids.push_back(10000 + 1302);
  ids.push_back(10000 + 1303);
  ids.push_back(22100);  // metamerism index, condition 2 against 1
  ids.push_back(32100);  // condition 3 against 1
  // Indices, every one a result the engine keeps until new data: CIE whiteness (CIE 15), ASTM
  // E313-96 yellowness under D65, Munsell hue, value and chroma under C, and the strength at
  // 450 nm (the apparent strength, -14104, is recomputed at every request by design).
  const int indexIds[] = {12201, 12304, 11701, 11702, 11703, -14005};
  for (int id : indexIds) ids.push_back(id);
  return ids;
}

}  // namespace tintrate::bench
