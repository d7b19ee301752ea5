// Helper threads kept between calls: every task of a call runs once, whatever the number of
// helpers and tasks, call after call (a helper that wakes late must not run a task of a later
// call with an earlier call's function).
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/HelperThreads.h"

namespace {

TEST(TaskThreadsTest, EveryTaskOfEveryCallRunsOnce) {
  tintrate::platform::TaskThreads threads;
  struct Case {
    std::size_t helpers;
    std::size_t tasks;
  };
  const Case kCases[] = {{0, 5}, {1, 1}, {3, 0}, {3, 2}, {3, 64}, {8, 3}, {16, 41}};
  for (int round = 0; round < 200; ++round) {
    for (const Case& c : kCases) {
      // A fresh counter and function per call: a task run twice, skipped, or run with the
      // function of another call shows here.
      auto runs = std::make_unique<std::atomic<int>[]>(c.tasks + 1);
      const std::function<void(std::size_t)> task = [&runs](std::size_t i) {
        runs[i].fetch_add(1, std::memory_order_relaxed);
      };
      threads.run(c.helpers, c.tasks, task);
      for (std::size_t i = 0; i < c.tasks; ++i) {
        ASSERT_EQ(runs[i].load(), 1) << c.helpers << " helpers, task " << i << " of " << c.tasks;
      }
      ASSERT_EQ(runs[c.tasks].load(), 0) << "a task beyond the count ran";
    }
  }
}

}  // namespace
