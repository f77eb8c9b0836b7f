#include "engine/progress_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dos/disk_queries.h"
#include "testing/dialogs_fixture.h"

namespace merlox {
namespace {

// Code page 437 frame characters.
const std::string V = "\xB3", H = "\xC4", TL = "\xDA", TR = "\xBF", BL = "\xC0", BR = "\xD9";

// Takes a string because the frame characters above are one-byte strings; a count of zero gives an
// empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// An 80-cell row of spaces with each text placed from its column (from 1).
std::string Layout(const std::vector<std::pair<int, std::string>>& pieces) {
  std::string row(80, ' ');
  // Replaces as many cells as the text has bytes, so the row stays 80 long as long as the piece
  // ends by column 80. This needs one byte per cell, which the code page 437 frame characters
  // give. A later piece overwrites an earlier one where they overlap.
  for (const auto& [col, text] : pieces) row.replace(col - 1, text.size(), text);
  return row;
}

// Columns from 1 with both ends included: {8, 13, L} covers the six letters of "Source" at column
// 8.
struct Span {
  int from;
  int to;
  int attr;
};
// 80 attributes, 0x07 (as the empty screen and every shadow) where no span says otherwise.
std::vector<int> Attrs(const std::vector<Span>& spans) {
  std::vector<int> attrs(80, 0x07);
  for (const Span& s : spans) {
    // Later spans paint over earlier ones, so a row's list starts with the wide window span and
    // then names the exceptions, as in {6, 74, W} followed by {10, 19, L}. Columns must stay
    // within 1 to 80, as the index is not checked.
    for (int c = s.from; c <= s.to; ++c) attrs[c - 1] = s.attr;
  }
  return attrs;
}

// The expected colours are written out as numbers rather than read from colors_, so a change to
// the fixture's scheme must be repeated here.
constexpr int W = 0x3F;   // windowColor
constexpr int L = 0x30;   // labelColor
constexpr int D = 0x5F;   // the disk panel, bright white on magenta
constexpr int HL = 0x5E;  // highlightColor
// The highlight attribute with the blink bit set: 0x5E + 0x80 = 0xDE.
constexpr int BK = 0xDE;  // highlightColor, blinking
constexpr int AL = 0x50;  // altLabelColor

// One whole row of the screen: its text and the attribute of each cell.
struct RowCase {
  int row;
  std::string text;
  // An empty list expects 0x07 in all 80 cells.
  std::vector<Span> attrs;
};

class ProgressPanelTest : public testing::DialogsTest {
 protected:
  // The disk panel lies over the right part of the main panel, so it has to be drawn second. The
  // base fixture is built first, which panel_ needs because it holds references to the console and
  // the colours.
  ProgressPanelTest() : panel_(console_, colors_) {
    panel_.DrawMainPanel("C:\\DOCS\\", "A:\\");
    panel_.DrawDiskPanel();
  }

  std::string Row(int row) { return host::RowText(terminal_, row); }
  std::vector<int> RowAttrs(int row) { return host::RowAttrs(terminal_, row); }
  // Uses EXPECT rather than ASSERT, so one run reports every row that differs, labelled with its
  // number. Text and colours are compared separately to show which of them is wrong.
  void ExpectRows(const std::vector<RowCase>& cases) {
    for (const RowCase& c : cases) {
      EXPECT_EQ(Row(c.row), c.text) << "row " << c.row;
      EXPECT_EQ(RowAttrs(c.row), Attrs(c.attrs)) << "row " << c.row;
    }
  }

  ProgressPanel panel_;
};

const PanelFile kLetter{"LETTER.TXT", 1234567, " 3-03-91", " 9:05a", "RHA"};
const PanelTotals kTotals{1, 300, 1234567};

// Rows 2 and 21 are listed to show that nothing spills above or below the main panel. The disk
// panel's shadow is two cells wide at its right (columns 70 and 71 from row 8 on) and falls on row
// 17 from column 40 to 71; it changes the colours of those cells only.
TEST_F(ProgressPanelTest, SetUpDrawsBothWindowsLabelsAndPaths) {
  const std::vector<Span> plain = {{6, 74, W}};
  const std::vector<RowCase> cases = {
      {2, Layout({}), {}},
      {3, Layout({{6, TL + Repeat(H, 9)}, {17, "Tandro 2.02"}, {64, Repeat(H, 10) + TR}}), plain},
      {4, Layout({{6, V}, {74, V}}), plain},
      {5, Layout({{6, V}, {8, "Source"}, {74, V}}), {{6, 74, W}, {8, 13, L}}},
      {6, Layout({{6, V}, {10, "Path     :"}, {21, "C:\\DOCS\\"}, {74, V}}),
       {{6, 74, W}, {10, 19, L}}},
      {7, Layout({{6, V}, {10, "File     :"}, {39, TL + Repeat(H, 29) + TR}, {74, V}}),
       {{6, 74, W}, {10, 19, L}, {39, 69, D}}},
      {8, Layout({{6, V}, {10, "Size     :"}, {39, V}, {69, V}, {74, V}}),
       {{6, 74, W}, {10, 19, L}, {39, 69, D}, {70, 71, 0x07}}},
      {12, Layout({{6, V}, {8, "Destination"}, {39, V}, {69, V}, {74, V}}),
       {{6, 74, W}, {8, 18, L}, {39, 69, D}, {70, 71, 0x07}}},
      {13, Layout({{6, V}, {10, "Path     :"}, {21, "A:\\"}, {39, V}, {69, V}, {74, V}}),
       {{6, 74, W}, {10, 19, L}, {39, 69, D}, {70, 71, 0x07}}},
      {16, Layout({{6, V}, {8, "Total Disks:"}, {39, BL + Repeat(H, 29) + BR}, {74, V}}),
       {{6, 74, W}, {8, 19, L}, {39, 69, D}, {70, 71, 0x07}}},
      {17, Layout({{6, V}, {8, "Total Files:"}, {74, V}}),
       {{6, 74, W}, {8, 19, L}, {40, 71, 0x07}}},
      {18, Layout({{6, V}, {8, "Total Bytes:"}, {74, V}}), {{6, 74, W}, {8, 19, L}}},
      {20, Layout({{6, BL + Repeat(H, 67) + BR}}), plain},
      {21, Layout({}), {}},
  };
  ExpectRows(cases);
}

// One ShowFile call fills both panels: the name appears on rows 7 and 14 of the main panel and on
// row 8 of the disk panel. Numbers are right-aligned in ten cells, so 1234567 becomes " 1,234,567"
// with one leading blank.
TEST_F(ProgressPanelTest, ShowsFileFieldsTotalsAndCheckingState) {
  panel_.ShowFile(kLetter, kTotals);
  const std::vector<RowCase> cases = {
      {7, Layout({{6, V}, {10, "File     :"}, {21, "LETTER.TXT"}, {39, TL + Repeat(H, 29) + TR},
                  {74, V}}),
       {{6, 74, W}, {10, 19, L}, {39, 69, D}}},
      {8, Layout({{6, V}, {10, "Size     :"}, {21, " 1,234,567"}, {39, V}, {41, "LETTER.TXT"},
                  {57, "{ Checking }"}, {69, V}, {74, V}}),
       {{6, 74, W}, {10, 19, L}, {39, 40, D}, {41, 56, HL}, {57, 68, BK}, {69, 69, D},
        {70, 71, 0x07}}},
      {9, Layout({{6, V}, {10, "Date/Time:"}, {21, " 3-03-91 /  9:05a"}, {39, V}, {69, V},
                  {74, V}}),
       {{6, 74, W}, {10, 19, L}, {39, 69, D}, {70, 71, 0x07}}},
      {10, Layout({{6, V}, {10, "Attribute:"}, {21, "RHA"}, {39, V}, {69, V}, {74, V}}),
       {{6, 74, W}, {10, 19, L}, {39, 69, D}, {70, 71, 0x07}}},
      {14, Layout({{6, V}, {10, "File     :"}, {21, "LETTER.TXT"}, {39, V}, {69, V}, {74, V}}),
       {{6, 74, W}, {10, 19, L}, {39, 69, D}, {70, 71, 0x07}}},
      {16, Layout({{6, V}, {8, "Total Disks:"}, {21, "         1"},
                   {39, BL + Repeat(H, 29) + BR}, {74, V}}),
       {{6, 74, W}, {8, 19, L}, {39, 69, D}, {70, 71, 0x07}}},
      {17, Layout({{6, V}, {8, "Total Files:"}, {21, "       300"}, {74, V}}),
       {{6, 74, W}, {8, 19, L}, {40, 71, 0x07}}},
      {18, Layout({{6, V}, {8, "Total Bytes:"}, {21, " 1,234,567"}, {74, V}}),
       {{6, 74, W}, {8, 19, L}}},
  };
  ExpectRows(cases);
}

TEST_F(ProgressPanelTest, ShorterNameAndNoAttributesBlankWhatCameBefore) {
  panel_.ShowFile(kLetter, kTotals);
  // Every field here is shorter than the one before it, down to an empty attribute text, so any
  // cell not blanked first would still show part of LETTER.TXT or RHA.
  panel_.ShowFile({"A", 0, " 1-01-80", "12:00a", ""}, kTotals);
  EXPECT_EQ(Row(7), Layout({{6, V}, {10, "File     :"}, {21, "A"},
                            {39, TL + Repeat(H, 29) + TR}, {74, V}}));
  EXPECT_EQ(Row(14), Layout({{6, V}, {10, "File     :"}, {21, "A"}, {39, V}, {69, V}, {74, V}}));
  EXPECT_EQ(Row(10), Layout({{6, V}, {10, "Attribute:"}, {39, V}, {69, V}, {74, V}}));
  EXPECT_EQ(Row(8), Layout({{6, V}, {10, "Size     :"}, {21, "         0"}, {39, V}, {41, "A"},
                            {57, "{ Checking }"}, {69, V}, {74, V}}));
}

TEST_F(ProgressPanelTest, StateWords) {
  struct Case {
    PanelState state;
    const char* text;
  };
  const Case cases[] = {
      {PanelState::kChecking, "{ Checking }"}, {PanelState::kSkipping, "{ Skipping }"},
      {PanelState::kExists, "{  Exists  }"},   {PanelState::kSaving, "{  Saving  }"},
      {PanelState::kNoSave, "{ No Save  }"},   {PanelState::kVerifying, "{ Verifying}"},
      {PanelState::kFailed, "{  Failed! }"},
  };
  // Puts a name beside the state word, so the loop can also show that changing the state leaves
  // the name alone.
  panel_.ShowFile(kLetter, kTotals);
  for (const Case& c : cases) {
    panel_.ShowState(c.state);
    // Columns 41 to 69: sixteen cells of name and blanks, twelve of state word, then the right
    // frame. Checking the frame too catches a word that runs one cell too far.
    EXPECT_EQ(Row(8).substr(40, 29), "LETTER.TXT      " + std::string(c.text) + V) << c.text;
    EXPECT_EQ(terminal_.At(8, 57).attr, BK) << c.text;
    EXPECT_EQ(terminal_.At(8, 68).attr, BK) << c.text;
  }
  // The action word arrives already padded to eight characters; with "{ " before and " }" after it
  // fills the same twelve cells as the other states.
  panel_.ShowActionState("Copying ");
  EXPECT_EQ(Row(8).substr(56, 12), "{ Copying  }");
  panel_.ShowActionState(" Moving ");
  EXPECT_EQ(Row(8).substr(56, 12), "{  Moving  }");
}

TEST_F(ProgressPanelTest, DiskFiguresAndCompletion) {
  panel_.ShowFile(kLetter, kTotals);
  panel_.ShowDiskFigures(2, 17, 1234567, 1457664);
  // Comes after ShowFile so that there is a name and a state word to clear. Row 8 must then hold
  // only the 13-cell message at columns 48 to 60, with the rest of columns 41 to 68 blank in the
  // highlight colour.
  panel_.ShowCompleted();
  // Shared by the rows that have a main-panel label at columns 10 to 19; row 11 has none and
  // spells out its own spans.
  const std::vector<Span> figure = {{6, 74, W}, {10, 19, L}, {39, 69, D}, {42, 56, AL},
                                    {57, 66, HL}, {70, 71, 0x07}};
  const std::vector<RowCase> cases = {
      {8, Layout({{6, V}, {10, "Size     :"}, {21, " 1,234,567"}, {39, V}, {48, "  COMPLETED  "},
                  {69, V}, {74, V}}),
       {{6, 74, W}, {10, 19, L}, {39, 40, D}, {41, 47, HL}, {48, 60, BK}, {61, 68, HL},
        {69, 69, D}, {70, 71, 0x07}}},
      {10, Layout({{6, V}, {10, "Attribute:"}, {21, "RHA"}, {39, V},
                   {42, "Disk No    :            2"}, {69, V}, {74, V}}),
       figure},
      {11, Layout({{6, V}, {39, V}, {42, "File No    :           17"}, {69, V}, {74, V}}),
       {{6, 74, W}, {39, 69, D}, {42, 56, AL}, {57, 66, HL}, {70, 71, 0x07}}},
      {13, Layout({{6, V}, {10, "Path     :"}, {21, "A:\\"}, {39, V},
                   {42, "Bytes Used :    1,234,567"}, {69, V}, {74, V}}),
       figure},
      {14, Layout({{6, V}, {10, "File     :"}, {21, "LETTER.TXT"}, {39, V},
                   {42, "Free Space :    1,457,664"}, {69, V}, {74, V}}),
       figure},
  };
  ExpectRows(cases);
}

TEST_F(ProgressPanelTest, LongNamesAndPathsKeepToTheirFields) {
  const std::string longName = "a-rather-long-report-2024.pdf";
  panel_.DrawMainPanel("C:\\HOME\\ME\\" + std::string(60, 'x') + "\\DOCS\\",
                       "C:\\MNT\\USB\\" + std::string(60, 'y') + "\\OUT\\");
  panel_.DrawDiskPanel();
  panel_.ShowFile({longName, 5, " 3-03-91", " 9:05a", ""}, kTotals);
  // A path keeps its drive and its end, where the folders that tell paths apart are.
  EXPECT_EQ(Row(6), Layout({{6, V}, {10, "Path     :"},
                            {21, "C:\\..." + std::string(41, 'x') + "\\DOCS\\"}, {74, V}}));
  // The destination path's field ends where the disk panel begins.
  EXPECT_EQ(Row(13), Layout({{6, V}, {10, "Path     :"}, {21, "C:\\...yyyyyyy\\OUT\\"}, {39, V},
                             {69, V}, {74, V}}));
  EXPECT_EQ(Row(7).substr(0, 39), Layout({{6, V}, {10, "File     :"}, {21, "a-rathe...2024.pdf"},
                                          {39, TL}}).substr(0, 39));
  EXPECT_EQ(Row(8).substr(38, 31), V + " a-rath...24.pdf { Checking }" + V);
  // A short name afterwards is exactly as it would be on a fresh panel.
  panel_.ShowFile({"SHORTNAM.TXT", 5, " 3-03-91", " 9:05a", ""}, kTotals);
  EXPECT_EQ(Row(7).substr(0, 39),
            Layout({{6, V}, {10, "File     :"}, {21, "SHORTNAM.TXT"}, {39, TL}}).substr(0, 39));
  EXPECT_EQ(Row(14).substr(0, 39),
            Layout({{6, V}, {10, "File     :"}, {21, "SHORTNAM.TXT"}, {39, V}}).substr(0, 39));
  EXPECT_EQ(Row(8).substr(38, 31), V + " SHORTNAM.TXT    { Checking }" + V);
}

// The paths drawn again for a later directory (a run over a tree) look as a panel drawn
// afresh with them would, and the disk panel's frame on the destination's row stays whole.
TEST_F(ProgressPanelTest, PathsDrawnAgainKeepTheDiskPanelWhole) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\TMP\\UX\\SRC\\sub\\", "C:\\TMP\\UX\\DST\\sub\\"},
      {"C:\\S\\", "A:\\D\\"},
      {"C:\\HOME\\" + std::string(70, 'x') + "\\", "C:\\MNT\\" + std::string(70, 'y') + "\\OUT\\"},
  };
  for (const auto& [source, destination] : cases) {
    panel_.DrawMainPanel(source, destination);
    panel_.DrawDiskPanel();
    const std::string fresh6 = Row(6), fresh13 = Row(13);
    const std::vector<int> attrs13 = RowAttrs(13);
    panel_.DrawMainPanel("C:\\" + std::string(60, 'p') + "\\",
                         "A:\\" + std::string(60, 'q') + "\\");
    panel_.DrawDiskPanel();
    panel_.ShowPaths(source, destination);
    EXPECT_EQ(Row(6), fresh6) << destination;
    EXPECT_EQ(Row(13), fresh13) << destination;
    EXPECT_EQ(RowAttrs(13), attrs13) << destination;
  }
  EXPECT_EQ(Row(13), Layout({{6, V}, {10, "Path     :"}, {21, "C:\\...yyyyyyy\\OUT\\"}, {39, V},
                             {69, V}, {74, V}}));
  panel_.DrawMainPanel("C:\\S\\", "A:\\");
  panel_.DrawDiskPanel();
  panel_.ShowPaths("C:\\S\\", "C:\\TMP\\UX\\DST\\sub\\");
  EXPECT_EQ(Row(13), Layout({{6, V}, {10, "Path     :"}, {21, "C:\\TMP\\UX\\DST\\sub\\"}, {39, V},
                             {69, V}, {74, V}}));
}

// On a UTF-8 display names and paths are their characters and fields count cells: a wide
// character takes two, and a shortened name never keeps half of one.
TEST_F(ProgressPanelTest, FieldsCountTheCellsOfEveryScript) {
  terminal_.SetUtf8(true);
  panel_.DrawMainPanel("C:\\HOME\\ME\\Документы\\", "C:\\MNT\\USB\\Резервные копии\\2024\\");
  panel_.DrawDiskPanel();
  const auto glyphs = [this](int row, int col, int n) {
    CellText cells;
    for (int c = col; c < col + n; ++c) cells += terminal_.At(row, c).ch;
    return host::CellsUtf8(cells);
  };
  EXPECT_EQ(glyphs(6, 21, 54), "C:\\HOME\\ME\\Документы\\" + std::string(32, ' ') + "\xE2\x94\x82");
  EXPECT_EQ(glyphs(13, 21, 19), "C:\\... копии\\2024\\\xE2\x94\x82");
  const struct {
    std::string name;
    std::string field;   // the 18 cells of the File fields, then the disk panel's frame
    std::string status;  // the 16 cells of the status line before the state word
  } cases[] = {
      {"Отчёт.txt", "Отчёт.txt" + std::string(9, ' '), "Отчёт.txt" + std::string(7, ' ')},
      {"日本語メモ.txt", "日本語メモ.txt    ", "日本語メモ.txt  "},
      // 32 cells: 7 before the marker would split の, 8 after it begin with ル.
      {"日本語のとても長いファイル名.txt", "日本語...ル名.txt ", "日本語...名.txt "},
  };
  for (const auto& c : cases) {
    panel_.ShowFile({c.name, 5, " 3-03-91", " 9:05a", ""}, kTotals);
    EXPECT_EQ(glyphs(7, 21, 19), c.field + "\xE2\x94\x8C") << c.name;
    EXPECT_EQ(glyphs(14, 21, 19), c.field + "\xE2\x94\x82") << c.name;
    EXPECT_EQ(glyphs(8, 41, 28), c.status + "{ Checking }") << c.name;
  }
  EXPECT_EQ(terminal_.At(7, 21).ch, U'日');
  EXPECT_EQ(terminal_.At(7, 22).ch, host::kWideTail);
}

// A byte figure too wide for its 10 cells is shown in the smallest unit that fits, its
// letter in the field's last cell in the figure's colour.
TEST_F(ProgressPanelTest, WideByteFiguresTakeAUnitAndKeepToTheirCells) {
  // 1,073,741,824 needs 13 cells; divided by 1024 it is 1,048,576, which with its K fills exactly
  // ten. 84,638,519,296 is still 11 cells wide as 82,654,804K, so it moves on to M and shows
  // 80,717M, the fraction dropped.
  panel_.ShowFile({"BIG.ISO", 1073741824, " 3-03-91", " 9:05a", ""},
                  {1, 2, 84638519296});
  panel_.ShowDiskFigures(1, 1, 1073741824, 84638519296);
  const std::vector<Span> figure = {{6, 74, W}, {10, 19, L}, {39, 69, D}, {42, 56, AL},
                                    {57, 66, HL}, {70, 71, 0x07}};
  const std::vector<RowCase> cases = {
      {8, Layout({{6, V}, {10, "Size     :"}, {21, "1,048,576K"}, {39, V}, {41, "BIG.ISO"},
                  {57, "{ Checking }"}, {69, V}, {74, V}}),
       {{6, 74, W}, {10, 19, L}, {39, 40, D}, {41, 56, HL}, {57, 68, BK}, {69, 69, D},
        {70, 71, 0x07}}},
      {13, Layout({{6, V}, {10, "Path     :"}, {21, "A:\\"}, {39, V},
                   {42, "Bytes Used :   1,048,576K"}, {69, V}, {74, V}}),
       figure},
      {14, Layout({{6, V}, {10, "File     :"}, {21, "BIG.ISO"}, {39, V},
                   {42, "Free Space :      80,717M"}, {69, V}, {74, V}}),
       figure},
      {18, Layout({{6, V}, {8, "Total Bytes:"}, {21, "   80,717M"}, {74, V}}),
       {{6, 74, W}, {8, 19, L}}},
  };
  ExpectRows(cases);
}

// A medium that tells no size has no figure to show: the field is blank after its label,
// also where a figure stood before.
TEST_F(ProgressPanelTest, FreeSpaceOfAMediumThatTellsNoSizeIsBlank) {
  panel_.ShowFile(kLetter, kTotals);
  panel_.ShowDiskFigures(1, 1, 1000, 1457664);
  panel_.ShowDiskFigures(1, 2, 2000, kSpaceUntold);
  const std::vector<Span> figure = {{6, 74, W}, {10, 19, L}, {39, 69, D}, {42, 56, AL},
                                    {57, 66, HL}, {70, 71, 0x07}};
  ExpectRows({{13, Layout({{6, V}, {10, "Path     :"}, {21, "A:\\"}, {39, V},
                           {42, "Bytes Used :        2,000"}, {69, V}, {74, V}}),
               figure},
              {14, Layout({{6, V}, {10, "File     :"}, {21, "LETTER.TXT"}, {39, V},
                           {42, "Free Space :"}, {69, V}, {74, V}}),
               figure}});
  panel_.ShowFreeSpace(1457664);
  EXPECT_EQ(Row(14), Layout({{6, V}, {10, "File     :"}, {21, "LETTER.TXT"}, {39, V},
                             {42, "Free Space :    1,457,664"}, {69, V}, {74, V}}));
}

// A count wider than its field runs left over its label; the next value puts the label
// and the blanks back.
TEST_F(ProgressPanelTest, TheNextValueRestoresWhatAWiderNumberCovered) {
  // The 15 digits take 19 cells with their commas. The number still ends at column 30, so it
  // starts at column 12 and leaves only "Tota" of the label.
  panel_.ShowFile(kLetter, {1, 123456789012345, 1234567});
  EXPECT_EQ(Row(17).substr(0, 31),
            Layout({{6, V}, {8, "Tota123,456,789,012,345"}}).substr(0, 31));
  panel_.ShowFile(kLetter, {1, 3, 1234567});
  EXPECT_EQ(Row(17), Layout({{6, V}, {8, "Total Files:"}, {21, "         3"}, {74, V}}));
  EXPECT_EQ(RowAttrs(17), Attrs({{6, 74, W}, {8, 19, L}, {40, 71, 0x07}}));
}

// A figure or text that stands in its field already is not drawn again, but a panel
// drawn afresh (a screen put back over it) shows every one of them again, unchanged or
// not: the next file's figures stand whole.
TEST_F(ProgressPanelTest, APanelDrawnAfreshShowsEveryFigureAgain) {
  panel_.ShowFile(kLetter, kTotals);
  panel_.ShowDiskFigures(2, 17, 1234567, 1457664);
  const std::vector<int> rows = {8, 9, 10, 11, 13, 14, 16, 17, 18};
  std::vector<std::string> before;
  for (int row : rows) before.push_back(Row(row));
  panel_.DrawMainPanel("C:\\DOCS\\", "A:\\");
  panel_.DrawDiskPanel();
  panel_.ShowFile(kLetter, kTotals);
  panel_.ShowDiskFigures(2, 17, 1234567, 1457664);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Row(rows[i]), before[i]) << rows[i];
}

}  // namespace
}  // namespace merlox
