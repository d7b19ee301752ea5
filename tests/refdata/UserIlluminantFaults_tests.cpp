// The user-illuminant file under injected faults and concurrency: other processes' saves, files
// that cannot be read, too many open files, a full disk, a read-only folder, writers killed in
// the middle of a save, and two writers with readers polling. Nothing saved may be lost: the
// file always reads completely, as the previous or the new version, with every slot intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/DurableFile.h"
#include "refdata/ChildProcess.h"
#include "refdata/IlluminantManager.h"
#include "refdata/TempFolder.h"
#include "refdata/WeightManager.h"

namespace tintrate {
namespace {

using testing::TempFolder;

constexpr const char* kFile = IlluminantManager::kFileName;
constexpr const char* kBackup = IlluminantManager::kBackupFileName;
const std::string kTemporaryPrefix = platform::temporaryPrefix(kFile);
constexpr unsigned long kSmallFileSystemBytes = 16 * 1024;

using Spd = std::array<double, kUserIlluminantPoints>;

Spd valuesFrom(double start) {
  Spd v{};
  for (int i = 0; i < kUserIlluminantPoints; ++i) v[static_cast<std::size_t>(i)] = start + i;
  return v;
}

UserIlluminantSlot slotOf(const std::string& name, double start) {
  return {name, valuesFrom(start)};
}

UserIlluminantSlots threeSlots(const UserIlluminantSlot& a, const UserIlluminantSlot& b,
                               const UserIlluminantSlot& c) {
  return {a, b, c};
}

/// The slots of the file in `folder`; `complete` tells whether it read completely.
UserIlluminantSlots fileSlots(const std::string& folder, bool& complete) {
  std::string image;
  UserIlluminantSlots slots{};
  complete = platform::readWholeFile(folder + kFile, image) == platform::ReadStatus::kRead;
  std::istringstream in(image);
  complete = decodeUserIlluminants(in, image.size(), slots) && complete;
  return slots;
}

void expectSlots(const UserIlluminantSlots& got, const UserIlluminantSlots& want) {
  for (std::size_t s = 0; s < want.size(); ++s) {
    EXPECT_EQ(got[s].name, want[s].name) << "slot " << s + 1;
    EXPECT_EQ(got[s].spd, want[s].spd) << "slot " << s + 1;
  }
}

void expectFile(const std::string& folder, const UserIlluminantSlots& want) {
  bool complete = false;
  const UserIlluminantSlots got = fileSlots(folder, complete);
  EXPECT_TRUE(complete) << folder << kFile << " does not read completely";
  expectSlots(got, want);
}

void set(WeightManager& host, int slot, const UserIlluminantSlot& value) {
  host.setUserIlluminant(slot, value.name, value.spd.data());
}

const UserIlluminantSlot kA = slotOf("A", 1.0), kB = slotOf("B", 2.0), kC = slotOf("C", 3.0);
const UserIlluminantSlot kNew = slotOf("new", 40.0), kOther = slotOf("other", 50.0);
const UserIlluminantSlot kEmpty{};

// ---- Versions written by the writer processes below ----------------------------------------
// Writer versions are named "w<slot>-<n>" and hold the values n, n + 1, ...; a slot of the
// starting file is "keep".

UserIlluminantSlot version(int slot, long n) {
  return slotOf("w" + std::to_string(slot) + "-" + std::to_string(n), static_cast<double>(n));
}

/// The version number of a slot: -1 for an empty slot, -2 for "keep", -3 for anything that no
/// writer wrote (a torn or mixed slot).
long versionOf(const UserIlluminantSlot& slot, int number) {
  if (slot.name.empty() && slot.spd == Spd{}) return -1;
  if (slot.name == "keep" && slot.spd == valuesFrom(7.0)) return -2;
  const std::string prefix = "w" + std::to_string(number) + "-";
  if (slot.name.rfind(prefix, 0) != 0) return -3;
  const long n = std::strtol(slot.name.c_str() + prefix.size(), nullptr, 10);
  return slot.spd == valuesFrom(static_cast<double>(n)) ? n : -3;
}

// ---- Saves merge with the file as it is now ------------------------------------------------

// Another process may have saved since this one loaded: a save replaces only the slots this
// process set, and with no file at all it writes the three slots it holds.
TEST(UserIlluminantFaults, SavesReplaceOnlyTheSlotsSetHere) {
  struct Case {
    const char* what;
    bool fileAtLoad;
    bool fileAtSave;
    UserIlluminantSlots atSave;  // the file another process left before the save
    UserIlluminantSlots expected;
  };
  const Case kCases[] = {
      {"file changed by another process", true, true, threeSlots(kA, kOther, kC),
       threeSlots(kNew, kOther, kC)},
      {"file created by another process after loading", false, true, threeSlots(kOther, kB, kC),
       threeSlots(kNew, kB, kC)},
      {"file removed after loading", true, false, {}, threeSlots(kNew, kB, kC)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    if (c.fileAtLoad) folder.write(kFile, encodeUserIlluminants(threeSlots(kA, kB, kC)));
    WeightManager host(folder.path());
    if (c.fileAtSave) {
      folder.write(kFile, encodeUserIlluminants(c.atSave));
    } else {
      std::filesystem::remove(folder.file(kFile));
    }
    set(host, 1, kNew);
    EXPECT_TRUE(host.lastSaveSucceeded());
    expectFile(folder.path(), c.expected);
    EXPECT_FALSE(folder.holdsEntryStartingWith(kTemporaryPrefix));
    EXPECT_FALSE(folder.exists(kBackup));
  }
}

// A failed save is reported, and its slot is written by the next save that succeeds.
TEST(UserIlluminantFaults, FailedSaveIsReportedAndItsSlotSavedLater) {
  TempFolder folder;
  folder.write(kFile, encodeUserIlluminants(threeSlots(kA, kB, kC)));
  WeightManager host(folder.path());
  EXPECT_FALSE(host.lastSaveSucceeded());  // nothing saved yet
  IlluminantManager* store = IlluminantManager::getInstance();
  store->setWriter([](int, const char*, std::size_t) { return false; });
  set(host, 2, kNew);
  EXPECT_FALSE(host.lastSaveSucceeded());
  store->setWriter({});
  IlluminantManager::release();
  expectFile(folder.path(), threeSlots(kA, kB, kC));
  set(host, 3, kOther);
  EXPECT_TRUE(host.lastSaveSucceeded());
  expectFile(folder.path(), threeSlots(kA, kNew, kOther));
  host.setUserIlluminant(4, "bad slot", kNew.spd.data());
  EXPECT_FALSE(host.lastSaveSucceeded());
}

// ---- Files that exist but cannot be read ----------------------------------------------------

// A file that exists but cannot be read is never replaced: the save is abandoned and reported,
// whatever the slots held in memory.
TEST(UserIlluminantFaults, AFileThatCannotBeReadIsNeverReplaced) {
  struct Case {
    const char* what;
    bool unreadableFile;  // else: a folder holds the file's name
  };
  const Case kCases[] = {{"no read permission", true}, {"a folder of that name", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string original = encodeUserIlluminants(threeSlots(kA, kB, kC));
    if (c.unreadableFile) {
      folder.write(kFile, original);
      ASSERT_EQ(::chmod(folder.file(kFile).c_str(), 0), 0);
      testing::giveToUnprivileged(folder.path());
    } else {
      std::filesystem::create_directory(folder.file(kFile));
      folder.write(std::string(kFile) + "/inside", "kept");
    }
    const std::string failure = testing::runInChild([&] {
      if (c.unreadableFile) {
        ASSERT_EQ(testing::dropPrivileges(), "");
      }
      WeightManager host(folder.path());
      set(host, 1, kNew);
      EXPECT_FALSE(host.lastSaveSucceeded());
      std::string name;
      EXPECT_NE(host.getUserIlluminant(1, name), nullptr);
      EXPECT_EQ(name, "new");  // held in memory
    });
    EXPECT_EQ(failure, "");
    ASSERT_EQ(::chmod(folder.file(kFile).c_str(), 0700), 0);
    if (c.unreadableFile) {
      EXPECT_EQ(folder.read(kFile), original);
    } else {
      EXPECT_EQ(folder.read(std::string(kFile) + "/inside"), "kept");
    }
    EXPECT_FALSE(folder.exists(kBackup));
    EXPECT_FALSE(folder.holdsEntryStartingWith(kTemporaryPrefix));
  }
}

// Under a limit on open files the load or the save may fail; no limit makes a save lose the
// slots of the file: slots 2 and 3 survive a host that could not read the file at start-up.
TEST(UserIlluminantFaults, TooManyOpenFilesLosesNoSlot) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizer runtimes open a pipe to check memory before they read an object's type; with
  // no descriptor left they report every virtual call as an invalid vptr. The normal build runs
  // this test.
  GTEST_SKIP() << "descriptor exhaustion defeats the sanitizer runtime's own checks";
#endif
  const int kExtraDescriptors[] = {0, 1, 2, 3, 4, 8};
  for (const int extra : kExtraDescriptors) {
    SCOPED_TRACE("descriptors left: " + std::to_string(extra));
    TempFolder folder;
    const std::string original = encodeUserIlluminants(threeSlots(kA, kB, kC));
    folder.write(kFile, original);
    const std::string failure = testing::runInChild([&] {
      rlimit limit{};
      ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
      const int lowestFree = ::dup(0);
      ASSERT_GE(lowestFree, 0);
      ::close(lowestFree);
      rlimit tight = limit;
      tight.rlim_cur = static_cast<rlim_t>(lowestFree + extra);
      ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
      WeightManager host(folder.path());
      set(host, 1, kNew);
      const bool saved = host.lastSaveSucceeded();
      ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
      if (extra == 0) {
        EXPECT_FALSE(saved);
      }
      if (extra >= 8) {
        EXPECT_TRUE(saved);
      }
      if (saved) {
        expectFile(folder.path(), threeSlots(kNew, kB, kC));
      } else {
        EXPECT_EQ(folder.read(kFile), original);
      }
      set(host, 2, kOther);  // with descriptors again
      EXPECT_TRUE(host.lastSaveSucceeded());
      expectFile(folder.path(), threeSlots(kNew, kOther, kC));
      EXPECT_FALSE(folder.holdsEntryStartingWith(kTemporaryPrefix));
    });
    EXPECT_EQ(failure, "");
  }
}

// ---- A full disk and a read-only folder -----------------------------------------------------

// Writes fail for want of space: the save is reported, the file stays as it was (a damaged file
// is not replaced, as its copy cannot be written either), and once there is room again the next
// save writes every slot set meanwhile and keeps the damaged file as the backup.
TEST(UserIlluminantFaults, FullDiskLeavesThePreviousFile) {
  struct Case {
    const char* what;
    bool smallFileSystem;  // else a file-size limit (EFBIG), which needs no privilege
  };
  const Case kCases[] = {{"file system full", true}, {"file size limit", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    const std::string folder = root.file("disk/");
    std::filesystem::create_directory(folder);
    const std::string failure = testing::runInChild([&] {
      if (c.smallFileSystem) {
        ASSERT_EQ(testing::enterPrivateMountNamespace(), "")
            << "a full file system cannot be made here";
        ASSERT_EQ(testing::mountSmallFileSystem(folder, kSmallFileSystemBytes), "");
      }
      const std::string filler = folder + "filler";
      rlimit unlimited{};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
      const auto makeFull = [&] {
        if (c.smallFileSystem) {
          std::FILE* out = std::fopen(filler.c_str(), "wb");
          ASSERT_NE(out, nullptr);
          const std::string block(4096, 'f');
          while (std::fwrite(block.data(), 1, block.size(), out) == block.size()) {
          }
          std::fclose(out);
        } else {
          ::signal(SIGXFSZ, SIG_IGN);
          rlimit tiny = unlimited;
          tiny.rlim_cur = 1000;  // bytes: less than one file image
          ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        }
      };
      const auto makeRoom = [&] {
        if (c.smallFileSystem) {
          ASSERT_EQ(::unlink(filler.c_str()), 0);
        } else {
          ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        }
      };

      WeightManager host(folder);
      set(host, 1, kA);
      ASSERT_TRUE(host.lastSaveSucceeded());
      makeFull();
      set(host, 2, kB);
      EXPECT_FALSE(host.lastSaveSucceeded());
      expectFile(folder, threeSlots(kA, kEmpty, kEmpty));
      makeRoom();

      // A damaged file (trailing bytes), then the disk full again.
      const std::string damaged = encodeUserIlluminants(threeSlots(kA, kEmpty, kEmpty)) + "xx";
      {
        std::FILE* out = std::fopen((folder + kFile).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(damaged.data(), 1, damaged.size(), out);
        std::fclose(out);
      }
      makeFull();
      set(host, 2, kB);
      EXPECT_FALSE(host.lastSaveSucceeded());
      {
        std::string now;
        EXPECT_EQ(platform::readWholeFile(folder + kFile, now), platform::ReadStatus::kRead);
        EXPECT_EQ(now, damaged);
      }
      makeRoom();
      set(host, 3, kC);
      EXPECT_TRUE(host.lastSaveSucceeded());
      expectFile(folder, threeSlots(kA, kB, kC));
      std::string backup;
      EXPECT_EQ(platform::readWholeFile(folder + kBackup, backup), platform::ReadStatus::kRead);
      EXPECT_EQ(backup, damaged);
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_NE(entry.path().filename().string().rfind(kTemporaryPrefix, 0), 0u)
            << "left behind: " << entry.path();
      }
    });
    EXPECT_EQ(failure, "");
  }
}

// A folder where nothing can be created: the save is reported and the file stays as it was.
TEST(UserIlluminantFaults, ReadOnlyFolderKeepsTheFile) {
  struct Case {
    const char* what;
    bool readOnlyMount;  // else a folder without write permission for the process
  };
  const Case kCases[] = {{"read-only file system", true}, {"no write permission", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string original = encodeUserIlluminants(threeSlots(kA, kB, kC));
    folder.write(kFile, original);
    if (!c.readOnlyMount) {
      testing::giveToUnprivileged(folder.path());
      ASSERT_EQ(::chmod(folder.path().c_str(), 0500), 0);
    }
    const std::string failure = testing::runInChild([&] {
      if (c.readOnlyMount) {
        ASSERT_EQ(testing::enterPrivateMountNamespace(), "")
            << "a read-only folder cannot be made here";
        ASSERT_EQ(testing::makeReadOnly(folder.path()), "");
      } else {
        ASSERT_EQ(testing::dropPrivileges(), "");
      }
      ASSERT_NE(::access(folder.path().c_str(), W_OK), 0) << "the folder is still writable";
      WeightManager host(folder.path());
      set(host, 2, kNew);
      EXPECT_FALSE(host.lastSaveSucceeded());
      std::string name;
      host.getUserIlluminant(2, name);
      EXPECT_EQ(name, "new");
      host.getUserIlluminant(3, name);
      EXPECT_EQ(name, "C");  // loaded
    });
    EXPECT_EQ(failure, "");
    ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
    EXPECT_EQ(folder.read(kFile), original);
  }
}

// ---- Crashes and concurrency ----------------------------------------------------------------

// A writer killed at random moments while it saves over and over: the file always reads
// completely, and no slot ever goes back to an older version or to empty.
TEST(UserIlluminantFaults, KilledWhileSavingLeavesACompleteFile) {
  constexpr int kRounds = 25;
  constexpr int kLongestRunMicroseconds = 20000;
  constexpr long kVersionsPerRound = 1000000;
  TempFolder folder;
  std::random_device seed;
  const unsigned seedValue = seed();
  SCOPED_TRACE("seed " + std::to_string(seedValue));
  std::mt19937 random(seedValue);
  std::uniform_int_distribution<int> runFor(0, kLongestRunMicroseconds);
  std::array<long, kUserIlluminantSlots> seen{-1, -1, -1};
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t writer = testing::startChild([&] {
      WeightManager host(folder.path());
      for (long i = 0;; ++i) {
        const int slot = static_cast<int>(i % kUserIlluminantSlots) + 1;
        set(host, slot, version(slot, round * kVersionsPerRound + i));
      }
    });
    ::usleep(static_cast<useconds_t>(runFor(random)));
    ::kill(writer, SIGKILL);
    EXPECT_EQ(testing::waitChild(writer), "child killed by signal " + std::to_string(SIGKILL));
    if (!folder.exists(kFile)) {
      EXPECT_EQ(seen, (std::array<long, kUserIlluminantSlots>{-1, -1, -1}));
      continue;  // killed before its first save
    }
    bool complete = false;
    const UserIlluminantSlots slots = fileSlots(folder.path(), complete);
    ASSERT_TRUE(complete);
    for (int s = 0; s < kUserIlluminantSlots; ++s) {
      const long v = versionOf(slots[static_cast<std::size_t>(s)], s + 1);
      ASSERT_GE(v, seen[static_cast<std::size_t>(s)]) << "slot " << s + 1 << " lost its value";
      seen[static_cast<std::size_t>(s)] = v;
    }
  }
  // The next save removes what killed writers left behind.
  WeightManager host(folder.path());
  set(host, 1, kNew);
  EXPECT_TRUE(host.lastSaveSucceeded());
  EXPECT_FALSE(folder.holdsEntryStartingWith(kTemporaryPrefix));
}

// Two processes save their own slot over and over while this one polls the file and starts
// hosts on it: the file is never missing, empty or torn, no slot goes back to an older version,
// and the final file holds each writer's last slot and the slot neither of them set.
TEST(UserIlluminantFaults, ConcurrentWritersAndPollingReaders) {
  constexpr long kSaves = 150;
  constexpr int kPollsPerHost = 10;
  const int kWriterSlots[] = {1, 2};
  TempFolder folder;
  const UserIlluminantSlot keep = slotOf("keep", 7.0);
  folder.write(kFile, encodeUserIlluminants(threeSlots(kEmpty, kEmpty, keep)));

  std::vector<pid_t> writers;
  for (const int slot : kWriterSlots) {
    writers.push_back(testing::startChild([&folder, slot] {
      WeightManager host(folder.path());
      for (long i = 0; i < kSaves; ++i) {
        set(host, slot, version(slot, i));
        ASSERT_TRUE(host.lastSaveSucceeded()) << "save " << i;
      }
    }));
  }

  std::array<long, kUserIlluminantSlots> seen{-1, -1, -2};
  const auto checkSlots = [&](const UserIlluminantSlots& slots, const char* reader) {
    for (int s = 0; s < kUserIlluminantSlots; ++s) {
      const long v = versionOf(slots[static_cast<std::size_t>(s)], s + 1);
      EXPECT_NE(v, -3) << reader << ": slot " << s + 1 << " is torn";
      EXPECT_GE(v, seen[static_cast<std::size_t>(s)]) << reader << ": slot " << s + 1;
      if (v > seen[static_cast<std::size_t>(s)]) seen[static_cast<std::size_t>(s)] = v;
    }
  };
  int running = static_cast<int>(writers.size());
  for (int poll = 0; running > 0 && !::testing::Test::HasFailure(); ++poll) {
    std::string image;
    ASSERT_EQ(platform::readWholeFile(folder.file(kFile), image), platform::ReadStatus::kRead);
    ASSERT_FALSE(image.empty());
    UserIlluminantSlots slots{};
    std::istringstream in(image);
    ASSERT_TRUE(decodeUserIlluminants(in, image.size(), slots)) << "torn file";
    checkSlots(slots, "reader");
    if (poll % kPollsPerHost == 0) {  // a host starting now
      ASSERT_EQ(IlluminantManager::referenceCount(), 0);
      WeightManager host(folder.path());
      UserIlluminantSlots loaded{};
      for (int s = 0; s < kUserIlluminantSlots; ++s) {
        const double* spd = host.getUserIlluminant(s + 1, loaded[static_cast<std::size_t>(s)].name);
        std::copy(spd, spd + kUserIlluminantPoints,
                  loaded[static_cast<std::size_t>(s)].spd.begin());
      }
      checkSlots(loaded, "starting host");
    }
    running = 0;
    for (pid_t& pid : writers) {
      if (pid <= 0) continue;
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == 0) {
        ++running;
        continue;
      }
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
      pid = 0;
    }
  }
  for (const pid_t pid : writers) {
    if (pid > 0) {
      EXPECT_EQ(testing::waitChild(pid), "");
    }
  }
  expectFile(folder.path(), threeSlots(version(1, kSaves - 1), version(2, kSaves - 1), keep));
  EXPECT_FALSE(folder.holdsEntryStartingWith(kTemporaryPrefix));
}

}  // namespace
}  // namespace tintrate
