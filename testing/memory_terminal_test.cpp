/*
 * Checks the in-memory terminal, speaker and clock on their own, by driving each through its
 * interface and reading back what it recorded.
 */
#include "testing/memory_terminal.h"

#include <gtest/gtest.h>

namespace merlox::host {
namespace {

TEST(MemoryTerminalTest, StartsBlankAndReadsBackRows) {
  MemoryTerminal terminal;
  EXPECT_EQ(RowText(terminal, 1), std::string(80, ' '));
  EXPECT_EQ(terminal.At(25, 80), (Cell{' ', 0x07}));
  // Index 80 is the first cell of row 2: (2 - 1) * 80 + 0.
  terminal.Grid()[80] = Cell{'A', 0x1E};
  EXPECT_EQ(RowText(terminal, 2), "A" + std::string(79, ' '));
  EXPECT_EQ(RowAttrs(terminal, 2)[0], 0x1E);
  EXPECT_EQ(RowAttrs(terminal, 2)[1], 0x07);
}

TEST(MemoryTerminalTest, ScriptedKeysThenEscForever) {
  MemoryTerminal terminal;
  // Key codes are plain ints, so a negative one has to come back unchanged.
  terminal.PushKeys({'y', -59});
  EXPECT_TRUE(terminal.KeyWaiting());
  EXPECT_EQ(terminal.ReadKey(), 'y');
  EXPECT_EQ(terminal.ReadKey(), -59);
  EXPECT_FALSE(terminal.KeyWaiting());
  // Asked twice, since an empty queue has to give Esc (27) again and not just once.
  EXPECT_EQ(terminal.ReadKey(), 27);
  EXPECT_EQ(terminal.ReadKey(), 27);
}

TEST(MemoryTerminalTest, RecordsCursorReportsAndFlushes) {
  MemoryTerminal terminal;
  terminal.SetCursor(true, 3, 4);
  terminal.Report("disk full");
  terminal.Flush(false);
  // A forced flush counts in both totals, an unforced one in flushes() only, hence 2 and 1 below.
  terminal.Flush(true);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_EQ(terminal.cursorRow(), 3);
  EXPECT_EQ(terminal.cursorCol(), 4);
  EXPECT_EQ(terminal.reports(), std::vector<std::string>{"disk full"});
  EXPECT_EQ(terminal.flushes(), 2);
  EXPECT_EQ(terminal.forcedFlushes(), 1);
}

TEST(MemorySpeakerTest, RecordsNotesAtClockTime) {
  ManualClock clock;
  MemorySpeaker speaker(&clock);
  speaker.Tone(440);
  // Moves the clock from 0 to 54.925 without a real wait, which gives the silence an exact time.
  clock.Sleep(54.925);
  speaker.Silence();
  // ASSERT ends the test here on a wrong count, before the events are indexed.
  ASSERT_EQ(speaker.events().size(), 2u);
  EXPECT_EQ(speaker.events()[0].hz, 440);
  EXPECT_EQ(speaker.events()[0].atMilliseconds, 0);
  EXPECT_EQ(speaker.events()[1].hz, 0);
  EXPECT_DOUBLE_EQ(speaker.events()[1].atMilliseconds, 54.925);
  EXPECT_DOUBLE_EQ(clock.now(), 54.925);
}

}  // namespace
}  // namespace merlox::host
