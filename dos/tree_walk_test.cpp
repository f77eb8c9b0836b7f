#include "dos/tree_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::MakeDirs;
using testing::PutFile;
using testing::TempDir;

// The walk as one text: each directory as its relative path (or "." for the top), then
// ":" and its files, or "!" and its error number; directories separated by " | ".
std::string Describe(const std::vector<TreeDirectory>& tree) {
  std::string text;
  for (const TreeDirectory& dir : tree) {
    if (!text.empty()) text += " | ";
    text += dir.relativePath.empty() ? "." : dir.relativePath;
    if (dir.errorNumber != 0) {
      text += "!" + std::to_string(dir.errorNumber);
      continue;
    }
    text += ":";
    for (size_t i = 0; i < dir.files.size(); ++i) {
      text += (i == 0 ? "" : ",") + dir.files[i].hostName;
    }
  }
  return text;
}

class TreeWalkTest : public ::testing::Test {
 protected:
  // A tree of three levels, hidden directories, links and names that need the host's
  // bytes, with no two sibling directories (whose order is the file system's).
  void MakeTree() {
    PutFile(tmp_.Path("src/top.txt"), "12345");
    PutFile(tmp_.Path("src/top.dat"), "x");
    MakeDirs(tmp_.Path("src/a"));
    PutFile(tmp_.Path("src/a/one.txt"), "1");
    MakeDirs(tmp_.Path("src/a/b c"));
    PutFile(tmp_.Path("src/a/b c/two \xe9.txt"), "22");
    MakeDirs(tmp_.Path("src/a/b c/d"));
    PutFile(tmp_.Path("src/a/b c/d/three.txt"), "333");
    MakeDirs(tmp_.Path("src/a/b c/d/.cache"));
    PutFile(tmp_.Path("src/a/b c/d/.cache/hid.txt"), "4444");
    MakeDirs(tmp_.Path("src/a/b c/d/.cache/in"));
    PutFile(tmp_.Path("src/a/b c/d/.cache/in/deep.txt"), "55555");
    ASSERT_EQ(::symlink("a", tmp_.Path("src/to_a").c_str()), 0);
    ASSERT_EQ(::symlink("..", tmp_.Path("src/a/up").c_str()), 0);
    ASSERT_EQ(::symlink("one.txt", tmp_.Path("src/a/link.txt").c_str()), 0);
  }

  std::vector<TreeDirectory> Walk(const std::string& spec, bool hidden,
                                  const std::string& excluded = "") {
    return ReadTree(world_.dos, spec, hidden, excluded, total_);
  }

  // The walk of `spec` with the files of every directory sorted, since listing order
  // differs between file systems.
  std::string Sorted(std::vector<TreeDirectory> tree) {
    for (TreeDirectory& dir : tree) {
      std::sort(dir.files.begin(), dir.files.end(),
                [](const DirectoryRecord& a, const DirectoryRecord& b) {
                  return a.hostName < b.hostName;
                });
    }
    return Describe(tree);
  }

  TempDir tmp_;
  testing::DosWorld world_;
  uint64_t total_ = 99;
};

TEST_F(TreeWalkTest, WalksDepthFirstWithEachDirectorysFilesFirst) {
  MakeTree();
  const std::string src = DosPath(tmp_.Path("src")) + "\\";
  const struct {
    std::string name;
    bool hidden;
    std::string walk;
    uint64_t total;
  } cases[] = {
      {"*.TXT", false,
       ".:top.txt | a\\:link.txt,one.txt | a\\b c\\:two \xe9.txt | a\\b c\\d\\:three.txt", 12},
      {"*.*", false,
       ".:top.dat,top.txt | a\\:link.txt,one.txt | a\\b c\\:two \xe9.txt | "
       "a\\b c\\d\\:three.txt",
       13},
      {"*.TXT", true,
       ".:top.txt | a\\:link.txt,one.txt | a\\b c\\:two \xe9.txt | a\\b c\\d\\:three.txt | "
       "a\\b c\\d\\.cache\\:hid.txt | a\\b c\\d\\.cache\\in\\:deep.txt",
       21},
      {"THREE.TXT", false, ".: | a\\: | a\\b c\\: | a\\b c\\d\\:three.txt", 3},
      {"*.NONE", false, ".: | a\\: | a\\b c\\: | a\\b c\\d\\:", 0},
  };
  for (const auto& c : cases) {
    std::vector<TreeDirectory> tree = Walk(src + c.name, c.hidden);
    EXPECT_EQ(Sorted(tree), c.walk) << c.name;
    EXPECT_EQ(total_, c.total) << c.name;
    EXPECT_FALSE(world_.error.ErrorFlag()) << c.name;
  }
}

TEST_F(TreeWalkTest, TakesEachSubdirectoryWholeInListingOrder) {
  for (const char* name : {"p", "q", "r"}) {
    MakeDirs(tmp_.Path(std::string("src/") + name + "/in"));
    PutFile(tmp_.Path(std::string("src/") + name + "/in/f"), "");
  }
  std::vector<host::DirEntry> listed;
  ASSERT_EQ(world_.fs.ReadDir(tmp_.Path("src"), &listed), 0);
  std::string expected = ".:";
  for (const host::DirEntry& e : listed) {
    expected += " | " + e.name + "\\: | " + e.name + "\\in\\:f";
  }
  std::vector<TreeDirectory> tree = Walk(DosPath(tmp_.Path("src")) + "\\*", false);
  EXPECT_EQ(Describe(tree), expected);
  // Each directory names the one that holds it.
  ASSERT_EQ(tree.size(), 7u);
  const size_t parents[] = {TreeDirectory::kTop, 0, 1, 0, 3, 0, 5};
  for (size_t i = 0; i < tree.size(); ++i) EXPECT_EQ(tree[i].parent, parents[i]) << i;
}

TEST_F(TreeWalkTest, KeepsEachDirectorysModeAndTime) {
  MakeDirs(tmp_.Path("src/a"));
  ASSERT_EQ(::chmod(tmp_.Path("src/a").c_str(), 0751), 0);
  testing::SetMtime(tmp_.Path("src/a"), 1000000000, 123456789);
  std::vector<TreeDirectory> tree = Walk(DosPath(tmp_.Path("src")) + "\\*.*", false);
  ASSERT_EQ(Describe(tree), ".: | a\\:");
  EXPECT_EQ(tree[1].mode & 07777, 0751u);
  EXPECT_EQ(tree[1].mtimeSec, 1000000000);
  EXPECT_EQ(tree[1].mtimeNsec, 123456789);
}

TEST_F(TreeWalkTest, NeverEntersTheExcludedDirectory) {
  MakeTree();
  const std::string src = DosPath(tmp_.Path("src"));
  const struct {
    std::string excluded;
    std::string walk;
  } cases[] = {
      // the destination inside the source, named in another case and without its "\"
      {DosPath(tmp_.Path("SRC/A/B C")), ".:top.txt | a\\:link.txt,one.txt"},
      {src + "\\a\\b c\\d\\", ".:top.txt | a\\:link.txt,one.txt | a\\b c\\:two \xe9.txt"},
      // reached through a link: the same directory
      {src + "\\to_a", ".:top.txt"},
      {DosPath(tmp_.Path("elsewhere")),
       ".:top.txt | a\\:link.txt,one.txt | a\\b c\\:two \xe9.txt | a\\b c\\d\\:three.txt"},
      {"", ".:top.txt | a\\:link.txt,one.txt | a\\b c\\:two \xe9.txt | a\\b c\\d\\:three.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sorted(Walk(src + "\\*.TXT", false, c.excluded)), c.walk) << c.excluded;
  }
}

TEST_F(TreeWalkTest, TheTopDirectorysFailureIsTheWalks) {
  MakeDirs(tmp_.Path("src"));
  const struct {
    std::string spec;
    int error;
  } cases[] = {
      {DosPath(tmp_.Path("missing")) + "\\*.*", 76},
      {"Q:\\*.*", 77},
      {"", 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Walk(c.spec, true).size(), 0u) << c.spec;
    EXPECT_EQ(world_.error.ErrorNumber(), c.error) << c.spec;
  }
}

TEST_F(TreeWalkTest, AnUnreadableDirectoryIsGivenWithItsErrorAndTheWalkGoesOn) {
  if (!testing::IsRoot()) GTEST_SKIP() << "needs root to become another user";
  // The unprivileged user needs to reach the tree.
  ASSERT_EQ(::chmod(tmp_.path().c_str(), 0755), 0);
  MakeDirs(tmp_.Path("src/locked/inner"));
  PutFile(tmp_.Path("src/locked/inner/x.txt"), "secret");
  MakeDirs(tmp_.Path("src/locked2"));
  MakeDirs(tmp_.Path("src/open/under"));
  PutFile(tmp_.Path("src/open/under/y.txt"), "yy");
  PutFile(tmp_.Path("src/z.txt"), "z");
  ASSERT_EQ(::chmod(tmp_.Path("src/locked").c_str(), 0700), 0);
  // Listable but not searchable: its entries cannot be asked about.
  ASSERT_EQ(::chmod(tmp_.Path("src/locked2").c_str(), 0744), 0);
  MakeDirs(tmp_.Path("src/locked2/sub"));
  const std::string spec = DosPath(tmp_.Path("src")) + "\\*.TXT";
  const std::string got = testing::RunAsNobody([&] {
    testing::DosWorld world;
    uint64_t total = 0;
    std::vector<TreeDirectory> tree = ReadTree(world.dos, spec, false, "", total);
    std::sort(tree.begin() + 1, tree.end(), [](const TreeDirectory& a, const TreeDirectory& b) {
      return a.relativePath < b.relativePath;
    });
    return Describe(tree) + " #" + std::to_string(total) + " " +
           std::to_string(world.error.ErrorNumber());
  });
  EXPECT_EQ(got,
            ".:z.txt | locked2\\: | locked2\\sub\\!75 | locked\\!75 | open\\: | "
            "open\\under\\:y.txt #3 0");
}

// Opens (creating) directory `name` below the open directory `dirFd`.
int MakeAndOpen(int dirFd, const std::string& name) {
  ::mkdirat(dirFd, name.c_str(), 0755);
  return ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY);
}

TEST_F(TreeWalkTest, APathPastTheHostsLimitsIsGivenWithItsErrorAndTheWalkGoesOn) {
  // 20 levels of 250-byte names pass PATH_MAX (4,096 bytes) at the 17th or so; the
  // tree is made relative to open directories, since its paths cannot be named whole.
  MakeDirs(tmp_.Path("src"));
  int fd = ::open(tmp_.Path("src").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const std::string name(250, 'n');
  size_t levels = 0;
  std::string hostPath = tmp_.Path("src");
  size_t firstTooLong = 0;
  for (levels = 1; levels <= 20; ++levels) {
    int next = MakeAndOpen(fd, name);
    ::close(fd);
    ASSERT_GE(next, 0) << levels;
    fd = next;
    hostPath += "/" + name;
    if (firstTooLong == 0 && hostPath.size() > 4096) firstTooLong = levels;
  }
  ::close(fd);
  PutFile(tmp_.Path("src/after/last.txt"), "");
  std::vector<TreeDirectory> tree = Walk(DosPath(tmp_.Path("src")) + "\\*.TXT", false);
  ASSERT_GT(firstTooLong, 0u);
  std::string expected = ".:";
  std::string deep;
  for (size_t level = 1; level <= firstTooLong; ++level) {
    deep += name + "\\";
    expected += " | " + deep + (level == firstTooLong ? "!64" : ":");
  }
  std::string walk = Describe(tree);
  // "after" is a sibling of the deep chain: either may come first.
  const std::string after = " | after\\:last.txt";
  const size_t at = walk.find(after);
  ASSERT_NE(at, std::string::npos) << walk;
  walk.erase(at, after.size());
  EXPECT_EQ(walk, expected);
  EXPECT_FALSE(world_.error.ErrorFlag());
}

// A subdirectory swapped for a link to a directory outside the tree after its parent was
// listed is not entered: none of the other directory's files is in the walk.
TEST_F(TreeWalkTest, ADirectorySwappedForALinkAfterTheListingIsNotEntered) {
  PutFile(tmp_.Path("src/top.txt"), "t");
  PutFile(tmp_.Path("src/sub/inner.txt"), "i");
  PutFile(tmp_.Path("src/keep/kept.txt"), "k");
  PutFile(tmp_.Path("outside/secret.txt"), "s");
  const std::string sub = tmp_.Path("src/sub");
  bool swapped = false;
  world_.fs.beforeCall = [&](testing::FsCall call, const std::string& path) {
    if (swapped || call != testing::FsCall::kOpen || path != sub) return;
    swapped = true;
    ASSERT_EQ(std::rename(sub.c_str(), tmp_.Path("moved").c_str()), 0);
    ASSERT_EQ(::symlink(tmp_.Path("outside").c_str(), sub.c_str()), 0);
  };
  const std::vector<TreeDirectory> tree = Walk(DosPath(tmp_.Path("src")) + "\\*.*", false);
  world_.fs.beforeCall = nullptr;
  EXPECT_EQ(Describe(tree), ".:top.txt | keep\\:kept.txt");
}

}  // namespace
}  // namespace merlox
