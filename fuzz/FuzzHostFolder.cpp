// The host folder of the fuzz build: a private temporary folder of each process, created on
// first use and removed at exit, in place of the folder of the executable. Parallel fuzz workers
// run the same executable; each must read and write its own customisation and user-illuminant
// files.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/HostFolder.h"

namespace tintrate::platform {

std::string hostExecutableFolder() {
  static const std::string folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tintrate-fuzz-host-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    static std::string created;
    created = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(created, ignored);
    });
    return pattern + "/";
  }();
  return folder;
}

}  // namespace tintrate::platform
