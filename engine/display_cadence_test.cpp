// The display is written before a long step, and otherwise only as often as its flush
// limit lets it: a verification or a move of small files adds no write of the display
// per file to what their copy writes, while a large file's comparison is shown before it
// begins.
#include <gtest/gtest.h>

#include <string>

#include "testing/in_flight_fixture.h"

namespace merlox {
namespace {

using testing::InFlightTest;
using testing::ListDir;

constexpr int kCadenceFiles = 6;

class DisplayCadenceTest : public InFlightTest {
 protected:
  // The flushes forced by a run over kCadenceFiles files of `size` bytes with `jobs`, into
  // `hostDir` (emptied first) or Dst().
  int ForcedFlushes(int jobs, size_t size, bool verify, bool move, const std::string& hostDir) {
    Prepare(jobs, /*old=*/false, kCadenceFiles, size);
    if (!hostDir.empty()) testing::Shell("rm -rf '" + hostDir + "'/*");
    options_.verifyCopies = verify;
    options_.moveFiles = move;
    const int before = terminal_.forcedFlushes();
    EXPECT_FALSE(Run(hostDir)) << jobs;
    EXPECT_EQ(ListDir(Src()), move ? "" : ListDir(hostDir.empty() ? Dst() : hostDir)) << jobs;
    EXPECT_EQ(boxes_.texts, std::vector<std::string>{}) << jobs;
    options_.verifyCopies = false;
    options_.moveFiles = false;
    return terminal_.forcedFlushes() - before;
  }
};

TEST_F(DisplayCadenceTest, ASmallFileIsVerifiedOrMovedWithoutAWriteOfTheDisplayOfItsOwn) {
  // Moved onto another file system, so that each source goes after its copy.
  testing::ScratchMount medium("64m");
  if (!medium.mounted()) GTEST_SKIP() << "mounting needs root";
  struct Case {
    const char* name;
    bool verify;
    bool move;
  };
  for (int jobs : {1, 8}) {
    const int plain = ForcedFlushes(jobs, 4096, false, false, medium.path());
    for (const Case& c : {Case{"/V", true, false}, Case{"/M", false, true},
                          Case{"/M /V", true, true}}) {
      EXPECT_EQ(ForcedFlushes(jobs, 4096, c.verify, c.move, medium.path()), plain)
          << c.name << " " << jobs;
    }
  }
}

TEST_F(DisplayCadenceTest, ALargeFileIsShownBeforeItsComparison) {
  for (int jobs : {1, 8}) {
    const size_t size = 2 << 20;
    const int plain = ForcedFlushes(jobs, size, false, false, "");
    EXPECT_EQ(ForcedFlushes(jobs, size, true, false, ""), plain + kCadenceFiles) << jobs;
  }
}

}  // namespace
}  // namespace merlox
