// Output files written whole or not at all: the text goes to a temporary file in the same
// folder, which is then renamed over the destination.
#pragma once

#include <string>

namespace tintrate::cli {

/// Writes `content` to `path` through a temporary file and rename(). Throws OutputError; on
/// failure the destination is left as it was and no temporary file remains.
void writeFileAtomically(const std::string& path, const std::string& content);

}  // namespace tintrate::cli
