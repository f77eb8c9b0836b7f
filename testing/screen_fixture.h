#ifndef MERLOX_SCREEN_SCREEN_FIXTURE_H_
#define MERLOX_SCREEN_SCREEN_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "testing/memory_terminal.h"
#include "screen/console.h"

namespace merlox {

// A console over the in-memory terminal, speaker and clock, for the screen tests.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : speaker_(&clock_), console_{&terminal_, &speaker_, &clock_, {}} {}

  std::string Row(int row) { return host::RowText(terminal_, row); }
  host::Cell At(int row, int col) { return terminal_.At(row, col); }
  // The text of cells (row, col) .. (row, col + n - 1).
  std::string Text(int row, int col, int n) { return Row(row).substr(col - 1, n); }

  host::MemoryTerminal terminal_;
  host::ManualClock clock_;
  host::MemorySpeaker speaker_;
  Console console_;
};

}  // namespace merlox

#endif  // MERLOX_SCREEN_SCREEN_FIXTURE_H_
