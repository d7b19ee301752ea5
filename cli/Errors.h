// Error types of the command-line tool and the exit statuses they map to.
#pragma once

#include <stdexcept>
#include <string>

namespace tintrate::cli {

/// Exit statuses: 0 success, 1 a run-time failure (an output file that cannot be written, a
/// failing sample under --check), 2 a usage or input error.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

/// A problem with the command line or an input file; the message names the file and line.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  /// "FILE:LINE: WHAT", or "FILE: WHAT" when line is 0.
  InputError(const std::string& file, int line, const std::string& what);
};

/// A failure while producing output (exit status 1).
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tintrate::cli
