/*
 * Keeps a screen, keyboard and speaker in memory: keys come from a queue, while flushes, cursor
 * moves and tones are recorded for later inspection. RowText and RowAttrs read one row back
 * through the Terminal interface.
 */
#include "host/memory_terminal.h"

namespace merlox::host {

MemoryTerminal::MemoryTerminal() : grid_(kRows * kCols) {}

void MemoryTerminal::Flush(bool force) {
  ++flushes_;
  if (force) ++forcedFlushes_;
}

void MemoryTerminal::SetCursor(bool visible, int row, int col) {
  cursorVisible_ = visible;
  cursorRow_ = row;
  cursorCol_ = col;
  cursorHistory_.push_back({visible, row, col});
}

int MemoryTerminal::ReadKey() {
  // The hook is cleared before it runs, so it fires once, yet it may set a successor or queue keys
  // that this same call returns.
  if (keys_.empty() && onWait_ != nullptr) {
    void (*hook)(MemoryTerminal&) = onWait_;
    onWait_ = nullptr;
    hook(*this);
  }
  ++keysRead_;
  // An empty queue yields Esc instead of waiting, and that read is counted too.
  if (keys_.empty()) return kKeyEsc;
  int code = keys_.front();
  keys_.pop_front();
  return code;
}

void MemoryTerminal::Restore(bool keepGrid) {
  restored_ = true;
  restoredKeepingGrid_ = keepGrid;
}

double MemorySpeaker::Now() const { return clock_ != nullptr ? clock_->now() : 0; }

void MemorySpeaker::Tone(int hz) { events_.push_back({hz, Now()}); }

void MemorySpeaker::Silence() { events_.push_back({0, Now()}); }

std::string RowText(Terminal& terminal, int row) {
  // Rows count from 1: with 80 columns, row 2 starts at cell 80.
  const Cell* cells = terminal.Grid() + (row - 1) * terminal.Cols();
  std::string text;
  for (int c = 0; c < terminal.Cols(); ++c) text += static_cast<char>(cells[c].ch);
  return text;
}

std::vector<int> RowAttrs(Terminal& terminal, int row) {
  const Cell* cells = terminal.Grid() + (row - 1) * terminal.Cols();
  std::vector<int> attrs;
  for (int c = 0; c < terminal.Cols(); ++c) attrs.push_back(cells[c].attr);
  return attrs;
}

}  // namespace merlox::host
