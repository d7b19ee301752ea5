// Forked child processes for tests that need a process of their own: faults injected through
// resource limits, dropped privileges or a private mount namespace, concurrent writers, crashes
// and hangs that must fail one test instead of the whole test program; and threads released
// together for races on first use.
//
// A child runs a body that may use gtest assertions (their messages reach the test output); it
// exits 0 when the body added no failure and 1 otherwise. A watchdog (alarm) ends a child that is
// still running after many seconds: it detects a hang, it does not measure speed.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tintrate::testing {

/// Seconds after which a child counts as hung.
inline constexpr unsigned kHangSeconds = 60;
/// The unprivileged user and group a root child becomes.
inline constexpr uid_t kNobody = 65534;

/// Forks a child that runs `body` and exits with 0 (no failure in the body) or 1.
inline pid_t startChild(const std::function<void()>& body, unsigned hangSeconds = kHangSeconds) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::alarm(hangSeconds);
  int status = 1;
  try {
    // Only the failures of this child count, not those the test had before the fork.
    const ::testing::TestResult* result =
        ::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int before = result->total_part_count();
    body();
    status = 0;
    for (int i = before; i < result->total_part_count(); ++i) {
      if (result->GetTestPartResult(i).failed()) status = 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "child: exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "child: unknown exception\n");
  }
  std::fflush(nullptr);
  ::_exit(status);
}

/// Waits for a child; empty when it exited with status 0, otherwise how it ended.
inline std::string waitChild(pid_t pid, unsigned hangSeconds = kHangSeconds) {
  if (pid < 0) return "fork failed: " + std::string(std::strerror(errno));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return "waitpid failed: " + std::string(std::strerror(errno));
  }
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status) == 0
               ? ""
               : "child exited with status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    return "child still running after " + std::to_string(hangSeconds) + " s: it hangs";
  }
  if (WIFSIGNALED(status)) return "child killed by signal " + std::to_string(WTERMSIG(status));
  return "child ended in an unknown way";
}

/// Runs `body` in a child and waits for it; empty when the child passed.
inline std::string runInChild(const std::function<void()>& body,
                              unsigned hangSeconds = kHangSeconds) {
  return waitChild(startChild(body, hangSeconds), hangSeconds);
}

/// Gives `path` to the user a root child becomes by dropPrivileges(); nothing for other users.
inline void giveToUnprivileged(const std::string& path) {
  if (::geteuid() == 0 && ::chown(path.c_str(), kNobody, kNobody) != 0) {
    ADD_FAILURE() << "chown " << path << ": " << std::strerror(errno);
  }
}

/// Makes this (child) process subject to file permissions: root becomes nobody, any other user
/// already is. Empty on success, otherwise why not.
inline std::string dropPrivileges() {
  if (::geteuid() != 0) return "";
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    return "cannot become user nobody: " + std::string(std::strerror(errno));
  }
  return "";
}

namespace detail {
inline bool writeText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}
}  // namespace detail

/// Enters a private mount namespace: as root directly, as another user through a user namespace
/// in which it is root. Mounts made afterwards are seen by this process only. Empty on success.
inline std::string enterPrivateMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return "unshare of the mount namespace: " + std::string(std::strerror(errno));
    }
    if (!detail::writeText("/proc/self/setgroups", "deny") ||
        !detail::writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !detail::writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return "user namespace identity maps: " + std::string(std::strerror(errno));
    }
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return "private mount propagation: " + std::string(std::strerror(errno));
  }
  return "";
}

/// In a private mount namespace: a tmpfs of `bytes` on `folder`. Empty on success.
inline std::string mountSmallFileSystem(const std::string& folder, unsigned long bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("tintrate-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return "mount tmpfs on " + folder + ": " + std::strerror(errno);
  }
  return "";
}

/// In a private mount namespace: `folder` becomes a read-only view of itself. Empty on success.
inline std::string makeReadOnly(const std::string& folder) {
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return "read-only bind mount of " + folder + ": " + std::strerror(errno);
  }
  return "";
}

/// Runs `call` on `threads` threads released together, so that their first calls overlap, and
/// returns each thread's result.
template <typename F>
auto runTogether(int threads, F call) -> std::vector<decltype(call())> {
  std::atomic<int> waiting{threads};
  std::vector<decltype(call())> results(static_cast<std::size_t>(threads));
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      results[static_cast<std::size_t>(t)] = call();
    });
  }
  for (std::thread& thread : running) thread.join();
  return results;
}

}  // namespace tintrate::testing
