// A sweep of the facade with extreme doubles (zero, denormals, 1e154 whose square overflows, the
// largest doubles, the invalid and unset markers, NaN and infinities) in every place a host
// passes numbers: the direct and the quick conversions, specimen data (tristimulus values and
// spectra) with every catalogue item read back, the parametric factors, and the statistics.
// Every number the facade reports as valid must be finite: a value that cannot be computed is
// the invalid value, and a conversion that cannot be computed returns false.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "refdata/ItemCatalogue.h"
#include "tintrate/TintrateControl.h"

namespace {

using enginetest::ListIterator;
using enginetest::spectrum;
using tintrate::colorSpaceCatalogue;
using tintrate::ColorSpaceEntry;
using tintrate::kInvalidValue;
using tintrate::kUnsetValue;

const double kExtremes[] = {0.0,           -0.0,        std::numeric_limits<double>::denorm_min(),
                            -1e-300,       1e-38,       -1.0,
                            100.0,         -250.0,      1e38,
                            kInvalidValue, kUnsetValue, 1e154,
                            -1e154,        1e300,       -1e300,
                            DBL_MAX,       -DBL_MAX,    std::numeric_limits<double>::quiet_NaN(),
                            HUGE_VAL,      -HUGE_VAL};

std::string show(double v) {
  if (v == kInvalidValue) return "invalid";
  if (v == kUnsetValue) return "unset";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

/// The values the facade reported as valid that are not finite, with where they came from.
class Findings {
 public:
  void check(double value, const std::function<std::string()>& where) {
    if (!std::isfinite(value)) m_list.push_back(where() + " = " + show(value));
  }
  void add(const std::string& what) { m_list.push_back(what); }
  void expectNone() const {
    std::string text;
    for (std::size_t i = 0; i < m_list.size() && i < 40; ++i) text += m_list[i] + "\n";
    EXPECT_TRUE(m_list.empty()) << m_list.size() << " non-finite values reported as valid:\n"
                                << text;
  }

 private:
  std::vector<std::string> m_list;
};

/// Every catalogue code under conditions 1..3, reflectance at a few wavelengths and every
/// spectral id, each with its difference.
std::vector<int> everyId() {
  std::vector<int> ids;
  for (const ColorSpaceEntry& e : colorSpaceCatalogue()) {
    for (int n = 1; n <= 3; ++n)
      ids.push_back(e.code < 0 ? -(n * 10000 - e.code) : n * 10000 + e.code);
  }
  for (int w : {360, 450, 555, 700, 780}) {
    ids.push_back(w);
    ids.push_back(-w);
  }
  for (int k = 800; k <= 942; ++k) {
    ids.push_back(k);
    ids.push_back(-k);
  }
  return ids;
}

/// A new facade: 2° observer, D65 / A / C, two records counted.
TintrateControl& freshFacade() {
  delete TintrateControl::getTintrateControl();
  TintrateControl& tc = *TintrateControl::getTintrateControl();
  ListIterator o({2}), i({4, 1, 2});
  tc.setObserverAndIlluminant(&o, &i);
  tc.setObsIll(2, 4);
  return tc;
}

/// Reads every id for both sides and records 0 and 1.
void readEveryItem(TintrateControl& tc, const std::vector<int>& ids, const std::string& what,
                   Findings& findings) {
  for (int isTarget = 0; isTarget <= 1; ++isTarget) {
    for (int record = 0; record <= 1; ++record) {
      std::vector<ItemValue> items;
      for (const int id : ids) items.push_back({id, kUnsetValue});
      tc.tintrate(isTarget, record, items);
      for (const ItemValue& item : items) {
        findings.check(item.value, [&] {
          return what + ": item " + std::to_string(item.id) + (isTarget ? " target" : " sample") +
                 " record " + std::to_string(record);
        });
      }
    }
  }
}

TEST(FacadeSweep, ConversionsReportOnlyFiniteValues) {
  TintrateControl& tc = freshFacade();
  using Form = std::function<bool(double*, double*)>;
  const std::pair<const char*, Form> kForms[] = {
      {"Yxy@1", [&](double* in, double* out) { return tc.convertYxyToXYZ(in, out, 1, 2, 4); }},
      {"Lab@1", [&](double* in, double* out) { return tc.convertLabToXYZ(in, out, 1, 2, 4); }},
      {"LCh@2", [&](double* in, double* out) { return tc.convertLChToXYZ(in, out, 2, 2, 1); }},
      {"HLab@3", [&](double* in, double* out) { return tc.convertHLabToXYZ(in, out, 3, 2, 2); }},
      {"Yuv@1", [&](double* in, double* out) { return tc.convertYuvToXYZ(in, out, 1, 2, 4); }},
      {"Yxy", [&](double* in, double* out) { return tc.convertYxyToXYZ(in, out); }},
      {"Lab", [&](double* in, double* out) { return tc.convertLabToXYZ(in, out); }},
      {"HLab", [&](double* in, double* out) { return tc.convertHLabToXYZ(in, out); }},
      {"Yuv", [&](double* in, double* out) { return tc.convertYuvToXYZ(in, out); }},
  };
  Findings findings;
  const double kOrdinary[3] = {50.0, 0.31, 0.33};
  for (const auto& [name, convert] : kForms) {
    // One extreme value in one place, or the same in all three.
    for (int place = 0; place <= 3; ++place) {
      for (const double v : kExtremes) {
        double in[3] = {kOrdinary[0], kOrdinary[1], kOrdinary[2]};
        for (int i = 0; i < 3; ++i) {
          if (place == 3 || place == i) in[i] = v;
        }
        double out[3] = {0.0, 0.0, 0.0};
        if (!convert(in, out)) continue;
        for (int i = 0; i < 3; ++i) {
          findings.check(out[i], [&] {
            return std::string(name) + " of (" + show(in[0]) + ", " + show(in[1]) + ", " +
                   show(in[2]) + ")[" + std::to_string(i) + "]";
          });
          if (out[i] == kInvalidValue)
            findings.add(std::string(name) + ": the invalid value as true");
        }
      }
    }
  }
  // The quick conversion of XYZ and of spectra.
  for (int place = 0; place <= 3; ++place) {
    for (const double v : kExtremes) {
      double xyz[3] = {41.0, 35.0, 10.0};
      for (int i = 0; i < 3; ++i) {
        if (place == 3 || place == i) xyz[i] = v;
      }
      tc.setDataForCalculate(xyz);
      std::vector<double> out;
      tc.getCalculateData(out);
      for (std::size_t k = 0; k < out.size(); ++k) {
        findings.check(out[k], [&] {
          return "quick conversion of (" + show(xyz[0]) + ", " + show(xyz[1]) + ", " +
                 show(xyz[2]) + ")[" + std::to_string(k) + "]";
        });
      }
    }
  }
  for (const int kind : {1, 3}) {
    for (const int at : {0, 20, 42, -1}) {
      for (const double v : kExtremes) {
        std::vector<double> data = spectrum(0.0);
        if (kind == 3) data.assign(401, 50.0);
        for (std::size_t k = 0; k < data.size(); ++k) {
          if (at < 0 || static_cast<std::size_t>(at) == k) data[k] = v;
        }
        tc.setDataForCalculate(data, kind == 1 ? 10 : 1, kind == 1 ? 360 : 380, 780, kind);
        std::vector<double> out;
        tc.getCalculateData(out);
        for (std::size_t k = 0; k < out.size(); ++k) {
          findings.check(out[k], [&] {
            return "quick conversion of kind " + std::to_string(kind) + " with " + show(v) +
                   " at " + std::to_string(at) + "[" + std::to_string(k) + "]";
          });
        }
      }
    }
  }
  // The display colour: an integer, checked here for the undefined conversions only.
  for (const double v : kExtremes) {
    float xyz[3] = {static_cast<float>(v), 50.0f, static_cast<float>(v)};
    unsigned long rgb = 0;
    tc.convertXYZtoRGB(xyz, &rgb);
    EXPECT_LE(rgb, 0xFFFFFFul) << show(v);
  }
  findings.expectNone();
  delete &tc;
}

TEST(FacadeSweep, ItemsOfExtremeSpecimenDataAreFiniteOrInvalid) {
  const std::vector<int> ids = everyId();
  Findings findings;
  const std::vector<double> targetXyz = {41.0, 35.0, 10.0};
  for (int place = 0; place <= 3; ++place) {
    for (const double v : kExtremes) {
      TintrateControl& tc = freshFacade();
      std::vector<double> xyz = {38.0, 36.0, 12.0};
      for (int i = 0; i < 3; ++i) {
        if (place == 3 || place == i) xyz[static_cast<std::size_t>(i)] = v;
      }
      tc.setTargetData(1, 2, 4, 0, targetXyz, 0, targetXyz);
      tc.setSampleData(1, 2, 4, 0, xyz, 0, targetXyz);
      readEveryItem(tc, ids,
                    "sample XYZ (" + show(xyz[0]) + ", " + show(xyz[1]) + ", " + show(xyz[2]) + ")",
                    findings);
      delete &tc;
    }
  }
  for (const int at : {0, 19, 42, -1}) {
    for (const double v : kExtremes) {
      TintrateControl& tc = freshFacade();
      std::vector<double> sample = spectrum(4.0);
      for (std::size_t k = 0; k < sample.size(); ++k) {
        if (at < 0 || static_cast<std::size_t>(at) == k) sample[k] = v;
      }
      tc.setTargetData(1, 10, 360, 780, 0, spectrum(0.0), 0, spectrum(1.0));
      tc.setSampleData(1, 10, 360, 780, 0, sample, 0, spectrum(2.0));
      readEveryItem(tc, ids, "sample spectrum with " + show(v) + " at " + std::to_string(at),
                    findings);
      delete &tc;
    }
  }
  findings.expectNone();
}

TEST(FacadeSweep, ItemsUnderExtremeParametricFactorsAreFiniteOrInvalid) {
  const std::vector<int> ids = everyId();
  Findings findings;
  for (const double d : kExtremes) {
    const float v = static_cast<float>(std::fabs(d) <= FLT_MAX || !std::isfinite(d) ? d : 0.0);
    const std::pair<const char*, std::function<void(TintrateControl&)>> kSettings[] = {
        {"CMC", [&](TintrateControl& t) { t.setCmc(v, v, v, v); }},
        {"CIE94", [&](TintrateControl& t) { t.setDeltaE94(v, v, v, v, v, v); }},
        {"CIEDE2000", [&](TintrateControl& t) { t.setDeltaE00(v, v, v, v, v, v); }},
        {"555", [&](TintrateControl& t) { t.set555Param(d, d, d, d, d, d); }},
        {"Ganz",
         [&](TintrateControl& t) {
           const double ganz[7] = {d, d, d, d, d, d, d};
           t.setGanzParameters(ganz, ganz, true);
           t.setGanzParameters(ganz, ganz, false);
         }},
        {"haze",
         [&](TintrateControl& t) {
           std::vector<double> first(43, d), second = spectrum(0.0);
           t.setHazeConstant(first.data(), second.data(), 43);
         }},
    };
    for (const auto& [name, apply] : kSettings) {
      TintrateControl& tc = freshFacade();
      apply(tc);
      tc.setTargetData(1, 10, 360, 780, 0, spectrum(0.0), 0, spectrum(1.0));
      tc.setSampleData(1, 10, 360, 780, 0, spectrum(6.0), 0, spectrum(-3.0));
      readEveryItem(tc, ids, std::string(name) + " factors " + show(d), findings);
      delete &tc;
    }
  }
  findings.expectNone();
}

TEST(FacadeSweep, StatisticsOfExtremeValuesAreFiniteOrInvalid) {
  TintrateControl& tc = freshFacade();
  Findings findings;
  const int kId = 11101;
  using Getter = std::function<int(int, double&)>;
  const std::pair<const char*, Getter> kGetters[] = {
      {"max", [&](int s, double& r) { return tc.getMax(s, kId, r); }},
      {"min", [&](int s, double& r) { return tc.getMin(s, kId, r); }},
      {"range", [&](int s, double& r) { return tc.getRange(s, kId, r); }},
      {"average", [&](int s, double& r) { return tc.getAverage(s, kId, r); }},
      {"variance", [&](int s, double& r) { return tc.getVariance(s, kId, r); }},
      {"sd", [&](int s, double& r) { return tc.getStdDiv(s, kId, r); }},
      {"+3sd", [&](int s, double& r) { return tc.get3StdDiv(s, kId, r, true); }},
      {"-3sd", [&](int s, double& r) { return tc.get3StdDiv(s, kId, r, false); }},
      {"NG count", [&](int s, double& r) { return tc.getNGCount(s, kId, r); }},
      {"OK percent", [&](int s, double& r) { return tc.getOKPercent(s, kId, r); }},
      {"non-uniformity", [&](int s, double& r) { return tc.getNonUniformity(s, kId, r); }},
  };
  for (const double a : kExtremes) {
    for (const double b : kExtremes) {
      for (const bool sample : {true, false}) {
        tc.clearData(1);
        tc.addData(1, kId, a, 0);
        tc.addData(1, kId, b, 1);
        tc.addData(1, kId, 3.0, 0);
        tc.setCalculateStyle(1, sample);
        for (const auto& [name, get] : kGetters) {
          double r = 0.0;
          get(1, r);
          findings.check(r, [&] {
            return std::string(name) + " of " + show(a) + ", " + show(b) + ", 3" +
                   (sample ? " (sample)" : " (population)");
          });
        }
      }
    }
  }
  findings.expectNone();
  delete &tc;
}

}  // namespace
