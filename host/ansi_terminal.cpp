#include "host/ansi_terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/ascii.h"
#include "host/caret_notation.h"
#include "host/error_line.h"
#include "host/real_clock.h"
#include "host/signal_policy.h"
#include "host/terminfo.h"

namespace merlox::host {
namespace {

const char kEnterScreen[] = "\x1B[?1049h\x1B[?7l\x1B[?25l\x1B[0m\x1B[2J";
const char kLeaveScreen[] = "\x1B[0m\x1B[?25h\x1B[0 q\x1B[?7h\x1B[?1049l";

// What a signal handler needs to put the terminal back, set up while the terminal is
// taken over. Only async-signal-safe calls touch it there.
struct EmergencyState {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t armedBeforeGiveBack = 0;
  int outFd = -1;  // -1 when nothing was drawn
  int modeFd = -1;  // -1 when the keyboard mode was not changed
  struct termios mode;
  struct termios raw;  // the program's own keyboard mode
};
EmergencyState emergency;

// Texts that a signal handler writes as they stand. Each is kept twice: the program fills
// the copy not shown and then flips `current`, so a handler that interrupts the filling
// still finds a whole text in the other.
template <size_t kCapacity>
struct SignalText {
  char bytes[2][kCapacity];
  volatile size_t length[2] = {0, 0};
  volatile sig_atomic_t current = 0;

  void Set(const std::string& text) {
    const int next = 1 - current;
    const size_t n = text.size() <= kCapacity ? text.size() : 0;
    std::memcpy(bytes[next], text.data(), n);
    length[next] = n;
    current = next;
  }
  void WriteTo(int fd) const {
    const int shown = current;
    for (size_t done = 0; done < length[shown];) {
      const ssize_t n = ::write(fd, bytes[shown] + done, length[shown] - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
};
// The screen as last flushed, in the form of the normal end's printed grid (25 rows of
// up to 80 glyphs with their colours fit well within it), and the stop line.
SignalText<96 * 1024> shownScreen;
SignalText<4200> stopLine;
volatile int stopLineFd = -1;
// While the terminal is smaller than the grid: the line that says what size shows all of
// it, for an end by a signal too.
SignalText<128> sizeLine;
volatile int sizeLineFd = -1;

// SIGINT and SIGTERM end the run as the user asked: the screen as it stood stays in the
// normal screen, as at a normal end, and the stop line says how far the run got.
void EndedBy(int sig) {
  if (sig != SIGINT && sig != SIGTERM) return;
  if (emergency.armedBeforeGiveBack && emergency.outFd >= 0) shownScreen.WriteTo(emergency.outFd);
  if (stopLineFd >= 0) stopLine.WriteTo(stopLineFd);
  if (sizeLineFd >= 0) sizeLine.WriteTo(sizeLineFd);
}

void GiveBack() {
  emergency.armedBeforeGiveBack = emergency.armed;
  if (!emergency.armed) return;
  emergency.armed = 0;
  if (emergency.outFd >= 0) {
    ssize_t ignored = ::write(emergency.outFd, kLeaveScreen, sizeof kLeaveScreen - 1);
    (void)ignored;
  }
  if (emergency.modeFd >= 0) ::tcsetattr(emergency.modeFd, TCSANOW, &emergency.mode);
}

// After a stop the program takes the screen and the keyboard mode again, and the whole
// grid is drawn at the next flush.
void TakeAgain() {
  if (!emergency.armedBeforeGiveBack) return;
  if (emergency.modeFd >= 0) ::tcsetattr(emergency.modeFd, TCSANOW, &emergency.raw);
  if (emergency.outFd >= 0) {
    ssize_t ignored = ::write(emergency.outFd, kEnterScreen, sizeof kEnterScreen - 1);
    (void)ignored;
  }
  RequestRepaint();
  emergency.armed = 1;
}

void InstallHandlers() {
  InstallSignalPolicy({GiveBack, TakeAgain, EndedBy});
  static bool atExit = false;
  if (!atExit) std::atexit(GiveBack);
  atExit = true;
}

// The text of the line for a terminal of `rows` x `cols` that shows a part of the grid
// only; "" for one that shows all of it.
std::string SizeLineText(int rows, int cols) {
  if (rows >= AnsiTerminal::kRows && cols >= AnsiTerminal::kCols) return "";
  return "the screen needs " + std::to_string(AnsiTerminal::kCols) + " x " +
         std::to_string(AnsiTerminal::kRows) + "; this terminal is " + std::to_string(cols) +
         " x " + std::to_string(rows);
}

}  // namespace

bool Utf8Locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string lower;
    for (const char* p = value; *p; ++p) {
      if (*p != '-') lower += AsciiLower(*p);
    }
    return lower.find("utf8") != std::string::npos;
  }
  return false;
}

AnsiTerminal::AnsiTerminal(int inFd, int outFd, int errFd)
    : inFd_(inFd),
      outFd_(outFd),
      errFd_(errFd),
      inTty_(::isatty(inFd) != 0),
      visible_(::isatty(outFd) != 0),
      monochrome_(MonochromeTerminal(std::getenv("NO_COLOR"), std::getenv("TERM"))),
      style_{Utf8Locale(), monochrome_},
      writer_(kRows, kCols, style_),
      grid_(kRows * kCols) {
  InstallHandlers();
  emergency.outFd = -1;
  emergency.modeFd = -1;
  // Without a grid on the screen the keyboard is put in raw mode only when a key is
  // read: until then a program that shares the terminal (the reader of a pipe from the
  // help's text or the run's lines) writes its lines as usual.
  if (visible_) {
    EnterKeyMode();
    emergency.outFd = outFd_;
    RequestRepaint();  // take the size at the first flush
    WriteAll(kEnterScreen);
  }
  emergency.armed = 1;
}

AnsiTerminal::~AnsiTerminal() { Restore(false); }

void AnsiTerminal::WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(outFd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the terminal is gone; nothing more can be shown
    }
  }
}

void AnsiTerminal::TakeResize() {
  ClearRepaintRequest();
  struct winsize size = {};
  int rows = kRows, cols = kCols;
  if (::ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    cols = size.ws_col;
  }
  terminalRows_ = rows;
  terminalCols_ = cols;
  const std::string part = SizeLineText(rows, cols);
  sizeLine.Set(part.empty() ? "" : "merlox: " + part + "\n");
  sizeLineFd = part.empty() ? -1 : errFd_;
  writer_.SetViewport(rows, cols);
  writer_.Invalidate();
  WriteAll("\x1B[0m\x1B[2J");
}

void AnsiTerminal::Flush(bool force) {
  if (!visible_ || restored_) return;
  const double now = flushClock_ ? flushClock_() : MonotonicMilliseconds();
  const bool resized = RepaintRequested();
  if (!force && !resized && now - lastFlush_ < kFlushIntervalMs) return;
  lastFlush_ = now;
  if (beforeFlush_) beforeFlush_();
  if (resized) TakeResize();
  std::string out;
  writer_.Render(grid_.data(), cursorVisible_, cursorRow_, cursorCol_, out);
  if (out.empty()) return;
  WriteAll(out);
  std::string kept;
  if (!GridBlank()) {
    ScreenWriter::AppendPlainGrid(grid_.data(), kRows, kCols, writer_.viewRows(),
                                  writer_.viewCols(), style_, kept);
  }
  shownScreen.Set(kept);
}

void AnsiTerminal::SetStopLine(const std::string& text) {
  stopLine.Set(text.empty() ? "" : "merlox: " + CaretNotation(text) + "\n");
  stopLineFd = text.empty() || restored_ ? -1 : errFd_;
}

void AnsiTerminal::SetCursor(bool visible, int row, int col) {
  cursorVisible_ = visible;
  cursorRow_ = row;
  cursorCol_ = col;
}

void AnsiTerminal::EnterKeyMode() {
  if (keyModeTried_) return;
  keyModeTried_ = true;
  if (!inTty_ || ::tcgetattr(inFd_, &savedMode_) != 0) return;
  struct termios raw = savedMode_;
  ::cfmakeraw(&raw);
  raw.c_lflag |= ISIG;  // Ctrl-C is a signal, not a key
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  emergency.mode = savedMode_;
  emergency.raw = raw;
  emergency.modeFd = inFd_;
  ::tcsetattr(inFd_, TCSANOW, &raw);
}

void AnsiTerminal::ReadInput(int timeoutMs) {
  EnterKeyMode();
  struct pollfd p = {inFd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready < 0) {
    if (errno != EINTR) {
      endOfInput_ = true;
      parser_.EndOfInput();
    }
    return;
  }
  if (ready == 0) return;
  char bytes[256];
  const ssize_t n = ::read(inFd_, bytes, sizeof bytes);
  if (n > 0) {
    parser_.Feed(std::string(bytes, static_cast<size_t>(n)), MonotonicMilliseconds());
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    endOfInput_ = true;
    parser_.EndOfInput();
  }
}

bool AnsiTerminal::KeyWaiting() {
  // Bytes that come from a file or a pipe are the answers of a script, never typed ahead.
  if (!inTty_) return false;
  while (!endOfInput_) {
    struct pollfd p = {inFd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    ReadInput(0);
  }
  return parser_.Ready(MonotonicMilliseconds());
}

int AnsiTerminal::ReadKey() {
  for (;;) {
    int key;
    if (parser_.Next(key, MonotonicMilliseconds())) return key;
    if (endOfInput_) return kKeyEsc;
    if (RepaintRequested() && visible_) Flush(true);
    int timeout = -1;
    if (parser_.Pending()) {
      timeout = static_cast<int>(std::ceil(parser_.Deadline() - MonotonicMilliseconds()));
      if (timeout < 0) timeout = 0;
    }
    ReadInput(timeout);
  }
}

void AnsiTerminal::Report(const std::string& text) {
  // While the grid is shown a line on the same terminal would break it, and one in a
  // file would tell of a run that may still end well: it waits for the end.
  if (visible_ && !restored_) {
    keptLines_.push_back(text);
    return;
  }
  WriteErrorLine(errFd_, text);
}

void AnsiTerminal::Restore(bool keepGrid) {
  if (restored_) return;
  if (visible_) {
    Flush(true);
    std::string out = kLeaveScreen;
    if (keepGrid && !GridBlank()) {
      ScreenWriter::AppendPlainGrid(grid_.data(), kRows, kCols, writer_.viewRows(),
                                    writer_.viewCols(), style_, out);
    }
    WriteAll(out);
  }
  restored_ = true;
  stopLineFd = -1;
  sizeLineFd = -1;
  emergency.armed = 0;
  if (emergency.modeFd >= 0) {
    ::tcsetattr(inFd_, TCSANOW, &savedMode_);
    emergency.modeFd = -1;
  }
  emergency.outFd = -1;
  if (tellKept_) {
    for (const std::string& line : keptLines_) WriteErrorLine(errFd_, line);
  }
  keptLines_.clear();
  for (const std::string& line : endLines_) WriteErrorLine(errFd_, line);
  endLines_.clear();
  // The user saw a part of the screen only: say what size shows all of it.
  const std::string size = SizeLineText(terminalRows_, terminalCols_);
  if (visible_ && !size.empty()) WriteErrorLine(errFd_, size);
}

bool AnsiTerminal::GridBlank() const {
  for (const Cell& cell : grid_) {
    if ((cell.ch != ' ' && cell.ch != 0) || (cell.attr & 0x70) != 0) return false;
  }
  return true;
}

std::unique_ptr<Terminal> OpenTerminal() {
  return std::make_unique<AnsiTerminal>(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
}

}  // namespace merlox::host
