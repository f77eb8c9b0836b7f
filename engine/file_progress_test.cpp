/*
 * Checks the text of the progress line from fixed figures, then its drawing through the hook that
 * Pass returns. The drawing tests read the row back from a terminal in memory and move a manual
 * clock, so the delay and redraw limits are met to the millisecond without waiting.
 */
#include "engine/file_progress.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/memory_terminal.h"
#include "testing/progress_lines.h"

namespace merlox {
namespace {

using testing::Bar;
using testing::Padded;

TEST(ProgressLineTextTest, BarPercentageBytesRateAndTimeLeft) {
  const uint64_t kMiB = 1 << 20;
  struct Case {
    uint64_t done;
    uint64_t size;
    double elapsedMs;
    std::string line;
  };
  // In the first case 1 MiB in 600 ms is 1.67 MiB/s, so the other 7 MiB need 4.2 s, rounded up to
  // 0:05. The bar's 1.875 cells and the 12.5 percent are rounded down.
  const Case cases[] = {
      {kMiB, 8 * kMiB, 600, Bar(1) + "  12%  1,048,576 of 8,388,608  1.7M/s  0:05 left"},
      {4 * kMiB, 8 * kMiB, 1000, Bar(7) + "  50%  4,194,304 of 8,388,608  4.0M/s  0:01 left"},
      {8 * kMiB, 8 * kMiB, 2000, Bar(15) + " 100%  8,388,608 of 8,388,608  4.0M/s  0:00 left"},
      // A size past 99,999,999 gives both figures in the unit the size fits.
      {483183821, 1073741824, 5650,
       Bar(6) + "  45%  471,859K of 1,048,576K  81.6M/s  0:07 left"},
      {0, 1073741824, 700, Bar(0) + "   0%  0K of 1,048,576K  --:-- left"},
      // Slow: bytes per second, and hours left.
      {1000, 5000000, 2000, Bar(0) + "   0%  1,000 of 5,000,000  500.0B/s  2:46:38 left"},
      {3 * (uint64_t{1} << 40), 4 * (uint64_t{1} << 40), 1000,
       Bar(11) + "  75%  3,145,728M of 4,194,304M  3.0T/s  0:01 left"},
      // A file that grew past its size stays at a full bar.
      {9000, 8000, 1000, Bar(15) + " 100%  9,000 of 8,000  8.8K/s  0:00 left"},
      {0, 0, 1000, Bar(15) + " 100%  0 of 0  --:-- left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLineText(c.done, c.size, c.elapsedMs), Padded(c.line))
        << c.done << " of " << c.size;
  }
}

class FileProgressTest : public ::testing::Test {
 protected:
  FileProgressTest() : console_{&terminal_, &speaker_, &clock_, {}} {}
  std::string Row() { return host::RowText(terminal_, kProgressRow); }

  host::MemoryTerminal terminal_;
  host::ManualClock clock_;
  host::MemorySpeaker speaker_{&clock_};
  Console console_;
  // Holds a reference to `console_`, so it is declared after it. The attribute differs from the
  // empty row's 0x07, which lets a test tell drawn cells from untouched ones.
  FileProgress progress_{console_, 0x3F};
};

TEST_F(FileProgressTest, ShowsOnlyAfterHalfASecondAndClearsToTheEmptyRow) {
  const std::string blank(80, ' ');
  ProgressHook hook = progress_.Pass();
  // One millisecond short of kProgressDelayMs.
  clock_.Advance(499);
  hook(1000, 4000);
  EXPECT_EQ(Row(), blank);
  clock_.Advance(501);
  hook(2000, 4000);
  // Columns count from 1: 5 blanks, the 69 cells of the line and 6 blanks make up the 80. The line
  // therefore ends at column 74, and 75 must keep the empty attribute.
  EXPECT_EQ(Row(), std::string(5, ' ') +
                       Padded(Bar(7) + "  50%  2,000 of 4,000  2.0K/s  0:01 left") +
                       std::string(6, ' '));
  EXPECT_EQ(terminal_.At(kProgressRow, 6).attr, 0x3F);
  EXPECT_EQ(terminal_.At(kProgressRow, 74).attr, 0x3F);
  EXPECT_EQ(terminal_.At(kProgressRow, 75).attr, 0x07);
  progress_.Clear();
  EXPECT_EQ(Row(), blank);
  EXPECT_EQ(host::RowAttrs(terminal_, kProgressRow), std::vector<int>(80, 0x07));
  // The next pass starts its own half second.
  hook = progress_.Pass();
  // The clock stands at 1100 ms, but only 100 of them belong to this pass, so even its finished
  // file draws nothing.
  clock_.Advance(100);
  hook(4000, 4000);
  EXPECT_EQ(Row(), blank);
}

// Small steps redraw the line at most every 30 ms; a step of 1 MiB or more always does.
TEST_F(FileProgressTest, SmallStepsRedrawAtMostEveryThirtyMilliseconds) {
  ProgressHook hook = progress_.Pass();
  clock_.Advance(600);
  hook(12288, 10 << 20);
  const std::string first = Row();
  // The line was drawn at 600 ms; at 629 a 12 KiB step is held back, and at 630 the limit is
  // reached.
  clock_.Advance(29);
  hook(24576, 10 << 20);
  EXPECT_EQ(Row(), first);
  clock_.Advance(1);
  hook(36864, 10 << 20);
  EXPECT_NE(Row().find("36,864 of 10,485,760"), std::string::npos) << Row();
  // The clock has not moved since the last drawing, so only the size of the step can bring the
  // line up to date.
  hook(36864 + (1 << 20), 10 << 20);
  EXPECT_NE(Row().find("1,085,440 of 10,485,760"), std::string::npos) << Row();
}

TEST_F(FileProgressTest, NothingIsDrawnWithoutADisplay) {
  terminal_.SetVisible(false);
  ProgressHook hook = progress_.Pass();
  // Far past the delay, so a blank row can only come from the hidden display.
  clock_.Advance(5000);
  hook(1000, 4000);
  EXPECT_EQ(Row(), std::string(80, ' '));
}

}  // namespace
}  // namespace merlox
