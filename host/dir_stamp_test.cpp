#include "host/dir_stamp.h"

#include <ctime>

#include <gtest/gtest.h>

namespace merlox::host {
namespace {

FileStat DirectoryStamped(int64_t sec, int64_t nsec, uint64_t inode = 7) {
  FileStat st;
  st.type = FileStat::Type::kDirectory;
  st.mtimeSec = sec;
  st.mtimeNsec = nsec;
  st.device = 1;
  st.inode = inode;
  return st;
}

TEST(DirStampTest, AnOldStampHoldsUntilTheDirectoryChanges) {
  const FileStat old = DirectoryStamped(1000000000, 250);
  const DirStamp stamp = DirStamp::Taken(old);
  struct Case {
    const char* what;
    FileStat now;
    bool holds;
  };
  const Case cases[] = {
      {"unchanged", old, true},
      {"a new second", DirectoryStamped(1000000001, 250), false},
      {"a new nanosecond", DirectoryStamped(1000000000, 251), false},
      {"another directory in its place", DirectoryStamped(1000000000, 250, 8), false},
  };
  for (const Case& c : cases) EXPECT_EQ(stamp.Holds(c.now), c.holds) << c.what;
}

TEST(DirStampTest, ARecentStampIsNotTrustedUntilTheProgramsOwnChangeRenewsIt) {
  // Whole seconds or nanoseconds alike: the clock step of the file system may be coarse.
  // A stamp ahead of the clock is as recent as one can be, however slowly the test runs.
  const int64_t now = static_cast<int64_t>(std::time(nullptr)) + 3600;
  for (int64_t nsec : {int64_t{0}, int64_t{123456789}}) {
    const FileStat recent = DirectoryStamped(now, nsec);
    DirStamp stamp = DirStamp::Taken(recent);
    EXPECT_FALSE(stamp.Holds(recent)) << nsec;
    stamp.Renew(recent);
    EXPECT_TRUE(stamp.Holds(recent)) << nsec;
  }
}

}  // namespace
}  // namespace merlox::host
