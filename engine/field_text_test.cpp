/*
 * Checks the choice of unit for a 10-cell field and the width that digits take with their commas.
 */
#include "engine/field_text.h"

#include <gtest/gtest.h>

#include <utility>

namespace merlox {
namespace {

TEST(FitByteFigureTest, AFigureWiderThanItsFieldTakesTheSmallestUnitThatFits) {
  struct Case {
    uint64_t bytes;
    uint64_t value;
    const char* unit;
  };
  // The step from K to M lies between two rows: 10,239,999,999 bytes give 9,999,999 K, 9 cells and
  // the letter; one byte more gives 10,000,000 K, 11 cells with the letter, so M is taken.
  const Case cases[] = {
      {0, 0, ""},
      {99999999, 99999999, ""},  // "99,999,999": exactly 10 cells
      {100000000, 97656, "K"},
      {1073741824, 1048576, "K"},
      {10239999999, 9999999, "K"},  // "9,999,999K"
      {10240000000, 9765, "M"},
      {84638519296, 80717, "M"},
      {uint64_t{1} << 50, 1048576, "G"},
      {uint64_t{1} << 60, 1048576, "T"},
      {(uint64_t{1} << 63) - 1, 8388607, "T"},
  };
  for (const Case& c : cases) {
    const ByteFigure figure = FitByteFigure(c.bytes, 10);
    EXPECT_EQ(figure.value, c.value) << c.bytes;
    EXPECT_EQ(figure.unit, c.unit) << c.bytes;
  }
}

TEST(FitByteFigureTest, GroupedWidthCountsTheCommas) {
  const std::pair<uint64_t, size_t> cases[] = {
      {0, 1}, {999, 3}, {1000, 5}, {999999, 7}, {1000000, 9}, {1073741824, 13}};
  for (const auto& [value, width] : cases) EXPECT_EQ(GroupedWidth(value), width) << value;
}

}  // namespace
}  // namespace merlox
