/*
 * Checks the ASCII case helpers against tables of input and expected result, with bytes above 0x7F
 * among them to show that they pass through unchanged.
 */
#include "host/ascii.h"

#include <gtest/gtest.h>

namespace merlox::host {
namespace {

TEST(AsciiTest, OnlyAsciiLettersChangeCase) {
  // The row with @, [, ` and { holds the direct neighbours of A-Z and a-z, so a range test that is
  // off by one fails on it.
  static const struct {
    std::string text, upper, folded;
  } kCases[] = {
      {"", "", ""},
      {"report.txt", "REPORT.TXT", "report.txt"},
      {"Report.TXT", "REPORT.TXT", "report.txt"},
      {"a-z@[`{~", "A-Z@[`{~", "a-z@[`{~"},
      // Latin-1 and UTF-8 bytes keep their values: no locale folds them.
      {"caf\xE9\xC9", "CAF\xE9\xC9", "caf\xE9\xC9"},
      {"\xC3\xA9t\xC3\x89", "\xC3\xA9T\xC3\x89", "\xC3\xA9t\xC3\x89"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(AsciiUpperCase(c.text), c.upper) << c.text;
    EXPECT_EQ(FoldCase(c.text), c.folded) << c.text;
  }
}

TEST(AsciiTest, SameIgnoringCaseComparesAsciiLettersOnly) {
  static const struct {
    std::string a, b;
    bool same;
  } kCases[] = {
      {"REPORT.SAV", "report.sav", true},
      {"REPORT.SAV", "REPORT.SAV", true},
      {"REPORT.SAV", "REPORT.SA", false},
      {"\xE9", "\xC9", false},  // Latin-1 e-acute and E-acute are different bytes
      {"@", "`", false},
  };
  // "@" and "`" differ by 32, just as "A" and "a" do, so a comparison that ignored that bit in
  // every byte would fail here.
  for (const auto& c : kCases) EXPECT_EQ(SameIgnoringCase(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace merlox::host
