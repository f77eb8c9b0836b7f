#include "host/volume_usage.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "host/drives.h"
#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

using testing::MakeDir;
using testing::TempDir;
using testing::WriteFile;

// A small tree: files of 0, 1, 2,048 and 2,049 bytes, a directory with one of 5,000 bytes,
// an empty directory and a link (which counts nothing where it stands).
void MakeSmallTree(const TempDir& tmp) {
  WriteFile(tmp.Path("empty"), "");
  WriteFile(tmp.Path("one"), "x");
  WriteFile(tmp.Path("block"), std::string(2048, 'x'));
  WriteFile(tmp.Path("over"), std::string(2049, 'x'));
  MakeDir(tmp.Path("sub"));
  WriteFile(tmp.Path("sub/deep"), std::string(5000, 'x'));
  MakeDir(tmp.Path("sub/none"));
  ASSERT_EQ(::symlink("sub/deep", tmp.Path("link").c_str()), 0);
}

TEST(VolumeUsageTest, AWalkCountsFilesAndDirectoriesInWholeClusters) {
  TempDir tmp;
  MakeSmallTree(tmp);
  PosixFileSystem fs;
  struct Case {
    uint64_t cluster;
    uint64_t used;
  };
  // Files 0 + 1 + 1 + 2 + 3 clusters of 2,048 (0 + 1 + 1 + 1 + 1 of 8,192), and the two
  // directories one each.
  const Case cases[] = {
      {512, 512 * (0 + 1 + 4 + 5 + 10) + 2 * 512},
      {2048, 2048 * (0 + 1 + 1 + 2 + 3) + 2 * 2048},
      {8192, 8192 * (0 + 1 + 1 + 1 + 1) + 2 * 8192},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WalkAllocation(&fs, tmp.path(), c.cluster), c.used) << c.cluster;
  }
  EXPECT_EQ(WalkAllocation(&fs, tmp.Path("missing"), 512), 0u);
}

// A medium that tells no size, as fusefat does for a small stick, whose files tell a
// block (its cluster) of `block` bytes.
class UntoldMedium : public PosixFileSystem {
 public:
  explicit UntoldMedium(uint64_t block) : block_(block) {}
  int Space(const std::string&, uint64_t* total, uint64_t* available) override {
    *total = *available = kUntoldSpace;
    return 0;
  }
  int Stat(const std::string& path, FileStat* st) override {
    const int err = PosixFileSystem::Stat(path, st);
    st->blockSize = block_;
    return err;
  }

 private:
  uint64_t block_;
};

// A fixed-size drive on such a medium counts what the walk found when its disk began and
// what the program notes since, in the medium's clusters; another program's file counts
// only from the next disk on.
TEST(VolumeUsageTest, AVolumeThatTellsNoSizeCountsWhatTheProgramWrites) {
  TempDir tmp;
  MakeSmallTree(tmp);
  struct Case {
    uint64_t block;    // what the medium's files tell
    uint64_t cluster;  // what the drive counts in
  };
  const Case cases[] = {{2048, 2048}, {8192, 8192}, {0, 512}, {3000, 512}, {1u << 21, 512}};
  const uint64_t capacity = 100000;
  for (const Case& c : cases) {
    UntoldMedium fs(c.block);
    Drives drives(&fs, {{'A', {tmp.path(), capacity}}, {'C', {"/", std::nullopt}}}, "/");
    const uint64_t atStart = WalkAllocation(&fs, tmp.path(), c.cluster);
    auto expectFree = [&](uint64_t used, const char* when) {
      const uint64_t left = capacity - used;
      const uint64_t free = left - left % c.cluster;
      uint64_t total = 0;
      uint64_t measured = 0;
      EXPECT_EQ(drives.Space("A:\\", &total, &measured), DosCode::None()) << c.block << when;
      EXPECT_EQ(total, capacity) << c.block << when;
      EXPECT_EQ(measured, free) << c.block << when;
      EXPECT_EQ(drives.WriteRoom(tmp.Path("sub")), std::optional<uint64_t>(free))
          << c.block << when;
    };
    expectFree(atStart, " at the start");
    // A copy of 5,000 bytes, a replacement of the 1-byte file by 3,000, a directory.
    drives.NoteSpace(tmp.Path("sub"), 5000, 0);
    drives.NoteSpace(tmp.path(), 3000, 1);
    drives.NoteDirectoryMade(tmp.path());
    const uint64_t written = RoundUpTo(5000, c.cluster) + RoundUpTo(3000, c.cluster) -
                             RoundUpTo(1, c.cluster) + c.cluster;
    WriteFile(tmp.Path("by-another"), std::string(10000, 'y'));
    expectFree(atStart + written, " after the program's writes");
    drives.BeginDisk('a');
    expectFree(WalkAllocation(&fs, tmp.path(), c.cluster), " on the next disk");
    std::remove(tmp.Path("by-another").c_str());
  }
}

}  // namespace
}  // namespace merlox::host
