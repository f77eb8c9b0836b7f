/*
 * Checks saving, restoring and block copies of screen rectangles against an image in which cells
 * differ by row and column, so a cell that lands in the wrong place shows up as a mismatch. The
 * tests put the image on the screen with PutRect, then compare cell by cell through the fixture.
 */
#include "screen/screen_save.h"

#include <vector>

#include "screen/direct_output.h"
#include "testing/screen_fixture.h"

namespace merlox {
namespace {

class ScreenSaveTest : public ScreenTest {
 protected:
  // An 80 x 25 image whose every cell tells its place: character by column (Cyrillic
  // letters, which no code page 437 byte holds, and wide characters in column 79), attribute
  // by row.
  static std::vector<host::Cell> Image() {
    std::vector<host::Cell> image;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 78; ++col) {
        image.push_back({static_cast<char32_t>(0x0400 + col), static_cast<uint8_t>(row)});
      }
      // One wide character fills columns 79 and 80: the glyph, then the tail cell, which keeps
      // each row at 80 elements.
      image.push_back({U'\u65E5', static_cast<uint8_t>(row)});
      image.push_back({host::kWideTail, static_cast<uint8_t>(row)});
    }
    return image;
  }
  host::Cell Word(int row, int col) { return At(row, col); }
};

TEST(RectCellsTest, Table) {
  struct Case {
    int top, left, bottom, right, cells;
  };
  // The second case is 3 rows x 10 columns = 30. In the last, 256 rows taken as 8 bits are 0, so
  // the product is 0.
  static const Case kCases[] = {
      {1, 1, 25, 80, 2000}, {10, 20, 12, 29, 30}, {5, 5, 5, 5, 1}, {1, 1, 256, 1, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RectCells(c.top, c.left, c.bottom, c.right), c.cells) << c.top << "-" << c.bottom;
  }
}

TEST_F(ScreenSaveTest, SaveDrawRestoreGivesTheScreenBack) {
  std::vector<host::Cell> image = Image();
  PutRect(console_, 1, 1, 25, 80, 80, image.data());
  std::vector<host::Cell> saved(RectCells(5, 10, 12, 50));
  SaveRect(console_, 5, 10, 12, 50, saved.data());
  EXPECT_EQ(saved[0], Word(5, 10));
  // The rectangle is 50 - 10 + 1 = 41 columns wide, so element 41 is the first cell of its second
  // row.
  EXPECT_EQ(saved[41], Word(6, 10));
  FillRect(console_, 5, 10, 12, 50, 0x4E, 'x');
  DrawBox(console_, 5, 10, 12, 50, 2, 0x1F);
  RestoreRect(console_, 5, 10, 12, 50, saved.data());
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      EXPECT_EQ(Word(row, col), image[(row - 1) * 80 + col - 1]) << row << "," << col;
    }
  }
}

TEST_F(ScreenSaveTest, PutRectWholeImageAndHalves) {
  std::vector<host::Cell> image = Image();
  PutRect(console_, 1, 1, 25, 80, 80, image.data());
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(Word(row, col), image[(row - 1) * 80 + col - 1]);
  }

  // The image's left half on the screen's right half.
  FillRect(console_, 1, 1, 25, 80, 7, ' ');
  // Only 40 cells of each 80-cell image row are copied; screen column 41 takes image column 1,
  // hence the offset col - 41 below.
  PutRect(console_, 1, 41, 25, 80, 80, image.data());
  for (int row = 1; row <= 25; ++row) {
    for (int col = 41; col <= 80; ++col) {
      EXPECT_EQ(Word(row, col), image[(row - 1) * 80 + col - 41]) << row << "," << col;
    }
    // The untouched half must stay blank, which shows that the copy kept to its rectangle.
    EXPECT_EQ(Text(row, 1, 40), std::string(40, ' ')) << row;
  }

  // The image's right half on the screen's left half.
  FillRect(console_, 1, 1, 25, 80, 7, ' ');
  // Starting 40 elements in makes image column 41 the source of screen column 1; the stride of 80
  // keeps that offset on every row.
  PutRect(console_, 1, 1, 25, 40, 80, image.data() + 40);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 40; ++col) {
      EXPECT_EQ(Word(row, col), image[(row - 1) * 80 + col + 39]) << row << "," << col;
    }
    EXPECT_EQ(Text(row, 41, 40), std::string(40, ' ')) << row;
  }
}

}  // namespace
}  // namespace merlox
