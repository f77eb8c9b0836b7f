/*
 * Checks the path functions against tables of literal inputs and results, with no file system
 * behind them. The cases centre on the edges: empty text, doubled and trailing separators, and
 * more ".." than there are directories to leave.
 */
#include "host/dos_path.h"

#include <gtest/gtest.h>

namespace merlox::host {
namespace {

TEST(NormalizeDosPathTest, DirectoriesFromTheRootAndTheFinalComponent) {
  struct Case {
    const char* currentDir;
    const char* path;
    std::vector<std::string> dirs;
    const char* name;
  };
  // The final component stays as typed even when it is "." or "..": "C\.." from "\A" gives the
  // directories A and C with the name "..". A path ending in "\" has an empty name, and its last
  // piece counts as a directory.
  const Case cases[] = {
      {"\\", "FILE.TXT", {}, "FILE.TXT"},
      {"\\A\\B", "FILE.TXT", {"A", "B"}, "FILE.TXT"},
      {"\\A\\B", "\\FILE.TXT", {}, "FILE.TXT"},
      {"\\A\\B", "", {"A", "B"}, ""},
      {"\\A\\B", "\\", {}, ""},
      {"\\A\\B", "..\\X", {"A"}, "X"},
      {"\\A\\B", "..\\..\\..\\X", {}, "X"},
      {"\\A", ".\\C\\.\\D\\", {"A", "C", "D"}, ""},
      {"\\A", "C\\\\D\\*.*", {"A", "C", "D"}, "*.*"},
      {"\\A", "C\\..", {"A", "C"}, ".."},
      {"\\A", ".", {"A"}, "."},
      {"\\", "\\..\\x y\\name", {"x y"}, "name"},
      {"\\usr", "Bin\\", {"usr", "Bin"}, ""},
  };
  for (const Case& c : cases) {
    DosPath got = NormalizeDosPath(c.currentDir, c.path);
    EXPECT_EQ(got.dirs, c.dirs) << c.currentDir << " + " << c.path;
    EXPECT_EQ(got.name, c.name) << c.currentDir << " + " << c.path;
  }
}

TEST(NormalizeDosPathTest, StepIntoAppliesOneComponent) {
  std::vector<std::string> dirs = {"A"};
  StepInto(&dirs, ".");
  StepInto(&dirs, "");
  EXPECT_EQ(dirs, (std::vector<std::string>{"A"}));
  StepInto(&dirs, "B");
  EXPECT_EQ(dirs, (std::vector<std::string>{"A", "B"}));
  // Two directories are on the list, so the third ".." meets an empty one and must leave it empty.
  StepInto(&dirs, "..");
  StepInto(&dirs, "..");
  StepInto(&dirs, "..");
  EXPECT_TRUE(dirs.empty());
}

TEST(JoinHostPathTest, UnderTheRootAndElsewhere) {
  EXPECT_EQ(JoinHostPath("/", "etc"), "/etc");
  EXPECT_EQ(JoinHostPath("/tmp/a", "b.txt"), "/tmp/a/b.txt");
}

TEST(DirectoryOfHostPathTest, TheRootTheDirectoryOrHere) {
  EXPECT_EQ(DirectoryOfHostPath("/etc"), "/");
  EXPECT_EQ(DirectoryOfHostPath("/tmp/a/b.txt"), "/tmp/a");
  EXPECT_EQ(DirectoryOfHostPath("b.txt"), ".");
  // The program's directory, where it looks for its help file, as the host names the
  // program (nothing at all: here).
  EXPECT_EQ(DirectoryOfHostPath("/usr/bin/merlox"), "/usr/bin");
  EXPECT_EQ(DirectoryOfHostPath(""), ".");
}

TEST(AbsoluteHostPathTest, FromTheWorkingDirectoryWithDotsApplied) {
  struct Case {
    const char* path;
    const char* workingDir;
    const char* absolute;
  };
  // "../../../.." from "/home/me" goes up four times with two directories to leave, and stops at
  // "/". A part of three dots is an ordinary name, and a wildcard is kept as text.
  const Case cases[] = {
      {"docs", "/home/me", "/home/me/docs"},
      {"./docs/", "/home/me", "/home/me/docs"},
      {"../you/x.txt", "/home/me", "/home/you/x.txt"},
      {"a/./b//c/", "/", "/a/b/c"},
      {"/etc/../tmp", "/home/me", "/tmp"},
      {"../../../..", "/home/me", "/"},
      {".", "/", "/"},
      {"/", "/home/me", "/"},
      {"..", "/", "/"},
      {"a/..", "/x", "/x"},
      {"*.TXT", "/home/me", "/home/me/*.TXT"},
      {"...", "/home", "/home/..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AbsoluteHostPath(c.path, c.workingDir), c.absolute) << c.path << " in " << c.workingDir;
  }
}

TEST(DirectoryPartLengthTest, EndsAfterTheLastBackslashOrColon) {
  struct Case {
    const char* path;
    size_t length;
  };
  // The later of the two separators counts, whichever it is: in "A\B:C\D" the last "\" is at index
  // 5, so the length is 6, although a ":" stands before it.
  const Case cases[] = {
      {"C:\\A\\B.TXT", 5}, {"C:B.TXT", 2}, {"A\\B:C\\D", 6}, {"B.TXT", 0},
      {"", 0},             {"C:\\", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectoryPartLength(c.path), c.length) << c.path;
}

}  // namespace
}  // namespace merlox::host
