// A file that the free space kept since the last measurement said would fit, but that
// meets a full medium at its turn (another program filled it meanwhile), is decided again
// on a figure measured for it, as a run one file at a time decides it: a box where it does
// not fit, its copy made again where it does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "testing/in_flight_fixture.h"

namespace merlox {
namespace {

using testing::FsCall;
using testing::InFlightTest;
using testing::ListDir;
using testing::WriteFile;

constexpr size_t kFileBytes = 200 << 10;

class FullMediumAtTurnTest : public InFlightTest {
 protected:
  // Runs 3 files of kFileBytes into a tmpfs of 8 MiB that another program fills up to
  // 64 KiB short of full once the first file is named, before a byte of the others is read:
  // the second file is the first one decided on the space kept since the first file's
  // measurement. With `emptiedAgain` the other program takes its file away again as the
  // run measures the space anew. True when the run ended early.
  bool RunFilledMidway(const testing::ScratchMount& medium, int jobs, bool emptiedAgain) {
    Prepare(jobs, /*old=*/false, 3, kFileBytes);
    const std::string filler = medium.path() + "/other-program.bin";
    const std::string first = Src() + "/f1.dat";
    std::mutex mutex;
    std::condition_variable named;
    bool firstNamed = false;
    bool filled = false;
    bool emptied = false;
    world_.fs.beforeCall = [&](FsCall call, const std::string&) {
      std::lock_guard<std::mutex> lock(mutex);
      if (call == FsCall::kLinkUnnamed && !firstNamed) {
        firstNamed = true;
        named.notify_all();
      } else if (call == FsCall::kSpace && filled && emptiedAgain && !emptied) {
        emptied = true;
        ::unlink(filler.c_str());
      }
    };
    // The copies ahead wait for the first file's name, so that no byte of theirs is on
    // the medium when it fills.
    world_.fs.beforeRead = [&](const std::string& path) {
      if (path == first) return;
      std::unique_lock<std::mutex> lock(mutex);
      named.wait(lock, [&] { return firstNamed; });
      if (filled) return;
      filled = true;
      testing::Shell("fallocate -l $(( $(stat -f -c '%a*%S' '" + medium.path() +
                     "') - 65536 )) '" + filler + "'");
    };
    const bool ended = Run(medium.path());
    world_.fs.beforeCall = nullptr;
    world_.fs.beforeRead = nullptr;
    EXPECT_TRUE(filled) << jobs;
    return ended;
  }
};

TEST_F(FullMediumAtTurnTest, AFileThatNoLongerFitsAsksForRoomOnAFreshMeasurement) {
  testing::ScratchMount medium("8m");
  if (!medium.mounted()) GTEST_SKIP() << "mounting needs root";
  for (int jobs : {1, 8}) {
    const bool ended = RunFilledMidway(medium, jobs, /*emptiedAgain=*/false);
    EXPECT_TRUE(ended) << jobs;
    EXPECT_EQ(boxes_.texts, std::vector<std::string>{"f2.dat is larger than available space "
                                                     "on destination"})
        << jobs;
    EXPECT_EQ(ListDir(medium.path()), "f1.dat other-program.bin") << jobs;
    testing::Shell("rm -f '" + medium.path() + "'/*");
  }
}

TEST_F(FullMediumAtTurnTest, AFileThatFitsTheFreshMeasurementIsCopiedAgain) {
  testing::ScratchMount medium("8m");
  if (!medium.mounted()) GTEST_SKIP() << "mounting needs root";
  for (int jobs : {1, 8}) {
    const bool ended = RunFilledMidway(medium, jobs, /*emptiedAgain=*/true);
    EXPECT_FALSE(ended) << jobs;
    EXPECT_EQ(boxes_.texts, std::vector<std::string>{}) << jobs;
    EXPECT_FALSE(outcome_.notDone) << jobs;
    EXPECT_EQ(ListDir(medium.path()), "f1.dat f2.dat f3.dat") << jobs;
    EXPECT_TRUE(testing::ReadFile(medium.path() + "/f2.dat") == std::string(kFileBytes, 'c'));
    testing::Shell("rm -f '" + medium.path() + "'/*");
  }
}

}  // namespace
}  // namespace merlox
