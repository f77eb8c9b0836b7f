#include "engine/field_text.h"

#include <gtest/gtest.h>

namespace merlox {
namespace {

TEST(FitTextTest, ShortensInTheMiddle) {
  struct Case {
    const char* text;
    size_t width;
    const char* shown;
  };
  const Case cases[] = {
      {"LETTER.TXT", 18, "LETTER.TXT"},
      {"exactly-18-chars.x", 18, "exactly-18-chars.x"},
      {"a-rather-long-report-2024.pdf", 18, "a-rathe...2024.pdf"},
      {"a-rather-long-report-2024.pdf", 15, "a-rath...24.pdf"},
      {"C:\\HOME\\ME\\DOCS\\", 10, "C:\\...OCS\\"},
      {"", 5, ""},
      {"abcdef", 3, "abc"},
      {"abcdef", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string shown = FitText(c.text, c.width);
    EXPECT_EQ(shown, c.shown) << c.text << " in " << c.width;
    EXPECT_LE(shown.size(), c.width) << c.text;
  }
}

}  // namespace
}  // namespace merlox
