#include "engine/run_place.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/file_progress.h"
#include "testing/memory_terminal.h"
#include "testing/progress_lines.h"

namespace merlox {
namespace {

using testing::Bar;
using testing::Padded;

TEST(RunPlaceTextTest, BarPercentFilesAndTimeLeft) {
  const uint64_t kMiB = 1 << 20;
  struct Case {
    int64_t filesDone, files;
    uint64_t bytesDone, bytes;
    double elapsedMs;
    std::string line;
  };
  const Case cases[] = {
      {0, 300, 0, 600 * kMiB, 700, Bar(0) + "   0%  0 of 300 files done  --:-- left"},
      {12, 300, 150 * kMiB, 600 * kMiB, 10000,
       Bar(3) + "  25%  12 of 300 files done  0:30 left"},
      // The time left is rounded up to the second.
      {1, 3, 1000, 3000, 1400, Bar(5) + "  33%  1 of 3 files done  0:03 left"},
      {299, 300, 600 * kMiB, 600 * kMiB, 61000, Bar(15) + " 100%  299 of 300 files done  0:00 left"},
      // Digits grouped by three; hours from an hour on.
      {1234, 56789, 1 * kMiB, 100 * kMiB, 60000,
       Bar(0) + "   1%  1,234 of 56,789 files done  1:39:00 left"},
      // A file that grew past its listed size keeps the bar full.
      {3, 3, 5000, 4000, 1000, Bar(15) + " 100%  3 of 3 files done  0:00 left"},
      // A run of empty files goes by its files.
      {2, 8, 0, 0, 1000, Bar(3) + "  25%  2 of 8 files done  0:03 left"},
      {0, 8, 0, 0, 1000, Bar(0) + "   0%  0 of 8 files done  --:-- left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunPlaceText(c.filesDone, c.files, c.bytesDone, c.bytes, c.elapsedMs),
              Padded(c.line))
        << c.filesDone << " of " << c.files << ", " << c.bytesDone << " of " << c.bytes;
  }
}

class RunPlaceTest : public ::testing::Test {
 protected:
  RunPlaceTest() : console_{&terminal_, &speaker_, &clock_, {}} {}
  std::string Row() { return host::RowText(terminal_, kRunPlaceRow); }
  // The row as the line leaves it: five blanks, the line, six blanks.
  static std::string Shown(const std::string& line) {
    return std::string(5, ' ') + Padded(line) + std::string(6, ' ');
  }

  host::MemoryTerminal terminal_;
  host::ManualClock clock_;
  host::MemorySpeaker speaker_{&clock_};
  Console console_;
  const std::string blank_ = std::string(80, ' ');
};

// The line shows once the run has lasted half a second, and is drawn only when the
// display is flushed: the files done between two flushes cost no drawing.
TEST_F(RunPlaceTest, ShowsAfterHalfASecondAndIsDrawnAtEachFlush) {
  RunPlace place(console_, 0x3F);
  place.Begin(4, 4000);
  clock_.Advance(400);
  place.FileDone(1000);
  terminal_.Flush(false);
  EXPECT_EQ(Row(), blank_);
  clock_.Advance(600);
  place.FileDone(1000);
  EXPECT_EQ(Row(), blank_) << "drawn at the flush, not at the file";
  terminal_.Flush(false);
  EXPECT_EQ(Row(), Shown(Bar(7) + "  50%  2 of 4 files done  0:01 left"));
  EXPECT_EQ(terminal_.At(kRunPlaceRow, 5).attr, 0x07);
  EXPECT_EQ(terminal_.At(kRunPlaceRow, 6).attr, 0x3F);
  EXPECT_EQ(terminal_.At(kRunPlaceRow, 74).attr, 0x3F);
  EXPECT_EQ(terminal_.At(kRunPlaceRow, 75).attr, 0x07);
  // The file at hand counts as far as its passes got: a comparison after the copy does
  // not count its bytes again.
  FileProgress progress(console_, 0x3F, &place);
  ProgressHook hook = progress.Pass();
  clock_.Advance(1000);
  hook(500, 1000);
  hook = progress.Pass();
  hook(200, 1000);
  terminal_.Flush(true);
  EXPECT_EQ(Row(), Shown(Bar(9) + "  62%  2 of 4 files done  0:02 left"));
  place.FileDone(1000);
  place.End();
  EXPECT_EQ(Row(), blank_);
  EXPECT_EQ(host::RowAttrs(terminal_, kRunPlaceRow), std::vector<int>(80, 0x07));
  // Ended, it draws no more.
  terminal_.Flush(true);
  EXPECT_EQ(Row(), blank_);
}

// Once it is gone (an early end unwinding), the display's flush no longer draws it; what
// was drawn stays as it stood.
TEST_F(RunPlaceTest, GoneItStaysAsItStood) {
  auto place = std::make_unique<RunPlace>(console_, 0x3F);
  place->Begin(2, 2000);
  clock_.Advance(1000);
  place->FileDone(1000);
  terminal_.Flush(true);
  const std::string stood = Shown(Bar(7) + "  50%  1 of 2 files done  0:01 left");
  EXPECT_EQ(Row(), stood);
  place->FileDone(1000);
  place.reset();
  terminal_.Flush(true);
  EXPECT_EQ(Row(), stood);
}

TEST_F(RunPlaceTest, NothingIsDrawnWithoutADisplay) {
  terminal_.SetVisible(false);
  RunPlace place(console_, 0x3F);
  place.Begin(2, 2000);
  clock_.Advance(5000);
  place.FileDone(1000);
  terminal_.Flush(true);
  place.End();
  EXPECT_EQ(Row(), blank_);
}

}  // namespace
}  // namespace merlox
