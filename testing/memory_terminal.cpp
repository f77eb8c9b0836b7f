/*
 * Stands in for the screen, keyboard and speaker, keeping everything in memory for tests to read.
 * The program draws into the grid directly, and Flush runs the hooks before it renders that grid
 * to count bytes. ReadKey takes scripted keys and lets a test's hook supply more when they run
 * out. The Row functions work on any Terminal, through its Grid and Cols.
 */
#include "testing/memory_terminal.h"

#include "host/cp437.h"
#include "host/utf8_cells.h"

namespace merlox::host {

MemoryTerminal::MemoryTerminal() : grid_(kRows * kCols) {}

void MemoryTerminal::Flush(bool force) {
  if (beforeFlush_) beforeFlush_();
  // Sees what the step before the flush has drawn; flushes() still counts only the earlier flushes
  // here.
  if (onFlush_) onFlush_(*this);
  ++flushes_;
  if (force) ++forcedFlushes_;
  std::string bytes;
  writer_.Render(grid_.data(), cursorVisible_, cursorRow_, cursorCol_, bytes);
  bytesWritten_ += bytes.size();
}

void MemoryTerminal::SetCursor(bool visible, int row, int col) {
  cursorVisible_ = visible;
  cursorRow_ = row;
  cursorCol_ = col;
  cursorHistory_.push_back({visible, row, col});
}

int MemoryTerminal::ReadKey() {
  if (keys_.empty() && onWait_) {
    // Moved out first: the hook may install the next one.
    Hook hook = std::move(onWait_);
    onWait_ = nullptr;
    hook(*this);
  }
  // Counts the Esc given for an empty queue as well as scripted keys.
  ++keysRead_;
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
  // Rows count from 1, so with 80 columns row 3 starts at cell 160.
  const Cell* cells = terminal.Grid() + (row - 1) * terminal.Cols();
  std::string text;
  for (int c = 0; c < terminal.Cols(); ++c) {
    const int code = Cp437FromGlyph(cells[c].ch);
    text += code < 0 ? '?' : static_cast<char>(code);
  }
  return text;
}

std::string RowGlyphs(Terminal& terminal, int row) {
  const Cell* cells = terminal.Grid() + (row - 1) * terminal.Cols();
  CellText text(terminal.Cols(), U' ');
  for (int c = 0; c < terminal.Cols(); ++c) text[c] = cells[c].ch;
  return CellsUtf8(text);
}

std::string CellsUtf8(const CellText& cells) {
  std::string text;
  for (char32_t ch : cells) {
    // The character itself stands in the left cell, so skipping the tail writes it once.
    if (ch != kWideTail) AppendUtf8(ch, text);
  }
  return text;
}

std::vector<int> RowAttrs(Terminal& terminal, int row) {
  const Cell* cells = terminal.Grid() + (row - 1) * terminal.Cols();
  std::vector<int> attrs;
  for (int c = 0; c < terminal.Cols(); ++c) attrs.push_back(cells[c].attr);
  return attrs;
}

}  // namespace merlox::host
