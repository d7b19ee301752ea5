// Fuzz harness of the batch comparison's two ways of computing a block: each input builds a batch
// setting (observer, one to three illuminants, the CMC(l:c), CIE94 and CIEDE2000 factors as
// arbitrary floats, a list of item ids drawn mostly from the colour-space values and differences
// and sometimes any id), one or two standards and a few samples (spectra or tristimulus values
// with arbitrary doubles: NaN, infinities, the invalid value, huge, negative, subnormal, or
// copies of the standard nudged by a few ulps), and computes every sample twice:
// - by a worker engine on the batch's own items, which takes the fused per-sample path when every
//   item is one it computes;
// - by a worker engine on the same items and one more (the reflectance at 450 nm) that only the
//   engine's item loop computes, so that this one always runs the item loop.
// Every value of the first must equal the second's bit for bit, and every value must be finite
// or exactly the invalid value; otherwise the harness prints the case and aborts.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "batch/BatchEngine.h"
#include "batch/BatchReference.h"

namespace {

using tintrate::BatchSettings;
using tintrate::batch::BatchEngine;
using tintrate::batch::InputKind;
using tintrate::fuzz::FuzzInput;

constexpr int kEngineOnlyItem = 450;  // reflectance at 450 nm: the item loop's only
constexpr std::size_t kMaxItems = 24;
constexpr std::size_t kMaxSamples = 4;

// The item codes of one condition the fused path computes: the spaces' components (as values
// and, negated, as differences), the difference items with their further outputs and the
// metamerism index.
constexpr int kSpaceCodes[] = {1001, 1002, 1003, 1101, 1102, 1103, 1122, 1123,
                               1202, 1203, 1221, 1222, 1223, 1301, 1302, 1303,
                               1402, 1403, 1502, 1503, 1601, 1602, 1603};
constexpr int kDifferenceCodes[] = {1651, 1652, 1653, 1661, 1662, 6000, 6001, 6002, 6003,
                                    6004, 6005, 6006, 6007, 6008, 6101, 6102, 6103, 6151,
                                    6152, 6153, 6201, 6202, 6203, 6251, 6252, 6253};
constexpr int kMetamerismCode = 2100;

// Every id of those codes under conditions 1..3, and a few ids that name nothing.
std::vector<int> fusedIds() {
  std::vector<int> ids;
  for (int n = 1; n <= 3; ++n) {
    for (const int c : kSpaceCodes) {
      ids.push_back(10000 * n + c);
      ids.push_back(-(10000 * n + c));
    }
    for (const int d : kDifferenceCodes) ids.push_back(-(10000 * n + d));
    ids.push_back(10000 * n + kMetamerismCode);
  }
  ids.insert(ids.end(), {16000, 1101, 41101, 0, -12100});
  return ids;
}

const std::vector<int>& idTable() {
  static const std::vector<int> ids = fusedIds();
  return ids;
}

const tintrate::batch::BatchReference& reference() {
  // No customisation file and no user illuminants: the built-in settings.
  static const tintrate::batch::BatchReference r =
      tintrate::batch::readBatchReference("/nonexistent-folder/");
  return r;
}

float factor(FuzzInput& in) {
  const std::uint8_t selector = in.byte();
  if (selector < 96) return 1.0f;
  if (selector < 128) return static_cast<float>(selector - 96) * 0.125f;  // 0 .. 3.875
  return in.single();
}

BatchSettings drawSettings(FuzzInput& in) {
  BatchSettings s;
  const std::uint8_t observer = in.byte();
  s.observer = observer < 240 ? ((observer & 1) != 0 ? 10 : 2) : in.integer();
  const std::uint8_t count = in.byte();
  const std::size_t illuminants = count >= 252 ? 0 : 1 + count % 3;
  for (std::size_t i = 0; i < illuminants; ++i) {
    const std::uint8_t id = in.byte();
    // Mostly the built-in illuminants 1..16; sometimes an empty user slot or any id.
    s.illuminants.push_back(id < 240 ? 1 + id % 16 : in.integer());
  }
  s.cmcL = factor(in);
  s.cmcC = factor(in);
  for (float& k : s.deltaE94) k = factor(in);
  for (float& k : s.deltaE00) k = factor(in);
  const std::vector<int>& table = idTable();
  const std::size_t items = 1 + in.byte() % kMaxItems;
  for (std::size_t i = 0; i < items; ++i) {
    const std::uint8_t pick = in.byte();
    s.items.push_back(pick < table.size() ? table[pick] : in.integer());
  }
  return s;
}

// One specimen's values, possibly derived from the previous specimen `near` (same size).
void drawSpecimen(FuzzInput& in, double* out, std::size_t n, const double* near) {
  switch (in.byte() % 5) {
    case 0:  // a constant or a ramp with a few values poked in
      in.fill(out, n);
      break;
    case 1:  // every value from the input
      for (std::size_t i = 0; i < n; ++i) out[i] = in.real();
      break;
    case 2: {  // a smooth reflectance: a level and one band
      const double level = in.real();
      const double peak = in.real();
      const double centre = in.byte() % n;
      const double width = 1 + in.byte() % 16;
      for (std::size_t i = 0; i < n; ++i) {
        const double d = (static_cast<double>(i) - centre) / width;
        out[i] = level + peak * std::exp(-0.5 * d * d);
      }
      break;
    }
    default: {  // the previous specimen, some values nudged by a few ulps or poked
      for (std::size_t i = 0; i < n; ++i) out[i] = near[i];
      const int changes = in.byte() % 4;
      for (int c = 0; c < changes; ++c) {
        const std::size_t at = in.byte() % n;
        const int ulps = static_cast<int>(in.byte() % 9) - 4;
        if (in.flag()) {
          out[at] = in.real();
        } else {
          for (int u = 0; u < std::abs(ulps); ++u) {
            out[at] = std::nextafter(out[at], ulps > 0 ? HUGE_VAL : -HUGE_VAL);
          }
        }
      }
      break;
    }
  }
}

[[noreturn]] void mismatch(const BatchSettings& s, InputKind kind, std::size_t standard,
                           std::size_t sample, std::size_t item, double fused, double engine,
                           const char* what) {
  std::fprintf(stderr,
               "batch_fuzzer: %s: %s input, standard %zu, sample %zu, item %d (column %zu): "
               "fused path %.17g (%a), item loop %.17g (%a)\n",
               what, kind == InputKind::kSpectrum ? "spectrum" : "tristimulus", standard, sample,
               s.items[item], item, fused, fused, engine, engine);
  std::fprintf(stderr, "  observer %d, illuminants", s.observer);
  for (const int i : s.illuminants) std::fprintf(stderr, " %d", i);
  std::fprintf(stderr, ", CMC %a:%a, CIE94 %a %a %a, CIEDE2000 %a %a %a\n", s.cmcL, s.cmcC,
               s.deltaE94[0], s.deltaE94[1], s.deltaE94[2], s.deltaE00[0], s.deltaE00[1],
               s.deltaE00[2]);
  std::abort();
}

bool finiteOrInvalid(double v) { return std::isfinite(v) || v == tintrate::kInvalidValue; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const BatchSettings settings = drawSettings(in);
  const InputKind kind = in.flag() ? InputKind::kTristimulus : InputKind::kSpectrum;
  const std::size_t n = tintrate::batch::pointsOf(kind);
  const std::size_t standards = 1 + in.byte() % 2;
  const std::size_t samples = 1 + in.byte() % kMaxSamples;

  BatchSettings looped = settings;
  looped.items.push_back(kEngineOnlyItem);
  BatchEngine fused(settings, reference());
  BatchEngine loop(looped, reference());
  if (loop.fused()) {
    std::fprintf(stderr, "batch_fuzzer: the reflectance at 450 nm took the fused path\n");
    std::abort();
  }

  const std::size_t columns = settings.items.size();
  std::vector<double> standard(n, 0.0);
  std::vector<double> block(samples * n);
  std::vector<double> a(samples * columns), b(samples * (columns + 1));
  for (std::size_t t = 0; t < standards; ++t) {
    std::vector<double> previous = standard;
    drawSpecimen(in, standard.data(), n, previous.data());
    for (std::size_t s = 0; s < samples; ++s) {
      drawSpecimen(in, block.data() + s * n, n, s == 0 ? standard.data() : &block[(s - 1) * n]);
    }
    fused.enterStandard(kind, standard.data());
    fused.compare(kind, block.data(), samples, a.data());
    loop.enterStandard(kind, standard.data());
    loop.compare(kind, block.data(), samples, b.data());
    for (std::size_t s = 0; s < samples; ++s) {
      for (std::size_t i = 0; i < columns; ++i) {
        const double x = a[s * columns + i];
        const double y = b[s * (columns + 1) + i];
        if (std::memcmp(&x, &y, sizeof x) != 0) {
          mismatch(settings, kind, t, s, i, x, y, "values differ");
        }
        if (!finiteOrInvalid(x)) mismatch(settings, kind, t, s, i, x, y, "not a value");
      }
    }
  }
  return 0;
}
