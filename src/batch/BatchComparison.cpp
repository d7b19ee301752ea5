// BatchComparison: splits a block of samples into runs of kRunLength consecutive samples that the
// worker threads take in turn from a shared counter. Each worker runs its own BatchEngine and
// writes only the rows of the runs it took, so the rows come out in sample order without any
// locking.
//
// Threads come from std::thread: the library depends on the C++ standard library only. They are
// started when a call first needs them and kept, waiting, until the comparison is destroyed:
// starting and joining a thread costs about 0.1 ms on a virtual machine, as much as a worker's
// share of a block of a few thousand samples. Every sample runs the same items, but a busy
// machine stops some threads for a while: with runs taken as they come, the threads that run
// take the work of those that do not, instead of the whole block waiting for the slowest fixed
// range.
#include "tintrate/BatchComparison.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "batch/BatchEngine.h"
#include "platform/Cores.h"
#include "platform/HelperThreads.h"
#include "platform/HostFolder.h"

namespace tintrate {

namespace {

// Samples a worker takes at a time: large enough that taking one costs nothing beside its
// computation, small enough that a block of a few thousand samples makes many runs.
constexpr std::size_t kRunLength = 32;

}  // namespace

using batch::BatchEngine;
using batch::InputKind;
using platform::ProcessHelpers;

struct BatchComparison::Engines {
  BatchSettings settings;
  batch::BatchReference reference;
  std::vector<std::unique_ptr<BatchEngine>> workers;
  // Last, so that its threads are joined before the engines they use go.
  ProcessHelpers helpers;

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
  const std::size_t runs = (count + kRunLength - 1) / kRunLength;
  // No more workers than runs: a thread that would find none is not started.
  const std::size_t workerCount = std::max<std::size_t>(1, std::min(wanted, runs));
  ensure(workerCount);
  const std::size_t points = batch::pointsOf(kind);
  const std::size_t columns = settings.items.size();
  std::atomic<std::size_t> nextRun{0};
  const auto work = [&](std::size_t w) {
    BatchEngine& engine = *workers[w];
    engine.enterStandard(kind, standard);
    for (std::size_t run = nextRun.fetch_add(1, std::memory_order_relaxed); run < runs;
         run = nextRun.fetch_add(1, std::memory_order_relaxed)) {
      const std::size_t first = run * kRunLength;
      const std::size_t n = std::min(kRunLength, count - first);
      engine.compare(kind, samples + first * points, n, results + first * columns);
    }
  };
  // Worker 0 runs on the calling thread; without helpers it takes every run.
  if (workerCount == 1) {
    work(0);  // no helpers: nothing to start, wake or wait for
    return;
  }
  helpers.get().run(workerCount - 1, work);
}

BatchComparison::BatchComparison(const BatchSettings& settings)
    : m_engines(std::make_unique<Engines>()) {
  m_engines->settings = settings;
  m_engines->reference = batch::readBatchReference(
      settings.folder.empty() ? platform::hostExecutableFolder() : settings.folder);
  m_engines->ensure(1);
}

BatchComparison::~BatchComparison() = default;

unsigned BatchComparison::defaultThreadCount() { return platform::availableCores(); }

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
