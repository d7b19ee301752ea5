// Output files that respect what is there: standard output by "-", symbolic links followed and
// their targets replaced, FIFOs written directly, the old file's permissions kept, every write
// error (a full device) an exit status of 1 with a message for every subcommand, and a failed
// run leaving none of its outputs behind.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Errors.h"
#include "OutputFile.h"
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

// Texts of many sizes, empty ones among them, each of its own bytes.
std::vector<std::string> manyTexts(std::size_t count) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t size = i % 7 == 3 ? 0 : (i * 37) % 211 + (i % 500 == 1 ? 70000 : 0);
    texts.emplace_back(size, static_cast<char>('!' + i % 90));
    if (size > 0) texts.back().front() = '\n';
  }
  return texts;
}

// A gathered write gives every byte in order however the writes come back: a few bytes at a
// time (ending inside a part), interrupted calls, at most IOV_MAX parts a call; and the errno
// of the call that fails, EIO for one that writes nothing.
TEST(GatheredWrites, EveryByteGoesOutInOrderThroughShortAndInterruptedWrites) {
  std::vector<std::string> texts = manyTexts(3000);  // more parts than one call takes
  std::string expected;
  for (const std::string& t : texts) expected += t;
  struct Case {
    const char* what;
    std::size_t bytesPerCall;  // at most, per call
    int interruptEvery;        // every n-th call fails with EINTR (0: none)
    int failAtCall;            // this call fails with failError (0: none)
    int failError;
    bool nothingAtFailure;  // the failing call returns 0 instead
  };
  const Case kCases[] = {
      {"all at once", SIZE_MAX, 0, 0, 0, false},
      {"7 bytes a call", 7, 0, 0, 0, false},
      {"1000 bytes a call, every other call interrupted", 1000, 2, 0, 0, false},
      {"a full disk at the 5th call", 4096, 0, 5, ENOSPC, false},
      {"a call that writes nothing", 4096, 0, 3, EIO, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<iovec> parts;
    for (std::string& t : texts) parts.push_back({t.data(), t.size()});
    std::string out;
    int calls = 0;
    int mostParts = 0;
    const int result = cli::writeGathered(parts, [&](const iovec* p, int count) -> ssize_t {
      ++calls;
      mostParts = std::max(mostParts, count);
      if (c.interruptEvery > 0 && calls % c.interruptEvery == 0) {
        errno = EINTR;
        return -1;
      }
      if (calls == c.failAtCall) {
        if (c.nothingAtFailure) return 0;
        errno = c.failError;
        return -1;
      }
      std::size_t n = 0;
      for (int i = 0; i < count && n < c.bytesPerCall; ++i) {
        const std::size_t take = std::min(p[i].iov_len, c.bytesPerCall - n);
        out.append(static_cast<const char*>(p[i].iov_base), take);
        n += take;
      }
      return static_cast<ssize_t>(n);
    });
    EXPECT_LE(mostParts, IOV_MAX);
    if (c.failAtCall > 0) {
      EXPECT_EQ(result, c.failError);
      EXPECT_EQ(out, expected.substr(0, out.size())) << "what was written is in order";
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(out == expected) << out.size() << " bytes of " << expected.size();
    }
  }
}

// Texts written together, in the buffer or straight from the strings, give the file that
// writing them one by one gives, in order with the plain writes around them; a gathered write
// that fails is the destination's write error.
TEST_F(Outputs, TextsWrittenTogetherGiveTheTextsInOrder) {
  const std::vector<std::string> small = {"a,1\n", "", "b,2\n"};
  const std::vector<std::string> large = manyTexts(2500);
  std::string expected = "head\n";
  for (const std::string& t : small) expected += t;
  expected += "mid\n";
  for (const std::string& t : large) expected += t;
  for (const std::string& t : small) expected += t;
  expected += "tail\n";
  {
    const auto out = cli::OutputFile::open(path("r.csv").string());
    out->write("head\n");
    out->writeTexts(small);
    out->write("mid\n");
    out->writeTexts(large);
    out->writeTexts(small);
    out->write("tail\n");
    out->commit();
  }
  EXPECT_TRUE(readFile(path("r.csv")) == expected);
  const auto full = cli::OutputFile::open("/dev/full");
  full->write("head\n");
  try {
    full->writeTexts(large);
    ADD_FAILURE() << "no error";
  } catch (const cli::OutputError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot write /dev/full: write: No space left on device"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace tintrate::testing
