/*
 * Whole copy runs go over a file system that records its flushes, to check when the destination is
 * flushed and which boxes a refusal brings. The fixture puts flush_ between the run and world_.fs:
 * writes and flushes pass through it and leave events below, which Flushes reads back. Faults are
 * set on world_.fs, under flush_, so a refusal takes the same way up as a real one would. The last
 * test needs no run and checks the text of the progress line.
 */
#include "engine/run_write_out.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/end_run.h"
#include "engine/copy_run.h"
#include "host/device_flush.h"
#include "testing/dialogs_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::FsCall;
using testing::WriteFile;

// The copy run over a file system that notes what it writes and flushes it (DeviceFlush),
// on the fault file system, whose events say when the flushes came.
class WriteOutTest : public testing::DialogsTest {
 protected:
  WriteOutTest() : context_{world_.dos, dialogs_, options_, log_} {
    // One object serves as the file system and as the flusher, so what it is asked to flush is
    // what it saw written.
    world_.dos.fs = &flush_;
    world_.dos.flush = &flush_;
    dialogs_.outcome = &outcome_;
  }

  // Drive A as a fixed-size volume over the destination directory.
  void MapDriveA(uint64_t capacity) {
    world_.MapDrives({{'C', {"/", {}}}, {'A', {dst_.path(), capacity}}});
  }
  int64_t Run(const std::string& destination) {
    return RunCopy(context_, DosPath(src_.path()) + "\\*.*", destination).filesCopied;
  }
  // The flushes so far, the destination named D.
  std::vector<std::string> Flushes() {
    std::vector<std::string> out;
    // Other file system events are dropped, and the temporary path becomes "D", so that "syncfs D"
    // or "fsync D/a" can be compared from run to run.
    for (std::string e : world_.fs.Only({FsCall::kSyncFileSystem, FsCall::kSyncPath})) {
      const size_t at = e.find(dst_.path());
      if (at != std::string::npos) e.replace(at, dst_.path().size(), "D");
      out.push_back(e);
    }
    return out;
  }

  testing::TempDir src_;
  testing::TempDir dst_;
  host::DeviceFlush flush_{world_.fs};
  RunOutcome outcome_;
  CopyContext context_;
};

TEST_F(WriteOutTest, TheFullDiskIsWrittenOutBeforeTheBoxAndTheLastAtTheEnd) {
  // Two files of 45,000 bytes fit in 102,400; the third would make 135,000 and brings the
  // disk-change box.
  MapDriveA(102400);
  for (const char* name : {"f1", "f2", "f3"}) WriteFile(src_.Path(name), std::string(45000, 'x'));
  std::vector<std::vector<std::string>> atBox;
  boxes_.escape = false;
  // Runs while the box is up: it notes the flushes made until then, and removing the copies stands
  // for the new disk, which makes room for f3.
  boxes_.atBox = [&](int) {
    atBox.push_back(Flushes());
    for (const auto& entry : std::filesystem::directory_iterator(dst_.path())) {
      std::filesystem::remove(entry.path());
    }
  };
  EXPECT_EQ(Run("A:"), 3);
  // One box, with one flush before it; the second flush below is the completion's, for f3.
  EXPECT_EQ(atBox, (std::vector<std::vector<std::string>>{{"syncfs D"}}));
  EXPECT_EQ(Flushes(), (std::vector<std::string>{"syncfs D", "syncfs D"}));
  EXPECT_FALSE(outcome_.notDone);
}

TEST_F(WriteOutTest, ARunThatWroteNothingFlushesNothing) {
  // The run leaves this file out, so it writes nothing and WriteOut has nothing to bring to the
  // device.
  WriteFile(src_.Path(".hidden"), "h");
  EXPECT_EQ(Run(DosPath(dst_.path())), 0);
  EXPECT_EQ(Flushes(), std::vector<std::string>{});
}

TEST_F(WriteOutTest, AMissingDestinationIsNoDeviceFault) {
  WriteFile(src_.Path("a"), "a");
  // Something else was written (the log, say).
  ASSERT_EQ(flush_.MakeDirectory(dst_.Path("elsewhere"), 0755), 0);
  EXPECT_EQ(Run(DosPath(dst_.Path("missing"))), 0);
  EXPECT_EQ(boxes_.texts, std::vector<std::string>{});
  EXPECT_EQ(Flushes(), std::vector<std::string>{});
}

TEST_F(WriteOutTest, AnEarlyEndWritesOutWhatWasWritten) {
  // Either file fits the fixed drive D, the second one no more: its box ends the run.
  world_.MapDrives({{'C', {"/", {}}}, {'D', {dst_.path(), 50000}}});
  WriteFile(src_.Path("a"), std::string(30000, 'a'));
  WriteFile(src_.Path("b"), std::string(30000, 'b'));
  // The exception leaves Run, so no completion is reached: the flush checked below, for the copy
  // of "a", belongs to the early end.
  EXPECT_THROW(Run("D:"), EndOfRun);
  EXPECT_EQ(Flushes(), std::vector<std::string>{"syncfs D"});
}

TEST_F(WriteOutTest, WhereSyncfsDoesNotReachTheFilesEachIsFlushed) {
  world_.fs.syncSkipsFiles = true;
  WriteFile(src_.Path("a"), "a");
  EXPECT_EQ(Run(DosPath(dst_.path())), 1);
  const std::vector<std::string> flushes = Flushes();
  ASSERT_FALSE(flushes.empty());
  // The flush of the whole file system comes last, after those of the single files and
  // directories.
  EXPECT_EQ(flushes.back(), "syncfs D");
  EXPECT_NE(std::find(flushes.begin(), flushes.end(), "fsync D/a"), flushes.end());
  // The directory needs its own flush, since fsync of a file need not save its entry there. The
  // searches leave the order of the two open.
  EXPECT_NE(std::find(flushes.begin(), flushes.end(), "fsync D"), flushes.end());
}

TEST_F(WriteOutTest, AWriteOutTheDeviceRefusesIsReported) {
  struct Case {
    const char* label;
    bool floppy;  // the refusal comes at the disk change, which ends the run
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"at the end", false, {"Device fault - A:"}},
      {"at the disk change", true, {"Device fault - A:"}},
  };
  for (const Case& c : cases) {
    // Both cases share the fixture, so the copies, the outcome and the boxes of the case before
    // must go first.
    std::filesystem::remove_all(dst_.path());
    std::filesystem::create_directory(dst_.path());
    outcome_ = RunOutcome();
    boxes_.Reset();
    // 50,000 bytes hold one of the two files, so "b" asks for a disk change; 1 MiB holds both, and
    // the refusal waits for the completion.
    MapDriveA(c.floppy ? 50000 : 1 << 20);
    WriteFile(src_.Path("a"), std::string(30000, 'a'));
    WriteFile(src_.Path("b"), std::string(30000, 'b'));
    world_.fs.Fail(FsCall::kSyncFileSystem, EIO);
    if (c.floppy) {
      // The only box is the fault's: the run ends before it asks for another disk.
      EXPECT_THROW(Run("A:"), EndOfRun) << c.label;
    } else {
      // Both files still count as copied, as the refusal comes after the file loop; only notDone
      // tells of it.
      EXPECT_EQ(Run("A:"), 2) << c.label;
    }
    EXPECT_EQ(boxes_.texts, c.boxes) << c.label;
    EXPECT_TRUE(outcome_.notDone) << c.label;
    world_.fs.Reset();
  }
}

TEST(WriteOutLine, SaysWhatIsStillToWriteAndTheRate) {
  struct Case {
    uint64_t cached;
    double rate;
    const char* text;
  };
  // Rates are in units of 1024: 89,443,532.8 / 1,048,576 gives 85.3M. The larger count is shown in
  // whole M, 12,884,901,888 bytes being 12,288M, and a negative rate shows as zero.
  const Case cases[] = {
      {48234496, 89443532.8, "Writing to the device  48,234,496 still to write  85.3M/s"},
      {12884901888, 2147483648.0, "Writing to the device  12,288M still to write  2.0G/s"},
      {0, 0, "Writing to the device  0 still to write  0.0B/s"},
      {1000, -5, "Writing to the device  1,000 still to write  0.0B/s"},
  };
  for (const Case& c : cases) {
    std::string expected = c.text;
    expected.resize(kProgressWidth, ' ');
    EXPECT_EQ(WriteOutLineText(c.cached, c.rate), expected) << c.text;
  }
}

}  // namespace
}  // namespace merlox
