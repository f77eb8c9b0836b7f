#include "dos/tree_removal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::FsCall;
using testing::ListDir;
using testing::MakeDirs;
using testing::PutFile;

// A tree as a move left it: the files it took are gone, the ones it did not take stay.
class TreeRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PutFile(Src("top.txt"), "t");            // moved: the top stays all the same
    PutFile(Src("a/b/moved.txt"), "m");      // a\b emptied by the move
    PutFile(Src("a/c/moved.txt"), "m");
    PutFile(Src("a/c/kept.txt"), "k");       // a\c holds a file the move did not take
    MakeDirs(Src("a/empty"));                // empty before the run
    PutFile(Src("d/moved.txt"), "m");        // d emptied
    PutFile(Src("e/f/moved.txt"), "m");      // e holds nothing but f, which is emptied
    PutFile(Src("g/moved.txt"), "m");
    PutFile(Src("g/other.dat"), "o");        // g holds a file the pattern did not match
    uint64_t bytes = 0;
    tree_ = ReadTree(world_.dos, DosPath(Src("")) + "*.TXT", false, "", bytes);
    ASSERT_EQ(tree_.size(), 9u);
    // The move: every matching file but kept.txt went.
    testing::Shell("find '" + Src("") + "' -name moved.txt -delete && rm '" + Src("top.txt") + "'");
    world_.fs.Reset();
  }
  std::string Src(const std::string& rel) const { return dir_.Path("src/" + rel); }
  int Remove() { return RemoveEmptiedDirectories(world_.dos, DosPath(Src("")), tree_); }
  // The directories left below the top, sorted.
  std::string DirectoriesLeft() {
    return testing::ShellOutput("cd '" + Src("") + "' && find . -mindepth 1 -type d | sort | tr '\\n' ' '");
  }
  std::vector<std::string> Removals() {
    std::vector<std::string> removed;
    for (const std::string& e : world_.fs.Only(FsCall::kRemoveDirectory)) {
      removed.push_back(e.substr(e.find(Src("")) + Src("").size()));
    }
    return removed;
  }

  testing::TempDir dir_;
  testing::DosWorld world_;
  std::vector<TreeDirectory> tree_;
};

TEST_F(TreeRemovalTest, TheDirectoriesTheMoveEmptiedGoDeepestFirst) {
  EXPECT_EQ(Remove(), 4);
  EXPECT_EQ(DirectoriesLeft(), "./a ./a/c ./a/empty ./g ");
  EXPECT_EQ(ListDir(Src("")), "a g");
  // Tried: the directories whose files it took, and those whose directory went; a\empty
  // and the top never.
  std::vector<std::string> tried = Removals();
  std::vector<std::string> sorted = tried;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a", "a/b", "a/c", "d", "e", "e/f", "g"}));
  EXPECT_LT(std::find(tried.begin(), tried.end(), "e/f"), std::find(tried.begin(), tried.end(), "e"));
  EXPECT_LT(std::find(tried.begin(), tried.end(), "a/b"), std::find(tried.begin(), tried.end(), "a"));
  // The deletions are on the device before the first removal: one flush of the file system.
  const std::vector<std::string> flushes = world_.fs.Only({FsCall::kSyncFileSystem, FsCall::kRemoveDirectory});
  ASSERT_FALSE(flushes.empty());
  EXPECT_EQ(flushes.front(), "syncfs " + Src("").substr(0, Src("").size() - 1));
  EXPECT_EQ(world_.fs.Count(FsCall::kSyncFileSystem), 1);
  EXPECT_EQ(world_.error.ErrorNumber(), 0);
}

TEST_F(TreeRemovalTest, ARefusedFlushRemovesNothing) {
  world_.fs.Fail(FsCall::kSyncFileSystem, EIO);
  EXPECT_EQ(Remove(), 0);
  EXPECT_EQ(DirectoriesLeft(), "./a ./a/b ./a/c ./a/empty ./d ./e ./e/f ./g ");
  EXPECT_EQ(world_.fs.Count(FsCall::kRemoveDirectory), 0);
}

TEST_F(TreeRemovalTest, WithoutAFlushOfTheFileSystemEachDirectoryIsFlushedFirst) {
  world_.fs.Fail(FsCall::kSyncFileSystem, ENOSYS);
  EXPECT_EQ(Remove(), 4);
  const std::vector<std::string> steps = world_.fs.Only({FsCall::kSyncDirectory, FsCall::kRemoveDirectory});
  // Each removal right after the flush of the directory it removes.
  for (size_t i = 0; i < steps.size(); i += 2) {
    ASSERT_LT(i + 1, steps.size());
    const std::string dir = steps[i].substr(steps[i].find(' ') + 1);
    EXPECT_EQ(steps[i], "syncdir " + dir);
    EXPECT_EQ(steps[i + 1], "rmdir " + dir);
  }
  EXPECT_EQ(steps.size(), 14u);
}

TEST_F(TreeRemovalTest, ADirectorySwappedForALinkIsNotFollowed) {
  // d is a link now, to an empty directory outside the tree: neither goes.
  MakeDirs(dir_.Path("outside"));
  ASSERT_EQ(::rmdir(Src("d").c_str()), 0);
  ASSERT_EQ(::symlink(dir_.Path("outside").c_str(), Src("d").c_str()), 0);
  EXPECT_EQ(Remove(), 3);
  EXPECT_TRUE(testing::Exists(dir_.Path("outside")));
  EXPECT_EQ(ListDir(Src("")), "a d g");
}

TEST_F(TreeRemovalTest, ATopAloneOrOneThatCannotBeFoundRemovesNothing) {
  EXPECT_EQ(RemoveEmptiedDirectories(world_.dos, DosPath(Src("")), {tree_.front()}), 0);
  EXPECT_EQ(RemoveEmptiedDirectories(world_.dos, DosPath(dir_.Path("missing")) + "\\", tree_), 0);
  EXPECT_EQ(world_.fs.Count(FsCall::kRemoveDirectory), 0);
  EXPECT_EQ(DirectoriesLeft(), "./a ./a/b ./a/c ./a/empty ./d ./e ./e/f ./g ");
}

}  // namespace
}  // namespace merlox
