// POSIX implementation of the durable-file layer: open/read/write/fsync/rename/flock.
#include "platform/DurableFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace tintrate::platform {

namespace {

constexpr int kTemporaryAttempts = 64;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the process umask, as for any new file
constexpr std::size_t kReadChunk = 64 * 1024;

// Shared by all threads, which have the same process id: the atomic increment gives each call its
// own number even within one clock tick.
std::atomic<unsigned long> g_temporaryCounter{0};

/// Closes a descriptor on scope exit.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return m_fd; }
  /// Closes now; false when close reports an error (a delayed write error, for example).
  bool close() {
    // The member is cleared before the close, so the destructor cannot close the same number again
    // after another thread has been given it.
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int m_fd;
};

// An empty folder works as a prefix of a file name, but open() and opendir() reject an empty path,
// hence ".".
std::string folderOrCurrent(const std::string& folder) { return folder.empty() ? "." : folder; }

/// A name for a temporary file that no other writer (process or thread) uses at the same time;
/// uniqueness is finally ensured by creating it with O_EXCL.
std::string uniqueSuffix() {
  // Process 412 on its first call at nanosecond 31 gets "412-0-1f"; the time part tells it from
  // leftovers of an earlier process with the same id.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char text[64];
  std::snprintf(text, sizeof text, "%ld-%lu-%lx", static_cast<long>(::getpid()),
                g_temporaryCounter.fetch_add(1), static_cast<unsigned long>(now.tv_nsec));
  return text;
}

// A rename changes the folder, not the file, so syncing the file alone would not make the new name
// survive a crash.
bool syncFolder(const std::string& folder) {
  Descriptor dir(::open(folderOrCurrent(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return false;
  while (::fsync(dir.get()) != 0) {
    if (errno != EINTR) return false;
  }
  return dir.close();
}

}  // namespace

// Writing and clean-up both build names from this prefix; if they differed, leftovers would never
// be found.
std::string temporaryPrefix(const std::string& name) { return name + ".tmp-"; }

ReadStatus readWholeFile(const std::string& path, std::string& content) {
  content.clear();
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
  struct stat info {};
  // A folder opens read-only without error, so it is turned away here by its type.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return ReadStatus::kFailed;
  char buffer[kReadChunk];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // Drops the chunks already appended, so a failed read never hands back part of a file.
      content.clear();
      return ReadStatus::kFailed;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return ReadStatus::kRead;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // The kernel may take fewer bytes than offered: if 4 of 10 are taken, the next round offers
    // the remaining 6.
    const ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

FileLock::FileLock(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // flock
  if (fd < 0) return;                                                              // needs no write
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return;
    }
  }
  // Stored only once the lock is granted, so held() is false on every earlier return.
  m_fd = fd;
}

FileLock::~FileLock() {
  if (m_fd >= 0) ::close(m_fd);  // closing the last descriptor releases the lock
}

bool replaceFileDurably(const std::string& folder, const std::string& name, const std::string& data,
                        const ByteWriter& writer) {
  const std::string path = folder + name;
  std::string temporary;
  int fd = -1;
  // Only a name that already exists leads to another try with a fresh suffix; other errors, such
  // as a missing folder, end the call at once.
  for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt) {
    temporary = folder + temporaryPrefix(name) + uniqueSuffix();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  Descriptor out(fd);
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(out.get(), old.st_mode & 07777);  // keep the permissions the user gave the file
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file. An empty `writer` selects writeAll, and a failed write skips the sync.
  const bool written = (writer ? writer(out.get(), data.data(), data.size())
                               : writeAll(out.get(), data.data(), data.size())) &&
                       ::fsync(out.get()) == 0;
  const bool closed = out.close();
  // A failed write or close skips the rename, leaving the old file in place. The rename swaps the
  // name in one step, so readers see the old file or the new one, never a mixture.
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return syncFolder(folder);
}

void removeStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folderOrCurrent(folder).c_str());
  if (dir == nullptr) return;
  const std::string prefix = temporaryPrefix(name);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName(entry->d_name);
    // For "a.ctm" this matches "a.ctm.tmp-412-0-1f" but not "a.ctm". A live writer's file matches
    // too, which is why the caller must hold the lock.
    if (entryName.substr(0, prefix.size()) == prefix) {
      ::unlink((folder + std::string(entryName)).c_str());
    }
  }
  ::closedir(dir);
}

}  // namespace tintrate::platform
