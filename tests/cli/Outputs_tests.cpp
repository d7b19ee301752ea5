// Output files that respect what is there: standard output by "-", symbolic links followed and
// their targets replaced, FIFOs written directly, the old file's permissions kept, every write
// error (a full device) an exit status of 1 with a message for every subcommand, and a failed
// run leaving none of its outputs behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ToolRunner.h"

namespace tintrate::testing {
namespace {

namespace fs = std::filesystem;
constexpr int kFailure = 1;

using Outputs = ToolTest;

TEST_F(Outputs, DashIsStandardOutput) {
  const ToolRun plain = run({"demo", "--format", "csv"});
  const ToolRun dash = run({"demo", "--format", "csv", "--output", "-"});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, plain.out);
  EXPECT_FALSE(fs::exists(path("-")));
}

TEST_F(Outputs, SymbolicLinksStayLinksAndTheirTargetsAreReplaced) {
  fs::create_directory(path("reports"));
  write("reports/real.csv", "old\n");
  ::chmod(path("reports/real.csv").c_str(), 0640);
  fs::create_symlink("reports/real.csv", path("link.csv"));
  fs::create_symlink("link.csv", path("chain.csv"));
  fs::create_symlink("reports/new.csv", path("dangling.csv"));
  const ToolRun r = run({"demo", "--format", "csv", "--output", "chain.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(path("chain.csv")));
  EXPECT_TRUE(fs::is_symlink(path("link.csv")));
  EXPECT_EQ(readFile(path("reports/real.csv")), run({"demo", "--format", "csv"}).out);
  struct stat info {};
  ASSERT_EQ(::stat(path("reports/real.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
  // A link to a file not yet there creates the file, in the link target's folder.
  ASSERT_EQ(run({"demo", "--output", "dangling.csv"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(path("dangling.csv")));
  EXPECT_TRUE(fs::is_regular_file(path("reports/new.csv")));
  // No temporary file is left in either folder.
  for (const char* folder : {"", "reports"}) {
    for (const auto& entry : fs::directory_iterator(path(folder))) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
          << entry.path();
    }
  }
}

TEST_F(Outputs, FifosAndDevicesAreWrittenDirectly) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readFile(path("pipe")); });
  const ToolRun r = run({"demo", "--format", "csv", "--output", "pipe"});
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(received, run({"demo", "--format", "csv"}).out);
  struct stat info {};
  ASSERT_EQ(::lstat(path("pipe").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO is still a FIFO";
  // A character device that takes any write stays one (as root a rename over it would replace
  // it with a regular file).
  ASSERT_EQ(::stat("/dev/zero", &info), 0);
  ASSERT_TRUE(S_ISCHR(info.st_mode)) << "this machine's /dev/zero is not a character device";
  EXPECT_EQ(run({"demo", "--output", "/dev/zero", "--svg", "/dev/zero"}).status, 0);
  ASSERT_EQ(::stat("/dev/zero", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(Outputs, EveryWriteErrorIsAFailureWithAMessage) {
  write("spd.csv", [] {
    std::string t = "nm,power\n";
    for (int nm = 360; nm <= 780; nm += 5) t += std::to_string(nm) + ",100\n";
    return t;
  }());
  write("batch.csv", [] {
    std::string t = "nm,std,lot\n";
    for (int nm = 400; nm <= 700; nm += 10) t += std::to_string(nm) + ",40,41\n";
    return t;
  }());
  const std::vector<std::vector<std::string>> commands = {
      {"demo"},
      {"demo", "--format", "json"},
      {"compare", "batch.csv", "--format", "csv"},
      {"items"},
      {"items", "--format", "json"},
      {"convert", "lab", "50", "10", "-20"},
      {"convert", "spectrum", "batch.csv"},
      {"illuminant", "list"},
      {"illuminant", "set", "1", "shop", "spd.csv"},
  };
  for (const auto& args : commands) {
    const ToolRun r = run(args, ">/dev/full");
    EXPECT_EQ(r.status, kFailure) << args[0] << " " << args.back() << ": " << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos)
        << args[0] << ": " << r.err;
  }
  const ToolRun file = run({"demo", "--output", "/dev/full"});
  EXPECT_EQ(file.status, kFailure);
  EXPECT_NE(file.err.find("cannot write /dev/full: write: No space left on device"),
            std::string::npos)
      << file.err;
}

TEST_F(Outputs, AFailedRunLeavesNoneOfItsOutputs) {
  write("old.svg", "previous picture\n");
  // The report cannot be written (no such folder): the picture is not written either.
  ToolRun r = run({"demo", "--svg", "new.svg", "--output", "missing/report.txt"});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_NE(r.err.find("cannot write missing/report.txt"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(path("new.svg")));
  r = run({"demo", "--svg", "old.svg", "--output", "/dev/full"});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_EQ(readFile(path("old.svg")), "previous picture\n");
  // A folder is not an output file.
  fs::create_directory(path("folder"));
  r = run({"demo", "--output", "folder"});
  EXPECT_EQ(r.status, kFailure);
  EXPECT_NE(r.err.find("cannot write folder: it is a folder"), std::string::npos) << r.err;
  for (const auto& entry : fs::directory_iterator(m_dir)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace tintrate::testing
