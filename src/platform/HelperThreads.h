// Helper threads kept between calls, and their owner in one process (fork-safe). Threads come
// from std::thread: the library depends on the C++ standard library only.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// Helper threads kept between calls that take part in a call's tasks as they come:
// run(helpers, count, task) runs task(0) .. task(count - 1), each once, on the calling thread and
// up to `helpers` helper threads, and returns once every task has returned. The tasks are taken
// from a shared counter and the calling thread takes them too, so a helper that the system runs
// late (a busy machine) finds the call over and takes none: a call waits for the tasks under
// way, never for a helper to wake up.
class TaskThreads {
 public:
  TaskThreads() = default;
  TaskThreads(const TaskThreads&) = delete;
  TaskThreads& operator=(const TaskThreads&) = delete;
  ~TaskThreads() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
  }

  /// When no more threads can be started, fewer helpers take part than asked for.
  void run(std::size_t helpers, std::size_t count, const std::function<void(std::size_t)>& task) {
    while (m_threads.size() < helpers) {
      try {
        m_threads.emplace_back([this] { serve(); });
      } catch (const std::exception&) {
        break;  // no more threads: the ones there are take the work
      }
    }
    helpers = std::min({helpers, m_threads.size(), count == 0 ? 0 : count - 1});
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_task = &task;
      m_count = count;
      m_next.store(0, std::memory_order_relaxed);
      m_wanted = helpers;
      ++m_generation;
    }
    for (std::size_t h = 0; h < helpers; ++h) m_wake.notify_one();
    take(task, count);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_task = nullptr;  // every task is taken: no helper joins any more
    m_finished.wait(lock, [this] { return m_active == 0; });
  }

 private:
  void take(const std::function<void(std::size_t)>& task, std::size_t count) {
    for (std::size_t i = m_next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = m_next.fetch_add(1, std::memory_order_relaxed)) {
      task(i);
    }
  }
  void serve() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [&] { return m_stop || (m_generation != seen && m_wanted > 0); });
      if (m_stop) return;
      seen = m_generation;
      --m_wanted;
      if (m_task == nullptr) continue;  // woken after the call's tasks were all taken
      ++m_active;
      const std::function<void(std::size_t)>& task = *m_task;
      const std::size_t count = m_count;
      lock.unlock();
      take(task, count);
      lock.lock();
      if (--m_active == 0) m_finished.notify_one();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_finished;
  std::vector<std::thread> m_threads;
  const std::function<void(std::size_t)>* m_task = nullptr;  ///< null once every task is taken
  std::size_t m_count = 0;                                   ///< tasks of the current call
  std::atomic<std::size_t> m_next{0};                        ///< the next task to take
  std::size_t m_active = 0;        ///< helpers taking tasks of the current call
  std::size_t m_wanted = 0;        ///< helpers still to wake for the current call
  std::uint64_t m_generation = 0;  ///< moves on with every call
  bool m_stop = false;
};

// The helper threads of one process. A child made by fork() has none of its parent's threads,
// and its copy of their mutex may be held by a thread that does not exist there: the child
// leaves the copy untouched (never joined, never destroyed) and starts helpers of its own.
template <typename Threads>
class ProcessThreads {
 public:
  ~ProcessThreads() {
    if (m_owner != ::getpid()) (void)m_threads.release();
  }
  Threads& get() {
    if (m_owner != ::getpid()) {
      (void)m_threads.release();
      m_threads = std::make_unique<Threads>();
      m_owner = ::getpid();
    }
    return *m_threads;
  }

 private:
  std::unique_ptr<Threads> m_threads = std::make_unique<Threads>();
  pid_t m_owner = ::getpid();
};

using ProcessHelpers = ProcessThreads<HelperThreads>;
using ProcessTaskThreads = ProcessThreads<TaskThreads>;

}  // namespace tintrate::platform
