// Fuzz harness of the batch comparison's ways of computing a block: each input builds a batch
// setting (observer, one to three illuminants, the CMC(l:c), CIE94 and CIEDE2000 factors as
// arbitrary floats, a list of item ids drawn mostly from the colour-space values and differences
// and sometimes any id), one or two standards and a few samples (spectra or tristimulus values
// with arbitrary doubles: NaN, infinities, the invalid value, huge, negative, subnormal, or
// copies of the previous specimen nudged by a few ulps) and, now and then, user illuminants of
// arbitrary power. Every sample is computed
// - by a worker engine on the batch's own items, which takes the fused per-sample path when every
//   item is one it computes;
// - by a worker engine on the same items and one more (the reflectance at 450 nm) that only the
//   engine's item loop computes, so that this one always runs the item loop;
// - without user illuminants, also by the facade TintrateControl, entered and asked as a host
//   does (an id it leaves unset because it names nothing counts as the invalid value).
// The values must agree bit for bit, and every value must be finite or exactly the invalid
// value; otherwise the harness prints the case and aborts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "IdListIterator.h"
#include "batch/BatchEngine.h"
#include "batch/BatchReference.h"
#include "engine/Dispatcher.h"
#include "refdata/WeightManager.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::BatchSettings;
using tintrate::batch::BatchEngine;
using tintrate::batch::InputKind;
using tintrate::fuzz::FuzzInput;

constexpr int kEngineOnlyItem = 450;  // reflectance at 450 nm: the item loop's only
constexpr std::size_t kMaxItems = 24;
constexpr std::size_t kMaxSamples = 6;

const char* g_other = "fused path";  // what the item loop is compared with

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
    // Mostly the built-in illuminants 1..16; sometimes a user slot (17..19) or any id.
    s.illuminants.push_back(id < 224 ? 1 + id % 16 : id < 240 ? 17 + id % 3 : in.integer());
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

// One specimen's values, possibly derived from the previous specimen `near` (same size) or, for
// tristimulus values, from condition 1's white point `white` (a* = b* = 0 under condition 1).
void drawSpecimen(FuzzInput& in, double* out, std::size_t n, const double* near,
                  const double* white = nullptr) {
  switch (in.byte() % 6) {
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
    case 5: {  // a multiple of the white point, or a constant
      const double f = in.real();
      for (std::size_t i = 0; i < n; ++i) out[i] = white != nullptr && n == 3 ? f * white[i] : f;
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

// The built-in customisation and, drawn last (so that a short input has none), the user
// illuminants of slots 1..3: arbitrary spectral powers at 360, 365, ..., 780 nm.
tintrate::batch::BatchReference drawReference(FuzzInput& in, bool& anySlot) {
  tintrate::UserIlluminantSlots slots;
  for (tintrate::UserIlluminantSlot& slot : slots) {
    if (!in.flag()) continue;
    anySlot = true;
    slot.name = "user";
    if (in.flag()) {
      in.fill(slot.spd.data(), slot.spd.size());
    } else {
      drawSpecimen(in, slot.spd.data(), slot.spd.size(), slot.spd.data());
    }
  }
  return tintrate::batch::BatchReference{
      tintrate::Customisation{},
      std::make_shared<const tintrate::UserIlluminantSlots>(std::move(slots))};
}

using IdList = tintrate::hostsupport::IdListIterator;  // for the facade's settings

// A new facade (none of the previous input's settings) with the batch's settings.
TintrateControl& freshFacade(const BatchSettings& s) {
  delete TintrateControl::getTintrateControl();
  TintrateControl& tc = *TintrateControl::getTintrateControl();
  IdList observers({s.observer});
  IdList illuminants(s.illuminants);
  tc.setObserverAndIlluminant(&observers, &illuminants);
  tc.setCmc(s.cmcL, s.cmcC, s.cmcL, s.cmcC);
  const float* a = s.deltaE94;
  const float* b = s.deltaE00;
  tc.setDeltaE94(a[0], a[1], a[2], a[0], a[1], a[2]);
  tc.setDeltaE00(b[0], b[1], b[2], b[0], b[1], b[2]);
  return tc;
}

// Enters one specimen into the facade as a host does.
void enterIntoFacade(TintrateControl& tc, bool target, InputKind kind, const BatchSettings& s,
                     const double* values) {
  const std::vector<double> v(values, values + tintrate::batch::pointsOf(kind));
  const int illuminant = s.illuminants.empty() ? 0 : s.illuminants.front();
  if (target) {
    tc.clearTargetData();
    if (kind == InputKind::kSpectrum) tc.setTargetData(1, 10, 360, 780, 0, v);
    else tc.setTargetData(1, s.observer, illuminant, 0, v);
  } else {
    tc.clearSampleData();
    if (kind == InputKind::kSpectrum) tc.setSampleData(1, 10, 360, 780, 0, v);
    else tc.setSampleData(1, s.observer, illuminant, 0, v);
  }
}

// An id the facade's tintrate(isTarget, items) leaves as it is: one it does not pass on, or one
// that decodes to nothing. Its value is the batch's invalid value.
bool namesNothing(int id) {
  const bool passedOn =
      id > 10000 || id < -10000 || (id >= 301 && id <= 999) || (id >= -999 && id <= -301);
  return !passedOn || tintrate::engine::planItem(id).shape == tintrate::engine::IdShape::kNothing;
}

// The facade's values of the sample for `ids`, as a host asks for them.
std::vector<double> facadeValues(TintrateControl& tc, const std::vector<int>& ids) {
  std::vector<ItemValue> items;
  for (const int id : ids) items.push_back({id, tintrate::kUnsetValue});
  tc.tintrate(0, items);
  std::vector<double> out;
  for (const ItemValue& item : items) {
    const bool unset = item.value == tintrate::kUnsetValue && namesNothing(item.id);
    out.push_back(unset ? tintrate::kInvalidValue : item.value);
  }
  return out;
}

[[noreturn]] void mismatch(const BatchSettings& s, InputKind kind, std::size_t standard,
                           std::size_t sample, std::size_t item, double fused, double engine,
                           const char* what) {
  std::fprintf(stderr,
               "batch_fuzzer: %s: %s input, standard %zu, sample %zu, item %d (column %zu): "
               "%s %.17g (%a), item loop %.17g (%a)\n",
               what, kind == InputKind::kSpectrum ? "spectrum" : "tristimulus", standard, sample,
               s.items[item], item, g_other, fused, fused, engine, engine);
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
  const std::size_t standardCount = 1 + in.byte() % 2;
  const std::size_t samples = 1 + in.byte() % kMaxSamples;
  std::vector<std::vector<double>> standards, blocks;
  std::vector<double> previous(n, 0.0);
  // Condition 1's white point among the built-in illuminants (else an ordinary one).
  double white[3] = {95.0, 100.0, 108.0};
  if (!settings.illuminants.empty()) {
    static tintrate::WeightManager weights(std::make_shared<const tintrate::UserIlluminantSlots>());
    double table[3][43];
    double w[3];
    if (weights.getWeightingTable(settings.observer, settings.illuminants.front(), table, w)) {
      std::copy(w, w + 3, white);
    }
  }
  for (std::size_t t = 0; t < standardCount; ++t) {
    std::vector<double> standard(n), block(samples * n);
    drawSpecimen(in, standard.data(), n, previous.data(), white);
    for (std::size_t s = 0; s < samples; ++s) {
      drawSpecimen(in, block.data() + s * n, n, s == 0 ? standard.data() : &block[(s - 1) * n],
                   white);
    }
    previous = standard;
    standards.push_back(std::move(standard));
    blocks.push_back(std::move(block));
  }
  bool usesUserSlots = false;
  const tintrate::batch::BatchReference reference = drawReference(in, usesUserSlots);

  BatchSettings looped = settings;
  looped.items.push_back(kEngineOnlyItem);
  BatchEngine fused(settings, reference);
  BatchEngine loop(looped, reference);
  if (loop.fused()) {
    std::fprintf(stderr, "batch_fuzzer: the reflectance at 450 nm took the fused path\n");
    std::abort();
  }

  const std::size_t columns = settings.items.size();
  std::vector<double> a(samples * columns), b(samples * (columns + 1));
  for (std::size_t t = 0; t < standardCount; ++t) {
    fused.enterStandard(kind, standards[t].data());
    fused.compare(kind, blocks[t].data(), samples, a.data());
    loop.enterStandard(kind, standards[t].data());
    loop.compare(kind, blocks[t].data(), samples, b.data());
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
  // The facade, where it computes with the same reference data (no user illuminant: its own
  // slots are empty), gives the item loop's values too.
  if (usesUserSlots) return 0;
  g_other = "facade";
  TintrateControl& tc = freshFacade(settings);
  for (std::size_t t = 0; t < standardCount; ++t) {
    loop.enterStandard(kind, standards[t].data());
    loop.compare(kind, blocks[t].data(), samples, b.data());
    enterIntoFacade(tc, true, kind, settings, standards[t].data());
    for (std::size_t s = 0; s < samples; ++s) {
      enterIntoFacade(tc, false, kind, settings, blocks[t].data() + s * n);
      const std::vector<double> expected = facadeValues(tc, settings.items);
      for (std::size_t i = 0; i < columns; ++i) {
        const double y = b[s * (columns + 1) + i];
        if (std::memcmp(&expected[i], &y, sizeof y) != 0) {
          mismatch(settings, kind, t, s, i, expected[i], y, "values differ");
        }
      }
    }
  }
  g_other = "fused path";
  return 0;
}
