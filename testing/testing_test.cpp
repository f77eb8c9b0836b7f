#include <gtest/gtest.h>

#include "testing/captured_screen.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox::testing {
namespace {

TEST(TmuxSessionTest, ShowsProgramScreenAndExitStatus) {
  // `read x` holds the program until Enter arrives, so its screen is checked while it still runs.
  TmuxSession tmux("sh -c 'printf \"hello there\"; read x; exit 3'");
  ASSERT_TRUE(tmux.WaitFor("hello there"));
  EXPECT_EQ(tmux.Lines().at(0), "hello there");
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitForExit());
  EXPECT_EQ(tmux.ExitStatus(), 3);
}

TEST(ScratchMountTest, MountsSmallFileSystem) {
  if (!IsRoot()) GTEST_SKIP() << "mounting needs root";
  ScratchMount mount("64k");
  ASSERT_TRUE(mount.mounted());
  // Writing 200 KiB into a 64 KiB file system has to fail, which shows the size limit holds.
  EXPECT_NE(Shell("dd if=/dev/zero of=" + mount.path() + "/big bs=1k count=200 2>/dev/null"), 0);
}

// A colour holds from where capture-pane gives it, across lines, until it changes.
TEST(CapturedScreenTest, ColoursHoldAcrossLinesAndGlyphsReadAsCodePage437) {
  // 93;44 is yellow (14) on blue (1), or 0x1E, and still covers the B on row 2. Then 5;49 adds
  // blink (0x80) and resets only the background, giving 0x8E.
  const CapturedScreen screen("\x1b[93;44m\xE2\x95\x94\xE2\x95\x90 A\nB\x1b[5;49m\xE2\x96\x88\n"
                              "\x1b[0mC\x1b[38;5;12mD");
  ASSERT_EQ(screen.rows(), 3);
  EXPECT_EQ(screen.Cp437Text(1, 1, 5), "\xC9\xCD A ");
  EXPECT_EQ(screen.Attrs(1, 1, 3), (std::vector<int>{0x1E, 0x1E, 0x1E}));
  EXPECT_EQ(screen.Attrs(1, 5, 1), (std::vector<int>{0x07})) << "a blank after the last glyph";
  EXPECT_EQ(screen.Cp437Text(2, 1, 2), "B\xDB");
  EXPECT_EQ(screen.Attrs(2, 1, 2), (std::vector<int>{0x1E, 0x8E}));
  EXPECT_EQ(screen.Attrs(3, 1, 2), (std::vector<int>{0x07, 0x09}));
  EXPECT_EQ(screen.Row(3).size(), 80u);
  EXPECT_EQ(screen.Cp437Text(4, 1, 2), "  ") << "past the last row";
  EXPECT_TRUE(screen.Row(4).empty());
}

// A wide glyph stands once in a capture for its two columns: it is two cells here, the
// second of glyph "", so that columns count as on the terminal.
TEST(CapturedScreenTest, AWideGlyphTakesTwoCells) {
  const CapturedScreen screen("a\xE6\x97\xA5\xD0\x96|\n");
  const std::vector<ScreenCell> row = screen.Row(1);
  ASSERT_EQ(row.size(), 80u);
  EXPECT_EQ(row[1].glyph, "\xE6\x97\xA5");
  EXPECT_EQ(row[2].glyph, "");
  EXPECT_EQ(row[3].glyph, "\xD0\x96");
  EXPECT_EQ(row[4].glyph, "|");
  EXPECT_EQ(Glyphs(row, 1, 5), "a\xE6\x97\xA5\xD0\x96|");
  EXPECT_EQ(screen.Cp437Text(1, 1, 5), "a???|");
}

}  // namespace
}  // namespace merlox::testing
