// IlluminantManager: the process-wide store of the three user illuminants (a name and 85 relative
// spectral power values at 360, 365, ..., 780 nm each) and their binary file "UserIlluminant".
//
// File layout, slots 1, 2, 3 in order, nothing before, between or after them:
//   name length  1, 3 or 7 bytes: L < 255 as one byte; L < 65534 as FF + 16-bit LE;
//                otherwise FF FF FF + 32-bit LE. Preceded by FF FE FF when the name is UTF-16.
//   name         L bytes (narrow) or 2 L bytes (UTF-16 LE, converted to UTF-8 on reading)
//   distribution 85 IEEE 754 doubles, little-endian
// Files are always written with narrow names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>

namespace tintrate {

inline constexpr int kUserIlluminantSlots = 3;
inline constexpr int kUserIlluminantPoints = 85;  // 360, 365, ..., 780 nm

/// One user illuminant; a slot never set holds an empty name and 85 zeros.
struct UserIlluminantSlot {
  std::string name;
  std::array<double, kUserIlluminantPoints> spd{};
};

using UserIlluminantSlots = std::array<UserIlluminantSlot, kUserIlluminantSlots>;

/// The file image of three slots.
std::string encodeUserIlluminants(const UserIlluminantSlots& slots);

/// Reads slots 1, 2, 3 from `in`, of which `size` bytes remain. A slot is kept only when it was
/// read completely; the slots after the first incomplete one are empty. A length field larger
/// than what remains ends the reading without allocating it. Returns true when all three slots
/// were read completely and nothing follows the third one.
bool decodeUserIlluminants(std::istream& in, std::uint64_t size, UserIlluminantSlots& slots);

class IlluminantManager {
 public:
  static constexpr const char* kFileName = "UserIlluminant";
  static constexpr const char* kBackupFileName = "UserIlluminant.bak";
  /// Lock file beside the file: savers of every process hold an advisory lock on it.
  static constexpr const char* kLockFileName = "UserIlluminant.lock";

  /// Writes `size` bytes of the file image to the descriptor `fd`; false on failure. The default
  /// writes them all; tests replace it to simulate interrupted saves.
  using Writer = std::function<bool(int fd, const char* data, std::size_t size)>;

  /// The process-wide store, created on first use; every call counts one reference. getInstance,
  /// release and referenceCount may be called from several threads at once.
  static IlluminantManager* getInstance();
  /// The process-wide store with one more reference when it exists, else null (creates nothing):
  /// the test and the reference are taken together, so the store cannot go between them.
  static IlluminantManager* getExistingInstance();
  /// Drops one reference; the last one destroys the store.
  static void release();
  /// Number of references held (0 when no store exists).
  static int referenceCount();

  virtual ~IlluminantManager();
  IlluminantManager(const IlluminantManager&) = delete;
  IlluminantManager& operator=(const IlluminantManager&) = delete;

  /// Reads `folder` + "UserIlluminant" into the slots and remembers `folder` (ending in '/') as the
  /// place of later saves. A file that is missing or cannot be opened leaves the slots as they
  /// are. Returns true when the file was read completely.
  bool load(const std::string& folder);
  /// Saves the slots set by setSlot() since the last successful save. Under the lock on
  /// "UserIlluminant.lock" it reads the current file again and writes it back with only those
  /// slots replaced, so that savers in other processes lose nothing; with no file it writes all
  /// three slots as held here. The new image goes to a unique temporary file in the same folder,
  /// which is synced, renamed over the file, and the folder synced. A file that exists but cannot
  /// be read completely (damaged, trailing bytes) is first copied to "UserIlluminant.bak"; one that
  /// cannot be read at all, or whose copy fails, is left alone and the save abandoned.
  /// Returns true only when the new file has reached the disk; a failed save leaves the previous
  /// file as it was and keeps the slots to be saved by the next save.
  bool save();
  /// Full path of the file in the folder of the last load.
  std::string getFilePath() const;

  /// Slots 1..3: copies the name and 85 values and marks the slot for the next save (no save).
  /// False for another slot or a null array.
  bool setSlot(int slot, const std::string& name, const double* spd);
  /// Slots 1..3: the slot's name and the address of its 85 values inside the store (writable,
  /// valid while the store exists); null (name untouched) for another slot.
  double* getSlot(int slot, std::string& name);

  /// Replaces the byte writer used by save(); an empty function restores the default.
  void setWriter(Writer writer);

 private:
  IlluminantManager();

  UserIlluminantSlots m_slots;
  std::array<bool, kUserIlluminantSlots> m_unsaved{};  // set since the last successful save
  std::string m_folder;
  Writer m_writer;
};

}  // namespace tintrate
