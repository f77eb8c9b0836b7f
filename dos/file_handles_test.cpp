/*
 * Runs the handle functions on real files in a temporary directory, and CompareBytes on plain
 * arrays. Files are made by host path and opened by the DOS path that stands for it. The error
 * number is read right after the call it belongs to, because the next operation sets it anew.
 */
#include "dos/file_handles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;

struct FileHandlesTest : ::testing::Test {
  testing::TempDir dir;
  testing::DosWorld world;
  // Bound to a member of world, so world has to be declared first.
  Dos& dos = world.dos;
  int Error() { return world.error.ErrorNumber(); }
};

TEST_F(FileHandlesTest, OpenMeasureReadClose) {
  testing::WriteFile(dir.Path("Data.txt"), "0123456789");
  int handle = 0;
  OpenFile(dos, DosPath(dir.Path("DATA.TXT")), handle);
  ASSERT_EQ(Error(), 0);
  EXPECT_GT(handle, 4);

  char block[16] = {};
  // Leaves the position at 3, so the read after FileLength gives "34" only if that position was
  // put back.
  ReadBytes(dos, handle, block, 3);
  EXPECT_EQ(std::string(block, 3), "012");
  EXPECT_EQ(FileLength(dos, handle), 10);
  ReadBytes(dos, handle, block, 2);
  EXPECT_EQ(std::string(block, 2), "34") << "FileLength keeps the position";

  ReadBytes(dos, handle, block, 16);
  EXPECT_EQ(Error(), 62);
  EXPECT_EQ(std::string(block, 5), "56789") << "what did arrive is there";
  ReadBytes(dos, handle, block, 0);
  EXPECT_EQ(Error(), 83);

  CloseFile(dos, handle);
  EXPECT_EQ(Error(), 0);
  // Nothing is opened between the two closes, as a new file could be given the same descriptor and
  // be closed here instead.
  CloseFile(dos, handle);
  EXPECT_EQ(Error(), 52);
  EXPECT_EQ(FileLength(dos, handle), -1);
  EXPECT_EQ(Error(), 52);
}

TEST_F(FileHandlesTest, StandardHandlesAreNeverClosed) {
  for (int handle = 0; handle <= 4; ++handle) {
    CloseFile(dos, handle);
    EXPECT_EQ(Error(), 52) << handle;
  }
  // Asks the host itself: F_GETFD gives -1 for a closed descriptor.
  for (int fd = 0; fd <= 2; ++fd) EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "still open: " << fd;
}

TEST_F(FileHandlesTest, OpenFailures) {
  testing::WriteFile(dir.Path("ro"), "x");
  ::chmod(dir.Path("ro").c_str(), 0444);
  struct Case {
    std::string name;
    int error;
  };
  const Case cases[] = {
      {DosPath(dir.Path("ro")), 75},  // read-only, for every user
      {DosPath(dir.Path("missing")), 53},
      {DosPath(dir.Path("nodir\\x")), 76},
      {"", 64},
      {"Q:\\X", 77},
  };
  for (const Case& c : cases) {
    // Starts at 0 so that the -1 expected below must come from OpenFile.
    int handle = 0;
    OpenFile(dos, c.name, handle);
    EXPECT_EQ(Error(), c.error) << c.name;
    EXPECT_EQ(handle, -1) << c.name;
  }
  // Root passes the host's permission checks, so the refusal is tried again as an ordinary user,
  // who needs 0755 on the directory to reach the file.
  if (testing::IsRoot()) {
    ::chmod(dir.path().c_str(), 0755);
    std::string result = testing::RunAsNobody([&] {
      testing::DosWorld w;
      int handle = 0;
      OpenFile(w.dos, DosPath(dir.Path("ro")), handle);
      return std::to_string(w.error.ErrorNumber()) + " " + std::to_string(handle);
    });
    EXPECT_EQ(result, "75 -1") << "a read-only file cannot be opened for writing";
  }
}

TEST(CompareBytesTest, FirstDifferenceCounts) {
  // The arrays differ only at index 7, which a count of 8 takes in and a count of 7 does not.
  const char a[] = "abcdefgh";
  const char b[] = "abcdefgX";
  EXPECT_FALSE(CompareBytes(a, b, 8));
  EXPECT_TRUE(CompareBytes(a, b, 7));
  EXPECT_TRUE(CompareBytes(a, a, 8));
}

}  // namespace
}  // namespace merlox
