#include "OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "Errors.h"
#include "TextInput.h"

namespace tintrate::cli {

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 16;
// A temporary file's written bytes are handed to the disk's write-back every so many bytes, so
// that the flush on commit waits for the last ones only instead of the whole file.
constexpr std::uint64_t kWriteBehind = std::uint64_t{1} << 24;
constexpr int kMaxLinks = 40;  // symbolic links followed before giving up (as the kernel does)

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links ends at (which may not exist yet).
std::string followLinks(const std::string& path, const std::string& name) {
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> target(static_cast<std::size_t>(PATH_MAX) + 1);
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size() - 1);
    if (n < 0) {
      throw OutputError("cannot write " + validUtf8(name) + ": " + std::strerror(errno));
    }
    const std::string link(target.data(), static_cast<std::size_t>(n));
    current = !link.empty() && link.front() == '/' ? link : folderOf(current) + "/" + link;
  }
  throw OutputError("cannot write " + validUtf8(name) + ": too many levels of symbolic links");
}

// 0, or the errno of the failed write.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Parts a gathered write takes at most (POSIX allows no fewer than 16).
#ifdef IOV_MAX
constexpr std::size_t kMaxParts = IOV_MAX;
#else
constexpr std::size_t kMaxParts = 16;
#endif

}  // namespace

int writeGathered(std::span<iovec> parts, const GatherWrite& gatherWrite) {
  while (!parts.empty() && parts.front().iov_len == 0) parts = parts.subspan(1);
  while (!parts.empty()) {
    const int count = static_cast<int>(std::min(parts.size(), kMaxParts));
    const ssize_t n = gatherWrite(parts.data(), count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    // Drops the parts written, and the written front of a part written in part.
    auto left = static_cast<std::size_t>(n);
    while (!parts.empty() && left >= parts.front().iov_len) {
      left -= parts.front().iov_len;
      parts = parts.subspan(1);
    }
    if (left > 0) {
      parts.front().iov_base = static_cast<char*>(parts.front().iov_base) + left;
      parts.front().iov_len -= left;
    }
  }
  return 0;
}

// Starts the write-back of a file's bytes up to the offsets queued, in order, on a thread of
// its own, without waiting for the disk (sync_file_range with SYNC_FILE_RANGE_WRITE, Linux).
// The destructor waits for the ranges queued and joins the thread: the file descriptor must
// stay open until then.
class OutputFile::WriteBehind {
 public:
  explicit WriteBehind(int fd) : m_fd(fd), m_thread([this] { loop(); }) {}
  ~WriteBehind() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_one();
    m_thread.join();
  }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  void queue(std::uint64_t upTo) {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_upTo = upTo;
    }
    m_changed.notify_one();
  }

 private:
  void loop() {
    std::uint64_t started = 0;  // bytes whose write-back was started
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [&] { return m_stop || m_upTo > started; });
      if (m_upTo == started) return;  // stopped, nothing left
      const std::uint64_t upTo = m_upTo;
      lock.unlock();
#ifdef __linux__
      ::sync_file_range(m_fd, static_cast<off_t>(started), static_cast<off_t>(upTo - started),
                        SYNC_FILE_RANGE_WRITE);
#endif
      started = upTo;
      lock.lock();
    }
  }

  int m_fd;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::uint64_t m_upTo = 0;  // bytes queued for write-back
  bool m_stop = false;
  std::thread m_thread;  // last: starts once the members above exist
};

std::unique_ptr<OutputFile> OutputFile::open(const std::string& path) {
  std::unique_ptr<OutputFile> out(new OutputFile());
  out->m_buffer.reserve(kBufferSize);
  if (path.empty() || path == "-") {
    out->m_name = "standard output";
    // What the tool wrote through std::cout must come first.
    std::cout.flush();
    std::fflush(stdout);
    out->m_fd = STDOUT_FILENO;
    return out;
  }
  out->m_name = path;
  out->m_destination = followLinks(path, path);
  struct stat info {};
  const bool exists = ::stat(out->m_destination.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) out->fail("it is a folder", EISDIR);
  if (exists && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
    out->m_fd = ::open(out->m_destination.c_str(), O_WRONLY | O_CLOEXEC);
    if (out->m_fd < 0) out->fail("open", errno);
    out->m_ownsFd = true;
    return out;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    out->fail("it is neither a file, a FIFO nor a character device", EINVAL);
  }
  const std::string folder = folderOf(out->m_destination);
  const std::string base = out->m_destination.substr(out->m_destination.find_last_of('/') + 1);
  std::string pattern = folder + "/." + base + ".tmpXXXXXX";
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  out->m_fd = ::mkstemp(temporary.data());
  if (out->m_fd < 0) out->fail("cannot create a file in " + validUtf8(folder), errno);
  out->m_ownsFd = true;
  out->m_temporary = temporary.data();
  // mkstemp creates the file for its owner only: give it the old file's permissions, or those
  // of a new file.
  mode_t mode = 0;
  if (exists) {
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = static_cast<mode_t>(0666) & ~mask;
  }
  if (::fchmod(out->m_fd, mode) != 0) out->fail("fchmod", errno);
  return out;
}

OutputFile::~OutputFile() {
  m_writeBehind.reset();  // before the descriptor goes
  if (m_ownsFd && m_fd >= 0) ::close(m_fd);
  if (!m_committed && !m_temporary.empty()) ::unlink(m_temporary.c_str());
}

void OutputFile::fail(const std::string& what, int error) {
  m_writeBehind.reset();  // before the descriptor goes
  if (m_ownsFd && m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
  m_temporary.clear();
  throw OutputError("cannot write " + validUtf8(m_name) + ": " + what + ": " +
                    std::strerror(error));
}

void OutputFile::flushBuffer() {
  if (m_buffer.empty()) return;
  if (m_fd < 0) throw OutputError("cannot write " + validUtf8(m_name) + ": it is closed");
  if (const int error = writeAll(m_fd, m_buffer); error != 0) fail("write", error);
  written(m_buffer.size());
  m_buffer.clear();
}

// Counts bytes written to the destination and hands them to the disk's write-back.
void OutputFile::written(std::uint64_t bytes) {
  m_written += bytes;
#ifdef __linux__
  // Hands the bytes written to the disk's write-back without waiting for the disk, on a thread
  // of its own (writing goes on while the file system prepares the write-back) or, for a run
  // on one thread, here; a disk error shows at the flush on commit.
  if (!m_temporary.empty() && m_written - m_queued >= kWriteBehind) {
    if (!m_writeBackThread) {
      ::sync_file_range(m_fd, static_cast<off_t>(m_queued),
                        static_cast<off_t>(m_written - m_queued), SYNC_FILE_RANGE_WRITE);
    } else {
      if (!m_writeBehind) m_writeBehind = std::make_unique<WriteBehind>(m_fd);
      m_writeBehind->queue(m_written);
    }
    m_queued = m_written;
  }
#endif
}

void OutputFile::write(std::string_view text) {
  if (m_buffer.size() + text.size() > kBufferSize) flushBuffer();
  if (text.size() >= kBufferSize) {
    m_buffer.assign(text);
    flushBuffer();
    return;
  }
  m_buffer.append(text);
}

void OutputFile::writeTexts(std::span<const std::string> texts) {
  std::size_t total = 0;
  for (const std::string& text : texts) total += text.size();
  if (m_buffer.size() + total <= kBufferSize) {
    for (const std::string& text : texts) m_buffer.append(text);
    return;
  }
  if (m_fd < 0) throw OutputError("cannot write " + validUtf8(m_name) + ": it is closed");
  m_parts.clear();
  if (!m_buffer.empty()) m_parts.push_back({m_buffer.data(), m_buffer.size()});
  for (const std::string& text : texts) {
    // writev reads the parts only.
    if (!text.empty()) m_parts.push_back({const_cast<char*>(text.data()), text.size()});
  }
  const int fd = m_fd;
  const int error = writeGathered(
      m_parts, [fd](const iovec* parts, int count) { return ::writev(fd, parts, count); });
  if (error != 0) fail("write", error);
  written(m_buffer.size() + total);
  m_buffer.clear();
}

void OutputFile::prepare() {
  if (m_prepared) return;
  flushBuffer();
  if (m_temporary.empty()) {
    // Written directly. A regular file behind standard output is flushed to the disk too; a
    // pipe or a terminal has nothing to flush.
    struct stat info {};
    if (::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) && ::fsync(m_fd) != 0 &&
        errno != EINVAL) {
      fail("fsync", errno);
    }
    if (m_ownsFd && ::close(m_fd) != 0) {
      m_fd = -1;
      fail("close", errno);
    }
  } else {
    m_writeBehind.reset();  // the write-back queued is started before the flush waits for all
    if (::fsync(m_fd) != 0) fail("fsync", errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) fail("close", errno);
  }
  m_fd = -1;
  m_prepared = true;
}

void OutputFile::commit() {
  if (m_committed) return;
  prepare();
  if (!m_temporary.empty()) {
    if (std::rename(m_temporary.c_str(), m_destination.c_str()) != 0) fail("rename", errno);
    m_temporary.clear();
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(folderOf(m_destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }
  m_committed = true;
}

OutputFile& OutputSet::add(const std::string& path) {
  m_files.push_back(OutputFile::open(path));
  return *m_files.back();
}

void OutputSet::commitAll() {
  for (const auto& file : m_files) file->prepare();
  for (const auto& file : m_files) file->commit();
}

void writeFileAtomically(const std::string& path, const std::string& content) {
  const auto out = OutputFile::open(path);
  out->write(content);
  out->commit();
}

void finishStandardOutput() {
  // std::cout writes through stdout's buffer: its flush flushes that buffer, and a failure
  // there leaves its errno.
  errno = 0;
  std::cout.flush();
  int error = errno;
  const bool lost = !std::cout.good() || std::ferror(stdout) != 0;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (error == 0) error = errno;
  if (!lost && flushed) return;
  std::cout.clear();
  std::clearerr(stdout);
  // An earlier failed flush leaves no reliable errno behind.
  throw OutputError(
      std::string("cannot write to standard output: ") +
      (error != 0 ? std::strerror(error) : "part of the output was lost (is the disk full?)"));
}

}  // namespace tintrate::cli
