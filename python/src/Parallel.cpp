// The helper threads of the array functions: one pool for the process, started on first use and
// grown to the largest count a call has asked for. Its threads sleep between calls; a call wakes
// as many as it wants and waits for those that took its work.
#include "Parallel.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <system_error>
#include <vector>

namespace tintrate::python {
namespace {

class WorkerPool {
 public:
  /// Runs `work` on the calling thread and on up to `helpers` pool threads; false, having run
  /// nothing, while another call holds the pool.
  bool tryRun(std::size_t helpers, const std::function<void()>& work) {
    std::unique_lock<std::mutex> busy(m_busy, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    std::size_t woken = 0;
    {
      const std::lock_guard<std::mutex> lock(m_lock);
      grow(helpers);
      woken = std::min(helpers, m_threads.size());
      m_work = &work;
      m_wanted = woken;
      m_taken = 0;
      ++m_generation;
    }
    for (std::size_t i = 0; i < woken; ++i) m_wake.notify_one();
    work();
    std::unique_lock<std::mutex> lock(m_lock);
    m_wanted = m_taken;  // a helper not started by now has nothing left to do
    m_done.wait(lock, [this] { return m_active == 0; });
    m_work = nullptr;
    return true;
  }

 private:
  /// Starts threads until there are `count`; fewer when the system refuses more (the work is
  /// shared by whichever threads run, so fewer only take longer).
  void grow(std::size_t count) {
    while (m_threads.size() < count) {
      try {
        m_threads.emplace_back([this, seen = m_generation] { serve(seen); });
      } catch (const std::system_error&) {
        return;
      }
    }
  }

  /// A helper's life: wait for a call newer than the last one seen, take its work if it still
  /// wants helpers, report back when done.
  void serve(std::uint64_t seen) {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_wake.wait(lock, [&] { return m_generation != seen; });
      seen = m_generation;
      if (m_taken >= m_wanted) continue;
      ++m_taken;
      ++m_active;
      const std::function<void()>* work = m_work;
      lock.unlock();
      (*work)();
      lock.lock();
      if (--m_active == 0) m_done.notify_one();
    }
  }

  std::mutex m_busy;  // held by the call that owns the pool
  std::mutex m_lock;  // guards everything below
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::vector<std::thread> m_threads;
  const std::function<void()>* m_work = nullptr;
  std::uint64_t m_generation = 0;
  std::size_t m_wanted = 0;
  std::size_t m_taken = 0;
  std::size_t m_active = 0;
};

// The pool is never destroyed: its threads sleep until the process ends. A child made by fork()
// has none of the parent's threads (and may hold a copy of a locked mutex), so it starts a pool
// of its own; the parent's copy is left unused.
WorkerPool* g_pool = nullptr;

void startChildPool() { g_pool = new WorkerPool(); }

WorkerPool& pool() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_pool = new WorkerPool();
    pthread_atfork(nullptr, nullptr, startChildPool);
  });
  return *g_pool;
}

}  // namespace

void runOnThreads(std::size_t helpers, const std::function<void()>& work) {
  if (helpers == 0) {
    work();
    return;
  }
  if (pool().tryRun(helpers, work)) return;
  std::vector<std::thread> extra;
  extra.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      extra.emplace_back(std::cref(work));
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& t : extra) t.join();
}

}  // namespace tintrate::python
