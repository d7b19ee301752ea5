// Fuzz harness of the facade: the input bytes decode into a customisation file and a
// user-illuminant file, written into the host folder before start-up, and a sequence of
// TintrateControl calls with arbitrary arguments (ids, records, kinds, pitches, vector sizes and
// values). Each input starts from a new facade and ends by deleting it, so that inputs replay on
// their own. In the fuzz build the host folder is a private folder of each process (see
// FuzzHostFolder.cpp), so that parallel workers do not share their files.
//
// Besides the sanitizers, the harness checks the facade's own promises:
// - an element of a tintrate() vector that is not computed keeps its value bit for bit;
// - a value that was computed is finite or exactly kInvalidValue (never NaN or infinity);
// - getCalculateData returns 15 values, each finite or kInvalidValue;
// - a conversion that returns true gives three finite values; one that returns false leaves
//   its output as it was; every statistic is finite or kInvalidValue;
// - every value depends only on the input: the whole input is run twice, each time from the
//   same files and a new facade, and everything the facade answered must agree bit for bit
//   (a value left over from an earlier facade or input, or never computed, shows up here).
// TINTRATE_FUZZ_ALLOW_NONFINITE=1 in the environment turns the second and third checks off;
// TINTRATE_FUZZ_TRACE=1 prints every item computed (to see what a seed or a finding does).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "platform/HostFolder.h"
#include "refdata/Customisation.h"
#include "refdata/IlluminantManager.h"
#include "refdata/ItemCatalogue.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::fuzz::FuzzInput;

bool g_checkFinite = true;
bool g_trace = false;
std::vector<int> g_codes;              // every catalogue code, signed
std::vector<double>* g_log = nullptr;  // everything the facade answered in this pass

void record(double value) {
  if (g_log != nullptr) g_log->push_back(value);
}

[[noreturn]] void fail(const char* what, int id, double value) {
  std::fprintf(stderr, "facade_fuzzer: %s (id %d, value %.17g)\n", what, id, value);
  std::abort();
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void checkComputed(int id, double value) {
  record(value);
  if (g_checkFinite && !std::isfinite(value) && value != tintrate::kInvalidValue) {
    fail("computed value is neither finite nor the invalid value", id, value);
  }
}

/// A host iterator over a fixed list; nextItem past the end yields a default entry.
class ListIterator final : public ItemIterator {
 public:
  explicit ListIterator(std::vector<ItemMap> items) : m_items(std::move(items)) {}
  void moveFirst() override { m_pos = 0; }
  ItemMap nextItem() override { return m_pos < m_items.size() ? m_items[m_pos++] : ItemMap{}; }
  std::int32_t isDone() override { return m_pos >= m_items.size() ? 1 : 0; }

 private:
  std::vector<ItemMap> m_items;
  std::size_t m_pos = 0;
};

std::vector<ItemMap> itemMaps(FuzzInput& in) {
  std::vector<ItemMap> items(in.byte() % 7);
  for (ItemMap& m : items) {
    m.id = in.integer();
    m.extra = in.byte();
  }
  return items;
}

/// An item id: a catalogue code under a condition number 0..5 with either sign, a wavelength or
/// spectral id, or any integer.
int itemId(FuzzInput& in) {
  const std::uint8_t mode = in.byte();
  if (mode < 160 && !g_codes.empty()) {
    const int code = g_codes[(in.byte() | (in.byte() << 8)) % g_codes.size()];
    const int condition = mode % 6;
    const int magnitude = 10000 * condition + (code < 0 ? -code : code);
    const bool flipSign = (mode / 6) % 4 == 0;  // now and then the other sign of the code
    const bool negative = (code < 0) != flipSign;
    return negative ? -magnitude : magnitude;
  }
  if (mode < 224) {
    const int id = 301 + (in.byte() | (in.byte() << 8)) % 699;
    return (mode & 1) ? -id : id;
  }
  return in.integer();
}

std::vector<ItemValue> items(FuzzInput& in) {
  std::vector<ItemValue> v(in.length(80));
  for (ItemValue& item : v) {
    item.id = itemId(in);
    item.value = (in.byte() < 224) ? tintrate::kUnsetValue : in.real();
  }
  return v;
}

/// Ids the second and third overloads pass on to the engine.
bool passedOn(int id) {
  return id > 10000 || id < -10000 || (id >= 301 && id <= 999) || (id >= -999 && id <= -301);
}

/// Runs one tintrate() call (`overload` 0, 1, 2: the first, second or third) and checks what it
/// wrote: only elements that were asked for change, and into a finite or the invalid value.
void runTintrate(TintrateControl& tc, FuzzInput& in, int overload) {
  const int isTarget = in.byte() % 3 == 0 ? in.integer() : in.byte() & 1;
  std::vector<ItemValue> items0 = items(in);
  const std::vector<ItemValue> before0 = items0;
  std::vector<ItemValue> items1;
  if (overload == 0) {
    tc.tintrate(isTarget, in.integer(), items0);
  } else if (overload == 1) {
    tc.tintrate(isTarget, items0);
  } else {
    items1 = items(in);
    if (in.flag()) items1.resize(items0.size());
    std::vector<ItemValue> before1 = items1;
    tc.tintrate(isTarget, items0, items1);
    for (std::size_t i = 0; i < items1.size(); ++i) {
      if (items1[i].id != before1[i].id) fail("the ids of items1 changed", before1[i].id, 0);
      if (sameBits(items1[i].value, before1[i].value)) continue;
      const bool asked = i < before0.size() && before0[i].value == tintrate::kUnsetValue &&
                         passedOn(before0[i].id);
      if (!asked) fail("items1 changed where items0 asked for nothing", before1[i].id, 0);
      checkComputed(before0[i].id, items1[i].value);
    }
  }
  for (std::size_t i = 0; i < items0.size(); ++i) {
    const ItemValue& was = before0[i];
    const ItemValue& now = items0[i];
    if (now.id != was.id) fail("an id changed", was.id, now.value);
    record(now.value);
    if (sameBits(now.value, was.value)) continue;
    if (was.value != tintrate::kUnsetValue)
      fail("a value that was not unset changed", was.id, now.value);
    const bool difference = was.id >= -999 && was.id <= -301;
    if (!passedOn(was.id) || (overload == 0 && difference))
      fail("an id the overload does not pass on was computed", was.id, now.value);
    if (g_trace)
      std::fprintf(stderr, "tintrate/%d target %d: %d = %.17g\n", overload, isTarget, now.id,
                   now.value);
    checkComputed(was.id, now.value);
  }
}

void specimenCall(TintrateControl& tc, FuzzInput& in) {
  const bool target = in.flag();
  switch (in.byte() % 7) {
    case 0: {
      const int record = in.inRangeMostly(0, 5), kind = in.inRangeMostly(0, 3);
      const int pitch = in.integer(), start = in.integer(), end = in.integer(), tag = in.integer();
      const std::vector<double> v = in.values();
      if (target)
        tc.addTargetData(record, kind, pitch, start, end, tag, v);
      else
        tc.addSampleData(record, kind, pitch, start, end, tag, v);
      break;
    }
    case 1: {
      const int record = in.inRangeMostly(0, 5), condition = in.inRangeMostly(0, 4);
      const int observer = in.integer(), illuminant = in.integer(), tag = in.integer();
      const std::vector<double> xyz = in.values(8);
      if (target)
        tc.addTargetData(record, condition, observer, illuminant, tag, xyz);
      else
        tc.addSampleData(record, condition, observer, illuminant, tag, xyz);
      break;
    }
    case 2: {
      const int kind = in.inRangeMostly(0, 3), pitch = in.integer(), start = in.integer();
      const int end = in.integer(), tag0 = in.integer();
      const std::vector<double> v0 = in.values();
      if (in.flag()) {
        const int tag1 = in.integer();
        const std::vector<double> v1 = in.values();
        if (target)
          tc.setTargetData(kind, pitch, start, end, tag0, v0, tag1, v1);
        else
          tc.setSampleData(kind, pitch, start, end, tag0, v0, tag1, v1);
      } else {
        if (target)
          tc.setTargetData(kind, pitch, start, end, tag0, v0);
        else
          tc.setSampleData(kind, pitch, start, end, tag0, v0);
      }
      break;
    }
    case 3: {
      const int condition = in.inRangeMostly(0, 4), observer = in.integer();
      const int illuminant = in.integer(), tag0 = in.integer();
      const std::vector<double> xyz0 = in.values(8);
      if (in.flag()) {
        const int tag1 = in.integer();
        const std::vector<double> xyz1 = in.values(8);
        if (target)
          tc.setTargetData(condition, observer, illuminant, tag0, xyz0, tag1, xyz1);
        else
          tc.setSampleData(condition, observer, illuminant, tag0, xyz0, tag1, xyz1);
      } else {
        if (target)
          tc.setTargetData(condition, observer, illuminant, tag0, xyz0);
        else
          tc.setSampleData(condition, observer, illuminant, tag0, xyz0);
      }
      break;
    }
    case 4:
      // A typical measurement: 43 reflectances at 10 nm from 360 nm.
      {
        std::vector<double> v(43);
        in.fill(v.data(), v.size());
        if (target)
          tc.setTargetData(1, 10, 360, 780, in.integer(), v);
        else
          tc.setSampleData(1, 10, 360, 780, in.integer(), v);
      }
      break;
    case 5:
      if (target)
        tc.clearTargetData();
      else
        tc.clearSampleData();
      break;
    default: {
      std::vector<ItemMap> observers = itemMaps(in);
      if (observers.empty() && in.flag()) observers.push_back(ItemMap{2, "", 0});
      ListIterator o(observers), i(itemMaps(in));
      tc.setObserverAndIlluminant(&o, &i);
      break;
    }
  }
}

void settingsCall(TintrateControl& tc, FuzzInput& in) {
  switch (in.byte() % 14) {
    case 0:
      tc.updateColorSpaceList(static_cast<enumBANK>(in.byte()), in.integer());
      break;
    case 1: {
      double xyz[3];
      in.fill(xyz, 3);
      tc.setUserWhitePoint(xyz);
      break;
    }
    case 2:
      tc.setBrightnessUnit(in.integer());
      break;
    case 3: {
      const float a = in.single(), b = in.single(), c = in.single();
      if (in.flag()) {
        const float d = in.single(), e = in.single(), f = in.single();
        if (in.flag())
          tc.setDeltaE94(a, b, c, d, e, f);
        else
          tc.setDeltaE00(a, b, c, d, e, f);
      } else {
        if (in.flag())
          tc.setDeltaE94(a, b, c);
        else
          tc.setDeltaE00(a, b, c);
      }
      break;
    }
    case 4: {
      const float a = in.single(), b = in.single(), c = in.single();
      if (in.flag())
        tc.setCmc(a, b, c);
      else
        tc.setCmc(a, b, c, in.single());
      break;
    }
    case 5: {
      float a = 0, b = 0, c = 0;
      tc.getDeltaE94(a, b, c);
      record(a + 2.0 * b + 4.0 * c);
      tc.getDeltaE00(a, b, c);
      record(a + 2.0 * b + 4.0 * c);
      tc.getCmc(a, b, c);
      record(a + 2.0 * b);
      if (c != 1.0f) fail("getCmc's third output is not 1", 0, c);
      break;
    }
    case 6: {
      double p0[7], p1[7];
      in.fill(p0, 7);
      in.fill(p1, 7);
      const std::uint8_t which = in.byte();
      tc.setGanzParameters((which & 1) ? p0 : nullptr, (which & 2) ? p1 : nullptr, which & 4);
      break;
    }
    case 7: {
      const unsigned count = static_cast<unsigned>(in.length(600));
      std::vector<double> first(count), second(count);
      in.fill(first.data(), count);
      in.fill(second.data(), count);
      tc.setHazeConstant(count ? first.data() : nullptr, count ? second.data() : nullptr, count);
      break;
    }
    case 8: {
      const double a = in.real(), b = in.real(), c = in.real();
      if (in.flag())
        tc.set555Param(a, b, c);
      else
        tc.set555Param(a, b, c, in.real(), in.real(), in.real());
      break;
    }
    case 9:
      tc.setObsIll(in.integer(), in.integer());
      break;
    case 10: {
      const int slot = in.inRangeMostly(0, 4);
      const std::string name = in.text(300);
      double spd[85];
      in.fill(spd, 85);
      tc.setUserIlluminant(slot, name, spd);
      break;
    }
    case 11: {
      std::string name = "untouched";
      double* spd = tc.getUserIlluminant(in.inRangeMostly(0, 4), name);
      if (spd != nullptr) {
        for (int k = 0; k < 85; ++k) record(spd[k]);
        record(static_cast<double>(name.size()));
        if (in.flag()) spd[in.byte() % 85] = in.real();  // writing through it is allowed
      }
      break;
    }
    default: {
      const std::vector<ItemMap> o = tc.getObserverList(), i = tc.getIlluminantList();
      const std::vector<ItemMap> c = tc.getColorSpaceList();
      const int id = in.flag() ? itemId(in) : in.integer();
      (void)tc.getColorSpaceShortName(id);
      (void)tc.isEntryColorSpace(id);
      (void)tc.isAvailableColorSpace(id);
      (void)tc.isAvailableIlluminant(in.integer());
      (void)tc.getSignificantFigure(id);
      (void)o;
      (void)i;
      (void)c;
      break;
    }
  }
}

/// A direct conversion's result: true with three finite values, or false with the output as it
/// was before the call.
void checkConversion(bool ok, const double* output, const double* before) {
  for (int i = 0; i < 3; ++i) {
    record(output[i]);
    if (ok && g_checkFinite &&
        (!std::isfinite(output[i]) || output[i] == tintrate::kInvalidValue)) {
      fail("a conversion returned true with a value that is not finite", 0, output[i]);
    }
    if (!ok && !sameBits(output[i], before[i])) fail("a failed conversion wrote", 0, output[i]);
  }
}

void conversionCall(TintrateControl& tc, FuzzInput& in) {
  double input[3], output[3] = {1.5, 2.5, 3.5};
  const double before[3] = {1.5, 2.5, 3.5};
  in.fill(input, 3);
  const std::uint8_t which = in.byte();
  const int condition = in.inRangeMostly(0, 4), observer = in.integer(), illuminant = in.integer();
  switch (which % 13) {
    case 0:
      checkConversion(tc.convertYxyToXYZ(input, output, condition, observer, illuminant), output,
                      before);
      break;
    case 1:
      checkConversion(tc.convertLabToXYZ(input, output, condition, observer, illuminant), output,
                      before);
      break;
    case 2:
      checkConversion(tc.convertLChToXYZ(input, output, condition, observer, illuminant), output,
                      before);
      break;
    case 3:
      checkConversion(tc.convertHLabToXYZ(input, output, condition, observer, illuminant), output,
                      before);
      break;
    case 4:
      checkConversion(tc.convertYuvToXYZ(input, output, condition, observer, illuminant), output,
                      before);
      break;
    case 5:
      checkConversion(tc.convertYxyToXYZ(input, output), output, before);
      break;
    case 6:
      checkConversion(tc.convertLabToXYZ(input, output), output, before);
      break;
    case 7:
      checkConversion(tc.convertHLabToXYZ(input, output), output, before);
      break;
    case 8:
      checkConversion(tc.convertYuvToXYZ(input, output), output, before);
      break;
    case 9: {
      float xyz[3] = {static_cast<float>(input[0]), static_cast<float>(input[1]),
                      static_cast<float>(input[2])};
      unsigned long rgb = 0;
      tc.convertXYZtoRGB(xyz, &rgb);
      record(static_cast<double>(rgb));
      if (rgb > 0xFFFFFFUL) fail("packed colour above 24 bits", 0, static_cast<double>(rgb));
      break;
    }
    case 10:
      tc.setDataForCalculate(input);
      break;
    case 11: {
      std::vector<double> data = in.values();
      tc.setDataForCalculate(data, in.integer(), in.integer(), in.integer(),
                             in.inRangeMostly(0, 4));
      break;
    }
    default:
      break;
  }
  std::vector<double> out(in.byte() % 4, 7.0);
  tc.getCalculateData(out);
  if (out.size() != 15) fail("getCalculateData did not return 15 values", 0, out.size());
  for (double v : out) checkComputed(0, v);
}

void statisticsCall(TintrateControl& tc, FuzzInput& in) {
  const int set = in.inRangeMostly(0, 11);
  const int id = in.flag() ? itemId(in) : in.integer();
  double result = 0;
  switch (in.byte() % 15) {
    case 0:
      tc.setCalculateStyle(set, in.flag());
      break;
    case 1:
      tc.clearData(set);
      break;
    case 2:
      tc.clearAverageData();
      break;
    case 3:
    case 4:
    case 5: {
      // A run of values for one id, so that the getters have something to work on.
      const int n = 1 + in.byte() % 16;
      for (int k = 0; k < n; ++k) tc.addData(set, id, in.real(), in.inRangeMostly(0, 3));
      break;
    }
    case 6:
      (void)tc.IsStatistics(id, set);
      break;
    case 7:
      tc.getMax(set, id, result);
      tc.getMin(set, id, result);
      break;
    case 8:
      tc.getRange(set, id, result);
      break;
    case 9:
      tc.getAverage(set, id, result);
      break;
    case 10:
      tc.getVariance(set, id, result);
      break;
    case 11:
      tc.getStdDiv(set, id, result);
      break;
    case 12:
      tc.get3StdDiv(set, id, result, in.flag());
      break;
    case 13:
      tc.getNGCount(set, id, result);
      tc.getOKPercent(set, id, result);
      break;
    default:
      tc.getNonUniformity(set, id, result);
      break;
  }
  checkComputed(id, result);
}

/// Empties the host folder: the files written before start-up and whatever the facade saved.
void clearHostFolder() {
  std::error_code ignored;
  const std::filesystem::path folder = tintrate::platform::hostExecutableFolder();
  std::filesystem::remove(folder / tintrate::kCustomisationFileName, ignored);
  // The file, its backup and any temporary or lock file beside it.
  std::vector<std::filesystem::path> saved;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(tintrate::IlluminantManager::kFileName, 0) == 0) saved.push_back(entry.path());
  }
  for (const auto& path : saved) std::filesystem::remove(path, ignored);
}

void writeHostFile(const char* name, const std::string& content) {
  std::ofstream out(tintrate::platform::hostExecutableFolder() + name,
                    std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

/// One pass over the input: the start-up files, a new facade, the calls; everything answered
/// goes into `log`.
void runOnce(const std::uint8_t* data, std::size_t size, std::vector<double>& log) {
  FuzzInput in(data, size);
  clearHostFolder();
  const std::uint8_t files = in.byte();
  if (files & 1) writeHostFile(tintrate::kCustomisationFileName, in.text(4096));
  if (files & 2) writeHostFile(tintrate::IlluminantManager::kFileName, in.text(8192));
  g_log = &log;
  TintrateControl* tc = TintrateControl::getTintrateControl();
  for (int call = 0; call < 64 && !in.done(); ++call) {
    switch (in.byte() % 8) {
      case 0:
      case 1:
        specimenCall(*tc, in);
        break;
      case 2:
        settingsCall(*tc, in);
        break;
      case 3:
        conversionCall(*tc, in);
        break;
      case 4:
        statisticsCall(*tc, in);
        break;
      case 5:
        runTintrate(*tc, in, 0);
        break;
      case 6:
        runTintrate(*tc, in, 1);
        break;
      default:
        runTintrate(*tc, in, 2);
        break;
    }
  }
  delete tc;
  g_log = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* allow = std::getenv("TINTRATE_FUZZ_ALLOW_NONFINITE");
  g_checkFinite = !(allow != nullptr && std::strcmp(allow, "1") == 0);
  const char* trace = std::getenv("TINTRATE_FUZZ_TRACE");
  g_trace = trace != nullptr && std::strcmp(trace, "1") == 0;
  for (const tintrate::ColorSpaceEntry& e : tintrate::colorSpaceCatalogue()) {
    g_codes.push_back(e.code);
  }
  clearHostFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<double> first, second;
  runOnce(data, size, first);
  const bool trace = g_trace;
  g_trace = false;
  runOnce(data, size, second);
  g_trace = trace;
  clearHostFolder();
  if (first.size() != second.size())
    fail("a second run answered a different number of values", 0, 0);
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (!sameBits(first[i], second[i])) {
      fail("a value differs between two runs of the same input", static_cast<int>(i), second[i]);
    }
  }
  return 0;
}
