// The user-illuminant store and its file.
#include "refdata/IlluminantManager.h"

#include <bit>
#include <mutex>
#include <sstream>

#include "platform/DurableFile.h"

namespace tintrate {

namespace {

constexpr unsigned char kLengthEscape = 0xFF;
constexpr std::uint16_t kUnicodeMarker = 0xFFFE;  // FF FE FF: a UTF-16 name follows
constexpr std::uint16_t kLength32 = 0xFFFF;       // FF FF FF: a 32-bit length follows
// Exclusive limit: a 254-byte name still has a one-byte length, while 255 would be written as FF,
// which the reader takes for the escape.
constexpr std::uint32_t kShortLengthLimit = 255;
// Exclusive as well: 65533 is the largest 16-bit length, because FFFE and FFFF in that field are
// the marker and the 32-bit escape.
constexpr std::uint32_t kMediumLengthLimit = 65534;
// 8 × 85 = 680 bytes, so a slot with an empty name takes 681 bytes in the file.
constexpr std::uint64_t kSpdBytes = 8 * kUserIlluminantPoints;
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Shifting makes the byte order independent of the host: 65533 in 2 bytes becomes FD FF. Higher
// bytes are dropped, so the caller must choose a width that holds the value.
void putLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Chooses the shortest UTF-8 form for `c`. Surrogates are not filtered here; utf16ToUtf8 has to
// replace them before the call.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

/// UTF-16 LE code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const std::string& bytes) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> char16_t {
    // Each byte passes through unsigned char because plain char may be signed, and a byte such as
    // DC would then set all the upper bits.
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    // The bound on i + 1 is tested before unit(i + 1) is read, so a high surrogate that ends the
    // name falls through to the replacement branch.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                          (static_cast<char32_t>(unit(i + 1)) - 0xDC00));
      // Skips the low half, which the next pass would otherwise turn into U+FFFD.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, kReplacementCharacter);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

/// Bounded reader over a stream of which a known number of bytes remain.
class Reader {
 public:
  Reader(std::istream& in, std::uint64_t size) : m_in(in), m_remaining(size) {}
  std::uint64_t remaining() const { return m_remaining; }

  bool bytes(std::string& out, std::uint64_t count) {
    // Refuses before `out` or the stream is touched, so the position and m_remaining still agree.
    if (count > m_remaining) return false;
    out.resize(static_cast<std::size_t>(count));
    if (count > 0 && !m_in.read(out.data(), static_cast<std::streamsize>(count))) return false;
    m_remaining -= count;
    return true;
  }
  bool number(std::uint64_t& value, int size) {
    std::string raw;
    if (!bytes(raw, static_cast<std::uint64_t>(size))) return false;
    value = 0;
    // Starts from the last byte, the most significant one: FE FF gives (FF << 8) | FE = FFFE.
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(raw[i]);
    return true;
  }

 private:
  std::istream& m_in;
  std::uint64_t m_remaining;
};

/// Reads a length field; `unicode` tells whether the FF FE FF marker preceded it.
bool readLength(Reader& reader, std::uint64_t& length, bool& unicode) {
  unicode = false;
  // Runs at most twice, the second time after a marker: FF FE FF 05 sets `unicode`, then yields
  // length 5, which readSlot takes as 10 name bytes.
  for (;;) {
    std::uint64_t value = 0;
    if (!reader.number(value, 1)) return false;
    if (value < kLengthEscape) {
      length = value;
      return true;
    }
    if (!reader.number(value, 2)) return false;
    if (value == kUnicodeMarker) {
      if (unicode) return false;  // two markers in a row name no layout
      unicode = true;
      continue;
    }
    if (value < kLength32) {
      length = value;
      return true;
    }
    return reader.number(length, 4);
  }
}

bool readSlot(Reader& reader, UserIlluminantSlot& slot) {
  std::uint64_t length = 0;
  bool unicode = false;
  if (!readLength(reader, length, unicode)) return false;
  // The name's byte count is checked against what remains before anything is allocated; for
  // UTF-16 it is 2 × length, computed in 64 bits from a length of at most 32 bits.
  const std::uint64_t nameBytes = unicode ? 2 * length : length;
  if (nameBytes > reader.remaining()) return false;
  std::string name;
  if (!reader.bytes(name, nameBytes)) return false;
  std::string raw;
  if (!reader.bytes(raw, kSpdBytes)) return false;
  // The slot is first written here, with name and distribution both in memory, so a failed read
  // never leaves it half filled.
  slot.name = unicode ? utf16ToUtf8(name) : std::move(name);
  for (int i = 0; i < kUserIlluminantPoints; ++i) {
    std::uint64_t bits = 0;
    for (int b = 7; b >= 0; --b) bits = (bits << 8) | static_cast<unsigned char>(raw[8 * i + b]);
    slot.spd[static_cast<std::size_t>(i)] = std::bit_cast<double>(bits);
  }
  return true;
}

}  // namespace

std::string encodeUserIlluminants(const UserIlluminantSlots& slots) {
  std::string out;
  for (const UserIlluminantSlot& slot : slots) {
    const std::uint64_t length = slot.name.size();
    // A 254-byte name starts with FE, 255 bytes with FF FF 00, and 65534 bytes with FF FF FF FE FF
    // 00 00.
    if (length < kShortLengthLimit) {
      putLittleEndian(out, length, 1);
    } else if (length < kMediumLengthLimit) {
      out.push_back(static_cast<char>(kLengthEscape));
      putLittleEndian(out, length, 2);
    } else {
      out.push_back(static_cast<char>(kLengthEscape));
      putLittleEndian(out, kLength32, 2);
      putLittleEndian(out, length, 4);
    }
    out += slot.name;
    for (double v : slot.spd) putLittleEndian(out, std::bit_cast<std::uint64_t>(v), 8);
  }
  return out;
}

bool decodeUserIlluminants(std::istream& in, std::uint64_t size, UserIlluminantSlots& slots) {
  Reader reader(in, size);
  UserIlluminantSlots read{};
  bool complete = true;
  for (UserIlluminantSlot& slot : read) {
    if (!readSlot(reader, slot)) {
      slot = UserIlluminantSlot{};
      complete = false;
      break;
    }
  }
  // The caller's slots are replaced even when the result is false: complete slots before the
  // damage survive, the others become empty.
  slots = std::move(read);
  return complete && reader.remaining() == 0;  // trailing bytes: not this layout
}

namespace {

// The process-wide store and its reference count, guarded so that engines built on several
// threads at once create one store.
std::mutex g_storeMutex;
// Changes together with g_references under g_storeMutex: outside the lock the pointer is non-null
// exactly while the count is above zero.
IlluminantManager* g_store = nullptr;
int g_references = 0;

/// Decodes a whole file image.
bool decodeImage(const std::string& image, UserIlluminantSlots& slots) {
  std::istringstream in(image);
  return decodeUserIlluminants(in, image.size(), slots);
}

}  // namespace

IlluminantManager::IlluminantManager() = default;
IlluminantManager::~IlluminantManager() = default;

IlluminantManager* IlluminantManager::getInstance() {
  const std::lock_guard<std::mutex> lock(g_storeMutex);
  if (g_store == nullptr) g_store = new IlluminantManager();
  // Counted after the construction, so a throwing `new` leaves no reference behind.
  ++g_references;
  return g_store;
}

IlluminantManager* IlluminantManager::getExistingInstance() {
  const std::lock_guard<std::mutex> lock(g_storeMutex);
  if (g_store == nullptr) return nullptr;
  ++g_references;
  return g_store;
}

void IlluminantManager::release() {
  IlluminantManager* last = nullptr;
  {
    const std::lock_guard<std::mutex> lock(g_storeMutex);
    // A surplus release is ignored, which keeps the count from going negative.
    if (g_references <= 0) return;
    if (--g_references == 0) {
      last = g_store;
      g_store = nullptr;
    }
  }
  // Deleted outside the lock; g_store is already null, so a getInstance call running meanwhile
  // creates a new store instead of returning this one.
  delete last;
}

int IlluminantManager::referenceCount() {
  const std::lock_guard<std::mutex> lock(g_storeMutex);
  return g_references;
}

std::string IlluminantManager::getFilePath() const { return m_folder + kFileName; }

bool IlluminantManager::load(const std::string& folder) {
  // Set before the read, so that a first save can create the file in a folder where none exists
  // yet.
  m_folder = folder;
  std::string image;
  if (platform::readWholeFile(getFilePath(), image) != platform::ReadStatus::kRead) return false;
  return decodeImage(image, m_slots);
}

bool IlluminantManager::save() {
  // Stays in scope until the function returns, so reading, merging and replacing the file form one
  // step for every saver that uses the lock.
  const platform::FileLock lock(m_folder + kLockFileName);
  if (!lock.held()) return false;
  platform::removeStaleTemporaries(m_folder, kFileName);

  // The file as it is now, perhaps written by another process since this one loaded it.
  std::string current;
  // This copy is what gets written when there is no file; a file that can be read overwrites it in
  // decodeImage.
  UserIlluminantSlots image = m_slots;
  switch (platform::readWholeFile(getFilePath(), current)) {
    case platform::ReadStatus::kMissing:
      break;  // no file: all three slots as held here
    case platform::ReadStatus::kFailed:
      return false;  // it cannot be copied, so it must not be replaced
    case platform::ReadStatus::kRead:
      // A failed decode still fills `image` with the slots it could read, and the save goes on
      // with them once the damaged bytes are copied to the backup.
      if (!decodeImage(current, image) &&
          !platform::replaceFileDurably(m_folder, kBackupFileName, current)) {
        return false;
      }
      for (std::size_t s = 0; s < m_slots.size(); ++s) {
        // If this process set slot 2 and another has since written slot 1, the new file holds slot
        // 1 from disk and slot 2 from here.
        if (m_unsaved[s]) image[s] = m_slots[s];
      }
      break;
  }
  if (!platform::replaceFileDurably(m_folder, kFileName, encodeUserIlluminants(image), m_writer)) {
    return false;
  }
  // Cleared only after the replacement succeeded; each earlier return keeps the marks for the next
  // save.
  m_unsaved.fill(false);
  return true;
}

bool IlluminantManager::setSlot(int slot, const std::string& name, const double* spd) {
  if (slot < 1 || slot > kUserIlluminantSlots || spd == nullptr) return false;
  UserIlluminantSlot& target = m_slots[static_cast<std::size_t>(slot - 1)];
  target.name = name;
  // Reads exactly 85 values, so `spd` must point to at least that many.
  for (int i = 0; i < kUserIlluminantPoints; ++i) target.spd[static_cast<std::size_t>(i)] = spd[i];
  m_unsaved[static_cast<std::size_t>(slot - 1)] = true;
  return true;
}

double* IlluminantManager::getSlot(int slot, std::string& name) {
  if (slot < 1 || slot > kUserIlluminantSlots) return nullptr;
  UserIlluminantSlot& target = m_slots[static_cast<std::size_t>(slot - 1)];
  name = target.name;
  return target.spd.data();
}

void IlluminantManager::setWriter(Writer writer) { m_writer = std::move(writer); }

}  // namespace tintrate
