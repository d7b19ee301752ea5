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
#include "platform/HostFolder.h"

namespace tintrate {

namespace {

// Samples a worker takes at a time: large enough that taking one costs nothing beside its
// computation, small enough that a block of a few thousand samples makes many runs.
constexpr std::size_t kRunLength = 32;

// Helper threads kept between calls. run(helpers, job) runs job(1) .. job(helpers) on helper
// threads and job(0) on the calling thread, and returns when all have returned.
class HelperThreads {
 public:
  HelperThreads() = default;
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;
  ~HelperThreads() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
  }

  /// When no more threads can be started, fewer helpers take part than asked for: the job must
  /// not count on all of them (the runs of a block go to whichever workers come for them).
  void run(std::size_t helpers, const std::function<void(std::size_t)>& job) {
    while (m_threads.size() < helpers) {
      try {
        const std::size_t index = m_threads.size() + 1;
        m_threads.emplace_back([this, index] { serve(index); });
      } catch (const std::exception&) {
        break;  // no more threads: the ones there are take the work
      }
    }
    helpers = std::min(helpers, m_threads.size());
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_job = &job;
      m_taking = helpers;
      m_running = helpers;
      ++m_generation;
    }
    if (helpers > 0) m_wake.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_running == 0; });
    m_job = nullptr;
  }

 private:
  // Helper `index` (1, 2, ...): runs each job it takes part in, then waits for the next.
  void serve(std::size_t index) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
      if (m_stop) return;
      seen = m_generation;
      if (index > m_taking) continue;
      const std::function<void(std::size_t)>& job = *m_job;
      lock.unlock();
      job(index);
      lock.lock();
      if (--m_running == 0) m_finished.notify_one();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_finished;
  std::vector<std::thread> m_threads;
  const std::function<void(std::size_t)>* m_job = nullptr;
  std::uint64_t m_generation = 0;  ///< moves on with every job
  std::size_t m_taking = 0;        ///< helpers 1 .. m_taking take part in the current job
  std::size_t m_running = 0;       ///< of those, the ones that have not returned yet
  bool m_stop = false;
};

// The helper threads of one process. A child made by fork() has none of its parent's threads,
// and its copy of their mutex may be held by a thread that does not exist there: the child
// leaves the copy untouched (never joined, never destroyed) and starts helpers of its own.
class ProcessHelpers {
 public:
  ~ProcessHelpers() {
    if (m_owner != ::getpid()) (void)m_threads.release();
  }
  HelperThreads& get() {
    if (m_owner != ::getpid()) {
      (void)m_threads.release();
      m_threads = std::make_unique<HelperThreads>();
      m_owner = ::getpid();
    }
    return *m_threads;
  }

 private:
  std::unique_ptr<HelperThreads> m_threads = std::make_unique<HelperThreads>();
  pid_t m_owner = ::getpid();
};

}  // namespace

using batch::BatchEngine;
using batch::InputKind;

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
