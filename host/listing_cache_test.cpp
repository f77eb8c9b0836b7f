// The listings kept for a run: each directory is read once while its stamp holds, and no
// more of them are kept than the run works in at once, the one used longest ago going
// first.
#include "host/listing_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fault_file_system.h"
#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

using testing::FaultFileSystem;
using testing::FsCall;

constexpr int kDirectories = static_cast<int>(ListingCache::kMostListings) + 1;

class ListingCacheTest : public ::testing::Test {
 protected:
  ListingCacheTest() {
    for (int i = 0; i < kDirectories; ++i) {
      testing::MakeDir(Dir(i));
      testing::WriteFile(Dir(i) + "/file" + std::to_string(i), "x");
    }
    // Stamps older than a file system's clock step, which a listing can be kept by.
    testing::Shell("touch -d '1 hour ago' '" + dir_.Path("") + "'/d*");
  }

  std::string Dir(int i) const { return dir_.Path("d" + std::to_string(i)); }

  // The listing of directory `i`, whose one entry is asserted; and how many directories
  // were read for it.
  int ReadsFor(int i) {
    FileStat now;
    EXPECT_EQ(fs_.Stat(Dir(i), &now), 0);
    const int before = fs_.Count(FsCall::kReadDir);
    DosCode status;
    const ListingCache::Listing* listing = cache_.Get(Dir(i), now, &status);
    EXPECT_NE(listing, nullptr) << i;
    if (listing != nullptr && listing->entries.size() == 1) {
      EXPECT_EQ(listing->entries[0].name, "file" + std::to_string(i));
    } else {
      ADD_FAILURE() << "directory " << i << " not listed as it stands";
    }
    return fs_.Count(FsCall::kReadDir) - before;
  }

  testing::TempDir dir_;
  FaultFileSystem fs_;
  ListingCache cache_{&fs_};
};

TEST_F(ListingCacheTest, TheListingUsedLongestAgoIsReadAgainWhenTooManyAreKept) {
  for (int i = 0; i < kDirectories; ++i) EXPECT_EQ(ReadsFor(i), 1) << i;
  EXPECT_EQ(cache_.size(), ListingCache::kMostListings);
  // The first went for the last; the second is kept, and read again no more than the last.
  EXPECT_EQ(ReadsFor(kDirectories - 1), 0);
  EXPECT_EQ(ReadsFor(1), 0);
  EXPECT_EQ(ReadsFor(0), 1);
  EXPECT_EQ(cache_.size(), ListingCache::kMostListings);
}

TEST_F(ListingCacheTest, ADirectoryInUseIsKeptWhileOthersComeAndGo) {
  EXPECT_EQ(ReadsFor(0), 1);
  for (int i = 1; i < kDirectories; ++i) {
    EXPECT_EQ(ReadsFor(i), 1) << i;
    EXPECT_EQ(ReadsFor(0), 0) << i;
  }
  // The first of the others went for the last.
  EXPECT_EQ(ReadsFor(2), 0);
  EXPECT_EQ(ReadsFor(1), 1);
}

}  // namespace
}  // namespace merlox::host
