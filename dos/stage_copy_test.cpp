// A copy made ahead of its turn (StageCopy), as a worker makes it: it starts the write-out
// of a large copy step by step, and stops at its next step once the run has given it up.
#include <gtest/gtest.h>

#include <string>

#include "dos/copy_file.h"
#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::FsCall;
using testing::ListDir;
using testing::WriteFile;

struct StageCopyTest : ::testing::Test {
  StagedOrder Order(const std::string& source, StageTrack* track) {
    StagedOrder order;
    order.sourcePath = dir.Path(source);
    order.destinationDir = dir.Path("out");
    order.bufferBytes = 12288;
    order.track = track;
    return order;
  }

  testing::TempDir dir;
  testing::DosWorld world;
};

// The device is told to write each step of a large copy as soon as it is copied, and the
// rest once its last byte is there; only a copy to be read back waits for it here (the
// name waits for the rest of a copy's write-out).
TEST_F(StageCopyTest, ALargeCopyStartsItsWriteOutAtEveryStep) {
  struct Case {
    size_t bytes;
    bool readBack;
    int started;  // write-outs started
    int waited;   // write-outs waited for
  } cases[] = {
      {kTransferStep - 1, false, 1, 0},
      {kTransferStep, false, 2, 0},
      {3 * kTransferStep + 5, false, 4, 0},
      {3 * kTransferStep + 5, true, 3, 1},
  };
  testing::MakeDir(dir.Path("out"));
  for (const Case& c : cases) {
    WriteFile(dir.Path("src"), std::string(c.bytes, 'x'));
    world.fs.Reset();
    StageTrack track;
    StagedOrder order = Order("src", &track);
    order.readBack = c.readBack;
    StagedCopy staged = StageCopy(&world.fs, order);
    EXPECT_TRUE(staged.taken()) << c.bytes;
    EXPECT_EQ(staged.size(), c.bytes);
    EXPECT_EQ(track.done.load(), c.bytes);
    EXPECT_EQ(world.fs.Count(FsCall::kStartWriteOut), c.started) << c.bytes << c.readBack;
    EXPECT_EQ(world.fs.Count(FsCall::kWriteOut), c.waited) << c.bytes << c.readBack;
    staged = StagedCopy();
    EXPECT_EQ(ListDir(dir.Path("out")), "") << c.bytes;
  }
}

// A copy that the run gives up while it moves its bytes (an end of the file loop) stops
// after the step it is in: nothing is staged, nothing of it stays on the disk, and neither
// file stays open.
TEST_F(StageCopyTest, ACopyGivenUpStopsAfterItsStepAndLeavesNothing) {
  testing::MakeDir(dir.Path("out"));
  WriteFile(dir.Path("src"), std::string(4 * kTransferStep, 'y'));
  StageTrack track;
  world.fs.beforeCall = [&track](FsCall call, const std::string&) {
    if (call == FsCall::kCopyRange) track.stop.store(true);
  };
  StagedCopy staged = StageCopy(&world.fs, Order("src", &track));
  world.fs.beforeCall = nullptr;
  EXPECT_FALSE(staged.taken());
  EXPECT_EQ(world.fs.Count(FsCall::kCopyRange), 1);
  EXPECT_EQ(track.done.load(), kTransferStep);
  EXPECT_EQ(world.fs.Count(FsCall::kSetTimes), 0);
  EXPECT_EQ(world.fs.Count(FsCall::kWriteOut), 0);
  EXPECT_TRUE(world.fs.open.empty());
  EXPECT_EQ(ListDir(dir.Path("out")), "");
}

// Where the run keeps no source for the file's turn (neither verified nor moved), the
// worker closes it once the copy is made; otherwise it stays open with the copy.
TEST_F(StageCopyTest, TheSourceStaysOpenOnlyWhereItsTurnNeedsIt) {
  testing::MakeDir(dir.Path("out"));
  WriteFile(dir.Path("src"), "bytes");
  for (const bool keep : {false, true}) {
    world.fs.Reset();
    StagedOrder order = Order("src", nullptr);
    order.keepSource = keep;
    StagedCopy staged = StageCopy(&world.fs, order);
    ASSERT_TRUE(staged.taken()) << keep;
    // The directory the copy is made in and the unnamed copy are open, and the source
    // only where it is kept.
    EXPECT_EQ(world.fs.open.size(), keep ? 3u : 2u) << keep;
  }
}

}  // namespace
}  // namespace merlox
