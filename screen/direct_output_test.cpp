/*
 * Checks the drawing operations on an 80 by 25 screen by reading back characters and attributes,
 * both inside the drawn area and in the cells next to it.
 */
#include "screen/direct_output.h"

#include "testing/screen_fixture.h"

namespace merlox {
namespace {

class DirectOutputTest : public ScreenTest {};

TEST_F(DirectOutputTest, PrintAtWrapsPastTheLastColumn) {
  // The text starts at cell 78, so 'A' and 'B' take cells 78 and 79 and 'C' lands on cell 80, the
  // first of row 2.
  PrintAt(console_, "ABC", 1, 79, 0x1E);
  EXPECT_EQ(Row(1), std::string(78, ' ') + "AB");
  EXPECT_EQ(Row(2), "C" + std::string(79, ' '));
  EXPECT_EQ(At(1, 79), (host::Cell{'A', 0x1E}));
  EXPECT_EQ(At(2, 1), (host::Cell{'C', 0x1E}));
  EXPECT_EQ(At(2, 2), (host::Cell{' ', 0x07}));
  // Nothing here asks for detection: CellIndex runs it on first use, as part of the print.
  EXPECT_EQ(console_.video.displayType, 7);
}

TEST_F(DirectOutputTest, PrintAtKeepsAttributeWith255) {
  PaintRect(console_, 3, 1, 3, 80, 0x4F);
  PrintAt(console_, "keep", 3, 5, kKeepAttr);
  EXPECT_EQ(Text(3, 5, 4), "keep");
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(At(3, col).attr, 0x4F) << col;
}

TEST_F(DirectOutputTest, PrintAtOffTheGridWritesNothingOutside) {
  PrintAt(console_, "", 1, 1, 0x70);
  EXPECT_EQ(At(1, 1), (host::Cell{' ', 0x07}));
  // Cells 1,998 and 1,999 are the last two of the grid; 'Z' would be cell 2,000 and is dropped.
  PrintAt(console_, "XYZ", 25, 79, 0x70);
  EXPECT_EQ(Text(25, 79, 2), "XY");
  // Row 1, column 0 gives cell -1, which must be refused and not written in front of the grid.
  PrintAt(console_, "Q", 1, 0, 0x70);  // just before the grid
  EXPECT_EQ(Row(1), std::string(80, ' '));
}

TEST_F(DirectOutputTest, FillRectWritesExactlyTheRectangle) {
  FillRect(console_, 1, 1, 25, 80, 0x1E, 0xB0);
  // This fill looks the same as an untouched cell, so the full-screen fill before it is what makes
  // a blank prove where the rectangle lies: 3 rows by 3 columns, 9 cells.
  FillRect(console_, 2, 10, 4, 12, 7, ' ');
  int blanks = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (At(row, col) == host::Cell{' ', 0x07}) {
        ++blanks;
        EXPECT_TRUE(row >= 2 && row <= 4 && col >= 10 && col <= 12) << row << "," << col;
      } else {
        // Cells hold the glyph's character and not the byte, so 0xB0 reads back as U+2591.
        EXPECT_EQ(At(row, col), (host::Cell{U'\u2591', 0x1E})) << row << "," << col;
      }
    }
  }
  EXPECT_EQ(blanks, 9);
}

TEST_F(DirectOutputTest, FillRectWith255KeepsAttributes) {
  PaintRect(console_, 5, 5, 5, 6, 0x2A);
  FillRect(console_, 5, 5, 5, 6, kKeepAttr, 'x' + 256);  // low 8 bits of the character
  EXPECT_EQ(At(5, 5), (host::Cell{'x', 0x2A}));
  EXPECT_EQ(At(5, 6), (host::Cell{'x', 0x2A}));
}

TEST_F(DirectOutputTest, PaintRectKeepsText) {
  PrintAt(console_, "shadow", 7, 3, 0x1F);
  PaintRect(console_, 7, 4, 7, 6, 8);
  EXPECT_EQ(Text(7, 3, 6), "shadow");
  // The attributes are indexed from 0, so [2] is column 3, just left of the painted columns 4 to
  // 6, and [6] is column 7, just right of them.
  EXPECT_EQ(host::RowAttrs(terminal_, 7)[2], 0x1F);
  EXPECT_EQ(host::RowAttrs(terminal_, 7)[3], 8);
  EXPECT_EQ(host::RowAttrs(terminal_, 7)[5], 8);
  EXPECT_EQ(host::RowAttrs(terminal_, 7)[6], 0x1F);
}

TEST_F(DirectOutputTest, DrawBoxDoubleLeavesInsideUnchanged) {
  // Fills exactly the inside of the coming box, so a frame that wrote there would change either
  // the dots or attribute 0x35.
  FillRect(console_, 6, 11, 6, 19, 0x35, '.');
  DrawBox(console_, 5, 10, 7, 20, 2, 0x1F);
  EXPECT_EQ(Text(5, 10, 11), "\xC9" + std::string(9, '\xCD') + "\xBB");
  EXPECT_EQ(Text(6, 10, 11), "\xBA" + std::string(9, '.') + "\xBA");
  EXPECT_EQ(Text(7, 10, 11), "\xC8" + std::string(9, '\xCD') + "\xBC");
  EXPECT_EQ(At(6, 11).attr, 0x35);
  EXPECT_EQ(At(6, 10).attr, 0x1F);
  EXPECT_EQ(At(7, 20).attr, 0x1F);
  EXPECT_EQ(At(5, 9), (host::Cell{' ', 0x07}));
  EXPECT_EQ(At(5, 21), (host::Cell{' ', 0x07}));
}

TEST_F(DirectOutputTest, FrameCharactersTable) {
  struct Case {
    int style;
    const char* top;
    const char* middle;
    const char* bottom;
  };
  static const Case kCases[] = {
      {1, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {2, "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
      {3, "\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
      {4, "\xD6\xC4\xB7", "\xBA \xBA", "\xD3\xC4\xBD"},
      {42, "***", "* *", "***"},
      {256 + 1, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},  // low 8 bits of the style
      {0xDB, "\xDB\xDB\xDB", "\xDB \xDB", "\xDB\xDB\xDB"},
  };
  for (const Case& c : kCases) {
    // The frame never writes the middle cell, so the blank expected there has to come from this
    // fill, which also clears the previous style's frame.
    FillRect(console_, 1, 1, 3, 3, 7, ' ');
    DrawBox(console_, 1, 1, 3, 3, c.style, kKeepAttr);
    EXPECT_EQ(Text(1, 1, 3), c.top) << c.style;
    EXPECT_EQ(Text(2, 1, 3), c.middle) << c.style;
    EXPECT_EQ(Text(3, 1, 3), c.bottom) << c.style;
  }
}

}  // namespace
}  // namespace merlox
