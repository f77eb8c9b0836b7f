/*
 * Checks CaretNotation against a table of texts and the forms expected for them.
 */
#include "host/caret_notation.h"

#include <gtest/gtest.h>

namespace merlox::host {
namespace {

TEST(CaretNotationTest, Table) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // The nul row passes its length, 4, because a string made from the bare literal would end before
  // the zero byte.
  const Case kCases[] = {
      {"Disk full", "Disk full"},
      {"A\x1B[2JB", "A^[[2JB"},
      {"line\rbreak\n", "line^Mbreak^J"},
      {std::string("nul\0", 4), "nul^@"},
      {"del\x7F", "del^?"},
      {"\x82t\xC4", "\x82t\xC4"},
  };
  for (const Case& c : kCases) EXPECT_EQ(CaretNotation(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace merlox::host
