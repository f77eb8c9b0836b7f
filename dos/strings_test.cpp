/*
 * Runs each string utility over literal inputs, mostly as tables walked by one loop. The loops use
 * EXPECT checks that print the input, so a failing row is named and the rows after it still run.
 */
#include "dos/strings.h"

#include <string>

#include <gtest/gtest.h>

namespace merlox {
namespace {

using std::string;

TEST(StringsTest, Blank) {
  // The explicit length keeps the NUL; without it the string would end after the space.
  EXPECT_TRUE(IsBlank(string(" \0", 2)));
  EXPECT_TRUE(IsBlank(""));
  EXPECT_FALSE(IsBlank(" x"));
}

TEST(StringsTest, CountPattern) {
  struct Case {
    string text, pattern;
    int want;
  };
  // Matches may not overlap: "AAAA" holds "AA" at 0 and 2, giving 2, not 3. An empty pattern
  // counts 0.
  const Case cases[] = {
      {" /A /B /C", " /", 3}, {"AAAA", "AA", 2}, {"AAAA", "A?", 2},
      {"abc", "B", 0},        {"", "A", 0},      {"ABC", "", 0},
      {"A", "AB", 0},         {"A:*.* B: /V", "/", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountPattern(c.text, c.pattern), c.want) << c.text << " / " << c.pattern;
  }
}

TEST(StringsTest, ValidNameAccepts) {
  // Length is limited per component: 255 characters just fit, and the last path passes with 410 in
  // all.
  const string valid[] = {"A:\\DOS\\X.TXT", "X", "README.", "SUB\\FILE.DAT",
                          "C:\\LOGS\\RUN.LOG", "\\ROOT.LOG", "NAME\x80\xFF.TXT",
                          "A.B\\C.D", string(255, 'N'),
                          "C:\\" + string(200, 'D') + "\\" + string(200, 'D') + "\\X.LOG"};
  for (const string& name : valid) EXPECT_TRUE(ValidName(name)) << name;
}

TEST(StringsTest, ValidNameRefuses) {
  const string invalid[] = {
      "",      "A:",    "A:\\",  "X\\",   "..\\X", "A\\\\B", "1:X",   "X.Y.Z", "A B",
      "*.*",   ".X",    "A:.X",  "A\\.X", "X\"Y",  "X/Y",    "X[Y",   "X]Y",   "X|Y",
      "X<Y",   "X>Y",   "X+Y",   "X=Y",   "X;Y",   "X,Y",    "X?",    "XA:",   "X\tY",
      string(256, 'N'), "C:\\" + string(256, 'D') + "\\X", string(4097, 'A'),
  };
  for (const string& name : invalid) EXPECT_FALSE(ValidName(name)) << name;
}

}  // namespace
}  // namespace merlox
