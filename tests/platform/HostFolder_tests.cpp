/*
 * Checks hostExecutableFolder() against the path /proc/self/exe resolves to: the folder must be
 * absolute, end in a slash, and give the running program once its file name is appended.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/HostFolder.h"

namespace tintrate::platform {
namespace {

TEST(HostFolder, IsTheExecutablesDirectoryWithATrailingSlash) {
  const std::string folder = hostExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
  // canonical() drops the trailing slash, which parent_path() does not have.
  EXPECT_EQ(std::filesystem::canonical(folder), exe.parent_path());
  EXPECT_TRUE(std::filesystem::exists(folder + exe.filename().string()));
}

}  // namespace
}  // namespace tintrate::platform
