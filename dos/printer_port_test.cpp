/*
 * Checks how a status byte is judged and which characters reach a scripted printer when it
 * accepts, refuses or reports a fault. The script takes and then refuses a set number of
 * characters, and `handed` records the refused ones too, so retries become visible.
 */
#include "dos/printer_port.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/scripted_printers.h"

namespace merlox {
namespace {

TEST(CharacterAccepted, BusyAndAcknowledgeAreIgnoredEveryFaultRefuses) {
  const struct {
    int status;
    bool accepted;
    const char* text;
  } cases[] = {
      {0x90, true, "selected, not busy"},
      {0x10, true, "selected but busy: the busy bit is ignored"},
      {0xD0, true, "acknowledge set"},
      {0x50, true, "busy with acknowledge"},
      {0x00, false, "not selected"},
      {0x91, false, "time-out"},
      {0x98, false, "I/O error"},
      {0xB0, false, "out of paper"},
      {0x92, false, "reserved bit 1"},
      {0x94, false, "reserved bit 2"},
      {0x09, false, "unreachable"},
  };
  // 0xD0 stays D0h with "not busy" set and becomes 90h once "acknowledge" is cleared; 0x09 becomes
  // 89h and is refused.
  for (const auto& c : cases) EXPECT_EQ(CharacterAccepted(c.status), c.accepted) << c.text;
}

TEST(PrinterReady, AReadyPrinterGetsASpaceAndABackspace) {
  host::ScriptedPrinters printers;
  printers.status = 0x10;  // busy, otherwise fine
  EXPECT_TRUE(PrinterReady(printers, 2));
  EXPECT_EQ(printers.taken, " \b");
  EXPECT_EQ(printers.lastPort, 2);
}

TEST(PrinterReady, ARefusedCharacterIsNotTriedAgain) {
  host::ScriptedPrinters printers;
  printers.Refuse(1);
  EXPECT_FALSE(PrinterReady(printers, 1));
  EXPECT_EQ(printers.handed, " ");
  printers.Take(1);
  printers.Refuse(1);
  EXPECT_FALSE(PrinterReady(printers, 1));
  // The string spans both calls: the first left one space, the second adds a space that is taken
  // and a backspace that is refused.
  EXPECT_EQ(printers.handed, "  \b");

  host::ScriptedPrinters outOfPaper;
  outOfPaper.status = 0xB0;
  EXPECT_FALSE(PrinterReady(outOfPaper, 1));
  EXPECT_EQ(outOfPaper.handed, "");  // a printer reporting a fault is given nothing
}

TEST(PrinterSend, SentCountsTheCharactersBeforeTheFirstOneRefusedTwice) {
  // The refusal at index 300 lies beyond what an 8-bit count could hold.
  const std::string text400 = std::string(200, 'a') + std::string(200, 'b');
  const struct {
    std::string text;
    int takeFirst;   // characters taken before the refusals
    int refusals;    // refusals that follow them
    int sent;
    std::string handed;
    const char* label;
  } cases[] = {
      {"HELLO", 0, 0, -1, "HELLO", "all accepted"},
      {"", 0, 0, -1, "", "empty text contacts nothing"},
      {"HELLO", 0, 2, 0, "HH", "out of paper on the first character"},
      {"HELLO", 0, 1, -1, "HHELLO", "fails once, then taken and counted once"},
      {"HELLO", 2, 2, 2, "HELL", "third character refused twice"},
      {text400, 300, 2, 300, text400.substr(0, 301) + text400[300], "character 301 of 400"},
  };
  // With two taken and two refusals, H and E pass, the first L is handed over twice, and sending
  // stops with `sent` at 2.
  for (const auto& c : cases) {
    host::ScriptedPrinters printers;
    printers.Take(c.takeFirst);
    printers.Refuse(c.refusals);
    // Neither -1 nor a possible count, so a value left unwritten would show.
    int sent = 12345;
    PrinterSend(printers, 3, c.text, sent);
    EXPECT_EQ(sent, c.sent) << c.label;
    EXPECT_EQ(printers.handed, c.handed) << c.label;
  }
}

}  // namespace
}  // namespace merlox
