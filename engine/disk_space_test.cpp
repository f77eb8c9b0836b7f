#include "engine/disk_space.h"

#include <gtest/gtest.h>

#include "dos/disk_queries.h"

namespace merlox {
namespace {

// The thresholds are strict, so 12288 itself falls to 4096, and 4096 falls to the rounding rule:
// 3484 / 512 is 6, giving 3072. Without the early return for small figures, -5 would give -512.
TEST(BufferSizeTest, FollowsFreeMemory) {
  struct Case {
    int64_t freeMemory;
    int size;
  };
  const Case cases[] = {
      {kPlentifulMemory, 12288}, {12289, 12288}, {12288, 4096}, {4097, 4096},
      {4096, 3072},              {1124, 512},    {1123, 0},     {101, 0},
      {100, 0},                  {0, 0},         {-5, 0},       {2000, 1024},
  };
  // EXPECT lets the loop go on after a mismatch, and the streamed input names the failing row.
  for (const Case& c : cases) EXPECT_EQ(BufferSize(c.freeMemory), c.size) << c.freeMemory;
}

TEST(EstimateDisksTest, FloppyCountsTheVolumesTheBytesNeed) {
  struct Case {
    uint64_t total;
    uint64_t capacity;
    bool floppy;
    int64_t disks;
    const char* text;
  };
  const uint64_t k = 1457664;      // a 1.44M floppy
  const uint64_t v = 150 << 20;    // a volume of 150 MiB
  // An exact multiple adds no disk: k / k is 1 with remainder 0, while k + 1 leaves remainder 1
  // and gives 2.
  const Case cases[] = {
      {k * 5 / 2, k, true, 3, "two and a half floppies"},
      {k * 5 / 2, k, false, 1, "same files on a fixed disk"},
      {k, k, true, 1, "exactly one floppy"},
      {k + 1, k, true, 2, "one byte over"},
      {k * 3 / 2, k, true, 2, "one and a half floppies"},
      {569000000, v, true, 4, "569 MB on 150 MiB volumes"},
      {v * 3, v, true, 3, "exactly three volumes"},
      {k * 7, k, true, 7, "seven floppies"},
      {0, k, true, 1, "nothing to copy"},
      {k * 3, 0, true, 1, "capacity unknown"},
      {uint64_t{5} << 40, uint64_t{1} << 30, true, 5120, "64-bit totals"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EstimateDisks(c.total, c.capacity, c.floppy), c.disks) << c.text;
  }
}

// The free space is kept from its last measurement as the files take it, and measured
// again where it gets near the file at hand: within a MiB and a sixty-fourth of what was
// taken since.
TEST(KeptFreeSpaceTest, MeasuredAgainOnlyNearTheFilesSize) {
  const uint64_t mib = 1 << 20;
  struct Case {
    const char* text;
    bool perFile;
    bool measured;
    uint64_t free;
    uint64_t takenSince;
    uint64_t size;
    bool again;
  };
  const Case cases[] = {
      {"nothing measured yet", false, false, 100 * mib, 0, 1, true},
      {"a drive measured per file", true, true, 100 * mib, 0, 1, true},
      {"far from the end", false, true, 100 * mib, 0, 99 * mib - 1, false},
      {"a MiB from the end", false, true, 100 * mib, 0, 99 * mib + 1, true},
      {"what was taken widens the margin", false, true, 100 * mib, 64 * mib, 98 * mib - 1,
       false},
      {"beyond the widened margin", false, true, 100 * mib, 64 * mib, 98 * mib + 1, true},
      {"untold space", false, true, kSpaceUntold, 64 * mib, uint64_t{1} << 50, false},
  };
  for (const Case& c : cases) {
    DiskFigures disk;
    disk.measuredPerFile = c.perFile;
    disk.measured = c.measured;
    disk.freeSpace = c.free;
    disk.takenSince = c.takenSince;
    EXPECT_EQ(MeasureAgainFor(disk, c.size), c.again) << c.text;
  }
}

TEST(KeptFreeSpaceTest, FilesTakeFromTheLastMeasurement) {
  DiskFigures disk;
  NoteMeasured(disk, 100000);
  NoteSpaceTaken(disk, 8192);
  NoteSpaceTaken(disk, 4096);
  EXPECT_EQ(disk.freeSpace, 100000u - 12288);
  EXPECT_EQ(disk.takenSince, 12288u);
  // A replacement of a larger file gives some back.
  NoteSpaceTaken(disk, -4096);
  EXPECT_EQ(disk.freeSpace, 100000u - 8192);
  NoteSpaceTaken(disk, 200000);
  EXPECT_EQ(disk.freeSpace, 0u);
  NoteMeasured(disk, 5000);
  EXPECT_EQ(disk.freeSpace, 5000u);
  EXPECT_EQ(disk.takenSince, 0u);
  EXPECT_TRUE(disk.measured);
  // A medium that tells no size has no figure to lower.
  NoteMeasured(disk, kSpaceUntold);
  NoteSpaceTaken(disk, 8192);
  EXPECT_EQ(disk.freeSpace, kSpaceUntold);
}

// Ahead of its turn a copy goes only where it and the copies in flight fit the kept free
// space, each in whole blocks of 4 KiB: four files of 60 KiB fill 240 KiB of 256.
TEST(KeptFreeSpaceTest, CopiesGoAheadOnlyWhereTheirBlocksFit) {
  const uint64_t k = 1024;
  struct Case {
    const char* text;
    uint64_t free;
    uint64_t size;
    uint64_t bytesInFlight;
    int staging;
    bool ahead;
  };
  const Case cases[] = {
      {"the fourth of 60 KiB", 256 * k, 60 * k, 180 * k, 3, true},
      {"each in whole blocks", 256 * k, 60 * k + 1, 180 * k + 3, 3, false},
      {"exactly the room left", 252 * k, 60 * k, 180 * k, 3, true},
      {"a block short", 251 * k, 60 * k, 180 * k, 3, false},
      {"an empty file takes no block of its own", 12 * k, 0, 0, 3, true},
      {"untold space", kSpaceUntold, uint64_t{1} << 40, uint64_t{1} << 41, 7, true},
  };
  for (const Case& c : cases) {
    DiskFigures disk;
    NoteMeasured(disk, c.free);
    EXPECT_EQ(FitsAhead(disk, c.size, c.bytesInFlight, c.staging), c.ahead) << c.text;
  }
  DiskFigures floppy;
  floppy.measuredPerFile = true;
  NoteMeasured(floppy, 256 * k);
  EXPECT_FALSE(FitsAhead(floppy, 1, 0, 0)) << "a drive measured for every file";
  EXPECT_FALSE(FitsAhead(DiskFigures{}, 1, 0, 0)) << "nothing measured yet";
}

// Only the first character counts, and the empty path must be ruled out before it is read.
TEST(IsFloppyDestinationTest, DriveLetterAOrB) {
  EXPECT_TRUE(IsFloppyDestination("A:"));
  EXPECT_TRUE(IsFloppyDestination("B:\\BACKUP\\"));
  EXPECT_FALSE(IsFloppyDestination("C:\\MNT\\USB\\"));
  EXPECT_FALSE(IsFloppyDestination("a:\\"));  // the test is case-sensitive
  EXPECT_FALSE(IsFloppyDestination(""));
}

}  // namespace
}  // namespace merlox
