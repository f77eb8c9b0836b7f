// Other programs change the world under a copy run: sources swapped or written, names
// that appear at the destination, a medium changed or pulled. Nothing of that may cost a
// file. The changes are made through the file-system seam at exact moments of the run.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/end_run.h"
#include "dos/file_queries.h"
#include "engine/copy_run.h"
#include "testing/dialogs_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::Exists;
using testing::FsCall;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

class WorldChangesTest : public testing::DialogsTest {
 protected:
  WorldChangesTest() : context_{world_.dos, dialogs_, options_, log_} {
    // The destination is reached through a mount of its own, as another disk is: a move
    // copies and deletes its sources (within one mount it renames).
    world_.fs.ReportMount(dst_.path(), testing::kAnotherMount);
    dialogs_.outcome = &outcome_;
    options_.logEnabled = true;
    options_.logFileName = DosPath(log_dir_.Path("MX.LOG"));
    bool abortFlag = false;
    log_.OpenCopyLog("TEST", 0, abortFlag);
  }

  int64_t Run(const std::string& destination) {
    return RunCopy(context_, DosPath(src_.path()) + "\\*.*", destination).filesCopied;
  }
  int64_t Run() { return Run(DosPath(dst_.path())); }
  // The source files in the order the directory delivers them.
  std::vector<std::string> Listing() {
    testing::DosWorld world;
    std::vector<DirectoryRecord> records(100);
    uint64_t total = 0;
    records.resize(ReadDirectory(world.dos, DosPath(src_.path()) + "\\*.*", total,
                                 records.data(), records.size()));
    std::vector<std::string> names;
    for (const DirectoryRecord& r : records) names.push_back(r.hostName);
    return names;
  }
  // Whether the log holds `line` (its indent left out).
  bool Logged(const std::string& line) {
    return ReadFile(log_dir_.Path("MX.LOG")).find(line + "\r\n") != std::string::npos;
  }
  int ErrorNumber() { return world_.error.ErrorNumber(); }

  testing::TempDir src_;
  testing::TempDir dst_;
  testing::TempDir log_dir_;
  RunOutcome outcome_;
  CopyContext context_;
};

// A listed file swapped for a FIFO, for a link to /dev/zero, or reached through a
// directory swapped for a link to one outside the tree, between the listing and its
// open: none blocks, nothing from outside the tree is copied or deleted, each is reported
// as a file that cannot be examined, and the run goes on.
TEST_F(WorldChangesTest, SourcesSwappedAfterTheListingAreNotCopied) {
  WriteFile(src_.Path("fifo.txt"), "listed");
  WriteFile(src_.Path("zero.txt"), "listed");
  testing::MakeDir(src_.Path("sub"));
  WriteFile(src_.Path("sub/inner.txt"), "listed");
  testing::TempDir outside;
  WriteFile(outside.Path("inner.txt"), "outside");
  options_.includeSubdirectories = true;
  options_.moveFiles = true;
  boxes_.escape = false;
  // Right before the first source file is opened, after the whole tree was listed,
  // every listed file is swapped.
  bool swapped = false;
  world_.fs.beforeCall = [&](FsCall call, const std::string& path) {
    if (swapped || call != FsCall::kOpen ||
        path.compare(0, src_.path().size(), src_.path()) != 0 || path.size() < 4 ||
        path.compare(path.size() - 4, 4, ".txt") != 0) {
      return;
    }
    swapped = true;
    std::remove(src_.Path("fifo.txt").c_str());
    ASSERT_EQ(::mkfifo(src_.Path("fifo.txt").c_str(), 0644), 0);
    std::remove(src_.Path("zero.txt").c_str());
    ASSERT_EQ(::symlink("/dev/zero", src_.Path("zero.txt").c_str()), 0);
    std::filesystem::rename(src_.Path("sub"), src_.Path("was-sub"));
    ASSERT_EQ(::symlink(outside.path().c_str(), src_.Path("sub").c_str()), 0);
  };
  EXPECT_EQ(Run(), 0);
  world_.fs.beforeCall = nullptr;
  EXPECT_EQ(ErrorNumber(), 0);
  EXPECT_TRUE(outcome_.notDone);
  EXPECT_EQ(boxes_.texts,
            std::vector<std::string>{"3 files could not be copied - listed after the run"});
  std::vector<std::string> told = terminal_.reports();
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<std::string>{
                       "File not found - " + DosPath(src_.Path("fifo.txt")),
                       "File not found - " + DosPath(src_.Path("sub/inner.txt")),
                       "File not found - " + DosPath(src_.Path("zero.txt"))}));
  EXPECT_TRUE(Logged("              File skipped, cannot be examined - File not found"));
  EXPECT_FALSE(Exists(dst_.Path("fifo.txt")));
  EXPECT_FALSE(Exists(dst_.Path("zero.txt")));
  EXPECT_FALSE(Exists(dst_.Path("sub/inner.txt")));
  EXPECT_EQ(ReadFile(outside.Path("inner.txt")), "outside");
  EXPECT_EQ(ReadFile(src_.Path("was-sub/inner.txt")), "listed");
  // Each skipped file's size left the bytes used again: no file was copied, none is counted.
  EXPECT_EQ(host::RowText(terminal_, 13).substr(41, 25), "Bytes Used :            0");
}

// A version saved over the source after its copy was verified, right before the move
// deletes it, stays: the log says so and the run is not done.
TEST_F(WorldChangesTest, ASourceReplacedBetweenVerificationAndDeletionStays) {
  for (bool verifyFirst : {false, true}) {
    const std::string what = verifyFirst ? "/V /M" : "/M";
    options_.moveFiles = true;
    options_.verifyCopies = verifyFirst;
    outcome_ = {};
    WriteFile(src_.Path("doc.txt"), "first version");
    std::remove(dst_.Path("doc.txt").c_str());
    // The copy is flushed after its verification, before the source is deleted.
    bool replaced = false;
    world_.fs.beforeCall = [&](FsCall call, const std::string& path) {
      if (replaced || call != FsCall::kSyncData || path != dst_.Path("doc.txt")) return;
      replaced = true;
      WriteFile(src_.Path("doc.new"), "second version");
      ASSERT_EQ(std::rename(src_.Path("doc.new").c_str(), src_.Path("doc.txt").c_str()), 0);
    };
    EXPECT_EQ(Run(), 1) << what;
    world_.fs.beforeCall = nullptr;
    EXPECT_EQ(ReadFile(src_.Path("doc.txt")), "second version") << what;
    EXPECT_EQ(ReadFile(dst_.Path("doc.txt")), "first version") << what;
    EXPECT_TRUE(Logged("              Verification passed.")) << what;
    EXPECT_TRUE(Logged("              Source changed, not deleted")) << what;
    EXPECT_TRUE(outcome_.notDone) << what;
  }
}

// A file of the destination name that another program writes while the copy is made is
// treated as if it had been there from the start: backed up (never replaced unseen), or
// under /U, when it is not older, the file is skipped and its source kept.
TEST_F(WorldChangesTest, ANameThatAppearsDuringTheCopyIsHandledAsAnExistingOne) {
  struct Case {
    const char* text;
    bool updateOnly;
    int64_t theirTime;  // the modification time of the file that appears
    std::string listing;
    std::string copy;
    bool sourceKept;
  };
  const Case cases[] = {
      {"backed up", false, 2000000000, "a.SAV a.txt", "ours", false},
      {"/U, theirs older: backed up", true, 1000000, "a.SAV a.txt", "ours", false},
      {"/U, theirs newer: skipped", true, 2000000000, "a.txt", "theirs", true},
  };
  for (const Case& c : cases) {
    options_.moveFiles = true;
    options_.updateOnly = c.updateOnly;
    WriteFile(src_.Path("a.txt"), "ours");
    testing::SetMtime(src_.Path("a.txt"), 1500000000);
    testing::Shell("rm -f '" + dst_.path() + "'/*");
    bool written = false;
    world_.fs.beforeCall = [&](FsCall call, const std::string&) {
      if (written || call != FsCall::kSetTimes) return;
      written = true;
      WriteFile(dst_.Path("a.txt"), "theirs");
      testing::SetMtime(dst_.Path("a.txt"), c.theirTime);
    };
    EXPECT_EQ(Run(), c.sourceKept ? 0 : 1) << c.text;
    world_.fs.beforeCall = nullptr;
    EXPECT_EQ(ErrorNumber(), 0) << c.text;
    EXPECT_EQ(ListDir(dst_.path()), c.listing) << c.text;
    EXPECT_EQ(ReadFile(dst_.Path("a.txt")), c.copy) << c.text;
    if (c.listing != "a.txt") {
      EXPECT_EQ(ReadFile(dst_.Path("a.SAV")), "theirs") << c.text;
    }
    EXPECT_EQ(Exists(src_.Path("a.txt")), c.sourceKept) << c.text;
  }
}

// The destination directory's device changes between two files, or while a file is
// copied (the medium pulled and the mount point left bare): "Drive not ready" ends the
// loop, nothing is named in the directory, and no source whose copy is not on the medium
// is deleted.
TEST_F(WorldChangesTest, AMediumChangedUnderTheRunIsNotReady) {
  // The moments are those of one file at a time: with files in flight, the second file's
  // bytes move before the first is named.
  context_.jobs = 1;
  for (FsCall moment : {FsCall::kClose, FsCall::kCopyRange}) {
    const std::string what = testing::FsCallName(moment);
    options_.quickMove = true;
    testing::Shell("rm -f '" + dst_.path() + "'/* '" + src_.path() + "'/*");
    for (const char* name : {"f1", "f2", "f3"}) WriteFile(src_.Path(name), name);
    const std::vector<std::string> order = Listing();
    struct stat st;
    ASSERT_EQ(::stat(dst_.path().c_str(), &st), 0);
    // After the first file's source is let go, or while the second file is copied.
    const std::string at = moment == FsCall::kClose ? src_.Path(order[0]) : src_.Path(order[1]);
    bool changed = false;
    world_.fs.beforeCall = [&](FsCall call, const std::string& path) {
      if (changed || call != moment || path.compare(0, at.size(), at) != 0) return;
      changed = true;
      world_.fs.ReportDevice(dst_.path(), st.st_dev + 1);
    };
    outcome_ = {};
    EXPECT_EQ(Run(), 1) << what;
    world_.fs.beforeCall = nullptr;
    world_.fs.ReportDevice(dst_.path(), 0);
    EXPECT_EQ(ErrorNumber(), 71) << what;
    EXPECT_EQ(ListDir(dst_.path()), order[0]) << what;
    EXPECT_EQ(ListDir(src_.path()), order[1] < order[2] ? order[1] + " " + order[2]
                                                         : order[2] + " " + order[1])
        << what;
  }
}

// At a disk change the run forgets the files it wrote: a fresh disk that holds an older
// copy of a later file (here under an inode number the run wrote on the first disk) has
// it backed up and replaced, not refused as a file of this run.
TEST_F(WorldChangesTest, AFreshDiskIsNotTakenForTheFilesOfTheFirst) {
  world_.MapDrives({{'C', {"/", {}}}, {'A', {dst_.path(), 102400}}});
  for (const char* name : {"f1", "f2", "f3"}) WriteFile(src_.Path(name), std::string(45000, name[1]));
  const std::vector<std::string> order = Listing();
  boxes_.escape = false;
  // The user puts in a disk that holds an older copy of the third file: the very file
  // (inode) the first disk's first copy was.
  boxes_.atBox = [&](int) {
    ASSERT_EQ(std::rename(dst_.Path(order[0]).c_str(), dst_.Path(order[2]).c_str()), 0);
    WriteFile(dst_.Path(order[2]), "older copy");
    testing::SetMtime(dst_.Path(order[2]), 1000000);
    std::remove(dst_.Path(order[1]).c_str());
  };
  EXPECT_EQ(Run("A:"), 3);
  EXPECT_EQ(ErrorNumber(), 0);
  EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Disk full - Please insert new disk"});
  EXPECT_EQ(ListDir(dst_.path()), order[2] + " " + order[2] + ".SAV");
  EXPECT_EQ(ReadFile(dst_.Path(order[2] + ".SAV")), "older copy");
  EXPECT_EQ(ReadFile(dst_.Path(order[2])), std::string(45000, order[2][1]));
  EXPECT_FALSE(outcome_.notDone);
}

}  // namespace
}  // namespace merlox
