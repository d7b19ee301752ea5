// A temporary folder of this process, removed at exit: where a harness keeps the files it writes,
// so that parallel fuzz workers (separate processes of one executable) never share them.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace tintrate::fuzz {

/// A new folder named `prefix` plus a unique suffix in the temporary folder, ending in '/'.
inline std::string privateFolder(const char* prefix) {
  static std::vector<std::string> created;
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("cannot create a temporary folder");
    std::abort();
  }
  if (created.empty()) {
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& folder : created) std::filesystem::remove_all(folder, ignored);
    });
  }
  created.push_back(pattern);
  return pattern + "/";
}

}  // namespace tintrate::fuzz
