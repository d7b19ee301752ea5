#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Errors.h"

namespace tintrate::cli {

void writeFileAtomically(const std::string& path, const std::string& content) {
  std::vector<char> temporary(path.begin(), path.end());
  const std::string suffix = ".tmpXXXXXX";
  temporary.insert(temporary.end(), suffix.begin(), suffix.end());
  temporary.push_back('\0');
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    throw OutputError("cannot write " + path + ": " + std::strerror(errno));
  }
  const auto fail = [&](const char* what) {
    const std::string reason = std::strerror(errno);
    ::close(fd);
    ::unlink(temporary.data());
    throw OutputError("cannot write " + path + ": " + what + ": " + reason);
  };
  // mkstemp creates the file for its owner only; give it the permissions of a new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, static_cast<mode_t>(0666) & ~mask) != 0) fail("fchmod");
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("write");
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail("fsync");
  if (::close(fd) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temporary.data());
    throw OutputError("cannot write " + path + ": " + reason);
  }
  if (std::rename(temporary.data(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temporary.data());
    throw OutputError("cannot write " + path + ": " + reason);
  }
}

}  // namespace tintrate::cli
