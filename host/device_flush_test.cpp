/*
 * Tests DeviceFlush over a file system that logs calls and can be made to fail them. The fixture
 * writes through flush_, clears the log, runs Flush and compares the sync calls that reached fs_,
 * in order, with the expected ones. Separate tests cover the signal mask of the flush's thread,
 * the wait callback during a slow flush and the figures read from the kernel.
 */
#include "host/device_flush.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "gtest/gtest.h"
#include "testing/fault_file_system.h"
#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

using testing::FaultFileSystem;
using testing::FsCall;

struct DeviceFlushTest : public ::testing::Test {
  // What a copy does: a hidden file written and renamed, a directory made and stamped.
  void WriteSome() {
    int fd;
    ASSERT_EQ(0, flush_.Open(dir_.Path(".t1"), O_WRONLY | O_CREAT | O_EXCL, 0644, &fd));
    size_t done;
    ASSERT_EQ(0, flush_.Write(fd, "abc", 3, &done));
    ASSERT_EQ(0, flush_.Close(fd));
    ASSERT_EQ(0, flush_.Rename(dir_.Path(".t1"), dir_.Path("a.txt")));
    ASSERT_EQ(0, flush_.MakeDirectory(dir_.Path("sub"), 0755));
    ASSERT_EQ(0, flush_.Open(dir_.Path("sub"), O_RDONLY | O_DIRECTORY, 0, &fd));
    // Notes D/sub a second time, which adds no node.
    ASSERT_EQ(0, flush_.SetTimes(fd, 1000, 0));
    ASSERT_EQ(0, flush_.Close(fd));
    // Clears the log, so that Flushes shows only what the flush itself calls.
    fs_.Reset();
  }
  // The flush calls made, with the paths below the test directory.
  std::vector<std::string> Flushes() {
    std::vector<std::string> out;
    for (std::string e : fs_.Only({FsCall::kSyncFileSystem, FsCall::kSyncPath})) {
      // The temporary directory's path is replaced by "D", so that the expected strings can be
      // constants.
      const size_t at = e.find(dir_.path());
      if (at != std::string::npos) e.replace(at, dir_.path().size(), "D");
      out.push_back(e);
    }
    return out;
  }

  testing::TempDir dir_;
  FaultFileSystem fs_;
  // Declared after fs_, which it refers to, and so destroyed first: its destructor joins the
  // thread that calls fs_.
  DeviceFlush flush_{fs_};
};

TEST_F(DeviceFlushTest, NothingWrittenIsNothingFlushed) {
  int fd;
  // Opening a directory for reading sets none of the writing flags, so nothing is noted and Flush
  // returns before it starts a thread.
  ASSERT_EQ(0, flush_.Open(dir_.path(), O_RDONLY | O_DIRECTORY, 0, &fd));
  flush_.Close(fd);
  EXPECT_FALSE(flush_.Dirty());
  EXPECT_EQ(0, flush_.Flush(dir_.path(), nullptr));
  EXPECT_EQ(std::vector<std::string>{}, Flushes());
}

// The flush runs on a thread of its own, which takes no signal from outside: they are for
// the run's thread.
TEST_F(DeviceFlushTest, TheFlushsThreadHasTheSignalsFromOutsideBlocked) {
  WriteSome();
  // Starts at -1, so the test fails if the callback never stores a result.
  std::atomic<int> blocked{-1};
  fs_.beforeCall = [&blocked](FsCall call, const std::string&) {
    // SyncFileSystem is called on the flush's thread, so the mask read here is that thread's.
    if (call != FsCall::kSyncFileSystem) return;
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    // sigismember gives 1 for a blocked signal, so all four add up to 4.
    blocked = sigismember(&mask, SIGINT) + sigismember(&mask, SIGTERM) +
              sigismember(&mask, SIGWINCH) + sigismember(&mask, SIGTSTP);
  };
  EXPECT_EQ(0, flush_.Flush(dir_.path(), nullptr));
  EXPECT_EQ(blocked, 4);
}

TEST_F(DeviceFlushTest, OneSyncfsWhereItReachesTheFiles) {
  WriteSome();
  EXPECT_TRUE(flush_.Dirty());
  EXPECT_EQ(0, flush_.Flush(dir_.path(), nullptr));
  // The four noted paths are dropped without an fsync of their own.
  EXPECT_EQ(std::vector<std::string>{"syncfs D"}, Flushes());
  EXPECT_FALSE(flush_.Dirty());
  // Flushed is flushed: the next flush has nothing to do.
  fs_.Reset();
  EXPECT_EQ(0, flush_.Flush(dir_.path(), nullptr));
  EXPECT_EQ(std::vector<std::string>{}, Flushes());
}

// WriteSome notes .t1, D, a.txt and sub in that order, and the list is read from its head, hence
// the reverse order below.
TEST_F(DeviceFlushTest, EveryPathWrittenWhereSyncfsDoesNotReachThem) {
  // Newest first; the temporary name is gone, which costs nothing.
  const std::vector<std::string> paths = {"fsync D/sub", "fsync D/a.txt", "fsync D",
                                          "fsync D/.t1"};
  struct Case {
    const char* name;
    bool skipsFiles;
    int syncfsError;
    std::vector<std::string> calls;
  };
  std::vector<std::string> fuse = paths;
  // Where syncfs skips the files, their fsyncs come before it.
  fuse.push_back("syncfs D");
  // Here the fsyncs come last, since only the failed syncfs shows that they are needed.
  std::vector<std::string> noSyncfs = {"syncfs D"};
  noSyncfs.insert(noSyncfs.end(), paths.begin(), paths.end());
  const Case cases[] = {
      {"FUSE", true, 0, fuse},
      {"no syncfs", false, ENOSYS, noSyncfs},
  };
  for (const Case& c : cases) {
    WriteSome();
    fs_.syncSkipsFiles = c.skipsFiles;
    fs_.Fail(FsCall::kSyncFileSystem, c.syncfsError);
    EXPECT_EQ(0, flush_.Flush(dir_.path(), nullptr)) << c.name;
    EXPECT_EQ(c.calls, Flushes()) << c.name;
    // Removed behind flush_'s back, so nothing is noted between rounds and MakeDirectory can make
    // "sub" again.
    ASSERT_EQ(0, ::unlink(dir_.Path("a.txt").c_str()));
    ASSERT_EQ(0, ::rmdir(dir_.Path("sub").c_str()));
  }
}

// A syncfs error is returned even after the paths were flushed without one (the EDQUOT row). From
// a SyncPath only EIO, ENOSPC and EDQUOT count, so EINVAL gives 0.
TEST_F(DeviceFlushTest, AWriteOutTheDeviceRefusesIsReturned) {
  struct Case {
    const char* name;
    FsCall call;
    int err;
    bool skipsFiles;
    int expected;
  };
  const Case cases[] = {
      {"syncfs EIO", FsCall::kSyncFileSystem, EIO, false, EIO},
      {"syncfs ENOSPC", FsCall::kSyncFileSystem, ENOSPC, false, ENOSPC},
      {"syncfs EDQUOT", FsCall::kSyncFileSystem, EDQUOT, true, EDQUOT},
      {"fsync EIO", FsCall::kSyncPath, EIO, true, EIO},
      {"fsync ENOSPC", FsCall::kSyncPath, ENOSPC, true, ENOSPC},
      // A directory that cannot be flushed by itself on some file systems.
      {"fsync EINVAL", FsCall::kSyncPath, EINVAL, true, 0},
  };
  for (const Case& c : cases) {
    WriteSome();
    fs_.syncSkipsFiles = c.skipsFiles;
    fs_.Fail(c.call, c.err);
    EXPECT_EQ(c.expected, flush_.Flush(dir_.path(), nullptr)) << c.name;
    // A refused flush is not due again: Flush takes the list before the outcome is known.
    EXPECT_FALSE(flush_.Dirty()) << c.name;
    ASSERT_EQ(0, ::unlink(dir_.Path("a.txt").c_str()));
    ASSERT_EQ(0, ::rmdir(dir_.Path("sub").c_str()));
  }
}

// A syncfs that lasts until the caller has waited three times.
class SlowSyncfs : public FaultFileSystem {
 public:
  // Counted up on the caller's thread and read on the flush's, hence atomic.
  std::atomic<int> waits{0};
  int SyncFileSystem(const std::string& path) override {
    // With a wait about every 100 ms this lasts some 300 ms. If Flush never called its callback,
    // the test would hang here.
    while (waits.load() < 3) {
      struct timespec step = {0, 1000000};
      ::nanosleep(&step, nullptr);
    }
    return FaultFileSystem::SyncFileSystem(path);
  }
};

TEST(DeviceFlush, TheCallerWaitsWhileTheFlushRuns) {
  testing::TempDir dir;
  SlowSyncfs fs;
  DeviceFlush flush(fs);
  // Without something written, Flush would return at once and never wait.
  ASSERT_EQ(0, flush.MakeDirectory(dir.Path("sub"), 0755));
  EXPECT_EQ(0, flush.Flush(dir.path(), [&] { ++fs.waits; }));
  // At least three, not exactly: another wait may fall between the third and the end of the flush.
  EXPECT_LE(3, fs.waits.load());
}

TEST(DeviceFlush, CachedBytesAreTheKernelsFigures) {
  // Starts at a value that is no multiple of 1024, so the check below fails if nothing was stored.
  // The figures are read in kB and multiplied by 1024.
  uint64_t bytes = 1;
  ASSERT_TRUE(CachedBytes(&bytes));
  EXPECT_EQ(0u, bytes % 1024);
}

}  // namespace
}  // namespace merlox::host
