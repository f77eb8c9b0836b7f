/*
 * Drives the resend loop with a scripted printer that takes and refuses characters in a given
 * order. Two records are compared: `handed`, what was offered with its repeats, and `taken`, what
 * was accepted. The terminal is invisible, so its reports count the boxes.
 */
#include "dialogs/printer_output.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/dialogs_fixture.h"

namespace merlox {
namespace {

class PrintWithRetryTest : public testing::DialogsTest {
 protected:
  PrintWithRetryTest() {
    options_.printerLog = true;
    options_.printerNumber = 2;
    terminal_.SetVisible(false);  // the boxes' texts are then reported, one per box
    boxes_.escape = true;  // Esc once the scripted answers are used up
  }
  int Boxes() { return static_cast<int>(terminal_.reports().size()); }
};

TEST_F(PrintWithRetryTest, ResendsFromTheFirstCharacterNotTaken) {
  const std::string text = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";  // 40 characters
  // 0 to 9 go through, then A is refused on both tries, which ends the attempt and brings the
  // first box. A to E follow, and F meets the same.
  printers_.Take(10);
  printers_.Refuse(2);
  printers_.Take(5);
  printers_.Refuse(2);
  boxes_.keys = {'a', 'b'};
  // True at the start, so the false expected below has to come from the call.
  bool abortFlag = true;
  PrintWithRetry(dialogs_, printers_, options_.printerNumber, text, abortFlag, false);
  EXPECT_FALSE(abortFlag);
  EXPECT_EQ(printers_.taken, text);
  // Attempt 2 begins with character 11, attempt 3 with character 16; each refused
  // character was handed over twice.
  EXPECT_EQ(printers_.handed, text.substr(0, 10) + "AA" + "ABCDE" + "FF" + text.substr(15));
  ASSERT_EQ(Boxes(), 2);
  EXPECT_EQ(terminal_.reports()[0], "Printer not ready - Please check");
  EXPECT_EQ(printers_.lastPort, 2);
}

TEST_F(PrintWithRetryTest, LineEndAndEmptyTexts) {
  bool abortFlag = true;
  PrintWithRetry(dialogs_, printers_, options_.printerNumber, "", abortFlag, false);
  EXPECT_FALSE(abortFlag);
  EXPECT_EQ(printers_.handed, "");
  PrintWithRetry(dialogs_, printers_, options_.printerNumber, "", abortFlag, true);
  EXPECT_EQ(printers_.handed, "\r\n");
  PrintWithRetry(dialogs_, printers_, options_.printerNumber, "AB", abortFlag, true);
  EXPECT_EQ(printers_.taken, "\r\nAB\r\n");
  EXPECT_EQ(Boxes(), 0);
}

TEST_F(PrintWithRetryTest, AFirstCharacterRefusedIsSentWithTheWholeTextAgain) {
  printers_.Refuse(2);
  boxes_.keys = {13};
  bool abortFlag = false;
  PrintWithRetry(dialogs_, printers_, options_.printerNumber, "XYZ", abortFlag, true);
  EXPECT_FALSE(abortFlag);
  // X is refused twice with nothing taken yet, so the second attempt is the whole text, line end
  // included.
  EXPECT_EQ(printers_.handed, "XXXYZ\r\n");
  EXPECT_EQ(printers_.taken, "XYZ\r\n");
}

TEST_F(PrintWithRetryTest, EscOrStopOnErrorGivesUpAndSendsNothingMore) {
  for (bool stopOnError : {false, true}) {
    host::ScriptedPrinters printers;
    printers.Take(3);
    printers.Refuse(2);
    options_.stopOnError = stopOnError;
    // Each pass has one cause to give up: Esc (27) with stopOnError off, or an ordinary key with
    // it on.
    boxes_.keys = {stopOnError ? 'a' : 27};
    bool abortFlag = false;
    PrintWithRetry(dialogs_, printers, options_.printerNumber, "ABCDEFGH", abortFlag, true);
    EXPECT_TRUE(abortFlag) << stopOnError;
    EXPECT_EQ(printers.taken, "ABC") << stopOnError;
    EXPECT_EQ(printers.handed, "ABCDD") << stopOnError;
  }
  // The printer is new in each pass but the terminal is not, so this counts one box per pass.
  EXPECT_EQ(Boxes(), 2);
}

}  // namespace
}  // namespace merlox
