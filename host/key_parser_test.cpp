/*
 * Checks which key codes come out of given terminal bytes, and when an unfinished sequence is
 * given up. The clock is just the number passed to Feed and Next, so the timeout is tested without
 * waiting. The table goes through the Decode helper with a new parser for each row; the later
 * tests drive a parser directly to split the input, move the time or end the input.
 */
#include "host/key_parser.h"

#include <gtest/gtest.h>

#include <vector>

namespace merlox::host {
namespace {

// Feeds the bytes at time 0, then takes keys at time 0 and, after the timeout, at 100 ms.
std::vector<int> Decode(const std::string& bytes) {
  KeyParser parser;
  parser.Feed(bytes, 0);
  std::vector<int> keys;
  // The first loop takes what is complete at once; the second is past the 50 ms deadline and
  // forces out the rest. Two Esc bytes give one 27 in each loop.
  int key;
  while (parser.Next(key, 0)) keys.push_back(key);
  while (parser.Next(key, 100)) keys.push_back(key);
  return keys;
}

TEST(KeyParserTest, SequencesTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
  };
  // A hex escape swallows every hex digit after it, so a row with 0-9 or a-f right after Esc must
  // split its literal, as "\x1B" "1" does. In the last row "[1" has no final byte: at 100 Esc and
  // "[" become -26, and the 1 is then decoded as a plain character.
  const Case kCases[] = {
      {"letter", "a", {97}},
      {"upper", "Y", {89}},
      {"CR", "\r", {13}},
      {"LF", "\n", {13}},
      {"CR LF", "\r\n", {13}},
      {"two CR", "\r\r", {13, 13}},
      {"backspace", "\x08", {8}},
      {"DEL", "\x7F", {8}},
      {"tab", "\t", {9}},
      {"lone Esc", "\x1B", {27}},
      {"Esc Esc", "\x1B\x1B", {27, 27}},
      {"Alt+N", "\x1Bn", {-49}},
      {"Alt+Shift+N", "\x1BN", {-49}},
      {"Alt+Q", "\x1Bq", {-16}},
      {"Alt+M", "\x1Bm", {-50}},
      {"Alt+1", "\x1B" "1", {-120}},
      {"Alt+0", "\x1B" "0", {-129}},
      {"Alt+=", "\x1B=", {-131}},
      {"Alt+Enter", "\x1B\r", {-28}},
      {"Alt+Backspace", "\x1B\x7F", {-14}},
      {"Alt+/", "\x1B/", {-53}},
      {"Alt+O alone", "\x1BO", {-24}},
      {"Alt+[ alone", "\x1B[", {-26}},
      {"Alt and a key without a PC code", "\x1B!y", {'y'}},
      {"Alt and a UTF-8 character", "\x1B\xC3\xA9y", {'y'}},
      {"Alt keys in a row", "\x1Bn\x1By", {-49, -21}},
      {"F1 xterm", "\x1BOP", {-59}},
      {"F2 xterm", "\x1BOQ", {-60}},
      {"F3 xterm", "\x1BOR", {-61}},
      {"F4 xterm", "\x1BOS", {-62}},
      {"F1 vt", "\x1B[11~", {-59}},
      {"F4 vt", "\x1B[14~", {-62}},
      {"F5", "\x1B[15~", {-63}},
      {"F6", "\x1B[17~", {-64}},
      {"F7", "\x1B[18~", {-65}},
      {"F8", "\x1B[19~", {-66}},
      {"F9", "\x1B[20~", {-67}},
      {"F10", "\x1B[21~", {-68}},
      {"F11", "\x1B[23~", {-133}},
      {"F12", "\x1B[24~", {-134}},
      {"F1 console", "\x1B[[A", {-59}},
      {"F5 console", "\x1B[[E", {-63}},
      {"shift F1", "\x1B[1;2P", {-59}},
      {"up", "\x1B[A", {-72}},
      {"down", "\x1B[B", {-80}},
      {"right", "\x1B[C", {-77}},
      {"left", "\x1B[D", {-75}},
      {"up app", "\x1BOA", {-72}},
      {"left app", "\x1BOD", {-75}},
      {"ctrl up", "\x1B[1;5A", {-72}},
      {"home xterm", "\x1B[H", {-71}},
      {"end xterm", "\x1B[F", {-79}},
      {"home app", "\x1BOH", {-71}},
      {"end app", "\x1BOF", {-79}},
      {"home vt", "\x1B[1~", {-71}},
      {"end vt", "\x1B[4~", {-79}},
      {"home rxvt", "\x1B[7~", {-71}},
      {"end rxvt", "\x1B[8~", {-79}},
      {"insert", "\x1B[2~", {-82}},
      {"delete", "\x1B[3~", {-83}},
      {"page up", "\x1B[5~", {-73}},
      {"page down", "\x1B[6~", {-81}},
      {"keys in a row", "y\x1B[Bn", {121, -80, 110}},
      {"unknown sequence", "\x1B[99~a", {97}},
      // 2^32 + 15: a number that wrapped round would be F5's.
      {"parameter too long for any key", "\x1B[4294967311~a", {97}},
      {"UTF-8 box", "\xE2\x94\x80", {0xC4}},
      {"UTF-8 e acute", "\xC3\xA9", {0x82}},
      {"UTF-8 not in the code page", "\xE2\x82\xAC", {}},
      {"incomplete CSI at the timeout", "\x1B[1", {-26, '1'}},
  };
  for (const Case& c : kCases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyParserTest, LoneEscWaitsForTheTimeout) {
  KeyParser parser;
  int key = 0;
  parser.Feed("\x1B", 10);
  EXPECT_FALSE(parser.Next(key, 10));
  EXPECT_TRUE(parser.Pending());
  EXPECT_DOUBLE_EQ(parser.Deadline(), 10 + KeyParser::kEscTimeoutMs);
  // Fed at 10, the Esc is due at 60: 59 is still too early, and 60 itself counts as reached.
  EXPECT_FALSE(parser.Next(key, 59));
  ASSERT_TRUE(parser.Next(key, 60));
  EXPECT_EQ(key, 27);
  EXPECT_FALSE(parser.Pending());
}

TEST(KeyParserTest, SequenceSplitAcrossReadsWithinTheTimeout) {
  KeyParser parser;
  int key = 0;
  parser.Feed("\x1B", 0);
  // Each non-empty Feed restarts the wait, so the deadline moves from 50 to 55 here.
  parser.Feed("[", 5);
  EXPECT_FALSE(parser.Next(key, 6));
  parser.Feed("A", 10);
  ASSERT_TRUE(parser.Next(key, 10));
  EXPECT_EQ(key, -72);
}

TEST(KeyParserTest, EscThenCharacterAfterTheTimeoutAreTwoKeys) {
  KeyParser parser;
  int key = 0;
  parser.Feed("\x1B", 0);
  // This call takes the Esc out of the buffer. Feed does not look at the deadline, so without the
  // call the "[" at 90 would join the held Esc.
  ASSERT_TRUE(parser.Next(key, 80));
  EXPECT_EQ(key, 27);
  parser.Feed("[", 90);
  ASSERT_TRUE(parser.Next(key, 90));
  EXPECT_EQ(key, '[');
}

TEST(KeyParserTest, EscThenCharacterWithinTheTimeoutIsOneAltKey) {
  KeyParser parser;
  int key = 0;
  parser.Feed("\x1B", 0);
  EXPECT_FALSE(parser.Next(key, 10));
  parser.Feed("n", 20);
  ASSERT_TRUE(parser.Next(key, 20));
  EXPECT_EQ(key, -49);
  // Nothing is left at 200: the Alt key used up the Esc, which is not given a second time.
  EXPECT_FALSE(parser.Next(key, 200));
}

TEST(KeyParserTest, EndOfInputDecodesWhatIsHeld) {
  KeyParser parser;
  int key = 0;
  parser.Feed("\x1B", 0);
  parser.EndOfInput();
  // Taken at time 0, so it is EndOfInput and not the timeout that releases the Esc.
  ASSERT_TRUE(parser.Next(key, 0));
  EXPECT_EQ(key, 27);
}

}  // namespace
}  // namespace merlox::host
