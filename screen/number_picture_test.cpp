/*
 * Checks the text form of integers and the cells that a mask and a number produce together. The
 * picture table writes over a row of dots and compares from column 1, so cells touched to the left
 * of the mask show as well as those inside it. The other tests check where the label's attribute
 * gives way to the number's.
 */
#include "screen/number_picture.h"

#include "screen/direct_output.h"
#include "testing/screen_fixture.h"

namespace merlox {
namespace {

TEST(NumberTextTest, Table) {
  struct Case {
    int64_t value;
    const char* text;
  };
  // Zero must still give a digit, and INT64_MIN has a magnitude that int64_t cannot hold.
  static const Case kCases[] = {
      {0, " 0"}, {1234, " 1234"}, {-5, "-5"}, {2147483647, " 2147483647"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const Case& c : kCases) EXPECT_EQ(NumberText(c.value), c.text) << c.text;
}

class NumberPictureTest : public ScreenTest {};

TEST_F(NumberPictureTest, PictureTable) {
  struct Case {
    const char* number;
    const char* mask;
    // The screen from column 1 of row 5 on after writing the mask at column 5 over dots.
    const char* shown;
  };
  // Masks start at column 5, so fewer than four leading dots mean an overrun. "#########," covers
  // columns 5 to 14; 2,147,483,647 needs 13 cells and starts at column 2. In "AB$C*#" the field is
  // the last character alone, so 12 also covers the '*'.
  static const Case kCases[] = {
      {" 0", "#########,", "....         0...."},
      {" 1234", "#########,", "....     1,234...."},
      {"-1234", "#########,", "....    -1,234...."},
      {" 2147483647", "#########,", ".2,147,483,647...."},
      {" 2147483647", "##,###,###", "....2147483647...."},
      {" 5", "#.##", "....5.00...."},
      {" 2.999", "#.##", "....3.00...."},
      {" 9.996", "#.##", "...10.00...."},
      {" 12", "**$###", "....***$12...."},
      {" 12", "+###", ".... +12...."},
      {"-12", "+###", ".... -12...."},
      {" 12", "$$###", "....  $12...."},
      {" .5", "#.##", "....0.50...."},
      {" .5", ".##", ".....50...."},
      {" 1.5", "###", "....  2...."},
      {" 12", "TOTAL", "........."},
      {" 12", "AB$C*#", "....AB$C12...."},
      {" 5", "#*#", "....  5...."},
      {" 5", "#$#", "....  5...."},
      {" 7", "##%", ".... 7%...."},
      {" 1234567", "#######,", "...1,234,567...."},
      {" 999999.5", "#########,", ".... 1,000,000...."},
      {" 99.5", "##", "...100...."},
      {"-1234", "+#########,", "....     -1,234...."},
      {" 1234", "+#########,", "....     +1,234...."},
      {" 1234567", "##########", "....   1234567...."},
  };
  for (const Case& c : kCases) {
    // Wipes what the previous case left, which a narrower number would not cover.
    FillRect(console_, 5, 1, 5, 80, 7, '.');
    PrintNumberAt(console_, c.number, c.mask, 7, 7, -1, 5, 5);
    std::string shown = c.shown;
    EXPECT_EQ(Text(5, 1, static_cast<int>(shown.size())), shown) << c.number << " " << c.mask;
  }
}

TEST_F(NumberPictureTest, LabelAndNumberAttributes) {
  PrintNumberAt(console_, " 1234567", "Free Space :   #########,", 0x1B, 0x1E, -1, 3, 2);
  EXPECT_EQ(Text(3, 2, 25), "Free Space :    1,234,567");
  // The label is 15 characters, columns 2 to 16, and the field takes the next ten. The number
  // needs nine of them, so column 17 is a fill cell, in the number's attribute.
  for (int col = 2; col <= 16; ++col) EXPECT_EQ(At(3, col).attr, 0x1B) << col;
  for (int col = 17; col <= 26; ++col) EXPECT_EQ(At(3, col).attr, 0x1E) << col;
  EXPECT_EQ(At(3, 27), (host::Cell{' ', 0x07}));
}

TEST_F(NumberPictureTest, FieldAtTheFirstCharacterAndLabelAfter) {
  PrintNumberAt(console_, " 42", "### files", 0x1B, 0x1E, -1, 1, 1);
  EXPECT_EQ(Text(1, 1, 9), " 42 files");
  EXPECT_EQ(At(1, 1).attr, 0x1E);
  // Column 4 is the space before "files", the first cell after the field.
  EXPECT_EQ(At(1, 4).attr, 0x1B);
  // A "+" cannot stand before a field that begins the mask; a later "+" is label text.
  PrintNumberAt(console_, " 42", "##+", 0x1B, 0x1E, -1, 2, 1);
  EXPECT_EQ(Text(2, 1, 3), "42+");
}

TEST_F(NumberPictureTest, WiderNumberRunsOverTheLabelWithoutFill) {
  // The field is columns 4 and 5. Six digits ending at column 5 cover the whole label, and the
  // leading 1 falls in the cell before column 1.
  PrintNumberAt(console_, " 123456", "No:##", 0x1B, 0x1E, -1, 4, 1);
  EXPECT_EQ(Text(4, 1, 5), "23456");
  EXPECT_EQ(At(4, 1).attr, 0x1E);
}

TEST_F(NumberPictureTest, MaskWithoutFieldWritesNothing) {
  PrintNumberAt(console_, " 12", "TOTAL", 0x1B, 0x1E, -1, 6, 1);
  // The label is not written either, although it would fit.
  EXPECT_EQ(Row(6), std::string(80, ' '));
}

}  // namespace
}  // namespace merlox
