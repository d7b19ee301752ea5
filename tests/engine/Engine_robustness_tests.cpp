// Measurements, parameters and files a host may hand over damaged: every item the engine
// computes from them is a finite number or exactly the invalid value, never NaN or infinity, and
// damaged files next to the engine never stop it from being built.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/CalculateManager.h"
#include "engine/EngineTestSupport.h"
#include "refdata/ItemCatalogue.h"
#include "tintrate/TintrateControl.h"

namespace {

using enginetest::Engine;
using enginetest::select;
using enginetest::spectrum;
using tintrate::kInvalidValue;
using tintrate::kUnsetValue;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/// Every id the engine can be asked for: the catalogue codes under conditions 1 to 3 (with
/// their sign), the grid wavelengths with either sign and the spectral ids.
std::vector<int> everyItemId() {
  std::vector<int> ids;
  for (const tintrate::ColorSpaceEntry& e : tintrate::colorSpaceCatalogue()) {
    const int magnitude = e.code < 0 ? -e.code : e.code;
    for (int condition = 1; condition <= 3; ++condition) {
      const int id = 10000 * condition + magnitude;
      ids.push_back(e.code < 0 ? -id : id);
    }
  }
  for (int nm = 360; nm <= 780; nm += 10) {
    ids.push_back(nm);
    ids.push_back(-nm);
  }
  for (int id = 800; id <= 942; ++id) ids.push_back(id);
  return ids;
}

/// Number of items that came back as a number (not the invalid value) in the last scan: keeps
/// the scans from passing on an engine that computes nothing.
int g_computed = 0;

/// The ids (side, record, id = value) whose value is neither finite nor the invalid value.
std::string nonFiniteItems(CalculateManager& m, int records = 2) {
  static const std::vector<int> kIds = everyItemId();
  std::ostringstream found;
  int count = 0;
  g_computed = 0;
  for (int target = 0; target <= 1; ++target) {
    for (int record = 0; record < records; ++record) {
      for (int id : kIds) {
        double value = kUnsetValue;
        m.calculateItem(target, record, id, &value);
        if (value != kUnsetValue && value != kInvalidValue) ++g_computed;
        if (std::isfinite(value) || value == kInvalidValue) continue;
        if (++count <= 12) {
          found << (target ? " target" : " sample") << " record " << record << " id " << id << " = "
                << value << ";";
        }
      }
    }
  }
  if (count > 12) found << " and " << count - 12 << " more";
  return found.str();
}

std::vector<double> with(std::vector<double> v, std::size_t at, double value) {
  v[at] = value;
  return v;
}

// Reflectance spectra, 401-value spectra and tristimulus values carrying NaN, infinities, the
// largest doubles, zeros and negative values.
TEST(EngineRobustness, DamagedMeasurementsGiveFiniteOrInvalidItems) {
  const std::vector<double> good = spectrum(), other = spectrum(6.0, 0.95);
  enum Kind { kSpectral, kSpectrum401, kTristimulus };
  struct Case {
    const char* what;
    Kind kind;
    std::vector<double> target0, sample0;
  };
  const Case kCases[] = {
      {"NaN at 550 nm in the sample", kSpectral, good, with(other, 19, kNaN)},
      {"infinity at 360 nm in the target", kSpectral, with(good, 0, kInf), other},
      {"minus infinity at 780 nm", kSpectral, good, with(other, 42, -kInf)},
      {"black target and sample", kSpectral, std::vector<double>(43, 0.0),
       std::vector<double>(43, 0.0)},
      {"negative reflectance", kSpectral, std::vector<double>(43, -50.0), other},
      {"1e300 everywhere", kSpectral, std::vector<double>(43, 1e300), other},
      {"FLT_MAX after the first value", kSpectral, good, with(other, 10, FLT_MAX)},
      {"-FLT_MAX", kSpectral, with(good, 5, -FLT_MAX), other},
      {"DBL_MAX", kSpectral, good, std::vector<double>(43, DBL_MAX)},
      {"FLT_MIN everywhere", kSpectral, std::vector<double>(43, FLT_MIN), other},
      {"401 values with NaN", kSpectrum401, std::vector<double>(401, 0.5),
       with(std::vector<double>(401, 0.4), 200, kNaN)},
      {"401 values of infinity", kSpectrum401, std::vector<double>(401, kInf),
       std::vector<double>(401, 0.4)},
      {"XYZ with NaN", kTristimulus, {41.0, 35.0, 10.0}, {kNaN, 35.0, 10.0}},
      {"XYZ of infinity", kTristimulus, {kInf, kInf, kInf}, {40.0, 36.0, 11.0}},
      {"XYZ zero", kTristimulus, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
      {"XYZ negative", kTristimulus, {-41.0, -35.0, -10.0}, {40.0, -36.0, 11.0}},
      {"XYZ of 1e300", kTristimulus, {1e300, 1e300, 1e300}, {40.0, 36.0, 11.0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Engine e;
    select(*e, 2, {4, 1, 2});
    if (c.kind == kTristimulus) {
      for (int condition = 1; condition <= 3; ++condition) {
        const int illuminant = condition == 1 ? 4 : condition == 2 ? 1 : 2;
        e->addTargetData(0, condition, 2, illuminant, 0, c.target0);
        e->addSampleData(0, condition, 2, illuminant, 0, c.sample0);
        e->addTargetData(1, condition, 2, illuminant, 0, std::vector<double>{30.0, 32.0, 40.0});
        e->addSampleData(1, condition, 2, illuminant, 0, std::vector<double>{31.0, 32.0, 39.0});
      }
    } else {
      const int kind = c.kind == kSpectral ? 1 : 3;
      const int pitch = c.kind == kSpectral ? 10 : 1;
      const int start = c.kind == kSpectral ? 360 : 380;
      const std::vector<double> second =
          c.kind == kSpectral ? spectrum(3.0) : std::vector<double>(401, 0.45);
      e->setSpecimenData(tintrate::engine::kTarget, kind, pitch, start, 780, 0, c.target0, 0,
                         &second);
      e->setSpecimenData(tintrate::engine::kSample, kind, pitch, start, 780, 0, c.sample0, 0,
                         &second);
    }
    EXPECT_EQ(nonFiniteItems(*e), "");
  }
}

// Formula parameters a host may set to anything: zero, negative, NaN and infinite factors.
TEST(EngineRobustness, DamagedParametersGiveFiniteOrInvalidItems) {
  struct Case {
    const char* what;
    float factor;
    double parameter;
  };
  const Case kCases[] = {{"zero", 0.0f, 0.0},
                         {"negative", -1.0f, -1.0},
                         {"NaN", std::numeric_limits<float>::quiet_NaN(), kNaN},
                         {"infinity", std::numeric_limits<float>::infinity(), kInf},
                         {"largest", FLT_MAX, DBL_MAX}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Engine e;
    enginetest::qcSetup(*e);
    const float f = c.factor;
    const double p = c.parameter;
    e->setDeltaE94(f, f, f, f, f, f);
    e->setDeltaE00(f, f, f, f, f, f);
    e->setCmc(f, f, f, f);
    e->set555Param(p, p, p, p, p, p);
    const double ganz[7] = {p, p, p, p, p, p, p};
    e->setGanzParameters(ganz, ganz, false);
    e->setGanzParameters(ganz, ganz, true);
    const std::vector<double> haze(31, p);
    e->setHazeConstant(haze.data(), haze.data(), static_cast<unsigned>(haze.size()));
    e->setBrightnessUnit(1);
    EXPECT_EQ(nonFiniteItems(*e), "");
    EXPECT_GT(g_computed, 1000);  // colour spaces and most indices do not use the parameters
  }
}

// User illuminants whose distributions cannot serve as an illuminant: the condition that
// selects one gives finite or invalid values for everything.
TEST(EngineRobustness, DamagedUserIlluminantsGiveFiniteOrInvalidItems) {
  struct Case {
    const char* what;
    double value;
    int poke;  // index given NaN, or -1
  };
  const Case kCases[] = {{"zeros", 0.0, -1},           {"negative", -100.0, -1},
                         {"NaN at 550 nm", 100.0, 38}, {"infinity", kInf, -1},
                         {"DBL_MAX", DBL_MAX, -1},     {"denormal", 4.9e-324, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Engine e;
    std::vector<double> spd(85, c.value);
    if (c.poke >= 0) spd[static_cast<std::size_t>(c.poke)] = kNaN;
    e->setUserIlluminant(1, "damaged", spd.data());
    for (int observer : {2, 10}) {
      select(*e, observer, {17, 4});
      const std::vector<double> t = spectrum(), s = spectrum(4.0, 0.97);
      e->setSpecimenData(tintrate::engine::kTarget, 1, 10, 360, 780, 0, t, 0, &t);
      e->setSpecimenData(tintrate::engine::kSample, 1, 10, 360, 780, 0, s, 0, &s);
      e->setObsIll(observer, 17);
      EXPECT_EQ(nonFiniteItems(*e), "") << "observer " << observer;
      double xyz[3] = {50.0, 50.0, 50.0};
      e->setDataForCalculate(xyz);
      std::vector<double> out;
      e->getCalculateData(out);
      for (double v : out) EXPECT_TRUE(std::isfinite(v) || v == kInvalidValue) << v;
    }
  }
}

// The customisation file and the user-illuminant file replaced by folders, by binary garbage or
// by very long lines: the engine is built with its defaults and saves fail quietly.
TEST(EngineRobustness, DamagedFilesNextToTheEngine) {
  struct Case {
    const char* what;
    bool folders;
    std::string customisation, illuminants;
  };
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 7919) & 0xFF));
  const Case kCases[] = {
      {"both files are folders", true, "", ""},
      {"binary garbage", false, garbage, garbage},
      {"a very long key line", false, "#ORVALLE_KL = " + std::string(1 << 20, '9') + "\n",
       std::string(3, '\xFF')},
      {"values that are not numbers", false, "#ORVALLE_KL = nan\n#ASH_WET_REF = 1e99\n",
       std::string(7, '\xFF')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    enginetest::TempFolder folder;
    const std::string ctm = folder.path() + tintrate::kCustomisationFileName;
    const std::string ui = folder.path() + "UserIlluminant";
    if (c.folders) {
      std::filesystem::create_directory(ctm);
      std::filesystem::create_directory(ui);
    } else {
      std::ofstream(ctm, std::ios::binary) << c.customisation;
      std::ofstream(ui, std::ios::binary) << c.illuminants;
    }
    CalculateManager m(folder.path());
    enginetest::qcSetup(m);
    EXPECT_EQ(nonFiniteItems(m), "");
    const std::vector<double> spd(85, 100.0);
    EXPECT_NO_THROW(m.setUserIlluminant(2, "lamp", spd.data()));
    std::string name;
    ASSERT_NE(m.getUserIlluminant(2, name), nullptr);
    EXPECT_EQ(name, "lamp");
    EXPECT_EQ(std::filesystem::is_directory(ui), c.folders);
  }
}

}  // namespace
