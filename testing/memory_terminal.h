#ifndef MERLOX_HOST_MEMORY_TERMINAL_H_
#define MERLOX_HOST_MEMORY_TERMINAL_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/ansi_writer.h"
#include "host/terminal.h"

namespace merlox::host {

// The test double of the terminal: a 25 x 80 grid that tests read back cell by cell, a
// scripted key queue and a record of the cursor, the reports and the flushes (each one
// lets the step before a flush draw, as no flush is held back here). Once the
// queue is empty every key is Esc, as at the end of a non-terminal input. Every flush is
// rendered by the real screen writer, so tests can count the bytes a terminal would get.
class MemoryTerminal : public Terminal {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  MemoryTerminal();

  int Rows() const override { return kRows; }
  int Cols() const override { return kCols; }
  Cell* Grid() override { return grid_.data(); }
  void Flush(bool force) override;
  void SetBeforeFlush(std::function<void()> step) override { beforeFlush_ = std::move(step); }
  bool Monochrome() const override { return monochrome_; }
  bool Visible() const override { return visible_; }
  void SetCursor(bool visible, int row, int col) override;
  bool CursorVisible() const override { return cursorVisible_; }
  bool KeyWaiting() override { return !keys_.empty(); }
  int ReadKey() override;
  bool Utf8() const override { return utf8_; }
  void Report(const std::string& text) override {
    reports_.push_back(text);
    if (onReport_) onReport_(text);
  }
  void TellReportsAtEnd() override { reportsTold_ = true; }
  void ReportAtEnd(const std::string& text) override { endReports_.push_back(text); }
  void SetStopLine(const std::string& text) override { stopLine_ = text; }
  void Restore(bool keepGrid) override;

  // The cell at (row, col), counted from 1.
  Cell At(int row, int col) const { return grid_[(row - 1) * kCols + (col - 1)]; }
  void PushKey(int code) { keys_.push_back(code); }
  void PushKeys(const std::vector<int>& codes) { keys_.insert(keys_.end(), codes.begin(), codes.end()); }
  using Hook = std::function<void(MemoryTerminal&)>;
  // Runs once, at the first ReadKey that finds the queue empty (a real wait), so a test can
  // look at the screen while the program waits and add the key "typed during the wait".
  // A hook may install the next one.
  void OnWait(Hook hook) { onWait_ = std::move(hook); }
  // Runs at every flush, before the grid is rendered.
  void OnFlush(Hook hook) { onFlush_ = std::move(hook); }
  // Runs at every Report, after the line is recorded: what stands when a line is told.
  void OnReport(std::function<void(const std::string&)> hook) { onReport_ = std::move(hook); }

  void SetMonochrome(bool monochrome) { monochrome_ = monochrome; }
  void SetVisible(bool visible) { visible_ = visible; }
  void SetUtf8(bool utf8) { utf8_ = utf8; }

  bool cursorVisible() const { return cursorVisible_; }
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  // Every SetCursor call in order.
  struct CursorState {
    bool visible;
    int row;
    int col;
  };
  const std::vector<CursorState>& cursorHistory() const { return cursorHistory_; }
  const std::vector<std::string>& reports() const { return reports_; }
  const std::vector<std::string>& endReports() const { return endReports_; }
  // Whether the run asked for the reports to be written after the display (TellReportsAtEnd).
  bool reportsTold() const { return reportsTold_; }
  const std::string& stopLine() const { return stopLine_; }
  int flushes() const { return flushes_; }
  int forcedFlushes() const { return forcedFlushes_; }
  // The bytes the screen writer produced for all flushes so far: what a terminal would
  // have been sent had no flush been held back.
  size_t bytesWritten() const { return bytesWritten_; }
  int keysRead() const { return keysRead_; }
  bool restored() const { return restored_; }
  bool restoredKeepingGrid() const { return restoredKeepingGrid_; }

 private:
  std::vector<Cell> grid_;
  std::deque<int> keys_;
  Hook onWait_;
  Hook onFlush_;
  std::function<void()> beforeFlush_;
  std::function<void(const std::string&)> onReport_;
  ScreenWriter writer_{kRows, kCols, WriterStyle{}};
  size_t bytesWritten_ = 0;
  bool monochrome_ = false;
  bool visible_ = true;
  bool utf8_ = false;
  bool cursorVisible_ = false;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  std::vector<CursorState> cursorHistory_;
  std::vector<std::string> reports_;
  std::vector<std::string> endReports_;
  bool reportsTold_ = false;
  std::string stopLine_;
  int flushes_ = 0;
  int forcedFlushes_ = 0;
  int keysRead_ = 0;
  bool restored_ = false;
  bool restoredKeepingGrid_ = false;
};

// A speaker that records what it was told, with the time of the clock it is given.
class ManualClock;
class MemorySpeaker : public Speaker {
 public:
  struct Event {
    int hz;  // 0 for silence
    double atMilliseconds;
  };
  explicit MemorySpeaker(const ManualClock* clock = nullptr, bool hasTones = true)
      : clock_(clock), hasTones_(hasTones) {}

  void Tone(int hz) override;
  void Silence() override;
  bool HasTones() const override { return hasTones_; }
  void Bell() override { ++bells_; }

  const std::vector<Event>& events() const { return events_; }
  int bells() const { return bells_; }

 private:
  double Now() const;

  const ManualClock* clock_;
  bool hasTones_;
  std::vector<Event> events_;
  int bells_ = 0;
};

// A clock that adds up the waits instead of sleeping.
class ManualClock : public Clock {
 public:
  double Now() const override { return now_; }
  void Sleep(double milliseconds) override {
    now_ += milliseconds;
    sleeps_.push_back(milliseconds);
  }
  double now() const { return now_; }
  // Moves the clock on without a wait of the program's.
  void Advance(double milliseconds) { now_ += milliseconds; }
  const std::vector<double>& sleeps() const { return sleeps_; }

 private:
  double now_ = 0;
  std::vector<double> sleeps_;
};

// The characters of a grid row (from 1) as text, one code page 437 byte per cell ("?" for
// a character that the code page lacks, and for the right half of a wide one), trailing
// blanks kept.
std::string RowText(Terminal& terminal, int row);
// The characters of a grid row in UTF-8, as a terminal shows them: a wide character once
// for its two cells. NUL is a NUL byte.
std::string RowGlyphs(Terminal& terminal, int row);
// Cells in UTF-8, each right half of a wide character left out.
std::string CellsUtf8(const CellText& cells);
// The attributes of a grid row, one per cell.
std::vector<int> RowAttrs(Terminal& terminal, int row);

}  // namespace merlox::host

#endif  // MERLOX_HOST_MEMORY_TERMINAL_H_
