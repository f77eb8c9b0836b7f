#include "dialogs/windows.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/cell_text.h"
#include "screen/direct_output.h"
#include "testing/dialogs_fixture.h"

namespace merlox {
namespace {

class MessageBoxTest : public testing::DialogsTest {
 protected:
  MessageBoxTest() {
    // A background that the box must give back exactly.
    for (int row = 1; row <= 25; ++row) {
      // Rows 1 to 25 get the letters B to Z, no two alike, and attributes that alternate, so a
      // cell put back in the wrong row shows up.
      PrintAt(console_, std::string(80, static_cast<char>('A' + row % 26)), row, 1,
              row % 2 ? 0x1E : 0x07);
    }
    before_ = Grid();
    SnapshotAndPressA();
  }
  // At the next wait: keeps the screen as the program shows it while the box waits for
  // its key, then presses A.
  void SnapshotAndPressA() {
    terminal_.OnWait([this](host::MemoryTerminal& terminal) {
      rowsDuringWait_.clear();
      attrsDuringWait_.clear();
      for (int row = 1; row <= 25; ++row) {
        rowsDuringWait_.push_back(host::RowText(terminal, row));
        attrsDuringWait_.push_back(host::RowAttrs(terminal, row));
      }
      terminal.PushKey('a');
    });
  }
  std::vector<host::Cell> Grid() {
    return std::vector<host::Cell>(terminal_.Grid(), terminal_.Grid() + 2000);
  }
  // First and last column of the cells of row `row` (during the wait) with attribute
  // `attr`; {0, 0} when none has it.
  std::pair<int, int> Span(int row, int attr) {
    // Columns count from 1, so 0 can stand for not found yet.
    int first = 0, last = 0;
    for (int col = 1; col <= 80; ++col) {
      if (attrsDuringWait_[row - 1][col - 1] == attr) {
        if (first == 0) first = col;
        last = col;
      }
    }
    return {first, last};
  }
  std::string Waiting(int row, int col, int n) { return rowsDuringWait_[row - 1].substr(col - 1, n); }

  std::vector<host::Cell> before_;
  std::vector<std::string> rowsDuringWait_;
  std::vector<std::vector<int>> attrsDuringWait_;
};

TEST_F(MessageBoxTest, WorkedExampleWithEscOffered) {
  bool abort = true;
  MessageBox(dialogs_, "Printer not ready - Please check", abort);
  EXPECT_FALSE(abort);

  // The text has 32 characters, so the frame runs from column 22 to 57, which is 36 columns.
  EXPECT_EQ(Waiting(9, 22, 36), "\xDA" + std::string(34, '\xC4') + "\xBF");
  EXPECT_EQ(Waiting(11, 22, 36), "\xB3 Printer not ready - Please check \xB3");
  EXPECT_EQ(Waiting(13, 22, 36),
            "\xC0\xC4\xC4\xC4 Press a key (Esc to abort) \xC4\xC4\xC4\xD9");
  EXPECT_EQ(Span(11, 0x4F), std::make_pair(22, 57));
  // The blink bit, 128, sets the prompt apart from the border cells of the same row, so the span
  // covers the prompt alone.
  EXPECT_EQ(Span(13, 0x4F + 128), std::make_pair(26, 53));
  // Shadow: columns 58-59 of rows 10-14 and 23-59 of row 14, characters kept.
  for (int row = 10; row <= 13; ++row) {
    // Index 57 is column 58. Column 60 must still have the background's attribute, which holds the
    // shadow to two columns.
    EXPECT_EQ(attrsDuringWait_[row - 1][57], 0x07) << row;
    EXPECT_EQ(attrsDuringWait_[row - 1][58], 0x07) << row;
    EXPECT_EQ(attrsDuringWait_[row - 1][59], row % 2 ? 0x1E : 0x07) << row;
  }
  EXPECT_EQ(Span(14, 0x07), std::make_pair(1, 80)) << "row 14 is light grey all along";
  EXPECT_EQ(Waiting(14, 1, 80), std::string(80, 'A' + 14 % 26));
  EXPECT_EQ(attrsDuringWait_[15 - 1][30], 0x1E);

  EXPECT_EQ(Grid(), before_) << "the screen is put back exactly";
  ASSERT_FALSE(speaker_.events().empty());
  EXPECT_EQ(speaker_.events().front().hz, 659) << "the alert tune";
}

TEST_F(MessageBoxTest, Geometry) {
  struct Case {
    std::string text;
    bool offerEsc;
    int frameLeft, frameRight, promptFirst, promptLast;
  };
  // The second text has 21 characters, so both of its centrings meet an exact half: 57 gives 28
  // for the box, with the frame one column before it at 27, and 65 gives 32 for the prompt. The
  // last text is the longest that fits: its frame ends at 78 and leaves columns 79 and 80 to the
  // shadow.
  const Case cases[] = {
      {"Printer not ready - Please check", false, 22, 57, 33, 45},
      {" Help file not found ", false, 27, 51, 32, 44},
      {"Disk full - Please insert new disk", true, 21, 58, 26, 53},
      {std::string(74, 'x'), false, 1, 78, 33, 45},
  };
  for (const Case& c : cases) {
    bool abort = c.offerEsc;
    SnapshotAndPressA();  // the hook runs once per wait
    MessageBox(dialogs_, c.text, abort);
    EXPECT_EQ(Span(9, 0x4F), std::make_pair(c.frameLeft, c.frameRight)) << c.text;
    EXPECT_EQ(Span(13, 0x4F + 128), std::make_pair(c.promptFirst, c.promptLast)) << c.text;
    EXPECT_EQ(Waiting(11, c.frameLeft + 2, static_cast<int>(c.text.size())), c.text);
  }
}

TEST_F(MessageBoxTest, LongTextIsShortenedInTheMiddle) {
  std::string name = "C:\\" + std::string(60, 'D') + "\\" + std::string(40, 'N') + ".TXT";
  std::string text = name + " is larger than available space on destination";
  bool abort = false;
  MessageBox(dialogs_, text, abort);
  // The whole text has 154 characters, 108 of them the path. The 35 kept in front are all path,
  // and the 36 kept at the end are all from the sentence after it.
  std::string shown = text.substr(0, 35) + "..." + text.substr(text.size() - 36);
  ASSERT_EQ(shown.size(), 74u);
  EXPECT_EQ(Waiting(11, 3, 74), shown);
  EXPECT_EQ(Span(9, 0x4F), std::make_pair(1, 78));
  EXPECT_EQ(Grid(), before_);
}

// On a UTF-8 display a name in the text is one cell per character: the box is as wide as
// the cells, and standard error still gets the name's own bytes.
TEST_F(MessageBoxTest, ANameInTheTextIsOneCellPerUtf8Character) {
  terminal_.SetUtf8(true);
  bool abort = false;
  // The literal is split after the escape because a hex escape takes in every hex digit that
  // follows, and b and e are hex digits.
  MessageBox(dialogs_, "\xC3\x9C" "ber.txt is larger than available space on destination",
             abort);
  const std::string cells = "\x9A" "ber.txt is larger than available space on destination";
  // The text is 54 cells but 55 bytes. By cells the frame runs from 11 to 68; by bytes it would
  // also begin at 11 but end at 69, so the right edge is what tells the two apart.
  const int left = HalfRoundedEven(78 - static_cast<int>(cells.size())) - 1;
  EXPECT_EQ(Span(9, 0x4F), std::make_pair(left, left + static_cast<int>(cells.size()) + 3));
  EXPECT_EQ(Waiting(11, left + 2, static_cast<int>(cells.size())), cells);
  EXPECT_EQ(Grid(), before_);

  terminal_.SetVisible(false);
  // A box waits for its key even when nothing is drawn, so the hook is armed again.
  SnapshotAndPressA();
  MessageBox(dialogs_, "\xC3\x9C" "ber.txt is larger than available space on destination",
             abort);
  EXPECT_EQ(terminal_.reports().back(),
            "\xC3\x9C" "ber.txt is larger than available space on destination");
}

// A wide character takes two cells of the text, and the box is as wide as the cells. A
// screen that holds wide characters is given back exactly, halves and all.
TEST_F(MessageBoxTest, AWideCharacterTakesTwoCellsOfTheText) {
  terminal_.SetUtf8(true);
  PrintCellsAt(console_, NameCells(console_, "写真フォルダ"), 11, 30, 0x1E);
  before_ = Grid();
  std::string glyphs;
  terminal_.OnWait([&](host::MemoryTerminal& terminal) {
    glyphs = host::RowGlyphs(terminal, 11);
    attrsDuringWait_ = {};
    for (int row = 1; row <= 25; ++row) attrsDuringWait_.push_back(host::RowAttrs(terminal, row));
    terminal.PushKey('a');
  });
  bool abort = false;
  const std::string text = "日本語メモ.txt is larger than available space on destination";
  MessageBox(dialogs_, text, abort);
  // 60 cells: a = 9, the frame from column 8 to 71, the text from column 10.
  EXPECT_EQ(Span(9, 0x4F), std::make_pair(8, 71));
  // The shadow in columns 72 and 73 keeps the row's characters.
  EXPECT_EQ(glyphs, std::string(7, 'L') + "\xE2\x94\x82 " + text + " \xE2\x94\x82" +
                        std::string(9, 'L'));
  EXPECT_EQ(Grid(), before_);
}

TEST_F(MessageBoxTest, AnswersAbort) {
  struct Case {
    bool offerEsc;
    bool stopOnError;
    int key;
    bool answer;
  };
  // The first row shows that Esc aborts without having been offered, and the fourth and fifth that
  // stopOnError aborts on other keys.
  const Case cases[] = {
      {false, false, 27, true},  {true, false, 27, true},  {true, false, 13, false},
      {false, true, 'x', true},  {true, true, 13, true},   {false, false, -59, false},
  };
  terminal_.OnWait(nullptr);
  for (const Case& c : cases) {
    options_.stopOnError = c.stopOnError;
    // The rows with keys 13 and -59 are the telling ones: stopOnError is off there, so `abort`
    // would come back false if the box had read the key typed ahead.
    terminal_.PushKey(c.key);
    bool abort = c.offerEsc;
    // The key was typed ahead: the box discards it and reads the next one, Esc here.
    MessageBox(dialogs_, "Typed ahead", abort);
    EXPECT_TRUE(abort) << "keys typed before the box are discarded";
  }
  for (const Case& c : cases) {
    options_.stopOnError = c.stopOnError;
    // Pushed during the wait, after the box has discarded what was typed before, so this key is
    // the one it reads.
    terminal_.OnWait([key = c.key](host::MemoryTerminal& terminal) { terminal.PushKey(key); });
    // A new outcome for each case, since a box sets `notDone` but does not clear it.
    RunOutcome outcome;
    dialogs_.outcome = &outcome;
    bool abort = c.offerEsc;
    MessageBox(dialogs_, "Answer", abort);
    EXPECT_EQ(abort, c.answer) << c.key << " stop " << c.stopOnError;
    // Giving up at a box leaves the run's work undone.
    EXPECT_EQ(outcome.ExitStatus(), c.answer ? 1 : 0) << c.key << " stop " << c.stopOnError;
  }
}

TEST_F(MessageBoxTest, WithoutADisplayTheTextIsReported) {
  terminal_.SetVisible(false);
  bool abort = false;
  MessageBox(dialogs_, "Disk is full", abort);
  EXPECT_EQ(terminal_.reports(), std::vector<std::string>{"Disk is full"});
}

// At a display the box's line is reported too: the terminal keeps it for after the run.
TEST_F(MessageBoxTest, AtADisplayTheLineIsReportedBesideTheBox) {
  bool abort = false;
  MessageBox(dialogs_, "Path not found", abort, "C:\\X\\ARCHIVE\\");
  EXPECT_EQ(Waiting(11, 31, 18), "\xB3 Path not found \xB3");
  EXPECT_EQ(terminal_.reports(), std::vector<std::string>{"Path not found - C:\\X\\ARCHIVE\\"});
  EXPECT_TRUE(Told(dialogs_, "Path not found", "C:\\X\\ARCHIVE\\"));
}

// A line told without a box: no key, no cell changed, the line reported and noted as told;
// behind the run's record while that is held back, after what waits there.
TEST_F(MessageBoxTest, ALineIsToldWithoutABoxInTheRecordsOrder) {
  HeldOutput held;
  dialogs_.held = &held;
  TellLine(dialogs_, "Bad filename - A:\\what?.txt");
  std::vector<std::string> order;
  held.Add([&] { order.push_back("held step"); });
  TellLine(dialogs_, "Access denied - C:\\X\\R.TXT");
  EXPECT_EQ(terminal_.reports(), std::vector<std::string>{"Bad filename - A:\\what?.txt"});
  terminal_.OnReport([&](const std::string& line) { order.push_back(line); });
  held.Release();
  terminal_.OnReport(nullptr);
  dialogs_.held = nullptr;
  EXPECT_EQ(order, (std::vector<std::string>{"held step", "Access denied - C:\\X\\R.TXT"}));
  EXPECT_EQ(terminal_.reports(), (std::vector<std::string>{"Bad filename - A:\\what?.txt",
                                                           "Access denied - C:\\X\\R.TXT"}));
  EXPECT_TRUE(Told(dialogs_, "Access denied - C:\\X\\R.TXT", ""));
  EXPECT_EQ(terminal_.keysRead(), 0);
  EXPECT_EQ(Grid(), before_);
}

// A box at a display only: drawn and answered there, with no line for standard error;
// without a display nothing at all, no key read either.
TEST_F(MessageBoxTest, ADisplayBoxIsNoLineAndNothingWithoutADisplay) {
  DisplayBox(dialogs_, "6 files could not be copied - listed after the run");
  EXPECT_EQ(Waiting(11, 13, 54),
            "\xB3 6 files could not be copied - listed after the run \xB3");
  EXPECT_EQ(Waiting(13, 33, 13), " Press a key ");
  EXPECT_EQ(terminal_.keysRead(), 1);
  EXPECT_EQ(Grid(), before_);
  EXPECT_EQ(terminal_.reports(), std::vector<std::string>{});
  EXPECT_FALSE(Told(dialogs_, "6 files could not be copied - listed after the run", ""));

  terminal_.SetVisible(false);
  DisplayBox(dialogs_, "6 files could not be copied - listed after the run");
  EXPECT_EQ(terminal_.keysRead(), 1);
  EXPECT_EQ(Grid(), before_);
  EXPECT_EQ(terminal_.reports(), std::vector<std::string>{});
}

TEST_F(MessageBoxTest, AReportedTextThatNamesNoFileGetsItsPath) {
  terminal_.SetVisible(false);
  bool abort = false;
  MessageBox(dialogs_, "Path not found", abort, "C:\\X\\ARCHIVE\\");
  MessageBox(dialogs_, " Help file not found ", abort, "C:\\BIN\\MX.HLP");
  // Without a path the text is reported as it stands, padding included; the call before it shows
  // the padding cut.
  MessageBox(dialogs_, " Help file not found ", abort);
  const std::vector<std::string> expected = {
      "Path not found - C:\\X\\ARCHIVE\\",
      "Help file not found - C:\\BIN\\MX.HLP",
      " Help file not found ",
  };
  EXPECT_EQ(terminal_.reports(), expected);
}

TEST(RunOutcomeTest, ARefusalWinsOverWorkNotDone) {
  const struct {
    bool notDone, refused;
    int status;
  } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 2}};
  for (const auto& c : cases) {
    RunOutcome outcome;
    outcome.notDone = c.notDone;
    outcome.refused = c.refused;
    EXPECT_EQ(outcome.ExitStatus(), c.status) << c.notDone << c.refused;
  }
}

class OpenWindowTest : public ScreenTest {
 protected:
  // The attributes of columns `first` to `last` of `row`, one letter per cell: "w" for the
  // window's, "s" for the shadow's, "." for the screen's own, "?" for any other.
  std::string Attributes(int row, int first, int last) {
    std::string letters;
    for (int col = first; col <= last; ++col) {
      const int attr = At(row, col).attr;
      letters += attr == kWindow ? 'w' : attr == kShadow ? 's' : attr == kScreen ? '.' : '?';
    }
    return letters;
  }
  static constexpr int kWindow = 0x3F;
  static constexpr int kShadow = 0x08;  // unlike the screen's own light grey
  static constexpr int kScreen = 0x07;
};

TEST_F(OpenWindowTest, FrameFillTitleAndShadow) {
  for (int row = 1; row <= 25; ++row) PrintAt(console_, std::string(80, 'x'), row, 1, kScreen);
  OpenWindow(console_, 3, 6, 6, 20, kWindow, 2, " TITLE ", '.', true, kShadow);
  EXPECT_EQ(Text(3, 6, 15), "\xC9\xCD\xCD\xCD TITLE \xCD\xCD\xCD\xBB");
  EXPECT_EQ(Text(4, 6, 15), "\xBA.............\xBA");
  EXPECT_EQ(Text(6, 6, 15), "\xC8" + std::string(13, '\xCD') + "\xBC");
  // Two columns right of the window from its second row, one row below it from its
  // second column: no shadow beside the top row, none below the first column.
  // Columns 4 to 24: the window is 6 to 20, its shadow 21 and 22.
  EXPECT_EQ(Attributes(2, 4, 24), ".....................");
  EXPECT_EQ(Attributes(3, 4, 24), "..wwwwwwwwwwwwwww....");
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(Attributes(row, 4, 24), "..wwwwwwwwwwwwwwwss..") << row;
  }
  EXPECT_EQ(Attributes(7, 4, 24), "...ssssssssssssssss..");
  EXPECT_EQ(Attributes(8, 4, 24), ".....................");
  // The shadow paints attributes only: the characters under it stay.
  EXPECT_EQ(Text(4, 21, 2), "xx");
  EXPECT_EQ(Text(7, 7, 16), std::string(16, 'x'));

  OpenWindow(console_, 10, 10, 12, 20, 0x3F, 1, "   ", ' ', false, 0x07);
  EXPECT_EQ(Text(10, 10, 11), "\xDA" + std::string(9, '\xC4') + "\xBF")
      << "a blank title is not written";
}

TEST(HalfRoundedEvenTest, Table) {
  // Pairs of argument and result. Exact halves go both ways: 45 and 57 go down to 22 and 28, while
  // 51 and 3 go up to 26 and 2. The negative ones follow the same rule, -3 going to -2 and -1 to
  // 0.
  const int cases[][2] = {{45, 22}, {51, 26}, {57, 28}, {65, 32}, {20, 10}, {0, 0},
                          {1, 0},   {3, 2},   {-3, -2}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(HalfRoundedEven(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace merlox
