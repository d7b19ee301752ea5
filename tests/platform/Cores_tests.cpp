#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

#include "platform/Cores.h"
#include "tintrate/BatchComparison.h"

namespace tintrate::platform {
namespace {

// Runs on a thread of its own, so that narrowing its affinity leaves the other tests alone.
// With the process confined to fewer processors than the machine has (taskset, a container's
// cpuset), the default thread count follows the confinement instead of the machine's count.
TEST(Cores, FollowTheAffinityOfTheCallingThread) {
  std::thread([] {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(availableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(availableCores(), 1u);
    EXPECT_EQ(BatchComparison::defaultThreadCount(), 1u);
  }).join();
  EXPECT_GE(availableCores(), 1u);
}

}  // namespace
}  // namespace tintrate::platform
