#include "engine/move_group.h"

#include <dirent.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/end_run.h"
#include "engine/copy_run.h"
#include "host/device_flush.h"
#include "testing/move_run_fixture.h"
#include "testing/log_rules.h"
#include "testing/loop_medium.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::Exists;
using testing::FsCall;
using testing::ReadFile;
using testing::WriteFile;

// A move of the files a, b, c, ... through the whole copy run, over a file system that
// notes what it writes and flushes it (the program's own), with the log on.
class MoveGroupTest : public testing::MoveRunTest {
 protected:
  MoveGroupTest() {
    // The destination is reached through a mount of its own, as another disk is: its
    // files are copied and their sources deleted (within one mount a move renames).
    world_.fs.ReportMount(dst_.path(), testing::kAnotherMount);
    OpenLog();
  }

  // Makes `count` sources; Name(i) is then the i-th in the listing's order.
  void MakeSources(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string name = std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i / 26);
      WriteFile(src_.Path(name), Content(name));
    }
    names_ = ListedNames();
    ASSERT_EQ(names_.size(), static_cast<size_t>(count));
  }
  std::string Name(int i) const { return names_[static_cast<size_t>(i)]; }
  static std::string Content(const std::string& name) { return std::string(3000, name[0]); }
  // What one file of a move leaves in the log, in a run one file at a time.
  std::vector<std::string> MovedLines(const std::string& name, bool quick) {
    std::vector<std::string> lines{"Moving " + Src(name) + " to " + Dst(name)};
    if (!quick) {
      lines.push_back("Verification passed.");
      lines.push_back(Src(name) + " has been deleted!");
    }
    return lines;
  }
  // The flushes of the destination's file system and the deletions of sources (the
  // removal of a source set aside under its hidden name), in their order: "syncfs" and
  // "unlink".
  std::vector<std::string> FlushesAndDeletions() {
    std::vector<std::string> out;
    for (const std::string& e : world_.fs.Only({FsCall::kSyncFileSystem, FsCall::kUnlink})) {
      out.push_back(e.substr(0, e.find(' ')));
    }
    return out;
  }

  std::vector<std::string> names_;
};

TEST_F(MoveGroupTest, SourcesGoAfterOneFlushAndTheLogReadsAsOneAtATime) {
  for (const bool quick : {false, true}) {
    options_.moveFiles = !quick;
    options_.quickMove = quick;
    WriteFile(logDir_.Path("MX.LOG"), "");
    OpenLog();
    world_.fs.Reset();
    MakeSources(5);
    ASSERT_EQ(Run(), 5);
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
      for (const std::string& line : MovedLines(Name(i), quick)) expected.push_back(line);
      EXPECT_FALSE(Exists(src_.Path(Name(i)))) << quick;
      EXPECT_EQ(ReadFile(dst_.Path(Name(i))), Content(Name(i))) << quick;
    }
    expected.push_back("A total of 5 files were copied");
    EXPECT_EQ(LogLines(), expected) << quick;
    // One flush for the five, before the first source goes, and the end of the run's.
    EXPECT_EQ(FlushesAndDeletions(),
              (std::vector<std::string>{"syncfs", "unlink", "unlink", "unlink", "unlink",
                                        "unlink", "syncfs"}))
        << quick;
    // No copy is flushed alone.
    EXPECT_EQ(world_.fs.Count(FsCall::kSyncData), 0) << quick;
    EXPECT_FALSE(outcome_.notDone) << quick;
    for (int i = 0; i < 5; ++i) std::remove(dst_.Path(Name(i)).c_str());
  }
}

// The flushes and deletions of groups of the sizes `groups`, one after the other, and the
// end of the run's flush.
std::vector<std::string> Groups(const std::vector<int>& groups) {
  std::vector<std::string> order;
  for (int files : groups) {
    order.push_back("syncfs");
    order.insert(order.end(), static_cast<size_t>(files), "unlink");
  }
  order.push_back("syncfs");
  return order;
}

// The test's clock stands still: only the group's number of files ends it.
TEST_F(MoveGroupTest, AGroupHoldsAtMostItsNumberOfFiles) {
  const int files = MoveGroup::kMostFiles + 6;
  MakeSources(files);
  ASSERT_EQ(Run(), files);
  EXPECT_EQ(FlushesAndDeletions(), Groups({MoveGroup::kMostFiles, 6}));
}

// The clock moves on by the group's longest time as the third copy gets its name: the
// group ends before the fourth file, which begins the next.
TEST_F(MoveGroupTest, AGroupEndsOnceItIsItsLongestTimeOld) {
  MakeSources(6);
  int named = 0;
  world_.fs.beforeCall = [&](FsCall call, const std::string&) {
    if ((call == FsCall::kLinkUnnamed || call == FsCall::kRenameNoReplace) && ++named == 3) {
      clock_.Advance(MoveGroup::kLongestMs);
    }
  };
  ASSERT_EQ(Run(), 6);
  EXPECT_EQ(FlushesAndDeletions(), Groups({3, 3}));
}

// A failure at the fourth file is told after the three moves before it are finished and
// logged, the last one after it: as a line with the run going on, and as a box that ends
// the run in stop mode.
TEST_F(MoveGroupTest, AFailureIsToldAfterEveryMoveBeforeIt) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop mode" : "going on");
    testing::Shell("rm -rf " + testing::ShellQuote(src_.path()) + "/* " +
                   testing::ShellQuote(dst_.path()) + "/*");
    WriteFile(logDir_.Path("MX.LOG"), "");
    OpenLog();
    boxes_.Reset();
    options_.stopOnError = stop;
    MakeSources(5);
    world_.fs.Reset();
    world_.fs.Fail(FsCall::kOpen, EACCES, src_.Path(Name(3)));
    std::vector<bool> goneAtLine;
    std::vector<std::string> logAtLine;
    terminal_.OnReport([&](const std::string&) {
      for (int i = 0; i < 5; ++i) goneAtLine.push_back(!Exists(src_.Path(Name(i))));
      logAtLine = LogLines();
    });
    if (stop) {
      EXPECT_THROW(Run(), EndOfRun);
      EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Access denied - " + Src(Name(3))});
    } else {
      ASSERT_EQ(Run(), 4);
      EXPECT_EQ(boxes_.texts,
                std::vector<std::string>{"1 files could not be copied - listed after the run"});
    }
    terminal_.OnReport(nullptr);
    options_.stopOnError = false;
    EXPECT_EQ(goneAtLine, (std::vector<bool>{true, true, true, false, false}));
    std::vector<std::string> before;
    for (int i = 0; i < 3; ++i) {
      for (const std::string& line : MovedLines(Name(i), false)) before.push_back(line);
    }
    before.push_back("Moving " + Src(Name(3)) + " to " + Dst(Name(3)));
    before.push_back("File skipped, cannot be copied - Access denied");
    EXPECT_EQ(logAtLine, before);
    EXPECT_EQ(Exists(src_.Path(Name(4))), stop);
    EXPECT_TRUE(Exists(src_.Path(Name(3))));
  }
}

// The device refuses the group's flush: no source goes, each says so at the end of the
// run, in its order, and the copies stay.
TEST_F(MoveGroupTest, ARefusedFlushKeepsEverySource) {
  MakeSources(3);
  world_.fs.Fail(FsCall::kSyncFileSystem, EIO);
  ASSERT_EQ(Run(), 3);
  // The refusal is told once for the group, where its record begins.
  std::vector<std::string> kept = {"Device fault - " + Dst("")};
  std::vector<std::string> lines = {"Moving " + Src(Name(0)) + " to " + Dst(Name(0)),
                                    "Writing to the device failed - Device fault"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Exists(src_.Path(Name(i))));
    EXPECT_EQ(ReadFile(dst_.Path(Name(i))), Content(Name(i)));
    kept.push_back("Source kept, not deleted - Device fault - " + Src(Name(i)));
    if (i > 0) lines.push_back("Moving " + Src(Name(i)) + " to " + Dst(Name(i)));
    lines.push_back("Verification passed.");
  }
  EXPECT_EQ(terminal_.endReports(), kept);
  EXPECT_TRUE(outcome_.notDone);
  std::vector<std::string> logged = LogLines();
  ASSERT_FALSE(logged.empty());
  logged.pop_back();  // the total
  EXPECT_EQ(logged, lines);
}

}  // namespace
}  // namespace merlox

namespace merlox {
namespace {

// Where the record must come file by file (a printer the user may give up on at any line)
// or a failed verification must stop the run at its file, each source goes after its own
// copy's flush, before the next file.
TEST_F(MoveGroupTest, NoGroupWithAPrinterOrStopOnAFailedVerification) {
  struct Case {
    const char* label;
    bool printer;
    bool stopOnVerifyFail;
  };
  const Case cases[] = {{"a printer log", true, false}, {"stop on a failed verification", false, true}};
  for (const Case& c : cases) {
    options_.printerLog = c.printer;
    options_.stopOnVerifyFail = c.stopOnVerifyFail;
    world_.fs.Reset();
    MakeSources(4);
    ASSERT_EQ(Run(), 4) << c.label;
    // A flush of each copy and of its directory before its source goes.
    std::vector<std::string> order;
    for (const std::string& e : world_.fs.Only({FsCall::kSyncData, FsCall::kUnlink})) {
      order.push_back(e.substr(0, e.find(' ')));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"sync", "unlink", "sync", "unlink", "sync",
                                               "unlink", "sync", "unlink"}))
        << c.label;
    for (int i = 0; i < 4; ++i) std::remove(dst_.Path(Name(i)).c_str());
  }
}

}  // namespace
}  // namespace merlox

namespace merlox {
namespace {

// The medium is pulled the moment the first source goes: every copy named before it is on
// the medium, on a stick whose driver writes nothing for a flush of one file (fusefat) as
// on ext4, in a group and file by file (a printer log).
TEST_F(MoveGroupTest, AStickPulledAsTheFirstSourceGoesHoldsTheCopiesBeforeIt) {
  if (!testing::IsRoot()) GTEST_SKIP() << "loop devices need root";
  struct Case {
    const char* label;
    testing::LoopMedium::Kind kind;
    const char* command;
    bool printer;  // no group: one copy is named before the first source goes
  };
  const Case cases[] = {
      {"ext4", testing::LoopMedium::Kind::kExt4, "mkfs.ext4", false},
      {"fusefat", testing::LoopMedium::Kind::kFatFuse, "fusefat", false},
      {"fusefat, file by file", testing::LoopMedium::Kind::kFatFuse, "fusefat", true},
  };
  for (const Case& c : cases) {
    if (testing::Shell(std::string("command -v ") + c.command + " >/dev/null") != 0) {
      ADD_FAILURE() << c.command << " is missing (.ci/run installs it)";
      continue;
    }
    options_.printerLog = c.printer;
    testing::Shell("rm -f '" + src_.path() + "'/*");
    MakeSources(20);
    testing::LoopMedium medium("32M", "", c.kind);
    ASSERT_TRUE(medium.mounted()) << c.label;
    std::unique_ptr<testing::LoopMedium> pulled;
    world_.fs.Reset();
    // The fault file system answers for the medium as the host does for a FUSE mount.
    world_.fs.syncSkipsFiles = c.kind != testing::LoopMedium::Kind::kExt4;
    world_.fs.beforeCall = [&](FsCall call, const std::string& path) {
      if (call == FsCall::kUnlink && !pulled && path.rfind(src_.path() + "/", 0) == 0) {
        pulled = medium.PulledNow();
      }
    };
    EXPECT_EQ(RunInto(medium.path()), 20) << c.label;
    world_.fs.beforeCall = nullptr;
    ASSERT_TRUE(pulled && pulled->mounted()) << c.label;
    for (int i = 0; i < (c.printer ? 1 : 20); ++i) {
      EXPECT_EQ(ReadFile(pulled->path() + "/" + Name(i)), Content(Name(i))) << c.label << " " << Name(i);
    }
  }
}

}  // namespace
}  // namespace merlox

namespace merlox {
namespace {

// Another program writes the name of a copy after the run named it and before its source
// goes (a sync tool, a user saving there): truncating it, rewriting it in place, or
// putting a file of its own in its place. The source stays, whenever that comes: before
// the group's flush, while the source is set aside for its deletion, or (file by file,
// with a printer log) before the copy's own flush. The log and the end of the run say so;
// the other sources go.
TEST_F(MoveGroupTest, ACopyChangedBeforeItsSourceGoesKeepsTheSource) {
  const std::string changedContent = "another program's content";
  struct Change {
    const char* label;
    std::function<void(const std::string& path)> apply;
  };
  const Change changes[] = {
      {"truncated", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
      {"rewritten in place",
       [](const std::string& path) { testing::Shell("printf X | dd of='" + path + "' conv=notrunc status=none"); }},
      {"replaced by a rename",
       [&](const std::string& path) {
         WriteFile(path + ".theirs", changedContent);
         ASSERT_EQ(std::rename((path + ".theirs").c_str(), path.c_str()), 0);
       }},
  };
  struct Moment {
    const char* label;
    bool printer;
    FsCall call;
    bool onSource;  // the call is on the file's source (else on its copy or anywhere)
  };
  const Moment moments[] = {
      {"before the group's flush", false, FsCall::kSyncFileSystem, false},
      {"as its source is set aside", false, FsCall::kRenameNoReplace, true},
      {"before the copy's own flush", true, FsCall::kSyncData, false},
  };
  struct Mode {
    const char* label;
    bool moveFiles, quickMove, verifyCopies;
  };
  const Mode modes[] = {{"/M", true, false, false}, {"/MQ", false, true, false},
                        {"/V /M", true, false, true}};
  for (const Mode& m : modes) {
    for (const Moment& when : moments) {
      for (const Change& change : changes) {
        const std::string what =
            std::string(m.label) + ", " + change.label + " " + when.label;
        options_.moveFiles = m.moveFiles;
        options_.quickMove = m.quickMove;
        options_.verifyCopies = m.verifyCopies;
        options_.printerLog = when.printer;
        WriteFile(logDir_.Path("MX.LOG"), "");
        OpenLog();
        testing::Shell("rm -f '" + src_.path() + "'/* '" + dst_.path() + "'/*");
        world_.fs.Reset();
        const size_t reported = terminal_.endReports().size();
        outcome_ = {};
        MakeSources(3);
        const std::string changed = dst_.Path(Name(1));
        bool done = false;
        world_.fs.beforeCall = [&](FsCall call, const std::string& path) {
          const std::string& on = when.onSource ? src_.Path(Name(1)) : changed;
          if (done || call != when.call || (when.call != FsCall::kSyncFileSystem && path != on)) {
            return;
          }
          done = true;
          change.apply(changed);
        };
        ASSERT_EQ(Run(), 3) << what;
        world_.fs.beforeCall = nullptr;
        ASSERT_TRUE(done) << what << ": the moment came";
        EXPECT_EQ(ReadFile(src_.Path(Name(1))), Content(Name(1))) << what;
        EXPECT_FALSE(Exists(src_.Path(Name(0)))) << what;
        EXPECT_FALSE(Exists(src_.Path(Name(2)))) << what;
        EXPECT_EQ(std::vector<std::string>(terminal_.endReports().begin() +
                                               static_cast<std::ptrdiff_t>(reported),
                                           terminal_.endReports().end()),
                  std::vector<std::string>{"Copy changed, source kept - " + Dst(Name(1))})
            << what;
        EXPECT_TRUE(outcome_.notDone) << what;
        const std::vector<std::string> lines = LogLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Copy changed, source kept - " + Dst(Name(1))),
                  lines.end())
            << what;
        EXPECT_EQ(std::find(lines.begin(), lines.end(), Src(Name(1)) + " has been deleted!"),
                  lines.end())
            << what;
      }
    }
  }
}

}  // namespace
}  // namespace merlox

namespace merlox {
namespace {

// A verification without a move claims only what is on the device: "Verification
// passed." waits for the flush that puts the copy's name there, the group's (after its
// files) or, file by file with a printer log, the copy's own.
TEST_F(MoveGroupTest, VerificationPassedWaitsForTheFlushOfItsCopy) {
  struct Case {
    const char* label;
    bool printer;
    FsCall flush;
    int flushes;  // how many there are (the end of the run's has nothing left to write)
  };
  const Case cases[] = {
      {"in a group", false, FsCall::kSyncFileSystem, 1},
      {"file by file", true, FsCall::kSyncData, 3},
  };
  for (const Case& c : cases) {
    options_.moveFiles = false;
    options_.verifyCopies = true;
    options_.printerLog = c.printer;
    WriteFile(logDir_.Path("MX.LOG"), "");
    OpenLog();
    testing::Shell("rm -f '" + src_.path() + "'/* '" + dst_.path() + "'/*");
    world_.fs.Reset();
    MakeSources(3);
    // The passed lines the log holds at each flush.
    std::vector<int> passedAtFlush;
    world_.fs.beforeCall = [&](FsCall call, const std::string&) {
      if (call != c.flush) return;
      const std::vector<std::string> lines = LogLines();
      passedAtFlush.push_back(
          static_cast<int>(std::count(lines.begin(), lines.end(), "Verification passed.")));
    };
    ASSERT_EQ(Run(), 3) << c.label;
    world_.fs.beforeCall = nullptr;
    std::vector<int> expected;
    for (int i = 0; i < c.flushes; ++i) expected.push_back(i);
    EXPECT_EQ(passedAtFlush, expected) << c.label;
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i) {
      lines.push_back("Copying " + Src(Name(i)) + " to " + Dst(Name(i)));
      lines.push_back("Verification passed.");
    }
    lines.push_back("A total of 3 files were copied");
    EXPECT_EQ(LogLines(), lines) << c.label;
    EXPECT_FALSE(outcome_.notDone) << c.label;
  }
}

}  // namespace
}  // namespace merlox
