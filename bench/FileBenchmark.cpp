// The library's files: reading a long customisation file, and saving a user illuminant (lock,
// re-read, unique temporary file, sync of file and folder, rename).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "refdata/Customisation.h"
#include "refdata/WeightManager.h"

namespace {

/// A fresh folder under the temporary directory, removed afterwards.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tintrate-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern + "/";
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

constexpr int kCustomisationLines = 100000;

/// A customisation file of `lines` key lines cycling through four keys.
std::string writeCustomisation(const BenchFolder& folder, int lines) {
  const std::string path = folder.path() + tintrate::kCustomisationFileName;
  std::ofstream out(path, std::ios::binary);
  const char* const kLines[] = {"#ORVALLE_KL = 1.5 ; lightness\n", "#ASH_WET_REF = 560\n",
                                "#CGV_DRY_540_2 = -79.614e0\n", "# a comment line\n"};
  for (int i = 0; i < lines; ++i) out << kLines[i % 4];
  return path;
}

void BM_ReadCustomisation100kLines(benchmark::State& state) {
  BenchFolder folder;
  const std::string path = writeCustomisation(folder, kCustomisationLines);
  for (auto _ : state) {
    tintrate::Customisation settings;
    benchmark::DoNotOptimize(tintrate::readCustomisation(path, settings));
    benchmark::DoNotOptimize(settings.orvalleKL);
  }
}
BENCHMARK(BM_ReadCustomisation100kLines)->Unit(benchmark::kMillisecond);

void BM_SaveUserIlluminant(benchmark::State& state) {
  BenchFolder folder;
  tintrate::WeightManager host(folder.path());
  std::array<double, 85> spd{};
  spd.fill(100.0);
  int slot = 0;
  for (auto _ : state) {
    host.setUserIlluminant(slot % 3 + 1, "bench", spd.data());
    benchmark::DoNotOptimize(host.lastSaveSucceeded());
    ++slot;
  }
}
BENCHMARK(BM_SaveUserIlluminant)->Unit(benchmark::kMicrosecond);

}  // namespace
