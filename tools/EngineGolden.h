// The engine's recorded answers: a fixed set of fixtures is entered through the facade and every
// catalogue item, every reflectance and spectral id is asked for both sides, records 0 and 1,
// under the 2° and the 10° observer and three conditions. tools/gen_engine_golden writes the
// answers to tests/engine/golden/engine_golden.txt; the engine's golden test runs the same
// fixtures and compares the answers bit for bit, so that a change of the engine's inside that
// moves a single value fails.
//
// Format: one block per fixture and observer, opened by "# <fixture> observer <2|10>", then one
// line per id: the id, then the values of target record 0, target record 1, sample record 0 and
// sample record 1 as the record overloads of tintrate() answer them, in exact hexadecimal
// (std::to_chars, locale-independent), "inv" for the invalid value and "unset" for a value the
// facade left unchanged. When the paired overload (records 0 and 1 in one call, on a fresh engine)
// answers differently, its four values follow after " | ".
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "IdListIterator.h"
#include "refdata/ItemCatalogue.h"
#include "tintrate/TintrateControl.h"

namespace tintrate::golden {

using IdIterator = hostsupport::IdListIterator;

/// A smooth reflectance curve in percent on the 43-point grid (360..780 nm at 10 nm): a base
/// level plus a Gaussian bump of `height` at `peak` nm with width `width` nm.
inline std::vector<double> curve(double base, double height, double peak, double width) {
  std::vector<double> v;
  for (int k = 0; k < 43; ++k) {
    const double nm = 360.0 + 10.0 * k;
    const double t = (nm - peak) / width;
    v.push_back(base + height * std::exp(-t * t));
  }
  return v;
}

/// The same kind of curve as 401 values at 1 nm from 380 to 780 nm.
inline std::vector<double> curve401(double base, double height, double peak, double width) {
  std::vector<double> v;
  for (int k = 0; k < 401; ++k) {
    const double nm = 380.0 + k;
    const double t = (nm - peak) / width;
    v.push_back(base + height * std::exp(-t * t));
  }
  return v;
}

/// One fixture: a name, the illuminants of conditions 1..3 and the data and settings it enters.
struct Fixture {
  const char* name;
  std::vector<int> illuminants;
  void (*enter)(TintrateControl& c, int observer);
};

namespace fixtures {

inline void twoRecordSpectra(TintrateControl& c, int tagT0, int tagT1, int tagS0, int tagS1) {
  c.setTargetData(1, 10, 360, 780, tagT0, curve(20, 55, 560, 90), tagT1, curve(21, 53, 565, 90));
  c.setSampleData(1, 10, 360, 780, tagS0, curve(19.4, 53.4, 564, 92), tagS1,
                  curve(21.6, 56.7, 572, 88));
}

// Plain reflectance spectra, two records on each side, default settings.
inline void spectra(TintrateControl& c, int) { twoRecordSpectra(c, 0, 0, 0, 0); }

// Reflectance spectra with every setting moved from its default: record-1 parametric factors,
// 555 tolerances, Y in foot-lamberts, a user white point, Ganz parameters on both sides.
inline void settings(TintrateControl& c, int) {
  c.setDeltaE94(2.0f, 1.0f, 1.0f, 1.0f, 1.5f, 1.2f);
  c.setDeltaE00(1.0f, 1.0f, 1.0f, 2.0f, 1.0f, 1.0f);
  c.setCmc(2.0f, 1.0f, 1.0f, 1.2f);
  c.set555Param(1.0, 0.8, 0.6, 1.5, 1.2, 0.9);
  c.setBrightnessUnit(1);
  const double white[3] = {96.0, 100.0, 82.0};
  c.setUserWhitePoint(white);
  const double ganz0[7] = {1.0, -1868.322, -3695.690, 1809.441, 0.0, 0.0, 0.0};
  const double ganz1[7] = {1.0, -1900.0, -3600.0, 1750.0, 0.5, 0.01, -0.02};
  c.setGanzParameters(ganz0, ganz1, false);
  c.setGanzParameters(ganz1, ganz0, true);
  twoRecordSpectra(c, 0, 0, 0, 0);
}

// Gross pairs (tags 101/102) on both sides.
inline void grossTags(TintrateControl& c, int) { twoRecordSpectra(c, 101, 102, 101, 102); }

// Sample record 0 at the 25° aspecular angle, record 1 the Y reference (tag 502).
inline void angle25(TintrateControl& c, int) { twoRecordSpectra(c, 0, 502, 201, 502); }

// Sample record 0 at the 45° and 75° aspecular angles (two fixtures share the curves).
inline void angle45(TintrateControl& c, int) { twoRecordSpectra(c, 0, 0, 202, 0); }
inline void angle75(TintrateControl& c, int) { twoRecordSpectra(c, 203, 0, 203, 0); }

// A transparent specimen: record 0 over black (401), record 1 over white (402), with the haze
// constants computed from two calibration series of reflectance.
inline void hazeSpecimens(TintrateControl& c) {
  c.setTargetData(1, 10, 360, 780, 401, curve(8, 3, 560, 150), 402, curve(85, 5, 560, 150));
  c.setSampleData(1, 10, 360, 780, 401, curve(9, 3, 540, 150), 402, curve(83, 6, 540, 150));
}
inline void haze(TintrateControl& c, int) {
  // Calibration series of 39 values at 10 nm from 360 to 740 nm.
  std::vector<double> first = curve(2.0, 1.0, 550, 200);
  std::vector<double> second = curve(88.0, 4.0, 550, 200);
  first.resize(39);
  second.resize(39);
  c.setHazeConstant(first.data(), second.data(), 39);
  hazeSpecimens(c);
}
// The same specimens with the constant from X, Y, Z of the calibration measured under condition 1.
inline void hazeTristimulus(TintrateControl& c, int) {
  const double first[3] = {2.1, 2.2, 2.4};
  const double second[3] = {86.0, 89.5, 95.0};
  c.setHazeConstant(first, second, 3);
  hazeSpecimens(c);
}

// A display's three primaries as records 0..2 (tags 503, 504, 505).
inline void primaries(TintrateControl& c, int) {
  c.updateColorSpaceList(BANK_DEFAULT, 3);
  const std::vector<double> red = curve(3, 80, 660, 40);
  const std::vector<double> green = curve(3, 75, 540, 35);
  const std::vector<double> blue = curve(3, 70, 450, 30);
  c.clearTargetData();
  c.clearSampleData();
  c.addTargetData(0, 1, 10, 360, 780, 503, red);
  c.addTargetData(1, 1, 10, 360, 780, 504, green);
  c.addTargetData(2, 1, 10, 360, 780, 505, blue);
  c.addSampleData(0, 1, 10, 360, 780, 503, curve(3, 78, 655, 42));
  c.addSampleData(1, 1, 10, 360, 780, 504, curve(3, 77, 535, 36));
  c.addSampleData(2, 1, 10, 360, 780, 505, curve(3, 72, 455, 31));
}

// Tristimulus data under each condition, stated with the observer and the condition's illuminant.
inline void tristimulus(TintrateControl& c, int observer) {
  static const int kIlluminants[3] = {4, 1, 2};
  c.clearTargetData();
  c.clearSampleData();
  for (int n = 1; n <= 3; ++n) {
    const double f = 1.0 + 0.05 * n;
    c.addTargetData(0, n, observer, kIlluminants[n - 1], 0, {41.2 * f, 43.5 * f, 30.1});
    c.addTargetData(1, n, observer, kIlluminants[n - 1], 0, {40.1 * f, 42.9, 31.3 * f});
    c.addSampleData(0, n, observer, kIlluminants[n - 1], 0, {42.0 * f, 43.1 * f, 29.0});
    c.addSampleData(1, n, observer, kIlluminants[n - 1], 0, {39.5, 42.2 * f, 32.6 * f});
  }
}

// 401-value spectra.
inline void spectrum401(TintrateControl& c, int) {
  c.setTargetData(3, 1, 380, 780, 0, curve401(20, 55, 560, 90), 0, curve401(22, 50, 570, 85));
  c.setSampleData(3, 1, 380, 780, 0, curve401(19, 54, 566, 91), 0, curve401(23, 52, 575, 84));
}

// A fluorescent-white target and sample (whiteness and tint ranges) with Ganz parameters.
inline void white(TintrateControl& c, int) {
  const double ganz[7] = {1.0, -1868.322, -3695.690, 1809.441, 0.0, 0.0, 0.0};
  c.setGanzParameters(ganz, ganz, false);
  c.setGanzParameters(ganz, ganz, true);
  c.setTargetData(1, 10, 360, 780, 0, curve(88, 18, 440, 25), 0, curve(90, 14, 445, 25));
  c.setSampleData(1, 10, 360, 780, 0, curve(87, 21, 438, 24), 0, curve(92, 9, 450, 30));
}

// A dark target and sample, one reading at zero.
inline void dark(TintrateControl& c, int) {
  std::vector<double> t0 = curve(1.5, 2.0, 600, 60);
  t0[0] = 0.0;
  c.setTargetData(1, 10, 360, 780, 0, t0, 0, curve(0.8, 1.0, 620, 50));
  c.setSampleData(1, 10, 360, 780, 0, curve(1.7, 2.2, 605, 60), 0, curve(0.6, 1.2, 630, 50));
}

// Sample record 1 not a valid measurement; the target has one record only.
inline void invalidRecord(TintrateControl& c, int) {
  std::vector<double> bad = curve(30, 40, 520, 80);
  bad[0] = kInvalidValue;
  c.setTargetData(1, 10, 360, 780, 0, curve(30, 40, 520, 80));
  c.setSampleData(1, 10, 360, 780, 0, curve(31, 39, 525, 80), 0, bad);
}

}  // namespace fixtures

/// The fixtures in file order.
inline std::vector<Fixture> goldenFixtures() {
  using namespace fixtures;
  return {
      {"spectra", {4, 1, 2}, spectra},
      {"settings", {13, 5, 10}, settings},
      {"gross-tags", {3, 12, 9}, grossTags},
      {"angle-25", {4, 1, 2}, angle25},
      {"angle-45", {4, 6, 7}, angle45},
      {"angle-75", {2, 4, 8}, angle75},
      {"haze", {1, 2, 4}, haze},
      {"haze-tristimulus", {2, 1, 4}, hazeTristimulus},
      {"primaries", {4, 2, 11}, primaries},
      {"tristimulus", {4, 1, 2}, tristimulus},
      {"spectrum-401", {4, 1, 2}, spectrum401},
      {"white", {4, 2, 16}, white},
      {"dark", {4, 1, 2}, dark},
      {"invalid-record", {15, 14, 1}, invalidRecord},
  };
}

/// Every id asked for: each catalogue code under conditions 1..3, a set of wavelength ids and
/// every spectral id, each with its difference.
inline std::vector<int> goldenIds() {
  std::vector<int> ids;
  for (const ColorSpaceEntry& e : colorSpaceCatalogue()) {
    for (int n = 1; n <= 3; ++n) ids.push_back(e.code < 0 ? -(n * 10000 - e.code) : n * 10000 + e.code);
  }
  const int wavelengths[] = {301, 359, 360, 365, 400, 555, 700, 780, 789, 790, 799};
  for (int w : wavelengths) {
    ids.push_back(w);
    ids.push_back(-w);
  }
  for (int k = 800; k <= 999; ++k) {
    ids.push_back(k);
    ids.push_back(-k);
  }
  return ids;
}

/// Exact, locale-independent text of one answer.
inline std::string formatValue(double v) {
  if (v == kInvalidValue) return "inv";
  if (v == kUnsetValue) return "unset";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::hex);
  return std::string(buf, r.ptr);
}

/// A new facade with default settings: the previous instance, if any, is deleted first.
inline TintrateControl& freshFacade() {
  delete TintrateControl::getTintrateControl();
  return *TintrateControl::getTintrateControl();
}

inline TintrateControl& enterFixture(const Fixture& f, int observer) {
  TintrateControl& c = freshFacade();
  IdIterator observers({observer});
  IdIterator illuminants(f.illuminants);
  c.setObserverAndIlluminant(&observers, &illuminants);
  f.enter(c, observer);
  return c;
}

inline std::vector<ItemValue> unsetItems(const std::vector<int>& ids) {
  std::vector<ItemValue> items;
  items.reserve(ids.size());
  for (int id : ids) items.push_back({id, kUnsetValue});
  return items;
}

/// Answers of one fixture under one observer: [id][0..3] = target 0, target 1, sample 0, sample 1
/// from the record overloads, [id][4..7] the same from the paired overload on a fresh engine.
inline std::vector<std::vector<double>> answer(const Fixture& f, int observer,
                                               const std::vector<int>& ids) {
  std::vector<std::vector<double>> out(ids.size(), std::vector<double>(8, kUnsetValue));
  {
    TintrateControl& c = enterFixture(f, observer);
    for (int side = 0; side < 2; ++side) {
      const int isTarget = side == 0 ? 1 : 0;
      std::vector<ItemValue> r0 = unsetItems(ids);
      c.tintrate(isTarget, r0);  // record 0, differences of reflectance included
      std::vector<ItemValue> r1 = unsetItems(ids);
      c.tintrate(isTarget, 1, r1);
      for (std::size_t i = 0; i < ids.size(); ++i) {
        out[i][2 * side] = r0[i].value;
        out[i][2 * side + 1] = r1[i].value;
      }
    }
  }
  {
    TintrateControl& c = enterFixture(f, observer);
    for (int side = 0; side < 2; ++side) {
      const int isTarget = side == 0 ? 1 : 0;
      std::vector<ItemValue> r0 = unsetItems(ids);
      std::vector<ItemValue> r1 = unsetItems(ids);
      c.tintrate(isTarget, r0, r1);
      for (std::size_t i = 0; i < ids.size(); ++i) {
        out[i][4 + 2 * side] = r0[i].value;
        out[i][4 + 2 * side + 1] = r1[i].value;
      }
    }
  }
  return out;
}

/// The golden text of every fixture under both observers.
inline std::string goldenText() {
  const std::vector<int> ids = goldenIds();
  std::string text;
  for (const Fixture& f : goldenFixtures()) {
    for (int observer : {2, 10}) {
      text += "# ";
      text += f.name;
      text += " observer " + std::to_string(observer) + "\n";
      const std::vector<std::vector<double>> values = answer(f, observer, ids);
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::vector<double>& v = values[i];
        std::string line = std::to_string(ids[i]);
        bool pairDiffers = false;
        for (int k = 0; k < 4; ++k) {
          line += ' ' + formatValue(v[k]);
          if (std::memcmp(&v[k], &v[k + 4], sizeof(double)) != 0) pairDiffers = true;
        }
        if (pairDiffers) {
          line += " |";
          for (int k = 4; k < 8; ++k) line += ' ' + formatValue(v[k]);
        }
        text += line + "\n";
      }
    }
  }
  return text;
}

}  // namespace tintrate::golden
