// The folder of the host executable: where the customisation file and the user-illuminant file
// live. On Linux this is the directory of /proc/self/exe, with a trailing '/'.
#pragma once

#include <string>

namespace tintrate::platform {

/// Directory of the running executable including its trailing '/'; "./" when it cannot be read.
std::string hostExecutableFolder();

}  // namespace tintrate::platform
