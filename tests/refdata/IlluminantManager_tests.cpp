/*
 * Checks the file that keeps three named user illuminants, and the reference-counted store that
 * engines share. The helpers build file images byte by byte, so the layout is tested against bytes
 * made without the encoder. Tests then write or load such images through WeightManager, whose
 * setUserIlluminant() changes a slot and saves at once, and read the slots back with slotOf().
 * Each getInstance(), each successful getExistingInstance() and each living WeightManager holds
 * one reference; a test that takes one directly must release it, or the next test does not start
 * with a new store.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DurableFile.h"
#include "refdata/ChildProcess.h"
#include "refdata/IlluminantManager.h"
#include "refdata/TempFolder.h"
#include "refdata/WeightManager.h"

namespace tintrate {
namespace {

using testing::TempFolder;

constexpr std::size_t kSpdBytes = 680;  // 85 little-endian doubles
constexpr const char* kFile = IlluminantManager::kFileName;
constexpr const char* kBackup = IlluminantManager::kBackupFileName;

// Steps of 0.5 are exact in binary, so values can be compared with == after a round trip.
// ramp(10.0) runs from 10 to 52.
std::vector<double> ramp(double start) {
  std::vector<double> v;
  for (int i = 0; i < 85; ++i) v.push_back(start + 0.5 * i);
  return v;
}

// Takes the lowest byte first by shifting, whatever the byte order of the machine: 300 in two
// bytes gives 2C 01.
std::string littleEndian(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// Works on the bit pattern of each double, so the expected bytes are exact and involve no
// conversion to text.
std::string spdBytes(const std::vector<double>& spd) {
  std::string out;
  for (double v : spd) out += littleEndian(std::bit_cast<std::uint64_t>(v), 8);
  return out;
}

// Writes a single length byte, so the name may have at most 254 bytes; from 255 on the format
// needs a longer length field.
std::string narrowSlot(const std::string& name, const std::vector<double>& spd) {
  return littleEndian(name.size(), 1) + name + spdBytes(spd);
}

/// A slot whose name is written as UTF-16 LE behind the FF FE FF marker.
std::string utf16Slot(const std::u16string& name, const std::vector<double>& spd) {
  // The length counts UTF-16 code units, not bytes or characters. An emoji outside the basic plane
  // is a surrogate pair and counts as 2 units, or 4 bytes.
  std::string out = "\xFF\xFE\xFF" + littleEndian(name.size(), 1);
  for (char16_t u : name) out += littleEndian(u, 2);
  return out + spdBytes(spd);
}

// An unused slot takes 681 bytes: a zero length byte and 85 doubles of 0.0, whose bytes are all
// zero.
std::string emptySlot() { return std::string(1, '\0') + std::string(kSpdBytes, '\0'); }

struct Slot {
  std::string name;
  std::vector<double> spd;
};

// Copies the values, so the result stays as it was when the store changes or goes away. A null
// result leaves spd empty, which is unequal to any list of 85 values.
Slot slotOf(WeightManager& manager, int slot) {
  Slot s;
  const double* values = manager.getUserIlluminant(slot, s.name);
  if (values != nullptr) s.spd.assign(values, values + 85);
  return s;
}

// Every test's WeightManagers release the shared store when they go out of scope, so each test
// starts from a new, empty store.
TEST(IlluminantFile, NewStoreWritesTheSpecifiedLayout) {
  TempFolder folder;
  const std::vector<double> values = ramp(10.0);
  {
    WeightManager manager(folder.path());
    manager.setUserIlluminant(2, "Lamp", values.data());
  }
  const std::string file = folder.read(kFile);
  // Three slots of 1 + 680 bytes make 2043, and the four letters of "Lamp" bring the file to 2047.
  ASSERT_EQ(file.size(), 2047u);
  EXPECT_EQ(file, emptySlot() + narrowSlot("Lamp", values) + emptySlot());
  EXPECT_FALSE(folder.holdsEntryStartingWith(std::string(kFile) + ".tmp"));
}

TEST(IlluminantFile, LengthFieldsAndRoundTrip) {
  struct Case {
    std::size_t length;
    std::string field;
  };
  // Lengths up to 254 take one byte, up to 65533 FF and two bytes, and beyond that FF FF FF and
  // four bytes. 65534 already needs the long form: as FF FE FF it would look like the UTF-16
  // marker. 70000 is hexadecimal 11170, hence 70 11 01 00. Fields that contain a zero byte are
  // built with an explicit size, because a plain literal would end there.
  const Case kCases[] = {
      {0, std::string("\x00", 1)},
      {4, "\x04"},
      {254, "\xFE"},
      {255, std::string("\xFF\xFF\x00", 3)},
      {300, "\xFF\x2C\x01"},
      {65533, "\xFF\xFD\xFF"},
      {65534, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
      {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    UserIlluminantSlots slots{};
    slots[0].name = std::string(c.length, 'n');
    slots[0].spd.fill(1.25);
    slots[2].name = "third";
    const std::string image = encodeUserIlluminants(slots);
    EXPECT_EQ(image.substr(0, c.field.size()), c.field);
    // 681 already counts one length byte per slot, so only the extra bytes of slot 1's field are
    // added, then both names. For 300 this is 2043 + 3 - 1 + 300 + 5 = 2350.
    EXPECT_EQ(image.size(), 3 * 681 + c.field.size() - 1 + c.length + 5);
    std::istringstream in(image);
    UserIlluminantSlots back{};
    // Decoding must clear a name left over from before when the slot in the file has none.
    back[1].name = "stale";
    ASSERT_TRUE(decodeUserIlluminants(in, image.size(), back));
    EXPECT_EQ(back[0].name, slots[0].name);
    EXPECT_EQ(back[0].spd, slots[0].spd);
    EXPECT_EQ(back[1].name, "");
    EXPECT_EQ(back[2].name, "third");
  }
}

TEST(IlluminantFile, ReloadInANewManagerAndSharing) {
  TempFolder first, second;
  const std::vector<double> one = ramp(1.0), three = ramp(3.0);
  {
    WeightManager manager(first.path());
    manager.setUserIlluminant(1, "Daylight sim", one.data());
    // 300 characters do not fit the one-byte length, so the reload further down also reads a
    // longer length field.
    manager.setUserIlluminant(3, std::string(300, 'x'), three.data());
    EXPECT_EQ(IlluminantManager::referenceCount(), 1);
    // The existing store is handed out with a reference of its own.
    IlluminantManager* existing = IlluminantManager::getExistingInstance();
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(IlluminantManager::referenceCount(), 2);
    std::string name;
    EXPECT_NE(existing->getSlot(1, name), nullptr);
    EXPECT_EQ(name, "Daylight sim");
    // Gives back the reference taken by getExistingInstance(). Otherwise the count would stay at 1
    // after this block, and the old store would live on instead of being loaded from the file.
    IlluminantManager::release();
  }
  EXPECT_EQ(IlluminantManager::referenceCount(), 0);
  // With no store, none is made.
  EXPECT_EQ(IlluminantManager::getExistingInstance(), nullptr);
  EXPECT_EQ(IlluminantManager::referenceCount(), 0);
  {
    WeightManager manager(first.path());
    const Slot s1 = slotOf(manager, 1), s2 = slotOf(manager, 2), s3 = slotOf(manager, 3);
    EXPECT_EQ(s1.name, "Daylight sim");
    EXPECT_EQ(s1.spd, one);
    EXPECT_EQ(s2.name, "");
    EXPECT_EQ(s2.spd, std::vector<double>(85, 0.0));
    EXPECT_EQ(s3.name, std::string(300, 'x'));
    EXPECT_EQ(s3.spd, three);

    // A second engine shares the store; a folder without a file leaves the slots as they are
    // and becomes the folder of later saves.
    WeightManager other(second.path());
    EXPECT_EQ(IlluminantManager::referenceCount(), 2);
    EXPECT_EQ(slotOf(other, 1).spd, one);
    std::string name;
    double* address = other.getUserIlluminant(1, name);
    ASSERT_NE(address, nullptr);
    // Both engines return the same address, so the slot is shared and not a copy per engine.
    EXPECT_EQ(address, manager.getUserIlluminant(1, name));
    address[0] = 42.0;  // writes through the address change the slot without saving
    EXPECT_EQ(slotOf(manager, 1).spd[0], 42.0);
    EXPECT_FALSE(second.exists(kFile));
    // Saved through the manager built on the first folder, yet the file appears in the second: the
    // folder belongs to the shared store, not to the engine.
    manager.setUserIlluminant(2, "two", one.data());
    EXPECT_TRUE(second.exists(kFile));
  }
  // Once the last reference is gone, a new store on a folder without a file is empty.
  TempFolder empty;
  WeightManager manager(empty.path());
  EXPECT_EQ(slotOf(manager, 1).name, "");
  EXPECT_EQ(slotOf(manager, 1).spd, std::vector<double>(85, 0.0));
}

TEST(IlluminantFile, SlotsOutsideOneToThreeChangeNothing) {
  TempFolder folder;
  WeightManager manager(folder.path());
  const std::vector<double> values = ramp(5.0);
  for (int slot : {0, -1, 4, 1000}) {
    SCOPED_TRACE(slot);
    manager.setUserIlluminant(slot, "bad", values.data());
    // A name set beforehand shows that a refused slot number leaves the output argument unwritten.
    std::string name = "untouched";
    EXPECT_EQ(manager.getUserIlluminant(slot, name), nullptr);
    EXPECT_EQ(name, "untouched");
  }
  // Null values are refused as a whole: the name is not stored either, and no file is written.
  manager.setUserIlluminant(1, "null values", nullptr);
  EXPECT_FALSE(folder.exists(kFile));
  EXPECT_EQ(slotOf(manager, 1).name, "");
}

TEST(IlluminantFile, Utf16NamesAreReadAsUtf8AndWrittenNarrow) {
  TempFolder folder;
  const std::vector<double> one = ramp(1.0), two = ramp(2.0), three = ramp(3.0);
  // The second name is narrow, so both encodings occur in one file and the reader has to decide
  // slot by slot. The lone D800 in the third name has no partner, as "!" follows it.
  folder.write(kFile, utf16Slot(u"Lumi\u00e8re \U0001F600", one) + narrowSlot("plain", two) +
                          utf16Slot(u"bad \xD800!", three));
  WeightManager manager(folder.path());
  const Slot s1 = slotOf(manager, 1), s2 = slotOf(manager, 2), s3 = slotOf(manager, 3);
  EXPECT_EQ(s1.name, "Lumi\xC3\xA8re \xF0\x9F\x98\x80");
  EXPECT_EQ(s1.spd, one);
  EXPECT_EQ(s2.name, "plain");
  EXPECT_EQ(s3.name, "bad \xEF\xBF\xBD!");  // an unpaired surrogate becomes U+FFFD
  EXPECT_EQ(s3.spd, three);
  // Saving one slot rewrites all three, so the names read as UTF-16 come out in UTF-8 with a plain
  // length byte although their slots were not set.
  manager.setUserIlluminant(2, "plain", two.data());
  EXPECT_EQ(folder.read(kFile),
            narrowSlot(s1.name, one) + narrowSlot("plain", two) + narrowSlot(s3.name, three));
  EXPECT_FALSE(folder.exists(kBackup));  // the file was read completely
}

// Files that cannot be read completely: the slots read so far are kept, the rest are empty, and
// the first save keeps a copy of the file as UserIlluminant.bak.
TEST(IlluminantFile, IncompleteFilesKeepWhatCouldBeRead) {
  const std::vector<double> one = ramp(1.0), two = ramp(2.0);
  const std::string first = narrowSlot("one", one);
  const std::string complete = first + narrowSlot("two", two) + emptySlot();
  struct Case {
    const char* what;
    std::string file;
    int slotsKept;
  };
  // Slot 1 is whole in each case except the empty file. Lengths have to be checked against what
  // remains: 80 means 128 units or 256 bytes where 255 are left, and 03 needs 6 bytes where 5 are
  // left. The 32-bit UTF-16 length 4294967295 doubles to 8589934590 bytes, which would wrap to a
  // smaller number in 32 bits.
  const Case kCases[] = {
      {"truncated in slot 2's values", complete.substr(0, first.size() + 300), 1},
      {"truncated in slot 3's length field", complete.substr(0, complete.size() - 681), 2},
      {"empty file", "", 0},
      {"4 GiB length field", first + "\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + std::string(700, 'a'), 1},
      {"16-bit length beyond the end", first + "\xFF\x00\x10" + std::string(700, 'a'), 1},
      {"UTF-16 length doubled beyond the end",
       first + "\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + std::string(700, 'a'), 1},
      {"UTF-16 name longer than what remains", first + "\xFF\xFE\xFF\x80" + std::string(255, 'a'),
       1},
      {"UTF-16 name ends in half a code unit", first + "\xFF\xFE\xFF\x03" + std::string(5, 'a'), 1},
      {"two markers", first + "\xFF\xFE\xFF\xFF\xFE\xFF\x01" + std::string(700, 'a'), 1},
      {"one byte after the third slot", complete + "\x01", 2},
      {"a fourth slot after the third", complete + narrowSlot("four", one), 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.write(kFile, c.file);
    WeightManager manager(folder.path());
    const Slot s1 = slotOf(manager, 1), s2 = slotOf(manager, 2), s3 = slotOf(manager, 3);
    EXPECT_EQ(s1.name, c.slotsKept >= 1 ? "one" : "");
    EXPECT_EQ(s1.spd, c.slotsKept >= 1 ? one : std::vector<double>(85, 0.0));
    EXPECT_EQ(s2.name, c.slotsKept >= 2 ? "two" : "");
    // Slot 3 has to be zero in each case: it is either not reached or was empty in the file.
    EXPECT_EQ(s3.spd, std::vector<double>(85, 0.0));

    manager.setUserIlluminant(3, "new", two.data());
    // The backup must hold the damaged file byte for byte, including the part that could not be
    // read.
    EXPECT_EQ(folder.read(kBackup), c.file);
    manager.setUserIlluminant(3, "newer", two.data());
    EXPECT_EQ(folder.read(kBackup), c.file);  // copied once, not replaced by later saves
    WeightManager reloaded(folder.path());
    EXPECT_EQ(slotOf(reloaded, 3).name, "newer");
  }
}

TEST(IlluminantFile, FailedSavesLeaveThePreviousFile) {
  const std::vector<double> one = ramp(1.0), two = ramp(2.0);
  struct Case {
    const char* what;
    bool blockLock;            // the lock file cannot be opened (a folder holds its name)
    std::size_t bytesWritten;  // with an interrupting writer: bytes written before it fails
  };
  const Case kCases[] = {{"lock file cannot be opened", true, 0},
                         {"interrupted after 1000 bytes", false, 1000},
                         {"interrupted before any byte", false, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WeightManager manager(folder.path());
    manager.setUserIlluminant(1, "kept", one.data());
    const std::string before = folder.read(kFile);
    ASSERT_EQ(before.size(), 2047u);

    // Takes a second reference beside the manager's, to reach setWriter() and save(); the
    // release() near the end of the loop gives it back.
    IlluminantManager* store = IlluminantManager::getInstance();
    if (c.blockLock) {
      // The earlier save may have left a lock file, and create_directory() cannot replace a file.
      // A directory blocks the save for root as well, whom file permissions would not stop.
      std::filesystem::remove(folder.file(IlluminantManager::kLockFileName));
      std::filesystem::create_directory(folder.file(IlluminantManager::kLockFileName));
    } else {
      // Stands in for a write that breaks off: it writes at most c.bytesWritten bytes of what it
      // is given and then reports failure.
      store->setWriter([&c](int fd, const char* data, std::size_t size) {
        platform::writeAll(fd, data, std::min(size, c.bytesWritten));
        return false;
      });
    }
    manager.setUserIlluminant(2, "lost", two.data());
    // Saves again explicitly, because setUserIlluminant() above has tried the same save without
    // its result being checked.
    EXPECT_FALSE(store->save());
    EXPECT_EQ(folder.read(kFile), before);
    EXPECT_EQ(slotOf(manager, 2).name, "lost");  // the slot changed in memory
    EXPECT_FALSE(folder.holdsEntryStartingWith(std::string(kFile) + ".tmp"));

    // An empty function ends the simulated failure. Clearing the writer and the lock folder both
    // happen in each case, as remove_all() does nothing when the name is absent.
    store->setWriter({});
    std::filesystem::remove_all(folder.file(IlluminantManager::kLockFileName));
    // The slot is not set again: the retry writes what the failed save left in memory.
    EXPECT_TRUE(store->save());
    IlluminantManager::release();
    WeightManager reloaded(folder.path());
    EXPECT_EQ(slotOf(reloaded, 2).name, "lost");
  }
}

// Engines built on several threads at once share one store, and its reference count ends at 0.
TEST(IlluminantFile, ConcurrentEnginesShareOneStore) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // The count has to be 0 before each round, so that the threads race to create a store and not
    // merely to share an existing one.
    ASSERT_EQ(IlluminantManager::referenceCount(), 0);
    const std::vector<IlluminantManager*> got =
        testing::runTogether(kThreads, [] { return IlluminantManager::getInstance(); });
    EXPECT_EQ(IlluminantManager::referenceCount(), kThreads);
    for (IlluminantManager* store : got) EXPECT_EQ(store, got[0]);
    // The releases overlap too, so the last reference may be dropped by any thread. The lambda
    // returns 0 because runTogether() collects a result from each call and cannot store void.
    testing::runTogether(kThreads, [] {
      IlluminantManager::release();
      return 0;
    });
  }
  EXPECT_EQ(IlluminantManager::referenceCount(), 0);
}

}  // namespace
}  // namespace tintrate
