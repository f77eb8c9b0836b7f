// Moves within one file system, end to end, on real ext4 and xfs loop media: the real
// program renames each file (the same inode under its new name), takes the folders it
// emptied, and what it reports is on the device when it ends: the medium stopped without
// writing its log and mounted again holds every file under its new name. A rename needs no
// room. Onto a drive of a fixed size, and through a bind mount, a move still copies.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "testing/dos_fixture.h"
#include "testing/log_rules.h"
#include "testing/loop_medium_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::InodeOf;
using testing::LoopMedium;
using testing::ReadFile;
using testing::ShellQuote;

constexpr uint64_t kHugeSize = uint64_t{1} << 30;
constexpr size_t kMark = 1u << 20;
// Where the huge file holds bytes of its own; the rest is a hole.
const uint64_t kMarkAt[] = {0, kHugeSize / 2, kHugeSize - kMark};

// A file of 1 GiB whose marks are seeded bytes, made in no time (a sparse file).
void MakeHuge(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  for (size_t i = 0; i < std::size(kMarkAt); ++i) {
    const std::string mark = testing::SeededBytes(kMark, static_cast<uint32_t>(100 + i));
    ASSERT_EQ(::pwrite(fd, mark.data(), mark.size(), static_cast<off_t>(kMarkAt[i])),
              static_cast<ssize_t>(mark.size()));
  }
  ::close(fd);
}

// Whether `path` is the huge file, by its size and its marks.
bool IsHuge(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  bool whole = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) == kHugeSize;
  for (size_t i = 0; whole && i < std::size(kMarkAt); ++i) {
    std::string mark(kMark, '\0');
    whole = ::pread(fd, mark.data(), mark.size(), static_cast<off_t>(kMarkAt[i])) ==
                static_cast<ssize_t>(kMark) &&
            mark == testing::SeededBytes(kMark, static_cast<uint32_t>(100 + i));
  }
  ::close(fd);
  return whole;
}

// The tree of 100 files: ten folders, one of them holding a folder of its own.
std::map<std::string, std::string> TreeFiles() {
  std::map<std::string, std::string> files;
  for (int d = 0; d < 10; ++d) {
    const std::string dir = d == 9 ? "tree/d8/inner" : "tree/d" + std::to_string(d);
    for (int f = 0; f < 10; ++f) {
      files[dir + "/f" + std::to_string(f) + ".txt"] =
          testing::SeededBytes(100 + 37 * static_cast<size_t>(d * 10 + f),
                               static_cast<uint32_t>(d * 10 + f));
    }
  }
  return files;
}

class RenameMoveEndToEnd : public testing::LoopMediumTest {
 protected:
  testing::HeadlessResult Move(const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env = {}) {
    testing::MerloxStart start;
    start.workingDir = work_.path();
    start.args = args;
    start.args.push_back("/L@" + DosPath(work_.Path("RUN.LOG")));
    start.env = env;
    std::remove(work_.Path("RUN.LOG").c_str());
    return testing::RunHeadless(start);
  }
  std::string Log() const { return ReadFile(work_.Path("RUN.LOG")); }
};

TEST_P(RenameMoveEndToEnd, EveryFileTakesItsNewNameAndTheMediumHoldsItAfterAPull) {
  testing::MakeDirs(On("src"));
  MakeHuge(On("src/huge.bin"));
  const std::map<std::string, std::string> tree = TreeFiles();
  for (const auto& [rel, content] : tree) testing::PutFile(On("src/" + rel), content);
  // A folder whose file the move skips (hidden, without /ALL), and one empty before it.
  testing::PutFile(On("src/tree/keep/.hidden.txt"), "stays");
  testing::MakeDirs(On("src/tree/empty"));
  // The destination holds a huge.bin of its own, which is backed up first.
  testing::PutFile(On("dst/huge.bin"), "the destination's own");
  std::map<std::string, uint64_t> inodes;
  inodes["huge.bin"] = InodeOf(On("src/huge.bin"));
  for (const auto& [rel, content] : tree) inodes[rel] = InodeOf(On("src/" + rel));

  const testing::HeadlessResult result =
      Move({DosPath(On("src")) + "\\*.*", DosPath(On("dst")), "/M", "/R"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  // Each file is the same inode under its new name; nothing of it stays at its old one.
  EXPECT_TRUE(IsHuge(On("dst/huge.bin")));
  EXPECT_EQ(InodeOf(On("dst/huge.bin")), inodes["huge.bin"]);
  EXPECT_EQ(ReadFile(On("dst/huge.SAV")), "the destination's own");
  for (const auto& [rel, content] : tree) {
    EXPECT_EQ(InodeOf(On("dst/" + rel)), inodes[rel]) << rel;
    EXPECT_FALSE(testing::Exists(On("src/" + rel))) << rel;
  }
  // The folders it emptied are gone; the one with the skipped file, the one empty before,
  // the folder that holds them and the source's own stay.
  EXPECT_EQ(testing::ShellOutput("cd " + ShellQuote(On("src")) + " && find . | sort | tr '\\n' ' '"),
            ". ./tree ./tree/empty ./tree/keep ./tree/keep/.hidden.txt ");

  // The log: each file once, with the line of its rename where a copy's verification would
  // stand; the skipped file with its skip; the total.
  std::vector<std::string> order;
  const auto blocks = testing::LogBlocks(Log(), &order);
  ASSERT_EQ(order.size(), tree.size() + 3) << Log();
  EXPECT_EQ(order.back(), "A total of 101 files were copied");
  const std::string srcDos = host::AsciiUpperCase(DosPath(On("src"))) + "\\";
  EXPECT_EQ(blocks.at(srcDos + "huge.bin"),
            (std::vector<std::string>{"File already exists - .SAV file created", "Moved by rename."}));
  EXPECT_EQ(blocks.at(srcDos + "tree\\keep\\.hidden.txt"),
            std::vector<std::string>{"File skipped due to file attribute - H"});
  for (const auto& [rel, content] : tree) {
    std::string dos = rel;
    for (char& c : dos) c = c == '/' ? '\\' : c;
    EXPECT_EQ(blocks.at(srcDos + dos), std::vector<std::string>{"Moved by rename."}) << rel;
  }

  // The medium stops as a machine that loses its power does, and is mounted again: what
  // the run reported is on it.
  ASSERT_TRUE(medium_->ShutDown());
  ASSERT_TRUE(medium_->MountAgain());
  EXPECT_TRUE(IsHuge(On("dst/huge.bin")));
  EXPECT_EQ(ReadFile(On("dst/huge.SAV")), "the destination's own");
  for (const auto& [rel, content] : tree) {
    EXPECT_EQ(ReadFile(On("dst/" + rel)), content) << rel;
    EXPECT_FALSE(testing::Exists(On("src/" + rel))) << rel;
  }
  EXPECT_EQ(testing::ShellOutput("cd " + ShellQuote(On("src")) + " && find . | sort | tr '\\n' ' '"),
            ". ./tree ./tree/empty ./tree/keep ./tree/keep/.hidden.txt ");
}

// A medium too full for a copy of the file takes its rename: no byte moves, no room is
// needed.
TEST_P(RenameMoveEndToEnd, ARenameNeedsNoRoom) {
  testing::MakeDirs(On("src"));
  testing::MakeDirs(On("dst"));
  const std::string big = testing::SeededBytes(8u << 20, 7);
  testing::WriteFile(On("src/big.bin"), big);
  // Fill what is left but a little.
  testing::Shell("fallocate -l $(( $(df --output=avail -B1 " + ShellQuote(medium_->path()) +
                 " | tail -1) - (1 << 20) )) " + ShellQuote(On("filler")));
  ASSERT_LT(std::stoull(testing::ShellOutput("df --output=avail -B1 " + ShellQuote(medium_->path()) +
                                             " | tail -1")),
            big.size());
  const uint64_t inode = InodeOf(On("src/big.bin"));
  const testing::HeadlessResult result =
      Move({DosPath(On("src")) + "\\*.*", DosPath(On("dst")), "/M"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testing::LogEventLines(Log()).back(), "A total of 1 files were copied");
  EXPECT_EQ(InodeOf(On("dst/big.bin")), inode);
  EXPECT_EQ(ReadFile(On("dst/big.bin")), big);
  EXPECT_FALSE(testing::Exists(On("src/big.bin")));
}

// Onto a drive of a fixed size (which counts what the run writes) and through a bind mount
// (a mount of its own of the same file system, which refuses a rename) a move copies,
// verifies, and deletes its source once its copy is on the device.
TEST_P(RenameMoveEndToEnd, AFixedSizeDriveAndABindMountStillCopy) {
  testing::TempDir bound;
  struct Case {
    const char* label;
    std::string destination;  // as given
    std::map<std::string, std::string> env;
    std::string shown;  // the destination directory as the log shows it
    bool bind;
  };
  const Case cases[] = {
      {"a fixed-size drive", "E:\\",
       {{"MERLOX_DRIVE_E", On("dst")}, {"MERLOX_DRIVE_E_SIZE", "32M"}}, "E:\\", false},
      {"a bind mount", DosPath(bound.path()), {},
       host::AsciiUpperCase(DosPath(bound.path())) + "\\", true},
  };
  for (const Case& c : cases) {
    testing::Shell("rm -rf " + ShellQuote(On("src")) + " " + ShellQuote(On("dst")));
    testing::MakeDirs(On("dst"));
    testing::PutFile(On("src/a.txt"), "alpha");
    testing::PutFile(On("src/b.txt"), "beta");
    if (c.bind) {
      ASSERT_EQ(testing::Shell("mount --bind " + ShellQuote(On("dst")) + " " +
                               ShellQuote(bound.path())),
                0);
    }
    const uint64_t inode = InodeOf(On("src/a.txt"));
    const testing::HeadlessResult result =
        Move({DosPath(On("src")) + "\\*.*", c.destination, "/M"}, c.env);
    if (c.bind) testing::Shell("umount " + ShellQuote(bound.path()));
    EXPECT_EQ(result.status, 0) << c.label << ": " << result.err;
    std::vector<std::string> order;
    const auto blocks = testing::LogBlocks(Log(), &order);
    const std::string srcDos = host::AsciiUpperCase(DosPath(On("src"))) + "\\";
    for (const char* name : {"a.txt", "b.txt"}) {
      EXPECT_EQ(blocks.at(srcDos + name),
                (std::vector<std::string>{"Verification passed.", srcDos + name + " has been deleted!"}))
          << c.label;
      EXPECT_NE(std::find(order.begin(), order.end(),
                          "Moving " + srcDos + name + " to " + c.shown + name),
                order.end())
          << c.label << "\n" << Log();
    }
    EXPECT_EQ(ReadFile(On("dst/a.txt")), "alpha") << c.label;
    EXPECT_NE(InodeOf(On("dst/a.txt")), inode) << c.label << ": a copy";
    EXPECT_EQ(testing::ListDir(On("src")), "") << c.label;
  }
}

INSTANTIATE_TEST_SUITE_P(Media, RenameMoveEndToEnd,
                         ::testing::Values(LoopMedium::Kind::kExt4, LoopMedium::Kind::kXfs),
                         testing::MediumKindName);

}  // namespace
}  // namespace merlox
