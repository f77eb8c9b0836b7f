// Moves within one mount through the whole copy run: each file passes its tests, is renamed
// relative to the destination directory held for it, and its record waits for the flush
// that brings the rename to the device (what a rename cannot take, rename_left_to_copy_test).
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "engine/copy_run.h"
#include "testing/move_run_fixture.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::Exists;
using testing::InodeOf;
using testing::FsCall;
using testing::ReadFile;
using testing::WriteFile;

// Moves within one mount through the whole copy run.
class RenameMoveRunTest : public testing::MoveRunTest {};

TEST_F(RenameMoveRunTest, EachFileIsRenamedAndItsLineWaitsForTheFlush) {
  struct Mode {
    const char* label;
    bool moveFiles, quickMove, verifyCopies;
  };
  // A rename has nothing to compare, so /V changes nothing; a quick move says the same.
  const Mode modes[] = {{"/M", true, false, false},
                        {"/MQ", false, true, false},
                        {"/V /M", true, false, true},
                        {"/V /MQ", false, true, true}};
  for (const Mode& mode : modes) {
    options_.moveFiles = mode.moveFiles;
    options_.quickMove = mode.quickMove;
    options_.verifyCopies = mode.verifyCopies;
    PrepareMove({"a.txt", "b.txt", "c.txt"});
    std::vector<uint64_t> inodes;
    for (const std::string& name : listed_) inodes.push_back(InodeOf(src_.Path(name)));
    // What the log holds when the renames are flushed: the first file's start line, and
    // nothing after it, which waits for the flush.
    std::string logAtFlush;
    world_.fs.beforeCall = [&](FsCall call, const std::string&) {
      if ((call == FsCall::kSyncPath || call == FsCall::kSyncFileSystem) && logAtFlush.empty()) {
        logAtFlush = ReadFile(logDir_.Path("MX.LOG"));
      }
    };
    EXPECT_EQ(Run(), 3) << mode.label;
    world_.fs.beforeCall = nullptr;
    EXPECT_EQ(testing::LogEventLines(logAtFlush),
              std::vector<std::string>{"Moving " + Src(listed_[0]) + " to " + Dst(listed_[0])})
        << mode.label;
    // One flush for the group, of the file system that holds both directories.
    EXPECT_EQ(world_.fs.Count(FsCall::kSyncFileSystem), 1) << mode.label;
    EXPECT_EQ(world_.fs.Count(FsCall::kSyncPath), 0) << mode.label;
    EXPECT_EQ(LogLines(), ExpectedLog(Renamed, 3)) << mode.label;
    for (size_t i = 0; i < listed_.size(); ++i) {
      EXPECT_FALSE(Exists(src_.Path(listed_[i]))) << mode.label;
      EXPECT_EQ(InodeOf(dst_.Path(listed_[i])), inodes[i]) << mode.label << " " << listed_[i];
      EXPECT_EQ(ReadFile(dst_.Path(listed_[i])), "content of " + listed_[i]) << mode.label;
    }
    // No byte moved: nothing was created, copied or read, and only the log was written.
    for (const FsCall call : {FsCall::kOpenUnnamed, FsCall::kCopyRange, FsCall::kRead,
                              FsCall::kUnlink}) {
      EXPECT_EQ(world_.fs.Count(call), 0) << mode.label << " " << testing::FsCallName(call);
    }
    for (const std::string& write : world_.fs.Only(FsCall::kWrite)) {
      EXPECT_EQ(write.find(logDir_.Path("MX.LOG")), 6u) << mode.label << ": " << write;
    }
    EXPECT_EQ(world_.fs.Count(FsCall::kRenameInto), 3) << mode.label;
    EXPECT_FALSE(outcome_.notDone) << mode.label;
  }
}

// Where no group holds the record (a failed verification must stop the run at its file),
// each rename is flushed by its directories before its line.
TEST_F(RenameMoveRunTest, WithoutAGroupEachRenameIsFlushedBeforeItsLine) {
  options_.stopOnVerifyFail = true;
  PrepareMove({"a.txt", "b.txt"});
  std::vector<std::string> logAtFlushes;
  world_.fs.beforeCall = [&](FsCall call, const std::string& path) {
    if (call == FsCall::kSyncDirectory && path == dst_.path()) {
      logAtFlushes.push_back(ReadFile(logDir_.Path("MX.LOG")));
    }
  };
  EXPECT_EQ(Run(), 2);
  world_.fs.beforeCall = nullptr;
  ASSERT_EQ(logAtFlushes.size(), 2u);
  EXPECT_EQ(testing::LogEventLines(logAtFlushes[1]),
            (std::vector<std::string>{"Moving " + Src(listed_[0]) + " to " + Dst(listed_[0]),
                                      "Moved by rename.",
                                      "Moving " + Src(listed_[1]) + " to " + Dst(listed_[1])}));
  EXPECT_EQ(LogLines(), ExpectedLog(Renamed, 2));
  std::vector<std::string> order;
  for (const std::string& e : world_.fs.Only({FsCall::kRenameInto, FsCall::kSyncDirectory})) {
    order.push_back(e.substr(0, e.find(' ')) + (e.find(dst_.path() + " ") != std::string::npos ||
                                                        e == "syncdir " + dst_.path()
                                                    ? " dst"
                                                    : " src"));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"rename-into src", "syncdir dst", "syncdir src",
                                             "rename-into src", "syncdir dst", "syncdir src"}));

  // A device that refuses the flush: the file stands under its new name, the log claims
  // no more than that the device failed, and the run says so at its end.
  PrepareMove({"a.txt"});
  world_.fs.Fail(FsCall::kSyncDirectory, EIO, dst_.path());
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(LogLines(), ExpectedLog([](const std::string&) {
              return std::vector<std::string>{"Writing to the device failed - Device fault"};
            }, 1));
  EXPECT_EQ(ReadFile(dst_.Path("a.txt")), "content of a.txt");
  EXPECT_FALSE(Exists(src_.Path("a.txt")));
  EXPECT_TRUE(outcome_.notDone);
  EXPECT_EQ(terminal_.endReports(), std::vector<std::string>{"Device fault - " + Dst("a.txt")});
}

TEST_F(RenameMoveRunTest, AnExistingDestinationIsDealtWithBeforeTheRename) {
  struct Case {
    const char* label;
    bool overwrite, update;
    std::vector<std::string> lines;
    const char* destination;  // what b.txt holds after the run
    const char* backup;       // what b.SAV holds ("" for none)
  };
  const Case cases[] = {
      {"backed up", false, false,
       {"File already exists - .SAV file created", "Moved by rename."}, "content of b.txt",
       "the destination's own"},
      {"overwritten", true, false,
       {"File already exists - .SAV file NOT created", "Moved by rename."}, "content of b.txt",
       ""},
      {"newer, under update", false, true,
       {"File skipped, existing destination file is same/newer"}, "the destination's own", ""},
  };
  for (const Case& c : cases) {
    options_.overwriteExisting = c.overwrite;
    options_.updateOnly = c.update;
    PrepareMove({"b.txt"});
    WriteFile(dst_.Path("b.txt"), "the destination's own");
    testing::SetMtime(src_.Path("b.txt"), 1600000000);
    testing::SetMtime(dst_.Path("b.txt"), 1700000000);
    const uint64_t inode = InodeOf(src_.Path("b.txt"));
    EXPECT_EQ(Run(), c.update ? 0 : 1) << c.label;
    EXPECT_EQ(LogLines(), ExpectedLog([&](const std::string&) { return c.lines; }, c.update ? 0 : 1))
        << c.label;
    EXPECT_EQ(ReadFile(dst_.Path("b.txt")), c.destination) << c.label;
    EXPECT_EQ(Exists(dst_.Path("b.SAV")), *c.backup != 0) << c.label;
    if (*c.backup != 0) {
      EXPECT_EQ(ReadFile(dst_.Path("b.SAV")), c.backup) << c.label;
    }
    if (!c.update) {
      EXPECT_EQ(InodeOf(dst_.Path("b.txt")), inode) << c.label;
    }
    EXPECT_EQ(Exists(src_.Path("b.txt")), c.update) << c.label;
  }
  options_.overwriteExisting = false;
  options_.updateOnly = false;

  // A name that another program makes right before the rename is backed up all the same.
  PrepareMove({"b.txt"});
  world_.fs.beforeCall = [&](FsCall call, const std::string& path) {
    if (call == FsCall::kRenameInto && path == src_.Path("b.txt") &&
        !Exists(dst_.Path("b.SAV"))) {
      WriteFile(dst_.Path("b.txt"), "appeared");
    }
  };
  EXPECT_EQ(Run(), 1);
  world_.fs.beforeCall = nullptr;
  EXPECT_EQ(LogLines(), ExpectedLog([](const std::string&) {
              return std::vector<std::string>{"File already exists - .SAV file created",
                                              "Moved by rename."};
            }, 1));
  EXPECT_EQ(ReadFile(dst_.Path("b.SAV")), "appeared");
  EXPECT_EQ(ReadFile(dst_.Path("b.txt")), "content of b.txt");
}

}  // namespace
}  // namespace merlox
