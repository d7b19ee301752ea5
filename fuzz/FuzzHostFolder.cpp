// The host folder of the fuzz build: a private temporary folder of each process, created on
// first use and removed at exit, in place of the folder of the executable. Parallel fuzz workers
// run the same executable; each must read and write its own customisation and user-illuminant
// files.
#include <string>

#include "PrivateFolder.h"
#include "platform/HostFolder.h"

namespace tintrate::platform {

std::string hostExecutableFolder() {
  static const std::string folder = tintrate::fuzz::privateFolder("tintrate-fuzz-host");
  return folder;
}

}  // namespace tintrate::platform
