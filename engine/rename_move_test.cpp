// Moves within one mount through the whole copy run: each file passes its tests, is renamed
// relative to the destination directory held for it, and its record waits for the flush
// that brings the rename to the device. What a rename cannot take is copied as before.
#include <sys/stat.h>
#include <unistd.h>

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
using testing::InodeOf;
using testing::Exists;
using testing::FsCall;
using testing::ReadFile;
using testing::WriteFile;

class RenameMoveRunTest : public testing::MoveRunTest {
 protected:
  // Fresh sources and destination, a fresh log and drive map, no fault.
  void Prepare(const std::vector<std::string>& names) {
    testing::Shell("rm -rf '" + src_.path() + "'/* '" + dst_.path() + "'/* '" +
                   logDir_.Path("MX.LOG") + "'");
    for (const std::string& name : names) WriteFile(src_.Path(name), "content of " + name);
    world_.MapDrives({{'C', {"/", {}}}});
    world_.fs.Reset();
    world_.fs.ReportMount(dst_.path(), 0);
    outcome_ = RunOutcome{};
    OpenLog();
    names_ = ListedNames();
  }
  // The log's lines of the files in the listing's order, each file's start line followed
  // by `lines(name)`, and the total.
  std::vector<std::string> Expected(
      const std::function<std::vector<std::string>(const std::string&)>& lines, int64_t total) {
    std::vector<std::string> expected;
    for (const std::string& name : names_) {
      expected.push_back("Moving " + Src(name) + " to " + Dst(name));
      for (const std::string& line : lines(name)) expected.push_back(line);
    }
    expected.push_back("A total of " + std::to_string(total) + " files were copied");
    return expected;
  }
  static std::vector<std::string> Renamed(const std::string&) { return {"Moved by rename."}; }

  std::vector<std::string> names_;
};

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
    Prepare({"a.txt", "b.txt", "c.txt"});
    std::vector<uint64_t> inodes;
    for (const std::string& name : names_) inodes.push_back(InodeOf(src_.Path(name)));
    // What the log holds when the renames are flushed: the first file's start line, and
    // nothing after it, which waits for the flush.
    std::string logAtFlush;
    world_.fs.beforeCall = [&](FsCall call, const std::string&) {
      if (call == FsCall::kSyncFileSystem && logAtFlush.empty()) {
        logAtFlush = ReadFile(logDir_.Path("MX.LOG"));
      }
    };
    EXPECT_EQ(Run(), 3) << mode.label;
    world_.fs.beforeCall = nullptr;
    EXPECT_EQ(testing::LogEventLines(logAtFlush),
              std::vector<std::string>{"Moving " + Src(names_[0]) + " to " + Dst(names_[0])})
        << mode.label;
    EXPECT_EQ(world_.fs.Count(FsCall::kSyncFileSystem), 1) << mode.label;
    EXPECT_EQ(LogLines(), Expected(Renamed, 3)) << mode.label;
    for (size_t i = 0; i < names_.size(); ++i) {
      EXPECT_FALSE(Exists(src_.Path(names_[i]))) << mode.label;
      EXPECT_EQ(InodeOf(dst_.Path(names_[i])), inodes[i]) << mode.label << " " << names_[i];
      EXPECT_EQ(ReadFile(dst_.Path(names_[i])), "content of " + names_[i]) << mode.label;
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
  Prepare({"a.txt", "b.txt"});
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
            (std::vector<std::string>{"Moving " + Src(names_[0]) + " to " + Dst(names_[0]),
                                      "Moved by rename.",
                                      "Moving " + Src(names_[1]) + " to " + Dst(names_[1])}));
  EXPECT_EQ(LogLines(), Expected(Renamed, 2));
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
  Prepare({"a.txt"});
  world_.fs.Fail(FsCall::kSyncDirectory, EIO, dst_.path());
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(LogLines(), Expected([](const std::string&) {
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
    Prepare({"b.txt"});
    WriteFile(dst_.Path("b.txt"), "the destination's own");
    testing::SetMtime(src_.Path("b.txt"), 1600000000);
    testing::SetMtime(dst_.Path("b.txt"), 1700000000);
    const uint64_t inode = InodeOf(src_.Path("b.txt"));
    EXPECT_EQ(Run(), c.update ? 0 : 1) << c.label;
    EXPECT_EQ(LogLines(), Expected([&](const std::string&) { return c.lines; }, c.update ? 0 : 1))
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
  Prepare({"b.txt"});
  world_.fs.beforeCall = [&](FsCall call, const std::string& path) {
    if (call == FsCall::kRenameInto && path == src_.Path("b.txt") &&
        !Exists(dst_.Path("b.SAV"))) {
      WriteFile(dst_.Path("b.txt"), "appeared");
    }
  };
  EXPECT_EQ(Run(), 1);
  world_.fs.beforeCall = nullptr;
  EXPECT_EQ(LogLines(), Expected([](const std::string&) {
              return std::vector<std::string>{"File already exists - .SAV file created",
                                              "Moved by rename."};
            }, 1));
  EXPECT_EQ(ReadFile(dst_.Path("b.SAV")), "appeared");
  EXPECT_EQ(ReadFile(dst_.Path("b.txt")), "content of b.txt");
}

// What a rename cannot take is copied, verified and its source deleted as before; the copy
// meets what kept the rename from it in its own terms.
TEST_F(RenameMoveRunTest, WhatARenameCannotTakeIsCopied) {
  struct Case {
    const char* label;
    std::function<void()> change;
    const char* destination;  // as given; empty for the destination directory
    std::vector<std::string> lines;  // after the start line; "$SRC" is the source
    bool sourceStays;
    int total;
    std::string told;  // the line told of it, in the run or at its end ("" for none)
  };
  const std::vector<std::string> moved = {"Verification passed.", "$SRC has been deleted!"};
  const Case cases[] = {
      {"a destination on another mount",
       [this] { world_.fs.ReportMount(dst_.path(), testing::kAnotherMount); },
       "", moved, false, 1, ""},
      {"a rename refused across mounts",
       [this] {
         world_.fs.Fail(FsCall::kRenameInto, EXDEV, src_.Path("a.txt"));
       },
       "", moved, false, 1, ""},
      {"a fixed-size drive",
       [this] {
         world_.MapDrives({{'C', {"/", {}}}, {'D', {dst_.path(), uint64_t{1} << 20}}});
       },
       "D:\\", moved, false, 1, ""},
      {"a read-only source",
       [this] { ::chmod(src_.Path("a.txt").c_str(), 0444); }, "",
       {"Verification passed."}, true, 1, "Source kept, not deleted - Access denied - $SRC"},
      {"a source that is a link at its turn",
       [this] {
         world_.fs.beforeCall = [this](FsCall call, const std::string& path) {
           if (call != FsCall::kStatNoFollow || path != src_.Path("a.txt")) return;
           WriteFile(src_.Path("elsewhere.dat"), "another file");
           std::remove(src_.Path("a.txt").c_str());
           ::symlink("elsewhere.dat", src_.Path("a.txt").c_str());
           world_.fs.beforeCall = nullptr;
         };
       },
       "", {"File skipped, cannot be examined - File not found"}, true, 0,
       "File not found - $SRC"},
  };
  for (const Case& c : cases) {
    Prepare({"a.txt"});
    const uint64_t inode = InodeOf(src_.Path("a.txt"));
    c.change();
    const std::string destination = *c.destination != 0 ? c.destination : Dst("");
    const size_t toldBefore = terminal_.reports().size();
    const size_t toldAtEndBefore = terminal_.endReports().size();
    RunCopy(context_, DosPath(src_.path()) + "\\*.*", destination);
    const auto withSource = [&](std::string text) {
      const size_t at = text.find("$SRC");
      if (at != std::string::npos) text.replace(at, 4, Src("a.txt"));
      return text;
    };
    std::vector<std::string> expected = {"Moving " + Src("a.txt") + " to " + destination +
                                         "a.txt"};
    for (const std::string& line : c.lines) expected.push_back(withSource(line));
    expected.push_back("A total of " + std::to_string(c.total) + " files were copied");
    EXPECT_EQ(LogLines(), expected) << c.label;
    // A copy where there is one: never the source's own inode.
    if (c.total == 1) {
      EXPECT_EQ(ReadFile(dst_.Path("a.txt")), "content of a.txt") << c.label;
      EXPECT_NE(InodeOf(dst_.Path("a.txt")), inode) << c.label;
    } else {
      EXPECT_FALSE(Exists(dst_.Path("a.txt"))) << c.label;
    }
    EXPECT_EQ(Exists(src_.Path("a.txt")), c.sourceStays) << c.label;
    std::vector<std::string> told(terminal_.reports().begin() + static_cast<long>(toldBefore),
                                  terminal_.reports().end());
    told.insert(told.end(), terminal_.endReports().begin() + static_cast<long>(toldAtEndBefore),
                terminal_.endReports().end());
    EXPECT_EQ(told, c.told.empty() ? std::vector<std::string>{}
                                   : std::vector<std::string>{withSource(c.told)})
        << c.label;
    world_.fs.beforeCall = nullptr;
  }
}

}  // namespace
}  // namespace merlox
