// The processors this process may run on.
#pragma once

namespace tintrate::platform {

/// The processors the process may run on (its CPU affinity on Linux, as `taskset` or a cgroup's
/// cpuset sets it; elsewhere the machine's hardware threads); at least 1.
unsigned availableCores();

}  // namespace tintrate::platform
