// Output files that respect what is there. A destination is written the way its kind asks:
// - a regular file (or a name not yet taken) through a temporary file in the same folder that
//   is renamed over it on commit, so a reader never sees half a file and a failed run leaves
//   the old content (the old file's permissions are kept);
// - a symbolic link is followed, and its final target is replaced that way in the target's
//   folder, so the link stays a link;
// - a FIFO, a character device (/dev/null, a terminal) or standard output ("-") is written
//   directly: there is nothing to rename.
// Every write error, including one on standard output (a full disk, /dev/full), throws
// OutputError with the destination's name.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tintrate::cli {

class OutputFile {
 public:
  /// Opens the destination `path` ("-" or empty: standard output). Throws OutputError.
  static std::unique_ptr<OutputFile> open(const std::string& path);
  /// A destination that is not committed is abandoned: its temporary file is removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Appends text (buffered). Throws OutputError.
  void write(std::string_view text);
  /// Appends the texts in order, as write() of each would give, but without copying them once
  /// they and what is buffered exceed the buffer: then all go out in gathered writes (writev)
  /// straight from the caller's strings. Throws OutputError.
  void writeTexts(std::span<const std::string> texts);
  /// Writes what is buffered and flushes it to the disk; everything that can fail but the
  /// rename. Throws OutputError, leaving the destination as it was.
  void prepare();
  /// prepare(), then renames the temporary file over the destination. Throws OutputError,
  /// leaving the destination as it was.
  void commit();
  /// Whether the written bytes are handed to the disk's write-back on a thread of its own
  /// (the default) or on the writing thread.
  void setWriteBackThread(bool on) { m_writeBackThread = on; }
  /// The name used in messages.
  const std::string& name() const { return m_name; }

 private:
  class WriteBehind;

  OutputFile() = default;
  void flushBuffer();
  void written(std::uint64_t bytes);
  [[noreturn]] void fail(const std::string& what, int error);

  std::string m_name;         // as the user gave it
  std::string m_destination;  // the file finally written (a symbolic link's target)
  std::string m_temporary;    // empty when written directly
  int m_fd = -1;
  bool m_ownsFd = false;
  bool m_prepared = false;
  bool m_committed = false;
  std::string m_buffer;
  std::vector<iovec> m_parts;   // of a gathered write
  std::uint64_t m_written = 0;  // bytes written to the temporary file
  std::uint64_t m_queued = 0;   // of those, bytes handed to the disk's write-back
  bool m_writeBackThread = true;
  std::unique_ptr<WriteBehind> m_writeBehind;  // started at the first hand-over
};

/// Opens every destination of one run, then commits them together: every one is written and
/// flushed before the first is renamed, so a run that fails leaves none of its outputs behind.
class OutputSet {
 public:
  OutputFile& add(const std::string& path);
  void commitAll();

 private:
  std::vector<std::unique_ptr<OutputFile>> m_files;
};

/// `content` written to `path` as OutputFile does. Throws OutputError.
void writeFileAtomically(const std::string& path, const std::string& content);

/// Flushes standard output; throws OutputError when anything written to it was lost.
void finishStandardOutput();

/// A gathered write of `count` parts (writev of one file descriptor).
using GatherWrite = std::function<ssize_t(const iovec* parts, int count)>;
/// Writes every byte of `parts`, in order, through `gatherWrite`: at most IOV_MAX parts a call,
/// going on after a partial write or an interrupted call (EINTR); `parts` is used up on the way.
/// 0, or the errno of the write that failed (EIO for one that wrote nothing).
int writeGathered(std::span<iovec> parts, const GatherWrite& gatherWrite);

}  // namespace tintrate::cli
