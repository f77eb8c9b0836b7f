/*
 * Checks attribute packing, the monochrome rewrite of cells and display detection. The first two
 * are table tests on plain values; the VideoTest cases switch the fixture's terminal to monochrome
 * before or after the first detection, because the detected type is kept in the console.
 */
#include "screen/video.h"

#include "testing/screen_fixture.h"

namespace merlox {
namespace {

TEST(MakeAttrTest, Table) {
  struct Case {
    int fg, bg, attr;
  };
  // For {31, 4}: 15 from the low four bits, 64 from the background and 128 for blink make 207.
  // {32, 8} loses both values to the masks and gives 0.
  static const Case kCases[] = {
      {14, 1, 30}, {31, 4, 207}, {7, 0, 7}, {15, 1, 31}, {0, 7, 112}, {16, 0, 128}, {32, 8, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(MakeAttr(c.fg, c.bg), c.attr) << c.fg << "," << c.bg;
  }
}

TEST(MonoCellsTest, Table) {
  struct Case {
    int before, after;
  };
  // 0x9C keeps blink and intensity (0x8C) and gains 07h, giving 0x8F; 0x70 has no foreground bits
  // in 0-2 and stays as it is.
  static const Case kCases[] = {
      {0x1E, 0x0F}, {0x1F, 0x0F}, {0x9C, 0x8F}, {0x70, 0x70}, {0x07, 0x07}, {0x00, 0x00},
      {0x41, 0x07},
  };
  for (const Case& c : kCases) {
    host::Cell cell{U'Ж', static_cast<uint8_t>(c.before)};
    MonoCells(&cell, 1);
    EXPECT_EQ(cell, (host::Cell{U'Ж', static_cast<uint8_t>(c.after)})) << std::hex << c.before;
  }
}

TEST(MonoCellsTest, CountZeroChangesNothingAndCountLimitsTheWork) {
  host::Cell cells[2] = {{U'A', 0x1E}, {U'B', 0x1E}};
  MonoCells(cells, 0);
  EXPECT_EQ(cells[0], (host::Cell{U'A', 0x1E}));
  MonoCells(cells, 1);
  EXPECT_EQ(cells[0], (host::Cell{U'A', 0x0F}));
  EXPECT_EQ(cells[1], (host::Cell{U'B', 0x1E}));
}

class VideoTest : public ScreenTest {};

TEST_F(VideoTest, ColourTerminalIsVgaAndDetectedOnce) {
  EXPECT_EQ(DisplayType(console_), 7);
  terminal_.SetMonochrome(true);
  // The first call stored 7, so the later switch changes neither the type nor the mode.
  EXPECT_EQ(DisplayType(console_), 7);
  int mode, page, pageSize, rows, cols;
  VideoInfo(console_, mode, page, pageSize, rows, cols);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(pageSize, 4096);
  EXPECT_EQ(rows, 25);
  EXPECT_EQ(cols, 80);
}

TEST_F(VideoTest, MonochromeTerminalIsTypeOneInModeSeven) {
  terminal_.SetMonochrome(true);
  int mode, page, pageSize, rows, cols;
  VideoInfo(console_, mode, page, pageSize, rows, cols);
  EXPECT_EQ(console_.video.displayType, 1);
  EXPECT_EQ(mode, 7);
}

}  // namespace
}  // namespace merlox
