// Helpers shared by the engine tests: a fresh folder per engine, host-style iterators, spectra.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "IdListIterator.h"
#include "engine/CalculateManager.h"
#include "refdata/TempFolder.h"
#include "tintrate/TintrateControl.h"

namespace enginetest {

/// A new empty folder under the system's temporary directory, removed with the object.
using TempFolder = tintrate::testing::TempFolder;

/// An ItemIterator over a list of ids, as a host implements it.
using ListIterator = tintrate::hostsupport::IdListIterator;

/// An engine on its own temporary folder.
struct Engine {
  TempFolder folder;
  std::unique_ptr<CalculateManager> manager = std::make_unique<CalculateManager>(folder.path());
  CalculateManager* operator->() { return manager.get(); }
  CalculateManager& operator*() { return *manager; }
};

inline void select(CalculateManager& m, int observer, std::vector<int> illuminants) {
  ListIterator o({observer});
  ListIterator i(std::move(illuminants));
  m.setObserverAndIlluminant(&o, &i);
}

/// A smooth reflectance spectrum in percent, 43 values from 360 to 780 nm; `shift` moves its
/// peak and `level` scales it, so that target and sample differ slightly.
inline std::vector<double> spectrum(double shift = 0.0, double level = 1.0) {
  std::vector<double> v;
  for (int k = 0; k < 43; ++k) {
    const double nm = 360.0 + 10.0 * k;
    v.push_back(level * (20.0 + 55.0 * std::exp(-std::pow((nm - 560.0 - shift) / 90.0, 2.0))));
  }
  return v;
}

/// Colour values computed with the formulas directly, for comparison with the engine.
struct Direct {
  CalculateRoutine f;
  double table[3][43] = {};
  double white[3] = {};
  Direct(CalculateManager& m, int observer, int illuminant) {
    m.weights().getWeightingTable(observer, illuminant, table, white);
  }
  using Triple = std::vector<double>;
  Triple xyz(const std::vector<double>& percent) {
    double r[43];
    for (int k = 0; k < 43; ++k) r[k] = percent[k] * 1000.0;
    Triple out(3);
    f.Cal_XYZ(table, r, out.data());
    return out;
  }
  Triple lab(const Triple& x) {
    Triple o(3);
    f.Cal_Lab(x.data(), o.data(), white);
    return o;
  }
  Triple lch(const Triple& lab) {
    Triple o(3);
    f.Cal_LCH(lab.data(), o.data());
    return o;
  }
  Triple lch99(const Triple& lab) {
    Triple o(3);
    f.Cal_LCH99(lab.data(), o.data(), 1.0, 1.0);
    return o;
  }
  Triple lab99(const Triple& lch99) {
    Triple o(3);
    f.Cal_Lab99(lch99.data(), o.data());
    return o;
  }
  Triple yxy(const Triple& x) {
    Triple o(3);
    f.Cal_Yxy(x.data(), o.data());
    return o;
  }
  Triple luv(const Triple& x) {
    Triple o(3);
    f.Cal_Luv(x.data(), o.data(), white);
    return o;
  }
  Triple luvd(const Triple& x) {
    Triple o(3);
    f.Cal_LuvD(x.data(), o.data(), white);
    return o;
  }
  Triple hlab(const Triple& x) {
    Triple o(3);
    f.Cal_HLab(x.data(), o.data(), white);
    return o;
  }
  /// The space `base` (1000, 1100, …) of a reflectance spectrum.
  Triple space(int base, const std::vector<double>& percent) {
    const Triple x = xyz(percent);
    switch (base) {
      case 1000:
        return x;
      case 1100:
        return lab(x);
      case 1120:
        return lab99(lch99(lab(x)));
      case 1200:
        return lch(lab(x));
      case 1220:
        return lch99(lab(x));
      case 1300:
        return yxy(x);
      case 1400:
        return luv(x);
      case 1500:
        return luvd(x);
      case 1600:
        return hlab(x);
      default:
        return Triple(3, tintrate::kInvalidValue);
    }
  }
};

/// The value of one item as the facade's loop would compute it (starting from the unset value).
inline double item(CalculateManager& m, bool target, int record, int id) {
  double v = tintrate::kUnsetValue;
  m.calculateItem(target ? 1 : 0, record, id, &v);
  return v;
}

/// The spectra qcSetup enters: target records 0 and 1, sample records 0 and 1.
inline std::vector<double> qcSpectrum(bool target, int record) {
  if (target) return record == 0 ? spectrum() : spectrum(5.0);
  return record == 0 ? spectrum(4.0, 0.97) : spectrum(12.0, 1.03);
}

/// Both specimens with two records each, 2° observer, D65 / A / C.
inline void qcSetup(CalculateManager& m) {
  select(m, 2, {4, 1, 2});
  const std::vector<double> t0 = qcSpectrum(true, 0);
  const std::vector<double> t1 = qcSpectrum(true, 1);
  const std::vector<double> s0 = qcSpectrum(false, 0);
  const std::vector<double> s1 = qcSpectrum(false, 1);
  m.setSpecimenData(tintrate::engine::kTarget, 1, 10, 360, 780, 0, t0, 0, &t1);
  m.setSpecimenData(tintrate::engine::kSample, 1, 10, 360, 780, 0, s0, 0, &s1);
}

}  // namespace enginetest
