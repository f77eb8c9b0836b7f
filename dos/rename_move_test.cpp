/*
 * Runs MoveByRename, OneMount and FlushRename on real files in a temporary directory, through a
 * file system object that records each call and can be told to fail one. SetUp makes a source file
 * and a destination directory that the run holds, and Move renames between them. The tests then
 * check three things: the outcome returned, what stands on the disk, and what the run's listings
 * and memory say afterwards. Inode numbers tell a renamed file from a copied one.
 */
#include "dos/rename_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/file_queries.h"
#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::InodeOf;
using testing::FsCall;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

// A source directory and a destination directory held as the run holds it.
struct RenameMoveTest : ::testing::Test {
  // MoveByRename answers kCopyInstead for a destination directory that is not held, so without the
  // Hold here no test could reach the rename. The table test below calls this again by hand for
  // each case, after deleting the directories.
  void SetUp() override {
    testing::MakeDir(dir_.Path("src"));
    testing::MakeDir(dir_.Path("dst"));
    WriteFile(Src("a.txt"), "the source");
    ASSERT_EQ(world_.drives.held().Hold(dir_.Path("dst")), 0);
  }
  std::string Src(const std::string& name) const { return dir_.Path("src/" + name); }
  std::string Dst(const std::string& name) const { return dir_.Path("dst/" + name); }
  // With the defaults an existing destination is not replaced, and no directory of the source's
  // tree is asked to be checked for links.
  RenameMove Move(bool replace = false, size_t treeLevels = 0) {
    return MoveByRename(world_.dos, DosPath(Src("a.txt")), DosPath(Dst("a.txt")), treeLevels,
                        replace);
  }

  testing::TempDir dir_;
  testing::DosWorld world_;
};

TEST_F(RenameMoveTest, AFreeNameTakesTheFileItselfAndTheRunKnowsItWroteIt) {
  // Taken before the move, since afterwards the old name is gone. The same number under the new
  // name proves that no second file was made.
  const uint64_t inode = InodeOf(Src("a.txt"));
  EXPECT_EQ(Move(), RenameMove::kMoved);
  EXPECT_EQ(world_.error.ErrorNumber(), 0);
  EXPECT_EQ(ListDir(dir_.Path("src")), "");
  EXPECT_EQ(ReadFile(Dst("a.txt")), "the source");
  EXPECT_EQ(InodeOf(Dst("a.txt")), inode);
  // Relative to the directory held for the name, refusing to replace one.
  EXPECT_EQ(world_.fs.Only(FsCall::kRenameInto),
            std::vector<std::string>{"rename-into " + Src("a.txt") + " " + Dst("a.txt")});
  // A later file of the run never replaces or backs it up, and the listings know it moved.
  EXPECT_TRUE(WrittenByThisRun(world_.dos, DosPath(Dst("a.txt"))));
  // The upper-case spelling is found although the host name is lower-case, so the answer comes
  // from a lookup that ignores case and must have learned of the new name.
  EXPECT_TRUE(FileExists(world_.dos, DosPath(Dst("A.TXT"))));
  EXPECT_FALSE(FileExists(world_.dos, DosPath(Src("A.TXT"))));
}

TEST_F(RenameMoveTest, ATakenNameIsToldAndReplacedOnlyWhenAsked) {
  WriteFile(Dst("a.txt"), "the destination's own");
  EXPECT_EQ(Move(), RenameMove::kNameTaken);
  EXPECT_EQ(ReadFile(Src("a.txt")), "the source");
  EXPECT_EQ(ReadFile(Dst("a.txt")), "the destination's own");

  // The refused move left the source in place, so the same file can be moved again. Its number
  // must then replace that of the destination's own file.
  const uint64_t inode = InodeOf(Src("a.txt"));
  EXPECT_EQ(Move(/*replace=*/true), RenameMove::kMoved);
  EXPECT_EQ(ListDir(dir_.Path("src")), "");
  EXPECT_EQ(InodeOf(Dst("a.txt")), inode);
  EXPECT_EQ(ReadFile(Dst("a.txt")), "the source");
}

// Whatever stands in the way, nothing is changed and the copy is left to meet it in its
// own terms, as the copy of a move always did.
TEST_F(RenameMoveTest, WhatARenameMustNotDoIsLeftToTheCopy) {
  // `change` is applied to a fresh fixture just before the move. `treeLevels` is above 0 only
  // where the link check on the source's directories is what has to stop the move.
  struct Case {
    const char* label;
    std::function<void(RenameMoveTest&)> change;
    bool replace;
    size_t treeLevels;
  };
  // The cases follow the checks in MoveByRename. The source's own status stops the first four,
  // TreeHasNoLink the fifth, and the held directory, missing or no longer the one its path leads
  // to, the next two. Then come two errors from RenameInto itself, and last the three refusals
  // made only when replacing.
  const Case cases[] = {
      {"a read-only source",
       [](RenameMoveTest& t) { ::chmod(t.Src("a.txt").c_str(), 0444); }, false, 0},
      {"a source that is a link now",
       [](RenameMoveTest& t) {
         // The target is a writable regular file, so a status that followed the link would let the
         // move through. Only the status that does not follow it sees the link.
         WriteFile(t.Src("target.txt"), "the target");
         std::remove(t.Src("a.txt").c_str());
         ::symlink("target.txt", t.Src("a.txt").c_str());
       },
       false, 0},
      {"a FIFO in the source's place",
       [](RenameMoveTest& t) {
         std::remove(t.Src("a.txt").c_str());
         ::mkfifo(t.Src("a.txt").c_str(), 0644);
       },
       false, 0},
      {"a source that is gone", [](RenameMoveTest& t) { std::remove(t.Src("a.txt").c_str()); },
       false, 0},
      {"a directory of the tree that is a link now",
       [](RenameMoveTest& t) {
         ::rename(t.dir_.Path("src").c_str(), t.dir_.Path("elsewhere").c_str());
         ::symlink("elsewhere", t.dir_.Path("src").c_str());
       },
       false, 1},
      {"a destination directory not held",
       [](RenameMoveTest& t) { t.world_.drives.held().LetGoAll(); }, false, 0},
      {"a destination whose path leads elsewhere now",
       [](RenameMoveTest& t) {
         ::rename(t.dir_.Path("dst").c_str(), t.dir_.Path("moved").c_str());
         // The path is valid again but names a new directory, while the held one still exists as
         // "moved". Comparing identities is what tells them apart; a rename relative to the held
         // directory would put the file in "moved".
         testing::MakeDir(t.dir_.Path("dst"));
       },
       false, 0},
      {"a rename refused across mounts",
       [](RenameMoveTest& t) { t.world_.fs.Fail(FsCall::kRenameInto, EXDEV); }, false, 0},
      {"a rename refused for its directory",
       [](RenameMoveTest& t) { t.world_.fs.Fail(FsCall::kRenameInto, EACCES); }, false, 0},
      {"replacing a read-only file",
       [](RenameMoveTest& t) {
         WriteFile(t.Dst("a.txt"), "read-only");
         ::chmod(t.Dst("a.txt").c_str(), 0444);
       },
       true, 0},
      {"replacing a directory", [](RenameMoveTest& t) { testing::MakeDir(t.Dst("a.txt")); }, true,
       0},
      {"replacing the source itself under its other name",
       [](RenameMoveTest& t) { ::link(t.Src("a.txt").c_str(), t.Dst("a.txt").c_str()); }, true,
       0},
  };
  for (const Case& c : cases) {
    // Each case starts from nothing. "elsewhere" and "moved" are listed by name because removing a
    // link called "src" does not remove the directory it points to.
    testing::Shell("rm -rf '" + dir_.Path("src") + "' '" + dir_.Path("dst") + "' '" +
                   dir_.Path("elsewhere") + "' '" + dir_.Path("moved") + "'");
    world_.fs.Reset();
    world_.MapDrives({{'C', {"/", {}}}});
    SetUp();
    c.change(*this);
    // Listed after the case's own change, so that only what the move does could make a difference.
    // With inode numbers and modes in the listing, a file replaced by another of the same name
    // would show too.
    const std::string changed = testing::ShellOutput("cd '" + dir_.path() + "' && ls -lRi");
    EXPECT_EQ(Move(c.replace, c.treeLevels), RenameMove::kCopyInstead) << c.label;
    // The reason for a refusal is not passed on as an error, not even EXDEV or EACCES from the
    // rename, because the copy that follows reports for itself.
    EXPECT_EQ(world_.error.ErrorNumber(), 0) << c.label;
    EXPECT_EQ(testing::ShellOutput("cd '" + dir_.path() + "' && ls -lRi"), changed) << c.label;
  }
}

TEST_F(RenameMoveTest, OneMountIsAskedOfBothDirectories) {
  const std::string src = dir_.Path("src");
  const std::string dst = dir_.Path("dst");
  EXPECT_TRUE(OneMount(world_.dos, src, dst));
  EXPECT_EQ(world_.fs.Only(FsCall::kMountOf),
            (std::vector<std::string>{"mount " + src, "mount " + dst}));
  // Both directories can still be examined here; the differing mount numbers alone make the answer
  // false.
  world_.fs.ReportMount(dst, testing::kAnotherMount);
  EXPECT_FALSE(OneMount(world_.dos, src, dst)) << "a bind mount of the same file system";
  world_.fs.ReportMount(dst, 0);
  // A host that tells no mounts leaves it to the rename, which says EXDEV.
  world_.fs.Fail(FsCall::kMountOf, ENOSYS);
  EXPECT_TRUE(OneMount(world_.dos, src, dst));
  // Only ENOSYS counts as "cannot tell". Any other error means false, so the caller does not count
  // on a rename.
  world_.fs.Fail(FsCall::kMountOf, EIO);
  EXPECT_FALSE(OneMount(world_.dos, src, dst)) << "a directory that cannot be examined";
}

TEST_F(RenameMoveTest, ARenameIsFlushedByBothOfItsDirectories) {
  ASSERT_EQ(Move(), RenameMove::kMoved);
  // Drops the calls recorded during the move, so that the list below holds those of the flush
  // alone.
  world_.fs.Reset();
  FlushRename(world_.dos, DosPath(Src("a.txt")), DosPath(Dst("a.txt")));
  EXPECT_EQ(world_.error.ErrorNumber(), 0);
  EXPECT_EQ(world_.fs.Only({FsCall::kSyncDirectory, FsCall::kSyncFileSystem}),
            (std::vector<std::string>{"syncdir " + dir_.Path("dst"),
                                      "syncdir " + dir_.Path("src")}));
  // Within one directory, the directory once; through FUSE, the server's cache as well.
  world_.fs.Reset();
  world_.fs.syncSkipsFiles = true;
  // "b.txt" need not exist, since only the directories of the two names are flushed. Both resolve
  // to "dst", so the loop ends before a second flush of it.
  FlushRename(world_.dos, DosPath(Dst("b.txt")), DosPath(Dst("a.txt")));
  EXPECT_EQ(world_.fs.Only({FsCall::kSyncDirectory, FsCall::kSyncFileSystem}),
            (std::vector<std::string>{"syncdir " + dir_.Path("dst"),
                                      "syncfs " + dir_.Path("dst")}));
  world_.fs.syncSkipsFiles = false;
  // A device that refuses is a write fault.
  world_.fs.Fail(FsCall::kSyncDirectory, EIO);
  // The destination's directory is flushed first, and its failure ends the flush there, with the
  // error state set from EIO as a write request.
  FlushRename(world_.dos, DosPath(Src("a.txt")), DosPath(Dst("a.txt")));
  EXPECT_EQ(world_.error.ErrorNumber(),
            ErrorNumberOf(host::TranslateErrno(EIO, host::Request::kWrite)));
}

}  // namespace
}  // namespace merlox
