// The help image the build makes from help/ and places beside the programs.
#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"

namespace merlox {
namespace {

const std::string kImage = std::string(MERLOX_BIN_DIR) + "/MX.HLP";
const std::string kTool = std::string(MERLOX_BIN_DIR) + "/../tools/make_help";

// Rows count from 1. Cells are byte pairs behind the 7-byte header, so row 2 starts at 7 + 2 * 80
// = 167 and the last character of row 25 is byte 4005. No bounds are checked here: callers assert
// the size of 4007 first.
std::string RowText(const std::string& file, int row) {
  std::string text;
  for (int c = 0; c < 80; ++c) text += file[7 + 2 * ((row - 1) * 80 + c)];
  return text;
}

TEST(HelpFileTest, IsOneScreenFramedInBoxDrawing) {
  std::string file = testing::ReadFile(kImage);
  ASSERT_EQ(file.size(), 4007u);
  // The length 7 is given because the header holds zero bytes, at which a plain literal would
  // stop. Its last two bytes are 4000 (0x0FA0), low byte first: 2000 cells of two bytes.
  EXPECT_EQ(file.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
  EXPECT_EQ(RowText(file, 1).substr(0, 3), "\xC9\xCD\xCD");
  EXPECT_EQ(RowText(file, 1).back(), '\xBB');
  EXPECT_EQ(RowText(file, 25).front(), '\xC8');
  EXPECT_EQ(RowText(file, 25).back(), '\xBC');
  for (int row = 2; row <= 24; ++row) {
    std::string text = RowText(file, row);
    // A side is the double line, or the joint where a single divider line meets it.
    EXPECT_TRUE(text.front() == '\xBA' || text.front() == '\xC7') << row;
    EXPECT_TRUE(text.back() == '\xBA' || text.back() == '\xB6') << row;
  }
  for (int cell = 0; cell < 2000; ++cell) {
    const int attr = static_cast<unsigned char>(file[8 + 2 * cell]);
    EXPECT_EQ(attr & 0xF0, 0x10) << "cell " << cell;  // blue, no blink
    EXPECT_NE(attr & 0x0F, 0x01) << "cell " << cell;  // never invisible
  }
}

TEST(HelpFileTest, TellsEveryOptionAndSetting) {
  std::string file = testing::ReadFile(kImage);
  ASSERT_EQ(file.size(), 4007u);
  std::string text;
  // The newline after each row keeps a needle from matching across two rows.
  for (int row = 1; row <= 25; ++row) text += RowText(file, row) + "\n";
  // The trailing blank tells an option from a longer one: "/M " does not match inside "/MQ ".
  const char* needles[] = {
      "MERLOX source [destination] [/option ...]", "Tandro 2.02",
      "/V ", "/U ", "/O ", "/M ", "/MQ ", "/1../9", "/ALL ", "/SV ", "/L ", "/LN ", "/L@NAME",
      "/P ", "/P2 /P3", "/R ", "/H", "MX=", "MERLOX_DRIVE_x=", "MERLOX_DRIVE_x_SIZE=",
      "MERLOX_LPTn=", "NO_COLOR=", "--version", "Press any key",
  };
  for (const char* needle : needles) {
    EXPECT_NE(text.find(needle), std::string::npos) << needle;
  }
}

TEST(HelpFileTest, TheToolRefusesABrokenSource) {
  testing::TempDir dir;
  std::string good;
  // A legend line gives the letter N the attribute hex 17; the rows below it hold one letter per
  // cell.
  std::string colours = "= N 17\n";
  for (int row = 0; row < 25; ++row) {
    good += std::string(80, 'x') + "\n";
    colours += std::string(80, 'N') + "\n";
  }
  testing::WriteFile(dir.Path("colours"), colours);
  const struct {
    std::string text;
    int status;
  } cases[] = {
      {good, 0},
      {std::string(79, 'x') + "\n" + good.substr(81), 1},   // a short line
      {good.substr(81), 1},                                  // 24 lines
      {"\xE2\x82\xAC" + good.substr(1), 1},                  // the euro sign: not in 437
      {"\xE2\x95\x94" + good.substr(1), 0},                  // a frame corner
  };
  // The frame corner puts three bytes in place of one x and still passes, so the width of a line
  // counts characters, not bytes.
  for (const auto& c : cases) {
    testing::WriteFile(dir.Path("text"), c.text);
    // An output left by the case before would hide that a refused source writes none.
    std::remove(dir.Path("out").c_str());
    int status = testing::Shell(kTool + " " + dir.Path("text") + " " + dir.Path("colours") +
                                " " + dir.Path("out") + " 2>/dev/null");
    EXPECT_EQ(status != 0, c.status != 0) << c.text.substr(0, 3);
    EXPECT_EQ(testing::Exists(dir.Path("out")), c.status == 0) << c.text.substr(0, 3);
  }
  testing::WriteFile(dir.Path("text"), "\xE2\x95\x94" + good.substr(1));
  ASSERT_EQ(testing::Shell(kTool + " " + dir.Path("text") + " " + dir.Path("colours") + " " +
                           dir.Path("out")), 0);
  std::string out = testing::ReadFile(dir.Path("out"));
  ASSERT_EQ(out.size(), 4007u);
  // Byte 7 is the first cell: the corner as its code page 437 byte, then the attribute of N.
  EXPECT_EQ(out.substr(7, 4), "\xC9\x17x\x17");
}

}  // namespace
}  // namespace merlox
