// Running the built tintrate tool from a test: a private copy of the tool in a fresh folder (so
// the user-illuminant and customisation files next to the built tool do not reach the tests),
// files written there, and the exit status, standard output and standard error of a run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tintrate::testing {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string shellQuoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tintrate-tool-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_tool = m_dir / "tintrate";
    std::filesystem::copy_file(TINTRATE_CLI_PATH, m_tool);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::filesystem::path path(const std::string& name) const { return m_dir / name; }
  void write(const std::string& name, const std::string& text) const {
    writeFile(path(name), text);
  }

  // Runs the tool in the test's folder; `redirect` replaces the capture of standard output
  // (for instance ">/dev/full").
  ToolRun run(const std::vector<std::string>& args, const std::string& redirect = "") const {
    std::string command = "cd " + shellQuoted(m_dir.string()) + " && " +
                          shellQuoted(m_tool.string());
    for (const std::string& a : args) command += " " + shellQuoted(a);
    command += (redirect.empty() ? " >" + shellQuoted(path(".stdout").string()) : " " + redirect) +
               " 2>" + shellQuoted(path(".stderr").string());
    const int raw = std::system(command.c_str());
    ToolRun result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = redirect.empty() ? readFile(path(".stdout")) : std::string();
    result.err = readFile(path(".stderr"));
    return result;
  }

  std::filesystem::path m_dir;
  std::filesystem::path m_tool;
};

}  // namespace tintrate::testing
