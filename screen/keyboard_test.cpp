/*
 * Runs WaitKey and AskYesNo against a scripted terminal. Keys are either pushed before the call or
 * supplied by an OnWait callback, which runs when a read finds no key and so sees the screen as it
 * stands during the wait. Once the script has no more keys, a read returns 27.
 */
#include "screen/keyboard.h"

#include "screen/direct_output.h"
#include "testing/screen_fixture.h"

namespace merlox {
namespace {

class KeyboardTest : public ScreenTest {};

TEST_F(KeyboardTest, WaitKeyDiscardsTypedAheadAndFlushesFirst) {
  struct Case {
    int pressed;
  };
  // Negative codes must come back unchanged, just like the ASCII ones.
  static const Case kCases[] = {{27}, {13}, {'a'}, {-59}, {-72}};
  for (const Case& c : kCases) {
    // The awaited key is pushed only in the callback, so getting one of these three back would
    // mean the discard missed it.
    terminal_.PushKeys({'x', 'y', -80});
    terminal_.OnWait([pressed = c.pressed](host::MemoryTerminal& t) {
      // Only what comes after the discard counts; the flush came before the wait.
      EXPECT_FALSE(t.KeyWaiting());
      EXPECT_GE(t.forcedFlushes(), 1);
      t.PushKey(pressed);
    });
    EXPECT_EQ(WaitKey(console_), c.pressed) << c.pressed;
    EXPECT_FALSE(terminal_.KeyWaiting()) << c.pressed;
  }
}

TEST_F(KeyboardTest, WaitKeyAtEndOfInputIsEsc) { EXPECT_EQ(WaitKey(console_), 27); }

TEST_F(KeyboardTest, AskYesNoTable) {
  struct Case {
    const char* answer;
    int pressed;
    int key;
    const char* after;
  };
  // Letters are reported in upper case, as 'q' gives 81, but only Y and N change the answer. "Yes"
  // loses just its first character to the N, and an empty answer stays empty although the key is
  // still reported.
  static const Case kCases[] = {
      {"Y", 'n', 78, "N"},   {"Y", 13, 13, "Y"},   {"Y", -59, -59, "Y"}, {"Y", 'q', 81, "Y"},
      {"N", 'Y', 89, "Y"},   {"Yes", 'n', 78, "Nes"}, {"", 'y', 89, ""},
  };
  for (const Case& c : kCases) {
    std::string answer = c.answer;
    int key = 0;
    FillRect(console_, 10, 1, 10, 80, 7, ' ');
    terminal_.PushKey(c.pressed);
    AskYesNo(console_, answer, "Go on? ", key, 0x1F, 0x4E, 10, 20);
    EXPECT_EQ(key, c.key) << c.answer << " " << c.pressed;
    EXPECT_EQ(answer, c.after) << c.answer << " " << c.pressed;
    EXPECT_EQ(Text(10, 20, 7), "Go on? ") << c.answer;
    if (*c.answer) {
      // The prompt's 7 characters start at column 20, which puts the answer at column 27; after
      // the call it has the prompt's attribute, not 0x4E.
      EXPECT_EQ(At(10, 27), (host::Cell{static_cast<uint8_t>(c.after[0]), 0x1F})) << c.answer;
    } else {
      // An empty answer writes no cell there, so the attribute of the row's fill remains.
      EXPECT_EQ(At(10, 27).attr, 0x07) << "no answer cell";
    }
  }
}

TEST_F(KeyboardTest, AskYesNoShowsTheCursorAtTheAnswerWhileWaiting) {
  std::string answer = "Y";
  int key = 0;
  terminal_.OnWait([](host::MemoryTerminal& t) {
    EXPECT_TRUE(t.cursorVisible());
    EXPECT_EQ(t.cursorRow(), 12);
    // Five characters of prompt from column 10 end at column 14.
    EXPECT_EQ(t.cursorCol(), 15);
    EXPECT_EQ(t.At(12, 15), (host::Cell{'Y', 0x4E}));
    EXPECT_GE(t.forcedFlushes(), 1);
    t.PushKey('y');
  });
  AskYesNo(console_, answer, "Sure?", key, 0x1F, 0x4E, 12, 10);
  EXPECT_EQ(terminal_.keysRead(), 1);
  EXPECT_EQ(key, 89);
  EXPECT_EQ(answer, "Y");
  // The cursor is hidden again, as it was, and stays after the prompt.
  EXPECT_FALSE(terminal_.cursorVisible());
  EXPECT_EQ(terminal_.cursorRow(), 12);
  EXPECT_EQ(terminal_.cursorCol(), 15);
}

TEST_F(KeyboardTest, AskYesNoPutsAVisibleCursorBackVisible) {
  terminal_.SetCursor(true, 1, 1);
  std::string answer = "Y";
  int key = 0;
  // With an empty prompt the answer cell is (3, 3) itself. No key is scripted, and the 27 that
  // comes back leaves the answer as it was.
  AskYesNo(console_, answer, "", key, 0x1F, 0x4E, 3, 3);
  EXPECT_EQ(key, 27);  // end of the scripted keys
  EXPECT_TRUE(terminal_.cursorVisible());
  EXPECT_EQ(At(3, 3), (host::Cell{'Y', 0x1F}));
}

}  // namespace
}  // namespace merlox
