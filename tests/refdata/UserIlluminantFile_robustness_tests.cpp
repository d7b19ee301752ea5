// Damaged user-illuminant files and failing saves: the loader keeps every slot it could read
// completely, allocates nothing a length field claims beyond the file, and a save that fails
// leaves the previous file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DurableFile.h"
#include "refdata/ChildProcess.h"
#include "refdata/IlluminantManager.h"
#include "refdata/TempFolder.h"
#include "refdata/WeightManager.h"

// ---- Allocation probe ----------------------------------------------------------------------
// The program's operator new records the largest single request while a probe is armed. Only the
// plain forms are replaced; they forward to malloc and free and are never inlined, so that a
// memory checker that replaces them replaces new and delete alike (the probe then sees nothing
// and the checks that need it are left out).
namespace {
std::atomic<bool> g_probeArmed{false};
std::atomic<std::size_t> g_largestRequest{0};

void* allocate(std::size_t size) {
  if (g_probeArmed.load(std::memory_order_relaxed)) {
    std::size_t seen = g_largestRequest.load(std::memory_order_relaxed);
    while (size > seen && !g_largestRequest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) { return allocate(size); }
[[gnu::noinline]] void* operator new[](std::size_t size) { return allocate(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tintrate {
namespace {

using testing::TempFolder;

constexpr const char* kFile = IlluminantManager::kFileName;
constexpr const char* kBackup = IlluminantManager::kBackupFileName;
constexpr std::size_t kSpdBytes = 8 * kUserIlluminantPoints;

/// Largest single allocation while `run` executes.
template <typename F>
std::size_t largestAllocation(F&& run) {
  g_largestRequest = 0;
  g_probeArmed = true;
  run();
  g_probeArmed = false;
  return g_largestRequest;
}

/// `prefix` followed by `value` in `bytes` little-endian bytes.
std::string littleEndian(std::uint64_t value, int bytes, std::string out = "") {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

std::array<double, kUserIlluminantPoints> ramp(double start) {
  std::array<double, kUserIlluminantPoints> v{};
  for (int i = 0; i < kUserIlluminantPoints; ++i) v[static_cast<std::size_t>(i)] = start + i;
  return v;
}

std::string spdBytes(const std::array<double, kUserIlluminantPoints>& spd) {
  std::string out;
  for (double v : spd) out += littleEndian(std::bit_cast<std::uint64_t>(v), 8);
  return out;
}

/// A UTF-16 LE name behind the FF FE FF marker, with the shortest length field for `units`.
std::string utf16Field(const std::u16string& name) {
  std::string out = "\xFF\xFE\xFF";
  const std::size_t units = name.size();
  out += units < 255 ? littleEndian(units, 1) : littleEndian(units, 2, "\xFF");
  for (char16_t u : name) out += littleEndian(u, 2);
  return out;
}

UserIlluminantSlots decode(const std::string& bytes, bool* complete = nullptr) {
  std::istringstream in(bytes);
  UserIlluminantSlots slots;
  const bool all = decodeUserIlluminants(in, bytes.size(), slots);
  if (complete != nullptr) *complete = all;
  return slots;
}

void expectEmpty(const UserIlluminantSlot& slot) {
  EXPECT_EQ(slot.name, "");
  for (double v : slot.spd) EXPECT_EQ(v, 0.0);
}

// A file cut after any number of bytes: exactly the slots that end before the cut are kept.
TEST(UserIlluminantFileRobustness, TruncatedAtEveryByteKeepsTheCompleteSlots) {
  UserIlluminantSlots slots;
  slots[0] = {"one", ramp(1.0)};
  slots[1] = {std::string(300, 'n'), ramp(2.0)};  // 3-byte length field
  slots[2] = {"", ramp(3.0)};
  const std::string file = encodeUserIlluminants(slots);
  const std::size_t ends[] = {1 + 3 + kSpdBytes, 1 + 3 + kSpdBytes + 3 + 300 + kSpdBytes,
                              file.size()};
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    SCOPED_TRACE(cut);
    bool complete = false;
    const UserIlluminantSlots read = decode(file.substr(0, cut), &complete);
    EXPECT_EQ(complete, cut == file.size());
    for (std::size_t s = 0; s < 3; ++s) {
      if (cut >= ends[s]) {
        EXPECT_EQ(read[s].name, slots[s].name);
        EXPECT_EQ(read[s].spd, slots[s].spd);
      } else {
        expectEmpty(read[s]);
      }
    }
    if (::testing::Test::HasFailure()) break;  // one cut is enough to show the fault
  }
}

// A length field larger than what remains ends the reading; no allocation comes near its size.
TEST(UserIlluminantFileRobustness, LengthFieldsBeyondTheFileAllocateNothing) {
  UserIlluminantSlots first;
  first[0] = {"kept", ramp(1.0)};
  const std::string slot1 = encodeUserIlluminants(first).substr(0, 1 + 4 + kSpdBytes);
  const std::string tail(700, 'a');
  struct Case {
    const char* what;
    std::string lengthField;
  };
  const Case kCases[] = {
      {"4 GiB narrow", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
      {"32-bit 0x80000000", littleEndian(0x80000000u, 4, "\xFF\xFF\xFF")},
      {"4 Gi UTF-16 units (8 GiB)", "\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
      {"16-bit 65533", littleEndian(65533, 2, "\xFF")},
      {"UTF-16 16-bit 65533", littleEndian(65533, 2, "\xFF\xFE\xFF\xFF")},
      {"one byte, past the end", "\xFE"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string file = slot1 + c.lengthField + tail;
    std::istringstream in(file);
    UserIlluminantSlots read;
    bool complete = true;
    const std::size_t largest =
        largestAllocation([&] { complete = decodeUserIlluminants(in, file.size(), read); });
    EXPECT_FALSE(complete);
    EXPECT_EQ(read[0].name, "kept");
    expectEmpty(read[1]);
    expectEmpty(read[2]);
    if (largest == 0) continue;     // operator new is replaced by a memory checker
    EXPECT_GE(largest, kSpdBytes);  // the probe saw slot 1's values being read
    EXPECT_LE(largest, 2 * file.size());
  }
}

// UTF-16 names of odd unit counts, of 255 units (16-bit length), with surrogates at the edges.
TEST(UserIlluminantFileRobustness, Utf16NamesOfOddLengths) {
  struct Case {
    const char* what;
    std::u16string name;
    std::string utf8;
  };
  const Case kCases[] = {
      {"one unit", u"A", "A"},
      {"three units, two and three UTF-8 bytes", u"\u00e9\u4e2dZ",
       "\xC3\xA9\xE4\xB8\xAD"
       "Z"},
      {"255 units", std::u16string(255, u'x'), std::string(255, 'x')},
      {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"high surrogate last", u"ab\xD83D", "ab\xEF\xBF\xBD"},
      {"low surrogate first", u"\xDE00z", "\xEF\xBF\xBDz"},
      {"two high surrogates", u"\xD83D\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"NUL unit inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    UserIlluminantSlots others;
    others[1] = {"second", ramp(2.0)};
    const std::string rest = encodeUserIlluminants(others).substr(1 + kSpdBytes);
    const std::string file = utf16Field(c.name) + spdBytes(ramp(1.0)) + rest;

    TempFolder folder;
    folder.write(kFile, file);
    WeightManager manager(folder.path());
    std::string name;
    const double* spd = manager.getUserIlluminant(1, name);
    ASSERT_NE(spd, nullptr);
    EXPECT_EQ(name, c.utf8);
    EXPECT_EQ(spd[84], 85.0);
    EXPECT_EQ(manager.getUserIlluminant(2, name)[0], 2.0);
    EXPECT_EQ(name, "second");

    // Saved narrow, and read back unchanged.
    manager.setUserIlluminant(3, "third", spd);
    bool complete = false;
    const UserIlluminantSlots back = decode(folder.read(kFile), &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(back[0].name, c.utf8);
    EXPECT_EQ(back[2].name, "third");
  }
}

// Saving where nothing can be written: false, the slot changed in memory, no file appears and
// an existing file stays as it was.
TEST(UserIlluminantFileRobustness, SaveWhereNothingCanBeWritten) {
  const std::array<double, kUserIlluminantPoints> values = ramp(10.0);
  struct Case {
    const char* what;
    int setup;  // 0 missing folder, 1 the folder is a file, 2 read-only folder, 3 file is a folder
  };
  const Case kCases[] = {{"folder does not exist", 0},
                         {"folder is a regular file", 1},
                         {"read-only folder", 2},
                         {"UserIlluminant is a folder", 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    std::string folder = root.path();
    if (c.setup == 0) folder = root.file("missing/");
    if (c.setup == 1) {
      root.write("plain", "x");
      folder = root.file("plain/");
    }
    if (c.setup == 3) std::filesystem::create_directory(root.file(kFile));

    WeightManager manager(folder);
    if (c.setup == 2) {
      manager.setUserIlluminant(1, "before", values.data());
      ASSERT_TRUE(root.exists(kFile));
      testing::giveToUnprivileged(root.path());
      std::filesystem::permissions(
          root.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    const std::string before = c.setup == 2 ? root.read(kFile) : "";

    const auto attempt = [&] {
      manager.setUserIlluminant(2, "after", values.data());
      IlluminantManager* store = IlluminantManager::getInstance();
      EXPECT_FALSE(store->save());
      IlluminantManager::release();

      std::string name;
      EXPECT_EQ(manager.getUserIlluminant(2, name)[0], 10.0);
      EXPECT_EQ(name, "after");
    };
    if (c.setup == 2) {  // as a user bound by the folder's permissions, even under root
      const std::string ended = testing::runInChild([&] {
                  ASSERT_EQ(testing::dropPrivileges(), "");
                  ASSERT_NE(::access(root.path().c_str(), W_OK), 0);
                  attempt();
                });
      EXPECT_EQ(ended, "");
    } else {
      attempt();
    }
    if (c.setup == 2) {
      std::filesystem::permissions(root.path(), std::filesystem::perms::owner_all);
      EXPECT_EQ(root.read(kFile), before);
      EXPECT_FALSE(root.holdsEntryStartingWith(std::string(kFile) + ".tmp"));
    }
    if (c.setup == 3) {
      EXPECT_TRUE(std::filesystem::is_directory(root.file(kFile)));
    }
    if (c.setup == 0) {
      EXPECT_FALSE(std::filesystem::exists(folder));
    }
  }
}

// A save interrupted at any point leaves the previous file: a new store (as in a new process)
// reads the values of the last complete save. After an incomplete load, the file read is kept as
// the backup even when the save that follows fails.
TEST(UserIlluminantFileRobustness, InterruptedSavesLeaveThePreviousFile) {
  const std::array<double, kUserIlluminantPoints> kept = ramp(1.0), lost = ramp(2.0);
  struct Case {
    const char* what;
    std::size_t bytesWritten;
    bool startIncomplete;
  };
  const Case kCases[] = {
      {"before the first byte", 0, false},    {"inside slot 1's length field", 1, false},
      {"inside slot 1's values", 300, false}, {"at the end of slot 1", 1 + 4 + kSpdBytes, false},
      {"one byte short", 2050, false},        {"after an incomplete load", 700, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::string previous;
    {
      if (c.startIncomplete) folder.write(kFile, std::string(500, '\x03'));
      WeightManager manager(folder.path());
      if (!c.startIncomplete) manager.setUserIlluminant(1, "kept", kept.data());
      previous = folder.read(kFile);

      IlluminantManager* store = IlluminantManager::getInstance();
      store->setWriter([&c](int fd, const char* data, std::size_t size) {
        platform::writeAll(fd, data, std::min(size, c.bytesWritten));
        return false;
      });
      manager.setUserIlluminant(1, "lost", lost.data());
      store->setWriter({});
      IlluminantManager::release();

      EXPECT_EQ(folder.read(kFile), previous);
      EXPECT_FALSE(folder.holdsEntryStartingWith(std::string(kFile) + ".tmp"));
      if (c.startIncomplete) {
        EXPECT_EQ(folder.read(kBackup), previous);
      } else {
        EXPECT_FALSE(folder.exists(kBackup));
      }
    }
    ASSERT_EQ(IlluminantManager::referenceCount(), 0);
    WeightManager reloaded(folder.path());
    std::string name;
    const double* spd = reloaded.getUserIlluminant(1, name);
    EXPECT_EQ(name, c.startIncomplete ? "" : "kept");
    EXPECT_EQ(spd[0], c.startIncomplete ? 0.0 : 1.0);
  }
}

}  // namespace
}  // namespace tintrate
