#include "control/confirm_window.h"

#include <gtest/gtest.h>

#include "host/cp437.h"
#include "testing/dialogs_fixture.h"
#include "screen/keyboard.h"

namespace merlox {
namespace {

class ConfirmWindowTest : public testing::DialogsTest {
 protected:
  ConfirmWindowTest() {
    for (int i = 0; i < 2000; ++i) terminal_.Grid()[i] = {static_cast<uint8_t>('a' + i % 26), 0x12};
  }

  std::string Text(int row, int col, int n) {
    return host::RowText(terminal_, row).substr(col - 1, n);
  }

  // The screen while the dialog waits for its first key.
  void KeepScreen(host::MemoryTerminal& t) { shown_.assign(t.Grid(), t.Grid() + 2000); }
  host::Cell ShownAt(int row, int col) { return shown_[(row - 1) * 80 + col - 1]; }
  std::string ShownText(int row, int col, int n) {
    std::string text;
    for (int c = col; c < col + n; ++c) {
      const int code = host::Cp437FromGlyph(ShownAt(row, c).ch);
      text += code < 0 ? '?' : static_cast<char>(code);
    }
    return text;
  }

  MachineValues machine_;
  std::vector<host::Cell> shown_;
};

TEST_F(ConfirmWindowTest, ShowsTheValueAndThePromptWindows) {
  std::vector<host::Cell> before(terminal_.Grid(), terminal_.Grid() + 2000);
  // L = "  MERLOX  A:*.* B:  ", 20 characters: x = 29, the window spans columns 28 to 51.
  shown_.clear();
  terminal_.OnWait([this](host::MemoryTerminal& t) {
    KeepScreen(t);
    t.PushKey(kKeyEnter);
  });
  EXPECT_EQ(ConfirmEnvironmentValue(dialogs_, machine_, " A:*.* B:"), " A:*.* B:");
  ASSERT_EQ(shown_.size(), 2000u);
  EXPECT_EQ(ShownText(9, 28, 24), "\xDA\xC4\xC4\xC4\xC4\xC4 VARIABLES \xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(ShownText(11, 28, 24), "\xB3 " "  MERLOX  A:*.* B:  " " \xB3");
  EXPECT_EQ(ShownText(13, 28, 1), "\xC0");
  EXPECT_EQ(ShownAt(11, 30).attr, 0x3F);
  EXPECT_EQ(ShownAt(9, 28).attr, 0x3F);
  EXPECT_EQ(ShownAt(10, 52).attr, 0x07);   // shadow, right
  EXPECT_EQ(ShownAt(14, 29).attr, 0x07);   // shadow, below
  EXPECT_EQ(ShownAt(14, 28).attr, 0x12);   // not shadowed
  EXPECT_EQ(ShownText(15, 9, 1), "\xDA");
  EXPECT_EQ(ShownText(19, 70, 1), "\xD9");
  EXPECT_EQ(ShownText(17, 11, 59), "Do you wish to use the environment variables shown above? Y");
  EXPECT_EQ(ShownAt(17, 11).attr, 0x4F);
  EXPECT_EQ(ShownAt(17, 69).attr, 0x0E);
  // The tune plays before anything is drawn, and the screen is put back afterwards.
  EXPECT_FALSE(speaker_.events().empty());
  EXPECT_EQ(std::vector<host::Cell>(terminal_.Grid(), terminal_.Grid() + 2000), before);
}

TEST_F(ConfirmWindowTest, AnswersByKey) {
  struct Case {
    std::vector<int> keys;
    std::string result;
    int keysRead;
  };
  const Case cases[] = {
      {{kKeyEnter}, "A: B:", 1},
      {{'Y'}, "A: B:", 1},
      {{'y'}, "A: B:", 1},
      {{'N'}, "/H", 1},
      {{'n'}, "/H", 1},
      {{kKeyEsc}, "/H", 1},
      {{kKeyF1, 'X', ' ', 'Y'}, "A: B:", 4},
      {{kKeyF1, 'N'}, "/H", 2},
  };
  for (const Case& c : cases) {
    host::MemoryTerminal terminal;
    Console console{&terminal, &speaker_, &clock_, {}};
    Dialogs dialogs{&console, &colors_};
    terminal.PushKeys(c.keys);
    EXPECT_EQ(ConfirmEnvironmentValue(dialogs, machine_, "A: B:"), c.result) << c.keys.size();
    EXPECT_EQ(terminal.keysRead(), c.keysRead) << c.result;
  }
}

TEST_F(ConfirmWindowTest, ALongValueIsShortenedInTheMiddle) {
  std::string value;
  for (int i = 0; i < 100; ++i) value += static_cast<char>('0' + i % 10);
  const CellText cells = Cp437Cells(value);
  EXPECT_EQ(ShownValue(cells), Cp437Cells(value.substr(0, 30) + "..." + value.substr(69)));
  EXPECT_EQ(ShownValue(cells).size(), 64u);
  EXPECT_EQ(ShownValue(cells.substr(0, 64)), cells.substr(0, 64));

  shown_.clear();
  terminal_.OnWait([this](host::MemoryTerminal& t) {
    KeepScreen(t);
    t.PushKey('Y');
  });
  // The whole value is kept, however it was shown. L is 75 long: x = 2, columns 1 to 79.
  EXPECT_EQ(ConfirmEnvironmentValue(dialogs_, machine_, value), value);
  EXPECT_EQ(ShownText(11, 1, 79),
            "\xB3 " "  MERLOX " + value.substr(0, 30) + "..." + value.substr(69) + "   \xB3");
}

TEST_F(ConfirmWindowTest, ControlAndHighBytesStayInTheirCells) {
  shown_.clear();
  terminal_.OnWait([this](host::MemoryTerminal& t) {
    KeepScreen(t);
    t.PushKey('Y');
  });
  const std::string value = "A:\x1B[2J\x07\xE9\xFF B:";
  EXPECT_EQ(ConfirmEnvironmentValue(dialogs_, machine_, value), value);
  // L is 23 long: x = 27.5, rounded to 28; the line from column 29, the frame at 53.
  EXPECT_EQ(ShownText(11, 29, 23), "  MERLOX " + value + "  ");
  EXPECT_EQ(ShownText(11, 53, 1), "\xB3");
}

// On a UTF-8 display the value is shown as names are, one cell per UTF-8 character, and
// the window is as wide as those cells; the run takes the value as it was.
TEST_F(ConfirmWindowTest, AUtf8ValueIsOneCellPerCharacter) {
  terminal_.SetUtf8(true);
  shown_.clear();
  terminal_.OnWait([this](host::MemoryTerminal& t) {
    KeepScreen(t);
    t.PushKey('Y');
  });
  const std::string value = "'C:\\\xC3\x9C" "BER\\*.*' B:";
  EXPECT_EQ(ConfirmEnvironmentValue(dialogs_, machine_, value), value);
  // L is 27 cells (28 bytes): x = 25.5, rounded to 26; the line from column 27, the
  // frame at 55.
  EXPECT_EQ(ShownText(11, 27, 27), "  MERLOX 'C:\\\x9A" "BER\\*.*' B:  ");
  EXPECT_EQ(ShownText(11, 55, 1), "\xB3");
}

}  // namespace
}  // namespace merlox
