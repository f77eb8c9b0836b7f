#ifndef MERLOX_HOST_ANSI_TERMINAL_H_
#define MERLOX_HOST_ANSI_TERMINAL_H_

#include <termios.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/ansi_writer.h"
#include "host/key_parser.h"
#include "host/terminal.h"

namespace merlox::host {

// The real terminal: the 25 x 80 grid drawn on the terminal's alternate screen by our own
// writer over termios, with the cursor hidden and the keyboard in raw mode (Ctrl-C stays
// a signal). Flushes are throttled to one per ~30 ms unless forced; a resize repaints
// everything. The terminal is put back on every way out: Restore, exit, and every signal
// that ends the process or stops it (host/signal_policy.h). A terminal smaller than the
// grid shows the part that fits, clipped cell by cell, the final print too, and standard
// error gets one line at the end with the size needed.
//
// Without a terminal on standard input, keys are the bytes read from it, decoded the
// same way, and Esc for ever after its end; nothing counts as typed ahead there, so
// every byte is an answer. Without a terminal on standard output nothing is drawn,
// Visible() is false and Report writes "merlox: TEXT" lines to standard error as they
// come; with one, they are kept for the end.
class AnsiTerminal : public Terminal {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr double kFlushIntervalMs = 30;

  // Takes over the terminal on the given descriptors. Only one may be open at a time.
  AnsiTerminal(int inFd, int outFd, int errFd);
  ~AnsiTerminal() override;
  AnsiTerminal(const AnsiTerminal&) = delete;
  AnsiTerminal& operator=(const AnsiTerminal&) = delete;

  int Rows() const override { return kRows; }
  int Cols() const override { return kCols; }
  Cell* Grid() override { return grid_.data(); }
  void Flush(bool force) override;
  void SetBeforeFlush(std::function<void()> step) override { beforeFlush_ = std::move(step); }
  bool Monochrome() const override { return monochrome_; }
  bool Utf8() const override { return style_.utf8; }
  bool Visible() const override { return visible_; }
  void SetCursor(bool visible, int row, int col) override;
  bool CursorVisible() const override { return cursorVisible_; }
  bool KeyWaiting() override;
  int ReadKey() override;
  void Report(const std::string& text) override;
  void TellReportsAtEnd() override { tellKept_ = true; }
  void ReportAtEnd(const std::string& text) override { endLines_.push_back(text); }
  void SetStopLine(const std::string& text) override;
  void Restore(bool keepGrid) override;

  // The clock of the flush limit, in milliseconds: the host's monotonic clock unless a
  // test gives its own, so that the limit is tested without waiting out real time.
  void SetFlushClock(std::function<double()> now) { flushClock_ = std::move(now); }

 private:
  // True when every cell is a space (or NUL) on black: nothing worth keeping.
  bool GridBlank() const;
  // Raw keyboard mode on a terminal keyboard (once; Restore puts the saved mode back).
  void EnterKeyMode();
  void ReadInput(int timeoutMs);
  void TakeResize();
  void WriteAll(const std::string& bytes);

  int inFd_, outFd_, errFd_;
  bool inTty_, visible_, monochrome_;
  WriterStyle style_;
  ScreenWriter writer_;
  KeyParser parser_;
  std::vector<Cell> grid_;
  bool cursorVisible_ = false;
  int cursorRow_ = 1, cursorCol_ = 1;
  bool endOfInput_ = false;
  bool restored_ = false;
  double lastFlush_ = -1e9;
  std::function<double()> flushClock_;
  std::function<void()> beforeFlush_;
  struct termios savedMode_;
  bool keyModeTried_ = false;
  // The Report lines of the time the grid was shown, and whether Restore writes them.
  std::vector<std::string> keptLines_;
  bool tellKept_ = false;
  std::vector<std::string> endLines_;
  // The terminal's own size as last measured; smaller than the grid, it shows a part.
  int terminalRows_ = kRows, terminalCols_ = kCols;
};

// The terminal for the run, on standard input, output and error.
std::unique_ptr<Terminal> OpenTerminal();

// True when the locale variables (LC_ALL, LC_CTYPE, LANG, the first one set) name UTF-8.
bool Utf8Locale();

}  // namespace merlox::host

#endif  // MERLOX_HOST_ANSI_TERMINAL_H_
