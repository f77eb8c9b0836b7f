#include "engine/destination_tree.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;

TreeDirectory Directory(const std::string& relativePath, size_t parent, unsigned mode,
                        int64_t mtime) {
  TreeDirectory dir;
  dir.relativePath = relativePath;
  dir.parent = parent;
  dir.mode = mode;
  dir.mtimeSec = mtime;
  return dir;
}

int64_t Mtime(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

class DestinationTreeTest : public ::testing::Test {
 protected:
  DestinationTreeTest() {
    // The walk of a tree: the top, a\ (no files of its own), a\b\, a\b\c\, d\.
    tree_.push_back(Directory("", TreeDirectory::kTop, 0755, 0));
    tree_.push_back(Directory("a\\", 0, 0700, 1100000000));
    tree_.push_back(Directory("a\\b\\", 1, 0555, 1200000000));
    tree_.push_back(Directory("a\\b\\c\\", 2, 0750, 1300000000));
    tree_.push_back(Directory("d\\", 0, 0755, 1400000000));
  }
  std::string Dest(const std::string& rel = "") { return dst_.Path(rel); }

  testing::TempDir dst_;
  testing::DosWorld world_;
  std::vector<TreeDirectory> tree_;
  DestinationTree destinations_{world_.dos, tree_, DosPath(dst_.path()) + "\\"};
};

TEST_F(DestinationTreeTest, MakesWhatADirectoryNeedsAndStampsWhatTheWalkHasLeft) {
  const mode_t umask = ::umask(022);
  ASSERT_TRUE(destinations_.Prepare(0));
  EXPECT_EQ(ListDir(dst_.path()), "");  // the destination itself needs nothing
  ASSERT_TRUE(destinations_.Prepare(3));  // a\b\c\ needs a\ and a\b\ first
  EXPECT_EQ(ListDir(Dest("a/b")), "c");
  testing::WriteFile(Dest("a/b/c/f"), "f");  // the file copied into it
  ASSERT_TRUE(destinations_.Prepare(3));      // the next file of c\: nothing to do
  EXPECT_NE(Mtime(Dest("a/b/c")), 1300000000);
  // Once the walk has left them, each gets its source's stamp.
  ASSERT_TRUE(destinations_.Prepare(4));
  EXPECT_EQ(Mtime(Dest("a/b/c")), 1300000000);
  EXPECT_EQ(Mtime(Dest("a/b")), 1200000000);
  EXPECT_EQ(Mtime(Dest("a")), 1100000000);
  EXPECT_NE(Mtime(Dest("d")), 1400000000);
  destinations_.Finish();
  EXPECT_EQ(Mtime(Dest("d")), 1400000000);
  ::umask(umask);
  struct stat st;
  ASSERT_EQ(::stat(Dest("a/b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);  // the source's bits and owner-write
  ASSERT_EQ(::stat(Dest("a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(DestinationTreeTest, AfterAFreshDiskTheDirectoriesAreMadeAgain) {
  ASSERT_TRUE(destinations_.Prepare(2));
  destinations_.Finish();
  std::filesystem::remove_all(Dest("a"));  // the disk that held them is out
  ASSERT_TRUE(destinations_.Prepare(2));
  EXPECT_EQ(ListDir(Dest("a")), "b");
  // Directories that were there already keep their own stamps.
  testing::SetMtime(Dest("a"), 5);
  testing::MakeDir(Dest("d"));
  testing::SetMtime(Dest("d"), 6);
  ASSERT_TRUE(destinations_.Prepare(4));
  destinations_.Finish();
  EXPECT_EQ(Mtime(Dest("a")), 1100000000);  // made in this run
  EXPECT_EQ(Mtime(Dest("d")), 6);
}

TEST_F(DestinationTreeTest, ADirectoryThatCannotBeMadeLeavesItsError) {
  testing::WriteFile(Dest("a"), "a file in the way");
  world_.error.SetErrorNumber(0);
  EXPECT_FALSE(destinations_.Prepare(3));
  EXPECT_EQ(world_.error.ErrorNumber(), 75);
  EXPECT_EQ(ListDir(dst_.path()), "a");
  // The error of a run's transfer survives the stamps of Finish.
  EXPECT_TRUE(destinations_.Prepare(4));
  world_.error.SetErrorNumber(61);
  destinations_.Finish();
  EXPECT_EQ(world_.error.ErrorNumber(), 61);
}

}  // namespace
}  // namespace merlox
