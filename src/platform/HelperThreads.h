// Helper threads kept between calls, and their owner in one process (fork-safe). Threads come
// from std::thread: the library depends on the C++ standard library only.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tintrate::platform {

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

}  // namespace tintrate::platform
