// The batch comparison against the facade: for every item a sample can be asked for, on
// fixtures that reach every route, the batch's value is the facade's bit for bit, whatever the
// number of threads; rows stay in sample order.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "refdata/TempFolder.h"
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

// The facade's values of `ids` for one side, as a host asks for them; an id left unset (it
// names nothing) counts as not computable.
std::vector<double> facadeValues(bool target, const std::vector<int>& ids) {
  std::vector<ItemValue> items;
  for (const int id : ids) items.push_back({id, kUnsetValue});
  const int isTarget = target ? 1 : 0;
  facade().tintrate(isTarget, items);
  std::vector<double> out;
  for (const ItemValue& item : items)
    out.push_back(item.value == kUnsetValue ? kInvalidValue : item.value);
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
  const int illuminant = setup.illuminants.front();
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

}  // namespace
