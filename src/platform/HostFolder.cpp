/*
 * Cuts the target of /proc/self/exe after its last slash: "/opt/app/bin" gives "/opt/app/";
 * without a readable target or slash, "./" is returned.
 */
#include "platform/HostFolder.h"

#include <filesystem>
#include <system_error>

namespace tintrate::platform {

std::string hostExecutableFolder() {
  std::error_code error;
  const std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error || path.empty()) return "./";
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

}  // namespace tintrate::platform
