// Small POSIX file layer for files that must survive crashes and concurrent writers: whole-file
// reads that tell a missing file from one that cannot be read, an advisory lock between
// processes, and replacement through a unique temporary file that is synced and renamed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tintrate::platform {

enum class ReadStatus {
  kRead,     // the whole file is in `content`
  kMissing,  // no entry of that name exists
  kFailed,   // it exists (or may exist) but could not be read: permissions, too many open
             // files, a folder of that name, an I/O error
};

/// Reads the whole file at `path` into `content` (cleared first).
ReadStatus readWholeFile(const std::string& path, std::string& content);

/// Writes `size` bytes to the descriptor, retrying short and interrupted writes. False on error.
bool writeAll(int fd, const char* data, std::size_t size);

/// Writes the bytes of a file image to a descriptor; false on failure. Tests replace the default
/// (writeAll) to simulate interrupted writes.
using ByteWriter = std::function<bool(int fd, const char* data, std::size_t size)>;

/// An exclusive advisory lock (flock) on `path`, created if needed, held until destruction.
/// flock locks belong to the open file, so the lock also serialises threads of one process.
/// The lock file is never removed: removing it would let two writers lock different files.
class FileLock {
 public:
  /// Blocks until the lock is granted; held() is false when the file cannot be opened or locked.
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

/// Replaces `folder` + `name` by `data`: writes a new file "<name>.tmp-<unique>" in the same
/// folder (created exclusively, with the old file's permissions when there is one), syncs it,
/// renames it over the file and syncs the folder. False on any failure; the temporary file is
/// then removed and the old file is untouched unless the failure came after the rename (a
/// failed folder sync). `folder` is empty or ends in '/'.
bool replaceFileDurably(const std::string& folder, const std::string& name, const std::string& data,
                        const ByteWriter& writer = {});

/// Removes the temporary files of replaceFileDurably() for `name` left in `folder` by writers
/// that died; call it only while holding the lock that serialises those writers.
void removeStaleTemporaries(const std::string& folder, const std::string& name);

/// The prefix of the temporary files of `name`.
std::string temporaryPrefix(const std::string& name);

}  // namespace tintrate::platform
