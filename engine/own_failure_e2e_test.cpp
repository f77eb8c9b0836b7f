// A file's own failure, end to end: the file is reported, the other files are copied, and
// the run says that something was not done. Entries that are not files are counted.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

// The names of a directory in the order it delivers them, the order of a run.
std::vector<std::string> DirectoryOrder(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Twenty files in a tree that the user nobody can reach, the tenth of mode 000.
class UnreadableSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::IsRoot()) GTEST_SKIP() << "changing user needs root";
    ASSERT_EQ(::chmod(work_.path().c_str(), 0777), 0);
    testing::MakeDir(work_.Path("src"));
    testing::MakeDir(work_.Path("out"));
    ASSERT_EQ(::chmod(work_.Path("out").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(work_.Path("src").c_str(), 0777), 0);  // a move deletes its sources
    for (int i = 1; i <= 20; ++i) {
      const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i) + ".txt";
      WriteFile(work_.Path("src/" + name), "file " + std::to_string(i));
    }
    ASSERT_EQ(::chmod(work_.Path("src/f10.txt").c_str(), 0), 0);
    src_ = host::AsciiUpperCase(DosPath(work_.Path("src")));
    out_ = host::AsciiUpperCase(DosPath(work_.Path("out")));
  }
  testing::HeadlessResult Run(const std::vector<std::string>& options) {
    testing::MerloxStart start;
    start.binary = program_.AsNobody();
    start.workingDir = work_.path();
    start.args = {src_ + "\\*.*", out_, "/L@RUN.LOG"};
    start.args.insert(start.args.end(), options.begin(), options.end());
    return testing::RunHeadless(start);
  }
  // The file's lines in the log, under `actionWord`.
  std::string Skipped(const std::string& actionWord) const {
    return "          " + actionWord + src_ + "\\f10.txt to " + out_ +
           "\\f10.txt\r\n              File skipped, cannot be copied - Access denied\r\n";
  }

  testing::TempDir work_;
  testing::SharedProgram program_;
  std::string src_;
  std::string out_;
};

TEST_F(UnreadableSourceTest, IsReportedAndTheOtherNineteenAreCopied) {
  const testing::HeadlessResult result = Run({"/M"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "merlox: Access denied - " + src_ + "\\f10.txt\n");
  std::vector<std::string> copied = DirectoryOrder(work_.Path("out"));
  EXPECT_EQ(copied.size(), 19u) << ListDir(work_.Path("out"));
  EXPECT_FALSE(testing::Exists(work_.Path("out/f10.txt")));
  EXPECT_EQ(ReadFile(work_.Path("out/f20.txt")), "file 20");
  // Moved, but for the one that could not be read.
  EXPECT_EQ(ListDir(work_.Path("src")), "f10.txt");
  const std::string log = ReadFile(work_.Path("RUN.LOG"));
  EXPECT_NE(log.find(Skipped(" Moving ")), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nA total of 19 files were copied\r\n"), std::string::npos) << log;
}

TEST_F(UnreadableSourceTest, StopModeEndsTheRunThere) {
  const std::vector<std::string> order = DirectoryOrder(work_.Path("src"));
  const testing::HeadlessResult result = Run({"/SV"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "merlox: Access denied - " + src_ + "\\f10.txt\n");
  size_t before = 0;
  while (order[before] != "f10.txt") ++before;
  EXPECT_EQ(DirectoryOrder(work_.Path("out")).size(), before) << ListDir(work_.Path("out"));
  const std::string log = ReadFile(work_.Path("RUN.LOG"));
  EXPECT_NE(log.find(Skipped("Copying ")), std::string::npos) << log;
  EXPECT_EQ(log.find("A total of"), std::string::npos) << log;
}

// A name that holds a "\" matches "*.*" but no DOS path can name it; a FIFO, a socket and
// a link that leads nowhere are not files. None of them is copied, and none in silence.
TEST(EntriesLeftBehindEndToEnd, AreToldInTheLogAndOnStandardError) {
  testing::TempDir work;
  testing::MakeDir(work.Path("src"));
  testing::MakeDir(work.Path("out"));
  WriteFile(work.Path("src/a.txt"), "alpha");
  WriteFile(work.Path("src/back\\slash.txt"), "left behind");
  ASSERT_EQ(::mkfifo(work.Path("src/pipe").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("nowhere", work.Path("src/dead.txt").c_str()), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string socketPath = work.Path("src/sock");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);

  const std::string src = host::AsciiUpperCase(DosPath(work.Path("src")));
  const std::string out = host::AsciiUpperCase(DosPath(work.Path("out")));
  testing::MerloxStart start;
  start.workingDir = work.path();
  start.args = {src + "\\*.*", out, "/L@RUN.LOG"};
  const testing::HeadlessResult result = testing::RunHeadless(start);
  ::close(sock);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "merlox: File skipped, name holds a \\ - " + src +
                            "\\back\\slash.txt\n"
                            "merlox: 3 entries that are not files were not copied\n");
  EXPECT_EQ(ListDir(work.Path("out")), "a.txt");
  const std::string log = ReadFile(work.Path("RUN.LOG"));
  EXPECT_NE(log.find("          Copying " + src + "\\back\\slash.txt to " + out +
                     "\\back\\slash.txt\r\n              File skipped, name holds a \\\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\r\nA total of 1 files were copied\r\n"
                     "3 entries that are not files were not copied\r\n\r\n"),
            std::string::npos)
      << log;
}

// Entries that are not files alone change nothing of the status.
TEST(EntriesLeftBehindEndToEnd, AloneLeaveTheStatusAsItIs) {
  testing::TempDir work;
  testing::MakeDir(work.Path("src"));
  testing::MakeDir(work.Path("out"));
  WriteFile(work.Path("src/a.txt"), "alpha");
  ASSERT_EQ(::mkfifo(work.Path("src/pipe.txt").c_str(), 0644), 0);
  testing::MerloxStart start;
  start.workingDir = work.path();
  start.args = {DosPath(work.Path("src")) + "\\*.*", DosPath(work.Path("out"))};
  const testing::HeadlessResult result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "merlox: 1 entries that are not files were not copied\n");
  EXPECT_EQ(ListDir(work.Path("out")), "a.txt");
}

}  // namespace
}  // namespace merlox
