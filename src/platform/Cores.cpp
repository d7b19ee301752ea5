/*
 * Counts the processors in the process's affinity mask on Linux; elsewhere, or if that fails, asks
 * the standard library, whose 0 for "unknown" becomes 1.
 */
#include "platform/Cores.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tintrate::platform {

unsigned availableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace tintrate::platform
