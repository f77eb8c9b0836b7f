/*
 * Checks DiskTotal, DiskFree and CurrentDrive against real directories and mounts. For a drive
 * without a fixed size the expected figures come from statvfs on the host; for one with a fixed
 * size they are the capacity less the files, each rounded up to 512 bytes. A test must call
 * UseDrives before its first query, because dos_ holds null pointers until then. The queries
 * report through the one error_, so its number is read right after the call it belongs to.
 */
#include "dos/disk_queries.h"

#include <sys/statvfs.h>

#include <memory>

#include <gtest/gtest.h>

#include "testing/fuse_medium.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::MakeDir;
using testing::TempDir;
using testing::WriteFile;

// Gives a host path as a name on drive C, so "/tmp/x" becomes "C:\tmp\x". The result names the
// same place only while C is mapped to "/".
std::string DosForm(const std::string& hostPath) {
  std::string dos = "C:";
  for (char c : hostPath) dos += c == '/' ? '\\' : c;
  return dos;
}

class DiskQueriesTest : public ::testing::Test {
 protected:
  // May be called again within a test: dos_ is rebuilt at once, so it does not keep a pointer to
  // the map just destroyed. The number in error_ carries over.
  void UseDrives(std::map<char, host::DriveSetting> map, const std::string& workingDir) {
    drives_ = std::make_unique<host::Drives>(&fs_, std::move(map), workingDir);
    dos_ = Dos{&fs_, drives_.get(), &error_};
  }
  TempDir tmp_;
  host::PosixFileSystem fs_;
  ErrorState error_;
  // Holds a pointer to fs_, so it is declared after it and destroyed before it.
  std::unique_ptr<host::Drives> drives_;
  Dos dos_{};
};

TEST_F(DiskQueriesTest, PathOnATmpfsMeasuresThatFileSystem) {
  if (!testing::IsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
  testing::ScratchMount mount("1m");
  ASSERT_TRUE(mount.mounted());
  // Makes free differ from total, so that a mix-up of the two figures would show.
  WriteFile(mount.path() + "/taken", std::string(100000, 'x'));
  MakeDir(mount.path() + "/Dest");
  struct statvfs vfs;
  ASSERT_EQ(::statvfs(mount.path().c_str(), &vfs), 0);
  // POSIX counts f_blocks and f_bavail in units of f_frsize. The cast comes before the product so
  // that it is worked out in 64 bits.
  const uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  const uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  ASSERT_EQ(total, 1024u * 1024u);
  UseDrives({{'C', {"/", std::nullopt}}}, "/");
  // The destination directory itself, a file to be made in it, and a path below it
  // that does not exist yet: all on the mounted file system, not the root's.
  for (const std::string& text :
       {DosForm(mount.path()), DosForm(mount.path() + "/DEST\\"),
        DosForm(mount.path() + "/dest/NEW.TXT"), DosForm(mount.path() + "/no/such/dir")}) {
    // A stale number is planted so that the 0 read afterwards proves that DiskTotal clears it.
    error_.SetErrorNumber(53);
    EXPECT_EQ(DiskTotal(dos_, text), total) << text;
    EXPECT_EQ(error_.ErrorNumber(), 0) << text;
    EXPECT_EQ(DiskFree(dos_, text), free) << text;
    EXPECT_EQ(error_.ErrorNumber(), 0) << text;
  }
  struct statvfs root;
  ASSERT_EQ(::statvfs("/", &root), 0);
  EXPECT_EQ(DiskTotal(dos_, "C"), static_cast<uint64_t>(root.f_blocks) * root.f_frsize);
}

// fusefat's file system tells no size (0 blocks): it is not a disk without room, which
// would refuse every file, but one whose room is not told.
TEST_F(DiskQueriesTest, AFileSystemThatTellsNoSizeHasRoomEnough) {
  testing::FuseMedium stick(testing::FuseMedium::Kind::kFat32, 64ull << 20);
  if (!stick.mounted()) GTEST_SKIP() << stick.why();
  struct statvfs vfs;
  ASSERT_EQ(::statvfs(stick.path().c_str(), &vfs), 0);
  if (vfs.f_blocks != 0) GTEST_SKIP() << "this fusefat tells its size";
  UseDrives({{'C', {"/", std::nullopt}}}, "/");
  EXPECT_EQ(DiskTotal(dos_, DosForm(stick.path())), host::kUntoldSpace);
  EXPECT_EQ(DiskFree(dos_, DosForm(stick.path())), host::kUntoldSpace);
  EXPECT_EQ(error_.ErrorNumber(), 0);
}

TEST_F(DiskQueriesTest, FixedSizeDriveReportsCapacityLessItsFiles) {
  WriteFile(tmp_.Path("a"), std::string(700, 'x'));    // 1024
  WriteFile(tmp_.Path("b"), std::string(512, 'x'));    // 512
  MakeDir(tmp_.Path("sub"));
  WriteFile(tmp_.Path("sub/c"), "x");                  // 512
  UseDrives({{'A', {tmp_.path(), 3 * 1024 * 1024ull}}, {'C', {"/", std::nullopt}}},
            tmp_.path());
  const uint64_t capacity = 3 * 1024 * 1024ull;
  for (const char* text : {"", "A", "a", "A:\\SUB"}) {
    EXPECT_EQ(DiskTotal(dos_, text), capacity) << text;
    // The files take 1024 + 512 + 512 = 2048 bytes, the one in the subdirectory included, and the
    // directory itself adds nothing: 3145728 - 2048 = 3143680. Naming a path on the drive does not
    // change the figures.
    EXPECT_EQ(DiskFree(dos_, text), capacity - 2048) << text;
    EXPECT_FALSE(error_.ErrorFlag()) << text;
  }
  // Past 4 GiB the figures stay whole.
  UseDrives({{'A', {tmp_.path(), 6ull << 30}}}, tmp_.path());
  // Cut to 32 bits, 6 GiB would read as 2 GiB.
  EXPECT_EQ(DiskTotal(dos_, "A"), 6ull << 30);
  EXPECT_EQ(DiskFree(dos_, "A"), (6ull << 30) - 2048);
}

TEST_F(DiskQueriesTest, UnmappedAndMissingDrives) {
  UseDrives({{'A', {tmp_.Path("floppy"), std::nullopt}}, {'C', {tmp_.path(), std::nullopt}}},
            tmp_.path());
  struct Case {
    const char* text;
    int error;
  };
  // Q and 1 are not in the map, which gives 77. A is mapped, but its directory "floppy" is never
  // made, which gives 71.
  const Case cases[] = {{"Q", 77}, {"q:\\X", 77}, {"1", 77}, {"A", 71}, {"A:\\", 71}};
  for (const Case& c : cases) {
    EXPECT_EQ(DiskFree(dos_, c.text), 0u) << c.text;
    EXPECT_EQ(error_.ErrorNumber(), c.error) << c.text;
    EXPECT_EQ(DiskTotal(dos_, c.text), 0u) << c.text;
    EXPECT_EQ(error_.ErrorNumber(), c.error) << c.text;
  }
  EXPECT_GT(DiskTotal(dos_, "C"), 0u);  // success clears the error left before
  EXPECT_FALSE(error_.ErrorFlag());
}

TEST_F(DiskQueriesTest, CurrentDriveLetterClearsTheError) {
  MakeDir(tmp_.Path("work"));
  // The working directory lies below both mapped directories, "/" and the temporary one. The
  // deeper mapping decides, so the drive is D.
  UseDrives({{'C', {"/", std::nullopt}}, {'D', {tmp_.path(), std::nullopt}}},
            tmp_.Path("work"));
  error_.SetErrorNumber(76);
  // The drive comes back as the character code of its letter: 68 is 'D', and 67 below is 'C'.
  EXPECT_EQ(CurrentDrive(dos_), 68);
  EXPECT_FALSE(error_.ErrorFlag());
  UseDrives({{'C', {"/", std::nullopt}}, {'D', {tmp_.path(), std::nullopt}}}, "/usr");
  EXPECT_EQ(CurrentDrive(dos_), 67);
}

}  // namespace
}  // namespace merlox
