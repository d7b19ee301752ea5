// A fresh temporary folder for tests that write files, removed with its contents afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tintrate::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tintrate-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern + "/";
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  /// The folder with a trailing '/'; empty when it could not be created.
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
  /// True when an entry whose name starts with `prefix` exists in the folder.
  bool holdsEntryStartingWith(const std::string& prefix) const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_path, error)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

 private:
  std::string m_path;
};

}  // namespace tintrate::testing
