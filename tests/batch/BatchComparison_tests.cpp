// The batch comparison against the facade: for every item a sample can be asked for, on
// fixtures that reach every route, the batch's value is the facade's bit for bit, whatever the
// number of threads; rows stay in sample order.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "batch/BatchEngine.h"
#include "batch/BatchReference.h"
#include "engine/Dispatcher.h"
#include "engine/EngineTestSupport.h"
#include "refdata/TempFolder.h"
#include "refdata/WeightManager.h"
#include "tintrate/BatchComparison.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::BatchComparison;
using tintrate::BatchSettings;
using tintrate::kInvalidValue;
using tintrate::kUnsetValue;

constexpr std::size_t kPoints = BatchComparison::kSpectrumPoints;
constexpr int kD65 = 4;
constexpr int kA = 1;
constexpr int kF11 = 10;
constexpr int kC = 2;
constexpr int kUserSlot1 = 17;
constexpr int kUserSpdPoints = 85;

using enginetest::ListIterator;

TintrateControl& facade() { return *TintrateControl::getTintrateControl(); }

// A reflectance spectrum in percent: a base level with a Gaussian band.
std::vector<double> band(double base, double height, double peakNm, double widthNm) {
  std::vector<double> v(kPoints);
  for (std::size_t k = 0; k < kPoints; ++k) {
    const double nm = 360.0 + 10.0 * static_cast<double>(k);
    v[k] = base + height * std::exp(-std::pow((nm - peakNm) / widthNm, 2.0));
  }
  return v;
}

// Specimens that reach the different routes: chromatic, near white (whiteness, tint), dark
// (strength, depth), a zero reflectance (K/S of a black point), one above 100 % (fluorescent),
// and a flat grey (achromatic hue).
std::vector<std::vector<double>> fixtureSpectra() {
  std::vector<double> zero = band(30, 40, 620, 60);
  zero[0] = 0.0;
  zero[1] = 0.0;
  return {band(20, 55, 560, 90),
          band(21, 53, 565, 85),
          band(85, 12, 450, 40),
          band(2, 6, 640, 50),
          zero,
          band(70, 45, 440, 30),
          std::vector<double>(kPoints, 50.0)};
}

// Every item id the catalogue offers under conditions 1..3, the sub-indexed strength, K/S and
// absorbance ids, and reflectance ids across the grid, with their differences.
std::vector<int> everyItemId() {
  std::vector<int> ids;
  for (const ItemMap& entry : facade().getColorSpaceList()) {
    const int code = entry.id;
    if (code == 0) continue;
    for (int n = 1; n <= 3; ++n) ids.push_back((code < 0 ? -1 : 1) * (10000 * n + std::abs(code)));
  }
  for (int k = 0; k <= 30; ++k) ids.push_back(-(14000 + k));
  for (int k = 0; k <= 42; k += 3) {
    for (const int base : {800, 900}) {
      ids.push_back(base + k);
      ids.push_back(-(base + k));
    }
  }
  for (int nm = 360; nm <= 780; nm += 35) {
    ids.push_back(nm);
    ids.push_back(-nm);
  }
  ids.push_back(1101);   // a bare code names nothing: invalid
  ids.push_back(41101);  // no condition 4: invalid
  return ids;
}

struct Configuration {
  int observer;
  std::vector<int> illuminants;
  float cmc[2];
  float e94[3];
  float e00[3];
};

BatchSettings settingsOf(const Configuration& setup, const std::vector<int>& items,
                         const std::string& folder) {
  BatchSettings s;
  s.observer = setup.observer;
  s.illuminants = setup.illuminants;
  s.cmcL = setup.cmc[0];
  s.cmcC = setup.cmc[1];
  for (int k = 0; k < 3; ++k) {
    s.deltaE94[k] = setup.e94[k];
    s.deltaE00[k] = setup.e00[k];
  }
  s.items = items;
  s.folder = folder;
  return s;
}

void configureFacade(const Configuration& setup) {
  ListIterator observers({setup.observer});
  ListIterator illuminants(setup.illuminants);
  facade().setObserverAndIlluminant(&observers, &illuminants);
  facade().setCmc(setup.cmc[0], setup.cmc[1], setup.cmc[0], setup.cmc[1]);
  const float* a = setup.e94;
  const float* b = setup.e00;
  facade().setDeltaE94(a[0], a[1], a[2], a[0], a[1], a[2]);
  facade().setDeltaE00(b[0], b[1], b[2], b[0], b[1], b[2]);
}

// An id the facade's tintrate(isTarget, items) leaves as it is: one it does not pass on (ids
// between -300 and 300, and from +-1000 to +-10000) or one that decodes to nothing.
bool namesNothing(int id) {
  const bool passedOn =
      id > 10000 || id < -10000 || (id >= 301 && id <= 999) || (id >= -999 && id <= -301);
  return !passedOn || tintrate::engine::planItem(id).shape == tintrate::engine::IdShape::kNothing;
}

// The facade's values of `ids` for one side, as a host asks for them; an id that names nothing
// counts as not computable. The value of any other id is the facade's, kUnsetValue included:
// FLT_MIN is a value like any other when it is computed (X of tristimulus values FLT_MIN).
std::vector<double> facadeValues(bool target, const std::vector<int>& ids) {
  std::vector<ItemValue> items;
  for (const int id : ids) items.push_back({id, kUnsetValue});
  const int isTarget = target ? 1 : 0;
  facade().tintrate(isTarget, items);
  std::vector<double> out;
  for (const ItemValue& item : items) {
    out.push_back(item.value == kUnsetValue && namesNothing(item.id) ? kInvalidValue : item.value);
  }
  return out;
}

void enterSpectrum(bool target, const std::vector<double>& percent) {
  if (target) {
    facade().clearTargetData();
    facade().setTargetData(1, 10, 360, 780, 0, percent);
  } else {
    facade().clearSampleData();
    facade().setSampleData(1, 10, 360, 780, 0, percent);
  }
}

void enterXyz(bool target, const Configuration& setup, const std::vector<double>& xyz) {
  const int illuminant = setup.illuminants.empty() ? 0 : setup.illuminants.front();
  if (target) {
    facade().clearTargetData();
    facade().setTargetData(1, setup.observer, illuminant, 0, xyz);
  } else {
    facade().clearSampleData();
    facade().setSampleData(1, setup.observer, illuminant, 0, xyz);
  }
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Row `row` of `matrix` equals `expected` bit for bit, and holds no NaN or infinity.
void expectRow(const std::vector<double>& matrix, std::size_t row,
               const std::vector<double>& expected, const std::vector<int>& ids,
               const std::string& what) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const double got = matrix[row * ids.size() + i];
    EXPECT_TRUE(std::isfinite(got)) << what << " item " << ids[i];
    EXPECT_EQ(bits(got), bits(expected[i]))
        << what << " item " << ids[i] << ": batch " << got << ", facade " << expected[i];
  }
}

// A user illuminant in slot 1, written into the process's store in memory only.
class UserIlluminant {
 public:
  UserIlluminant() {
    std::string name;
    double* spd = facade().getUserIlluminant(1, name);
    if (spd == nullptr) return;
    for (int i = 0; i < kUserSpdPoints; ++i) {
      const double nm = 360.0 + 5.0 * i;
      spd[i] = 60.0 + 40.0 * std::sin(nm / 70.0);
    }
  }
};

class BatchVsFacade : public ::testing::TestWithParam<Configuration> {};

// Every item of every fixture, on the sample side (a row per sample) and the target side.
TEST_P(BatchVsFacade, SpectraGiveTheFacadesValuesBitForBit) {
  const UserIlluminant user;
  const tintrate::testing::TempFolder folder;
  const Configuration& setup = GetParam();
  const std::vector<int> ids = everyItemId();
  const std::vector<std::vector<double>> spectra = fixtureSpectra();
  std::vector<double> samples;
  for (const auto& s : spectra) samples.insert(samples.end(), s.begin(), s.end());

  BatchComparison batch(settingsOf(setup, ids, folder.path()));
  ASSERT_EQ(batch.itemCount(), ids.size());
  configureFacade(setup);
  for (std::size_t standard = 0; standard < 2; ++standard) {
    std::vector<double> matrix(spectra.size() * ids.size(), -1.0);
    batch.compareSpectra(spectra[standard].data(), samples.data(), spectra.size(), matrix.data(),
                         3);
    std::vector<double> own(ids.size(), -1.0);
    batch.standardSpectrumValues(spectra[standard].data(), own.data());

    enterSpectrum(true, spectra[standard]);
    expectRow(own, 0, facadeValues(true, ids), ids, "standard " + std::to_string(standard));
    for (std::size_t s = 0; s < spectra.size(); ++s) {
      enterSpectrum(false, spectra[s]);
      expectRow(matrix, s, facadeValues(false, ids), ids,
                "standard " + std::to_string(standard) + " sample " + std::to_string(s));
    }
  }
}

// Tristimulus values entered under condition 1, as the facade takes them.
TEST_P(BatchVsFacade, TristimulusValuesGiveTheFacadesValuesBitForBit) {
  const UserIlluminant user;
  const tintrate::testing::TempFolder folder;
  const Configuration& setup = GetParam();
  const std::vector<int> ids = everyItemId();
  const std::vector<std::vector<double>> xyz = {{41.2, 35.7, 20.3},   {42.0, 36.1, 19.8},
                                                {95.0, 100.0, 108.9}, {0.0, 0.0, 0.0},
                                                {3.1, 2.9, 2.0},      {60.0, 30.0, 5.0}};
  std::vector<double> samples;
  for (const auto& s : xyz) samples.insert(samples.end(), s.begin(), s.end());

  BatchComparison batch(settingsOf(setup, ids, folder.path()));
  configureFacade(setup);
  std::vector<double> matrix(xyz.size() * ids.size(), -1.0);
  batch.compareTristimulus(xyz[0].data(), samples.data(), xyz.size(), matrix.data(), 2);
  std::vector<double> own(ids.size(), -1.0);
  batch.standardTristimulusValues(xyz[0].data(), own.data());

  enterXyz(true, setup, xyz[0]);
  expectRow(own, 0, facadeValues(true, ids), ids, "standard");
  for (std::size_t s = 0; s < xyz.size(); ++s) {
    enterXyz(false, setup, xyz[s]);
    expectRow(matrix, s, facadeValues(false, ids), ids, "sample " + std::to_string(s));
  }
}

// The demo's conditions, 2° with a user illuminant and a condition left unset, and a single
// condition; parametric factors away from 1 so that a factor not passed on shows.
INSTANTIATE_TEST_SUITE_P(
    Conditions, BatchVsFacade,
    ::testing::Values(
        Configuration{10, {kD65, kA, kF11}, {2.0f, 1.0f}, {2.0f, 1.0f, 1.0f}, {1.0f, 1.5f, 1.0f}},
        Configuration{2, {kC, kUserSlot1}, {1.0f, 1.0f}, {1.0f, 1.2f, 0.8f}, {2.0f, 1.0f, 1.0f}},
        Configuration{10, {kD65}, {1.5f, 0.5f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}));

// Many samples on many threads: every thread count gives the single-threaded matrix bit for
// bit, the rows in sample order, and a spread of rows the facade's values.
TEST(BatchThreads, RowsStayInSampleOrderWithAnyThreadCount) {
  const tintrate::testing::TempFolder folder;
  const Configuration setup{
      10, {kD65, kA, kF11}, {2.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
  const std::vector<int> ids = {11101,  11102,  11103, -11101, -16000, -16001, -16003,
                                -26003, -36000, 22100, 32100,  450,    -450};
  constexpr std::size_t kSamples = 997;  // not a multiple of any thread count below
  std::vector<double> samples;
  std::vector<std::vector<double>> spectra;
  for (std::size_t s = 0; s < kSamples; ++s) {
    spectra.push_back(
        band(15 + 0.05 * static_cast<double>(s % 100), 50, 480 + 0.2 * static_cast<double>(s), 70));
    samples.insert(samples.end(), spectra.back().begin(), spectra.back().end());
  }
  const std::vector<double> standard = band(20, 50, 560, 80);

  BatchComparison batch(settingsOf(setup, ids, folder.path()));
  std::vector<double> single(kSamples * ids.size(), -1.0);
  batch.compareSpectra(standard.data(), samples.data(), kSamples, single.data(), 1);
  for (const unsigned threads : {2u, 3u, 8u, 16u, 0u}) {
    std::vector<double> matrix(kSamples * ids.size(), -1.0);
    batch.compareSpectra(standard.data(), samples.data(), kSamples, matrix.data(), threads);
    for (std::size_t k = 0; k < matrix.size(); ++k) {
      ASSERT_EQ(bits(matrix[k]), bits(single[k]))
          << threads << " threads, sample " << k / ids.size() << " item " << ids[k % ids.size()];
    }
  }
  configureFacade(setup);
  enterSpectrum(true, standard);
  for (std::size_t s = 0; s < kSamples; s += 83) {
    enterSpectrum(false, spectra[s]);
    expectRow(single, s, facadeValues(false, ids), ids, "sample " + std::to_string(s));
  }
}

// Separate comparisons on separate threads at the same time, and a block smaller than the
// thread count.
TEST(BatchThreads, SeparateComparisonsRunSideBySide) {
  const tintrate::testing::TempFolder folder;
  const Configuration setup{10, {kD65, kA}, {2.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
  const std::vector<int> ids = {11101, -16001, -26003, 22100};
  const std::vector<double> standard = band(20, 50, 560, 80);
  std::vector<double> samples;
  for (int s = 0; s < 40; ++s) {
    const std::vector<double> v = band(18, 50, 500 + s, 70);
    samples.insert(samples.end(), v.begin(), v.end());
  }
  BatchComparison reference(settingsOf(setup, ids, folder.path()));
  std::vector<double> expected(40 * ids.size());
  reference.compareSpectra(standard.data(), samples.data(), 40, expected.data(), 1);

  BatchComparison a(settingsOf(setup, ids, folder.path()));
  BatchComparison b(settingsOf(setup, ids, folder.path()));
  std::vector<double> ra(40 * ids.size()), rb(3 * ids.size());
  std::thread ta([&] { a.compareSpectra(standard.data(), samples.data(), 40, ra.data(), 4); });
  std::thread tb([&] { b.compareSpectra(standard.data(), samples.data(), 3, rb.data(), 8); });
  ta.join();
  tb.join();
  for (std::size_t k = 0; k < ra.size(); ++k) EXPECT_EQ(bits(ra[k]), bits(expected[k])) << k;
  for (std::size_t k = 0; k < rb.size(); ++k) EXPECT_EQ(bits(rb[k]), bits(expected[k])) << k;
}

// The helper threads are kept between calls; a child made by fork() has none of them and must
// neither wait for them nor lose their runs: it computes on threads of its own.
TEST(BatchThreads, AForkedChildComputesOnThreadsOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer does not support threads started in a forked child";
#else
  const tintrate::testing::TempFolder folder;
  const Configuration setup{10, {kD65, kA}, {2.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
  const std::vector<int> ids = {11101, -16001, -26003, 22100};
  const std::vector<double> standard = band(20, 50, 560, 80);
  constexpr std::size_t kSamples = 500;
  std::vector<double> samples;
  for (std::size_t s = 0; s < kSamples; ++s) {
    const std::vector<double> v = band(18, 50, 450 + 0.5 * static_cast<double>(s), 70);
    samples.insert(samples.end(), v.begin(), v.end());
  }
  BatchComparison batch(settingsOf(setup, ids, folder.path()));
  std::vector<double> expected(kSamples * ids.size());
  batch.compareSpectra(standard.data(), samples.data(), kSamples, expected.data(), 4);
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    ::alarm(60);  // a child that waits for its parent's threads ends here, not the test run
    std::vector<double> got(kSamples * ids.size(), -1.0);
    batch.compareSpectra(standard.data(), samples.data(), kSamples, got.data(), 4);
    for (std::size_t k = 0; k < got.size(); ++k) {
      if (bits(got[k]) != bits(expected[k])) ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's values differ from the parent's";
#endif
}

// Inputs the engine cannot use give the invalid value, never NaN or a stale row.
TEST(BatchInputs, UnusableSamplesGiveTheInvalidValue) {
  const tintrate::testing::TempFolder folder;
  const Configuration setup{10, {kD65}, {1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
  const std::vector<int> ids = {11101, -16000, -16003};
  const std::vector<double> standard = band(20, 50, 560, 80);
  std::vector<double> invalidFirst = band(20, 50, 560, 80);
  invalidFirst[0] = kInvalidValue;  // marks the record not valid
  std::vector<double> samples = band(25, 45, 540, 80);
  samples.insert(samples.end(), invalidFirst.begin(), invalidFirst.end());
  BatchComparison batch(settingsOf(setup, ids, folder.path()));
  std::vector<double> matrix(2 * ids.size(), -1.0);
  batch.compareSpectra(standard.data(), samples.data(), 2, matrix.data(), 2);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(matrix[i], kInvalidValue) << ids[i];
    EXPECT_EQ(matrix[ids.size() + i], kInvalidValue) << ids[i];
  }
}

// Index values of standard and sample that are finite but whose difference overflows (X of
// -1e308 against 1e308): the difference is the invalid value, not an infinity.
TEST(BatchInputs, AnOverflowingIndexDifferenceIsTheInvalidValue) {
  const tintrate::testing::TempFolder folder;
  const Configuration setup{10, {kA}, {1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
                            {1.0f, 1.0f, 1.0f}};
  const std::vector<int> ids = {13003, -13003};  // Rx under A, and its difference
  const std::vector<double> standard = {1.0e308, 0.0, 0.0};
  const std::vector<double> sample = {-1.0e308, 0.0, 0.0};
  BatchComparison batch(settingsOf(setup, ids, folder.path()));
  std::vector<double> matrix(ids.size(), -1.0);
  batch.compareTristimulus(standard.data(), sample.data(), 1, matrix.data(), 1);
  EXPECT_TRUE(std::isfinite(matrix[0])) << "Rx " << matrix[0];
  EXPECT_EQ(matrix[1], kInvalidValue) << "the difference of Rx";
}

// ---- The fused path -------------------------------------------------------------------------
// A batch whose items are all colour-space values and differences, ΔE*ab, CMC, ΔE94, ΔE00 and
// metamerism indices computes its samples without the engine's item loop. Its values must stay
// the facade's bit for bit on inputs that reach every rule of validity, and those of the engine
// path on many random spectra.

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kWavelength450 = 450;  // an item the fused path leaves to the engine

// X, Y, Z, Yxy, L*a*b*, C*, h, L*u*v*, L*u'v', Hunter Lab, DIN99 and their differences, ΔE*ab,
// CMC, ΔE94 and ΔE00 with their terms, Hunter ΔE, ΔE99, FMC-2 with its outputs, NBS, the colour
// assessments and the metamerism indices, under conditions 1..3; ids that name nothing among
// them.
std::vector<int> fusedItemIds() {
  const int spaces[] = {1001, 1002, 1003, 1101, 1102, 1103, 1122, 1123, 1202, 1203, 1221, 1222,
                        1223, 1301, 1302, 1303, 1402, 1403, 1502, 1503, 1601, 1602, 1603};
  const int differences[] = {1651, 1652, 1653, 1661, 1662, 6000, 6001, 6002, 6003,
                             6004, 6005, 6006, 6007, 6008, 6101, 6102, 6103, 6151,
                             6152, 6153, 6201, 6202, 6203, 6251, 6252, 6253};
  std::vector<int> ids;
  for (int n = 1; n <= 3; ++n) {
    for (const int c : spaces) {
      ids.push_back(10000 * n + c);
      ids.push_back(-(10000 * n + c));
    }
    for (const int d : differences) ids.push_back(-(10000 * n + d));
    ids.push_back(10000 * n + 2100);
  }
  ids.insert(ids.end(), {16000, 1101, 41101, 0, -12100});
  return ids;
}

// The same items with one the fused path does not compute, so that the engine path runs them.
// (The fused path computes only what some item asks for: the tests below ask for all.)
std::vector<int> withEngineItem(std::vector<int> ids) {
  ids.push_back(kWavelength450);
  return ids;
}

bool runsFused(const BatchSettings& settings) {
  const tintrate::batch::BatchReference reference =
      tintrate::batch::readBatchReference(settings.folder);
  return tintrate::batch::BatchEngine(settings, reference).fused();
}

std::vector<double> withValue(std::vector<double> v, std::size_t k, double x) {
  v[k] = x;
  return v;
}

// The first `columns` values of row `row` of a matrix one column wider (the engine path's
// results, whose last column is the engine's own item).
std::vector<double> leadingColumns(const std::vector<double>& matrix, std::size_t row,
                                   std::size_t columns) {
  const auto first = matrix.begin() + static_cast<std::ptrdiff_t>(row * (columns + 1));
  return std::vector<double>(first, first + static_cast<std::ptrdiff_t>(columns));
}

// Spectra at the edges of what the engine takes: the marker of a measurement not taken, NaN and
// infinities, the marker value inside a spectrum, readings so large that XYZ overflow or L*
// leaves every usual range, black, negative and subnormal readings, dark colours on CIELAB's
// linear branch, greys (a* and b* near 0), hues on both sides of 0°, and the ordinary fixtures.
std::vector<std::vector<double>> edgeSpectra() {
  const std::vector<double> base = band(20, 55, 560, 90);
  std::vector<std::vector<double>> out = fixtureSpectra();
  const std::vector<std::vector<double>> edges = {withValue(base, 0, kInvalidValue),
                                                  withValue(base, 20, kInvalidValue),
                                                  withValue(base, 5, kNaN),
                                                  withValue(base, 0, kNaN),
                                                  withValue(base, 30, kInf),
                                                  withValue(base, 12, -kInf),
                                                  std::vector<double>(kPoints, 1e306),
                                                  std::vector<double>(kPoints, 1e300),
                                                  std::vector<double>(kPoints, 1e150),
                                                  std::vector<double>(kPoints, 0.0),
                                                  std::vector<double>(kPoints, -0.0),
                                                  std::vector<double>(kPoints, -5.0),
                                                  std::vector<double>(kPoints, 0.3),
                                                  std::vector<double>(kPoints, 1e-310),
                                                  band(0.2, 0.3, 600, 40),
                                                  band(99, 400, 520, 20),
                                                  withValue(band(0.0, 0.0, 500, 10), 42, 1e-3)};
  out.insert(out.end(), edges.begin(), edges.end());
  // Red-purple mixtures whose b* crosses 0 with a* > 0: hue angles on both sides of 0°/360°.
  for (int k = 0; k <= 8; ++k) {
    std::vector<double> v = band(10, 40, 640, 40);
    const std::vector<double> blue = band(0, 10 + 2.5 * k, 430, 30);
    for (std::size_t i = 0; i < kPoints; ++i) v[i] += blue[i];
    out.push_back(v);
  }
  return out;
}

// Tristimulus values at the edges: ordinary, zero, negative, NaN, infinite, the marker value,
// overflowing squares, tiny, FLT_MIN (the host's unset marker, here a value), and multiples of the white point (a* = b* = 0 exactly, above and
// on the linear branch).
std::vector<std::vector<double>> edgeTristimulus(const Configuration& setup) {
  double white[3] = {95.0, 100.0, 108.0};
  if (!setup.illuminants.empty()) {
    tintrate::WeightManager weights(std::make_shared<const tintrate::UserIlluminantSlots>());
    double table[3][43];
    weights.getWeightingTable(setup.observer, setup.illuminants.front(), table, white);
  }
  std::vector<std::vector<double>> out = {{41.2, 35.7, 20.3},
                                          {42.0, 36.1, 19.8},
                                          {0.0, 0.0, 0.0},
                                          {-1.0, 5.0, 3.0},
                                          {kNaN, 30.0, 20.0},
                                          {30.0, kInf, 20.0},
                                          {30.0, 20.0, kInvalidValue},
                                          {kInvalidValue, 20.0, 10.0},
                                          {1e300, 1e300, 1e300},
                                          {1.7e308, 1.7e308, 1e300},
                                          {1e-300, 1e-300, 1e-300},
                                          {kUnsetValue, 20.0, kUnsetValue},
                                          {60.0, 30.0, 5.0}};
  for (const double f : {1.0, 0.5, 0.001}) {
    out.push_back({white[0] * f, white[1] * f, white[2] * f});
  }
  return out;
}

std::vector<double> joined(const std::vector<std::vector<double>>& rows) {
  std::vector<double> all;
  for (const auto& r : rows) all.insert(all.end(), r.begin(), r.end());
  return all;
}

class FusedVsFacade : public ::testing::TestWithParam<Configuration> {};

// The fused path is taken for these items and not when one more item needs the engine.
TEST_P(FusedVsFacade, TakesTheFusedPathForItsItemsOnly) {
  const tintrate::testing::TempFolder folder;
  EXPECT_TRUE(runsFused(settingsOf(GetParam(), fusedItemIds(), folder.path())));
  EXPECT_FALSE(runsFused(settingsOf(GetParam(), withEngineItem(fusedItemIds()), folder.path())));
  EXPECT_FALSE(runsFused(settingsOf(GetParam(), everyItemId(), folder.path())));
}

// Every edge spectrum as a sample against standards that are ordinary, grey, black, not a
// measurement and NaN: the facade's values bit for bit, and the engine path's.
TEST_P(FusedVsFacade, SpectraGiveTheFacadesValuesBitForBit) {
  const UserIlluminant user;
  const tintrate::testing::TempFolder folder;
  const Configuration& setup = GetParam();
  const std::vector<int> ids = fusedItemIds();
  const std::vector<std::vector<double>> spectra = edgeSpectra();
  const std::vector<double> samples = joined(spectra);
  const std::size_t count = spectra.size();
  BatchComparison fused(settingsOf(setup, ids, folder.path()));
  BatchComparison engine(settingsOf(setup, withEngineItem(ids), folder.path()));
  configureFacade(setup);
  const std::vector<std::vector<double>> standards = {
      spectra[0], std::vector<double>(kPoints, 50.0), std::vector<double>(kPoints, 0.0),
      withValue(spectra[0], 0, kInvalidValue), withValue(spectra[0], 7, kNaN)};
  for (std::size_t t = 0; t < standards.size(); ++t) {
    const std::string what = "standard " + std::to_string(t);
    std::vector<double> matrix(count * ids.size(), -1.0);
    fused.compareSpectra(standards[t].data(), samples.data(), count, matrix.data(), 3);
    std::vector<double> reference(count * (ids.size() + 1), -1.0);
    engine.compareSpectra(standards[t].data(), samples.data(), count, reference.data(), 3);
    enterSpectrum(true, standards[t]);
    for (std::size_t s = 0; s < count; ++s) {
      enterSpectrum(false, spectra[s]);
      const std::vector<double> expected = facadeValues(false, ids);
      expectRow(matrix, s, expected, ids, what + " sample " + std::to_string(s));
      expectRow(leadingColumns(reference, s, ids.size()), 0, expected, ids, what + " engine path, sample " + std::to_string(s));
    }
  }
}

// The fused path computes only the values its items need: each item asked alone gives the value
// it has among all the others.
TEST_P(FusedVsFacade, EachItemAloneGivesItsValueAmongAll) {
  const UserIlluminant user;
  const tintrate::testing::TempFolder folder;
  const Configuration& setup = GetParam();
  const std::vector<int> ids = fusedItemIds();
  const std::vector<std::vector<double>> spectra = edgeSpectra();
  const std::vector<double> samples = joined(spectra);
  const std::size_t count = spectra.size();
  const std::vector<double> standard = spectra[1];
  BatchComparison all(settingsOf(setup, ids, folder.path()));
  std::vector<double> matrix(count * ids.size(), -1.0);
  all.compareSpectra(standard.data(), samples.data(), count, matrix.data(), 1);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    BatchComparison alone(settingsOf(setup, {ids[i]}, folder.path()));
    std::vector<double> column(count, -1.0);
    alone.compareSpectra(standard.data(), samples.data(), count, column.data(), 1);
    for (std::size_t s = 0; s < count; ++s) {
      ASSERT_EQ(bits(column[s]), bits(matrix[s * ids.size() + i]))
          << "item " << ids[i] << " sample " << s;
    }
  }
}

// Tristimulus samples at the edges against an ordinary standard, the white point, a standard
// the engine does not take and one holding FLT_MIN, by the fused path and by the engine path.
TEST_P(FusedVsFacade, TristimulusValuesGiveTheFacadesValuesBitForBit) {
  const UserIlluminant user;
  const tintrate::testing::TempFolder folder;
  const Configuration& setup = GetParam();
  const std::vector<int> ids = fusedItemIds();
  const std::vector<std::vector<double>> xyz = edgeTristimulus(setup);
  const std::vector<double> samples = joined(xyz);
  BatchComparison fused(settingsOf(setup, ids, folder.path()));
  BatchComparison engine(settingsOf(setup, withEngineItem(ids), folder.path()));
  configureFacade(setup);
  const std::size_t count = xyz.size();
  for (const std::size_t t : {std::size_t{0}, count - 3, std::size_t{4}, std::size_t{11}}) {
    const std::string what = "standard " + std::to_string(t);
    std::vector<double> matrix(count * ids.size(), -1.0);
    fused.compareTristimulus(xyz[t].data(), samples.data(), count, matrix.data(), 2);
    std::vector<double> reference(count * (ids.size() + 1), -1.0);
    engine.compareTristimulus(xyz[t].data(), samples.data(), count, reference.data(), 2);
    enterXyz(true, setup, xyz[t]);
    for (std::size_t s = 0; s < count; ++s) {
      enterXyz(false, setup, xyz[s]);
      const std::vector<double> expected = facadeValues(false, ids);
      expectRow(matrix, s, expected, ids, what + " sample " + std::to_string(s));
      expectRow(leadingColumns(reference, s, ids.size()), 0, expected, ids, what + " engine path, sample " + std::to_string(s));
    }
  }
}

// Thousands of random spectra (smooth bands, ragged readings, now and then a value out of
// range): the fused path gives the engine path's matrix bit for bit, and a spread of rows the
// facade's values.
TEST_P(FusedVsFacade, RandomSpectraGiveTheEnginePathsValuesBitForBit) {
  const UserIlluminant user;
  const tintrate::testing::TempFolder folder;
  const Configuration& setup = GetParam();
  const std::vector<int> ids = fusedItemIds();
  constexpr std::size_t kSamples = 3000;
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::vector<double>> spectra;
  for (std::size_t s = 0; s < kSamples; ++s) {
    std::vector<double> v = band(60 * unit(random), 80 * unit(random), 380 + 400 * unit(random),
                                 10 + 150 * unit(random));
    const std::vector<double> second =
        band(0, 60 * unit(random) - 20, 380 + 400 * unit(random), 10 + 100 * unit(random));
    for (std::size_t k = 0; k < kPoints; ++k) v[k] += second[k];
    if (s % 7 == 3) {
      for (double& x : v) x *= 0.02 * unit(random);  // dark
    }
    if (s % 11 == 5) {
      for (double& x : v) x += 4 * unit(random) - 2;  // ragged, sometimes negative
    }
    if (s % 97 == 13) v[static_cast<std::size_t>(s % kPoints)] = (s % 2 == 0) ? kNaN : 1e308;
    spectra.push_back(v);
  }
  const std::vector<double> samples = joined(spectra);
  BatchComparison fused(settingsOf(setup, ids, folder.path()));
  BatchComparison engine(settingsOf(setup, withEngineItem(ids), folder.path()));
  const std::vector<double> standard = band(25, 45, 545, 85);
  std::vector<double> matrix(kSamples * ids.size(), -1.0);
  fused.compareSpectra(standard.data(), samples.data(), kSamples, matrix.data(), 4);
  std::vector<double> reference(kSamples * (ids.size() + 1), -1.0);
  engine.compareSpectra(standard.data(), samples.data(), kSamples, reference.data(), 4);
  for (std::size_t s = 0; s < kSamples; ++s) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const double got = matrix[s * ids.size() + i];
      const double want = reference[s * (ids.size() + 1) + i];
      ASSERT_EQ(bits(got), bits(want))
          << "sample " << s << " item " << ids[i] << ": fused " << got << ", engine " << want;
    }
  }
  configureFacade(setup);
  enterSpectrum(true, standard);
  for (std::size_t s = 0; s < kSamples; s += 101) {
    enterSpectrum(false, spectra[s]);
    expectRow(matrix, s, facadeValues(false, ids), ids, "sample " + std::to_string(s));
  }
}

// Both observers and every built-in illuminant, user slots (slot 2 empty: its condition is not
// set), an unknown illuminant, one condition and none; CMC, CIE94 and CIEDE2000 factors as floats
// away from 1, a negative l among them.
INSTANTIATE_TEST_SUITE_P(
    Conditions, FusedVsFacade,
    ::testing::Values(
        Configuration{10, {kD65, kA, kF11}, {2.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        Configuration{2, {kC, kUserSlot1, 5}, {1.3f, 0.7f}, {2.0f, 1.0f, 1.0f}, {1.0f, 1.5f, 1.0f}},
        Configuration{10, {3, 6, 7}, {-1.5f, 2.0f}, {0.9f, 1.1f, 1.3f}, {2.0f, 0.5f, 1.0f}},
        Configuration{2, {8, 9, 11}, {1.0f, 1.0f}, {1.0f, 1.2f, 0.8f}, {0.7f, 1.0f, 1.3f}},
        Configuration{10, {12, 13, 14}, {2.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        Configuration{2, {15, 16, 18}, {2.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        Configuration{10, {kD65}, {1.5f, 0.5f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        Configuration{2, {kA, 99}, {1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        Configuration{10, {}, {1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}));

}  // namespace
