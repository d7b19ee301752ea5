/*
 * Puts the file, and the line when it is above 0, in front of the message before
 * std::runtime_error is constructed with the finished text.
 */
#include "Errors.h"

namespace tintrate::cli {

namespace {
std::string located(const std::string& file, int line, const std::string& what) {
  std::string text = file;
  if (line > 0) text += ":" + std::to_string(line);
  return text + ": " + what;
}
}  // namespace

InputError::InputError(const std::string& file, int line, const std::string& what)
    : std::runtime_error(located(file, line, what)) {}

}  // namespace tintrate::cli
