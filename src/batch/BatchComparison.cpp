// BatchComparison: splits a block of samples into one contiguous range per worker thread. Each
// worker runs its own BatchEngine and writes only its own rows of the result matrix, so the
// rows come out in sample order without any locking.
//
// Threads come from std::thread: the library depends on the C++ standard library only, and the
// work of a block is uniform enough (every sample runs the same items) that one contiguous range
// per thread balances as well as a work-stealing scheduler would.
#include "tintrate/BatchComparison.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "batch/BatchEngine.h"
#include "platform/HostFolder.h"

namespace tintrate {

using batch::BatchEngine;
using batch::InputKind;

struct BatchComparison::Engines {
  BatchSettings settings;
  batch::BatchReference reference;
  std::vector<std::unique_ptr<BatchEngine>> workers;

  // At least `count` engines, all on the same reference data.
  void ensure(std::size_t count) {
    while (workers.size() < count) {
      workers.push_back(std::make_unique<BatchEngine>(settings, reference));
    }
  }

  void run(InputKind kind, const double* standard, const double* samples, std::size_t count,
           double* results, unsigned threads);
};

void BatchComparison::Engines::run(InputKind kind, const double* standard, const double* samples,
                                   std::size_t count, double* results, unsigned threads) {
  if (count == 0 || standard == nullptr || samples == nullptr || results == nullptr) return;
  const std::size_t wanted = threads == 0 ? defaultThreadCount() : threads;
  const std::size_t workerCount = std::max<std::size_t>(1, std::min(wanted, count));
  ensure(workerCount);
  const std::size_t points = batch::pointsOf(kind);
  const std::size_t columns = settings.items.size();
  const auto work = [&](std::size_t w, std::size_t first, std::size_t n) {
    BatchEngine& engine = *workers[w];
    engine.enterStandard(kind, standard);
    engine.compare(kind, samples + first * points, n, results + first * columns);
  };
  // Range of worker w: the first count % workerCount workers take one sample more.
  const std::size_t base = count / workerCount;
  const std::size_t extra = count % workerCount;
  const auto firstOf = [&](std::size_t w) { return w * base + std::min(w, extra); };
  std::vector<std::thread> pool;
  pool.reserve(workerCount - 1);
  std::size_t started = 1;  // worker 0 runs on the calling thread
  for (; started < workerCount; ++started) {
    try {
      pool.emplace_back(work, started, firstOf(started), firstOf(started + 1) - firstOf(started));
    } catch (const std::exception&) {
      break;  // no more threads: the calling thread takes over the remaining ranges
    }
  }
  work(0, 0, firstOf(1));
  for (std::size_t w = started; w < workerCount; ++w) {
    work(w, firstOf(w), firstOf(w + 1) - firstOf(w));
  }
  for (std::thread& t : pool) t.join();
}

BatchComparison::BatchComparison(const BatchSettings& settings)
    : m_engines(std::make_unique<Engines>()) {
  m_engines->settings = settings;
  m_engines->reference = batch::readBatchReference(
      settings.folder.empty() ? platform::hostExecutableFolder() : settings.folder);
  m_engines->ensure(1);
}

BatchComparison::~BatchComparison() = default;

unsigned BatchComparison::defaultThreadCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

std::size_t BatchComparison::itemCount() const { return m_engines->settings.items.size(); }

const std::vector<int>& BatchComparison::items() const { return m_engines->settings.items; }

void BatchComparison::compareSpectra(const double* standard, const double* samples,
                                     std::size_t count, double* results, unsigned threads) {
  m_engines->run(InputKind::kSpectrum, standard, samples, count, results, threads);
}

void BatchComparison::compareTristimulus(const double* standard, const double* samples,
                                         std::size_t count, double* results, unsigned threads) {
  m_engines->run(InputKind::kTristimulus, standard, samples, count, results, threads);
}

void BatchComparison::standardSpectrumValues(const double* standard, double* results) {
  if (standard == nullptr || results == nullptr) return;
  BatchEngine& engine = *m_engines->workers.front();
  engine.enterStandard(InputKind::kSpectrum, standard);
  engine.standardValues(results);
}

void BatchComparison::standardTristimulusValues(const double* standard, double* results) {
  if (standard == nullptr || results == nullptr) return;
  BatchEngine& engine = *m_engines->workers.front();
  engine.enterStandard(InputKind::kTristimulus, standard);
  engine.standardValues(results);
}

}  // namespace tintrate
