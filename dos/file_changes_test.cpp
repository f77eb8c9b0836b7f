/*
 * Runs the changes to files and directories by DOS name on a temporary directory, then checks both
 * what the host holds and what FileExists answers. One drive map serves a whole test, so a lookup
 * after a change shows whether the map was told of it. Each change clears the error state when it
 * begins, so Error() has to be read before the next call.
 */
#include "dos/file_changes.h"

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "dos/file_queries.h"
#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

struct FileChangesTest : ::testing::Test {
  testing::TempDir dir;
  testing::DosWorld world;
  std::string D(const std::string& relative) { return DosPath(dir.Path(relative)); }
  int Error() { return world.error.ErrorNumber(); }
};

TEST_F(FileChangesTest, RenameKeepsContentAndTheListingKnowsIt) {
  WriteFile(dir.Path("Data.Dbf"), "records");
  // Asked before the rename on purpose: a listing kept from this lookup would be out of date
  // unless RenameFile notes the removal and the new name.
  EXPECT_FALSE(FileExists(world.dos, D("DATA.SAV")));
  RenameFile(world.dos, D("DATA.DBF"), D("DATA.SAV"));
  EXPECT_EQ(Error(), 0);
  // The source is found in another case than it was written in, while the new name is made exactly
  // as given.
  EXPECT_EQ(ListDir(dir.path()), "DATA.SAV");
  EXPECT_EQ(ReadFile(dir.Path("DATA.SAV")), "records");
  EXPECT_TRUE(FileExists(world.dos, D("data.sav")));
  EXPECT_FALSE(FileExists(world.dos, D("DATA.DBF")));
}

TEST_F(FileChangesTest, RenameRefusals) {
  WriteFile(dir.Path("a"), "a");
  WriteFile(dir.Path("B"), "b");
  testing::MakeDir(dir.Path("sub"));
  struct Case {
    std::string from, to;
    int error;
  };
  // The directory "sub" is refused because only a regular file can be renamed. Drive Q fails while
  // the new name is resolved, so the comparison of drives, which would give 74, is not reached.
  const Case cases[] = {
      {D("a"), D("B"), 75},           // a file of the new name exists
      {D("missing"), D("x"), 53},     {D("nodir\\a"), D("x"), 76},
      {D("a"), D("nodir\\x"), 76},    {D("sub"), D("x"), 75},
      {D("a"), "Q:\\X", 77},          {"", D("x"), 64},
  };
  for (const Case& c : cases) {
    RenameFile(world.dos, c.from, c.to);
    EXPECT_EQ(Error(), c.error) << c.from << " -> " << c.to;
  }
  // One check after the loop covers all the refusals: nothing was moved, and B was not
  // overwritten.
  EXPECT_EQ(ListDir(dir.path()), "B a sub");
  EXPECT_EQ(ReadFile(dir.Path("B")), "b");

  // The new name comes from the host (a backup name): it is taken as it stands, and
  // where the file system tells names apart by case, "b" is not "B".
  RenameFile(world.dos, D("a"), D("b"));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(ListDir(dir.path()), "B b sub");
  EXPECT_EQ(ReadFile(dir.Path("b")), "a");
}

TEST_F(FileChangesTest, DeleteAndItsRefusals) {
  WriteFile(dir.Path("gone.txt"), "x");
  WriteFile(dir.Path("kept.txt"), "y");
  ::chmod(dir.Path("kept.txt").c_str(), 0444);
  testing::MakeDir(dir.Path("sub"));
  // DeleteFile gives no earlier state to compare with, so the file is unlinked directly, without
  // first being set aside under a hidden name.
  DeleteFile(world.dos, D("GONE.TXT"));
  EXPECT_EQ(Error(), 0);
  EXPECT_FALSE(FileExists(world.dos, D("gone.txt")));
  struct Case {
    std::string name;
    int error;
  };
  // On POSIX, unlinking asks for write permission on the directory, not on the file. The 75 for
  // kept.txt, whose mode is 0444, therefore comes from the check of the owner-write bit in Delete.
  const Case cases[] = {{D("kept.txt"), 75}, {D("sub"), 75}, {D("missing"), 53},
                        {D("nodir\\x"), 76}, {"", 64}};
  for (const Case& c : cases) {
    DeleteFile(world.dos, c.name);
    EXPECT_EQ(Error(), c.error) << c.name;
  }
  EXPECT_EQ(ListDir(dir.path()), "kept.txt sub");
}

TEST_F(FileChangesTest, FlushFile) {
  WriteFile(dir.Path("copy"), "data");
  // This shows only that the steps report no error, not that the data reached the device.
  FlushFile(world.dos, D("COPY"));
  EXPECT_EQ(Error(), 0);
  FlushFile(world.dos, D("missing"));
  EXPECT_EQ(Error(), 53);
}

TEST_F(FileChangesTest, MakeDirectoryUnlessOneIsThere) {
  testing::MakeDir(dir.Path("Have"));
  WriteFile(dir.Path("file"), "x");
  // The umask belongs to the whole process. It is fixed here so that the modes checked below do
  // not depend on the caller's, and put back after the loop.
  const mode_t umask = ::umask(022);
  struct Case {
    std::string name;
    unsigned mode;
    bool made;
    int error;
  };
  // The order matters: the second row needs the directory made by the first. A final backslash
  // leaves no name to create, hence 64.
  const Case cases[] = {
      {D("new"), 0750, true, 0},
      {D("new/Deeper \xe9"), 0777, true, 0},  // the umask takes group and others' write
      {D("have"), 0700, false, 0},             // there already, in another case
      {D("file"), 0700, false, 75},
      {D("nodir/x"), 0700, false, 76},
      {D("new") + "\\", 0700, false, 64},
      {"Q:\\X", 0700, false, 77},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeDirectory(world.dos, c.name, c.mode), c.made) << c.name;
    EXPECT_EQ(Error(), c.error) << c.name;
  }
  ::umask(umask);
  EXPECT_EQ(ListDir(dir.path()), "Have file new");
  EXPECT_EQ(ListDir(dir.Path("new")), "Deeper \xe9");
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  ASSERT_EQ(::stat(dir.Path("new/Deeper \xe9").c_str(), &st), 0);
  // 0777 less the umask 022 is 0755; the 0750 above has none of the masked bits and stays whole.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // The listing the program keeps knows the new directory at once.
  WriteFile(dir.Path("new/Deeper \xe9/f.txt"), "f");
  EXPECT_TRUE(FileExists(world.dos, D("NEW/DEEPER \xe9/F.TXT")));
}

TEST_F(FileChangesTest, SetDirectoryTime) {
  testing::MakeDir(dir.Path("sub"));
  WriteFile(dir.Path("file"), "x");
  // The odd 5 nanoseconds show that the part below a second is stored too.
  SetDirectoryTime(world.dos, D("SUB"), 1000000000, 5);
  EXPECT_EQ(Error(), 0);
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("sub").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 5);
  // Three ways lead to 76: a missing name is first reported as file not found and then changed, a
  // missing parent gives it directly, and a plain file fails to open as a directory.
  const struct {
    std::string name;
    int error;
  } cases[] = {{D("missing"), 76}, {D("nodir\\x"), 76}, {D("file"), 76}};
  for (const auto& c : cases) {
    SetDirectoryTime(world.dos, c.name, 1, 0);
    EXPECT_EQ(Error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace merlox
