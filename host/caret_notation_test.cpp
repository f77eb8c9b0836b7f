#include "host/caret_notation.h"

#include <gtest/gtest.h>

namespace merlox::host {
namespace {

struct Case {
  std::string text;
  std::string shown;
};

TEST(CaretNotationTest, Table) {
  const Case kCases[] = {
      {"Disk full", "Disk full"},
      {"A\x1B[2JB", "A^[[2JB"},
      {"line\rbreak\n", "line^Mbreak^J"},
      {std::string("nul\0", 4), "nul^@"},
      {"del\x7F", "del^?"},
      {"\xE9t\xC4", "\xE9t\xC4"},  // Latin-1 letters stay
      // C1 controls: the UTF-8 character and the raw byte give one form.
      {"a\xC2\x9B" "31mb", "aM-^[31mb"},
      {"a\x9B" "31mb", "aM-^[31mb"},
      {"\xC2\x80\xC2\x9F", "M-^@M-^_"},
      {"\x80\x9F", "M-^@M-^_"},
      {"\x82t\xC4", "M-^Bt\xC4"},
      {"\xE9\x9B", "\xE9M-^["},  // a Latin-1 letter, then a raw CSI
      {"\xC2\x1B", "\xC2^["},    // a cut character stays, the Esc after it does not
      // Continuation bytes 80h to 9Fh inside a character are no controls.
      {"\xC4\x9B", "\xC4\x9B"},                  // e with caron
      {"\xE2\x80\x9C" "x", "\xE2\x80\x9C" "x"},  // a left double quotation mark
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // an emoji
      {"\xC2\xA0", "\xC2\xA0"},                  // a no-break space, past the C1 range
  };
  for (const Case& c : kCases) EXPECT_EQ(CaretNotation(c.text), c.shown) << c.shown;
}

// The printer's code page 437 has letters where the C1 controls are: they keep their bytes.
TEST(CaretNotationTest, ThePrinterKeepsEveryByteFrom80hOn) {
  const Case kCases[] = {
      {"A\x1B[2J\r\x7F", "A^[[2J^M^?"},
      {"a\x9B" "b\xC2\x9B" "c\x80", "a\x9B" "b\xC2\x9B" "c\x80"},
  };
  for (const Case& c : kCases) EXPECT_EQ(PrinterCaretNotation(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace merlox::host
