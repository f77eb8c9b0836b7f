/*
 * Checks the writer by comparing the exact bytes it produces, with no terminal involved. The diff
 * tests share one 25 x 80 writer whose memory carries over from one Render to the next, so each
 * expected string depends on where the previous call left the cursor and attribute. The style
 * tests build small grids of their own, and the last test samples the character tables that the
 * writer draws on.
 */
#include "host/ansi_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/cp437.h"

namespace merlox::host {
namespace {

// In 0xF9 bit 7 gives the 5, foreground 9 is bright blue, 90 + 4, and background 7 gives 47. In
// monochrome 0x07 needs nothing beyond the reset.
TEST(ScreenWriterTest, SgrTable) {
  struct Case {
    int attr;
    bool monochrome;
    const char* sgr;
  };
  static const Case kCases[] = {
      {0x07, false, "\x1B[0;37;40m"},   {0x1E, false, "\x1B[0;93;44m"},
      {0x01, false, "\x1B[0;34;40m"},   {0x4F, false, "\x1B[0;97;41m"},
      {0x36, false, "\x1B[0;33;46m"},   {0x8C, false, "\x1B[0;5;91;40m"},
      {0x70, false, "\x1B[0;30;47m"},   {0xF9, false, "\x1B[0;5;94;47m"},
      {0x07, true, "\x1B[0m"},          {0x0F, true, "\x1B[0;1m"},
      {0x70, true, "\x1B[0;7m"},        {0x8F, true, "\x1B[0;5;1m"},
  };
  for (const Case& c : kCases) {
    std::string out;
    ScreenWriter::AppendSgr(c.attr, WriterStyle{true, c.monochrome}, out);
    EXPECT_EQ(out, c.sgr) << std::hex << c.attr << " mono " << c.monochrome;
  }
}

class ScreenWriterDiffTest : public ::testing::Test {
 protected:
  ScreenWriterDiffTest() : grid_(25 * 80), writer_(25, 80, WriterStyle{}) {}
  // Counts rows and columns from 1, as the escape sequences do, so At(5, 10) matches the move
  // 5;10.
  Cell& At(int row, int col) { return grid_[(row - 1) * 80 + col - 1]; }
  // The cursor is kept hidden, so no move back to it follows the drawn cells.
  std::string Render() {
    std::string out;
    writer_.Render(grid_.data(), false, 1, 1, out);
    return out;
  }
  std::vector<Cell> grid_;
  ScreenWriter writer_;
};

TEST_F(ScreenWriterDiffTest, FirstRenderPaintsAllThenOnlyChanges) {
  const std::string first = Render();
  EXPECT_EQ(first.substr(0, 16), "\x1B[1;1H\x1B[0;37;40m");
  // One move to the start, a line end before each further row, the cursor hidden.
  EXPECT_EQ(first.size(), 6 + 10 + 2000 + 24 * 2 + 6);
  EXPECT_EQ(Render(), "");

  At(5, 10) = Cell{'X', 0x07};
  // No SGR is sent, because 0x07 is still in force from the first render.
  EXPECT_EQ(Render(), "\x1B[5;10HX");
  At(5, 12) = Cell{'Y', 0x1E};  // one unchanged blank between: written again
  At(5, 13) = Cell{'Z', 0x1E};
  // X left the cursor in column 11, so the blank there is written in 0x07 before the attribute
  // changes for Y.
  EXPECT_EQ(Render(), " \x1B[0;93;44mYZ");
  At(5, 40) = Cell{'W', 0x1E};  // a long gap on the same row: a column move
  // The cursor stands in column 14, which leaves 26 cells to cross, well over the limit of three.
  EXPECT_EQ(Render(), "\x1B[40GW");
}

TEST_F(ScreenWriterDiffTest, AmbiguousGlyphIsFollowedByAPlacedCursor) {
  Render();
  At(2, 1) = Cell{0xC4, 0x07};
  At(2, 2) = Cell{0xC4, 0x07};
  // The column after the first line glyph is not relied on, so its neighbour gets a move although
  // the two are adjacent.
  EXPECT_EQ(Render(), "\x1B[2;1H\xE2\x94\x80\x1B[2G\xE2\x94\x80");
}

TEST_F(ScreenWriterDiffTest, ControlCodesShowAsPcGlyphs) {
  Render();
  At(3, 1) = Cell{0x1B, 0x07};  // an Esc byte in a name is a glyph, never a sequence
  At(3, 2) = Cell{0x01, 0x07};
  EXPECT_EQ(Render(), "\x1B[3;1H\xE2\x86\x90\x1B[2G\xE2\x98\xBA");
}

TEST_F(ScreenWriterDiffTest, CursorShownAsUnderlineAndHiddenAgain) {
  Render();
  std::string out;
  writer_.Render(grid_.data(), true, 10, 27, out);
  // No cell changed, yet the move is sent because the cursor was hidden before. Hiding it again
  // needs no move.
  EXPECT_EQ(out, "\x1B[10;27H\x1B[4 q\x1B[?25h");
  out.clear();
  writer_.Render(grid_.data(), false, 10, 27, out);
  EXPECT_EQ(out, "\x1B[?25l");
}

TEST_F(ScreenWriterDiffTest, SmallTerminalShowsThePartThatFits) {
  writer_.SetViewport(2, 3);
  // Three blanks fill the narrow row and leave the column unknown, but the line end still works
  // from there.
  EXPECT_EQ(Render(), "\x1B[1;1H\x1B[0;37;40m   \r\n   \x1B[?25l");
  writer_.SetViewport(25, 80);
  At(25, 80) = Cell{'E', 0x07};
  // Without this, the rows and cells drawn in the small view would still count as known and be
  // left out of the repaint.
  writer_.Invalidate();
  const std::string all = Render();
  // The bottom right cell is drawn last, so only the six bytes of the hide sequence follow it.
  EXPECT_EQ(all.substr(all.size() - 7), "E\x1B[?25l");
}

TEST(ScreenWriterStyleTest, AsciiLookAlikesWithoutUtf8) {
  std::vector<Cell> grid(2 * 3);
  grid[0] = Cell{0xC9, 0x07};
  grid[1] = Cell{0xCD, 0x07};
  grid[2] = Cell{0xB3, 0x07};
  ScreenWriter writer(2, 3, WriterStyle{false, false});
  std::string out;
  writer.Render(grid.data(), false, 1, 1, out);
  // The same box glyphs need no column moves here: width is in doubt only for the UTF-8 forms.
  EXPECT_EQ(out, "\x1B[1;1H\x1B[0;37;40m+=|\r\n   \x1B[?25l");
}

TEST(ScreenWriterStyleTest, PlainGridForTheNormalScreen) {
  std::vector<Cell> grid(2 * 4);
  grid[0] = Cell{'A', 0x1E};
  grid[1] = Cell{0xC4, 0x1E};
  grid[2] = Cell{'B', 0x07};
  std::string out;
  ScreenWriter::AppendPlainGrid(grid.data(), 2, 4, 2, 4, WriterStyle{}, out);
  // The line glyph is followed by a move to column 3. The fourth cell and the whole second row are
  // plain blanks and are trimmed, leaving just the reset and line end.
  EXPECT_EQ(out, "\x1B[0;93;44mA\xE2\x94\x80\x1B[3G\x1B[0;37;40mB\x1B[0m\r\n\x1B[0m\r\n");
}

// A terminal smaller than the grid gets the part that fits: rows and columns past it are
// cut, never wrapped onto the next line.
TEST(ScreenWriterStyleTest, PlainGridIsClippedToTheTerminal) {
  std::vector<Cell> grid(3 * 4, Cell{'x', 0x07});
  // With four cells to a row, index 4 is the first cell of the second row.
  grid[4] = Cell{'A', 0x1E};
  std::string out;
  ScreenWriter::AppendPlainGrid(grid.data(), 3, 4, 2, 2, WriterStyle{}, out);
  EXPECT_EQ(out, "\x1B[0;37;40mxx\x1B[0m\r\n\x1B[0;93;44mA\x1B[0;37;40mx\x1B[0m\r\n");
}

TEST(Cp437Test, TableSamples) {
  struct Case {
    uint8_t code;
    uint32_t codePoint;
    bool ambiguous;
    char ascii;
  };
  static const Case kCases[] = {
      {0x00, 0x0000, false, ' '}, {0x01, 0x263A, false, 'o'}, {0x41, 0x0041, false, 'A'},
      {0x7F, 0x2302, false, '^'}, {0x82, 0x00E9, true, 'e'},  {0xB0, 0x2591, true, '#'}, {0x05, 0x2663, true, 'c'},
      {0xC9, 0x2554, true, '+'},  {0xCD, 0x2550, true, '='},  {0xDB, 0x2588, true, '#'},
      {0xE1, 0x00DF, true, 'B'},  {0xFE, 0x25A0, true, '#'},  {0xFF, 0x00A0, false, ' '},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Cp437CodePoint(c.code), c.codePoint) << int(c.code);
    EXPECT_EQ(Cp437Ambiguous(c.code), c.ambiguous) << int(c.code);
    EXPECT_EQ(Cp437Ascii(c.code), c.ascii) << int(c.code);
  }
  // Codes from 0x80 up must survive the trip to a code point and back, so no two of them may share
  // one.
  for (int code = 0x80; code < 256; ++code) {
    EXPECT_EQ(Cp437FromCodePoint(Cp437CodePoint(static_cast<uint8_t>(code))), code) << code;
  }
  for (int code = 0; code < 256; ++code) {
    const char a = Cp437Ascii(static_cast<uint8_t>(code));
    // One printable character for every code keeps each cell one column wide in ASCII, control
    // codes included.
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << code;
  }
}

}  // namespace
}  // namespace merlox::host
