#include "host/ansi_terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/exit_hooks.h"
#include "host/real_clock.h"

namespace merlox::host {
namespace {

const char kEnterScreen[] = "\x1B[?1049h\x1B[?7l\x1B[?25l\x1B[0m\x1B[2J";
const char kLeaveScreen[] = "\x1B[0m\x1B[?25h\x1B[0 q\x1B[?7h\x1B[?1049l";

// What a signal handler needs to put the terminal back, set up while the terminal is
// taken over. Only async-signal-safe calls touch it there.
struct EmergencyState {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t resized = 0;
  int outFd = -1;  // -1 when nothing was drawn
  int modeFd = -1;  // -1 when the keyboard mode was not changed
  struct termios mode;
  struct termios raw;  // the program's own keyboard mode
};
EmergencyState emergency;

void EmergencyRestore() {
  if (!emergency.armed) return;
  emergency.armed = 0;
  if (emergency.outFd >= 0) {
    ssize_t ignored = ::write(emergency.outFd, kLeaveScreen, sizeof kLeaveScreen - 1);
    (void)ignored;
  }
  if (emergency.modeFd >= 0) ::tcsetattr(emergency.modeFd, TCSANOW, &emergency.mode);
}

void OnEndingSignal(int sig) {
  const int savedErrno = errno;
  RunCrashCleanup();
  EmergencyRestore();
  // The default action ends the process as the signal would have; the signal is blocked
  // in its handler, so it acts as soon as the handler returns (a crash re-faults).
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  errno = savedErrno;
}

void OnResize(int) { emergency.resized = 1; }

// Ctrl-Z: the shell gets its screen and keyboard mode back while the program is stopped,
// and the program takes them again, repainted, when it is continued.
void OnStop(int sig) {
  const int savedErrno = errno;
  const bool armed = emergency.armed != 0;
  EmergencyRestore();
  ::signal(sig, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(sig);
  // Continued.
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnStop;
  ::sigaction(sig, &action, nullptr);
  if (armed) {
    if (emergency.modeFd >= 0) ::tcsetattr(emergency.modeFd, TCSANOW, &emergency.raw);
    if (emergency.outFd >= 0) {
      ssize_t ignored = ::write(emergency.outFd, kEnterScreen, sizeof kEnterScreen - 1);
      (void)ignored;
    }
    emergency.resized = 1;  // the whole grid is drawn again at the next flush
    emergency.armed = 1;
  }
  errno = savedErrno;
}

static const int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                     SIGBUS,  SIGFPE,  SIGILL, SIGABRT, SIGTRAP};

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  for (int sig : kEndingSignals) ::sigaction(sig, &action, nullptr);
  action.sa_handler = OnResize;
  ::sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &action, nullptr);
  std::atexit(EmergencyRestore);
}

// The "colors" number of a compiled terminfo entry (0 when it has none), -1 when there is
// no readable entry.
int TerminfoColours(const std::string& term) {
  // The name comes from the environment: it must not lead out of the terminfo folders.
  if (term.empty() || term.find('/') != std::string::npos || term[0] == '.') return -1;
  std::vector<std::string> dirs;
  if (const char* d = std::getenv("TERMINFO")) dirs.push_back(d);
  if (const char* home = std::getenv("HOME")) dirs.push_back(std::string(home) + "/.terminfo");
  if (const char* list = std::getenv("TERMINFO_DIRS")) {
    std::string all = list;
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      if (end > start) dirs.push_back(all.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) dirs.push_back(d);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& dir : dirs) {
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
      std::ifstream in(dir + "/" + sub + "/" + term, std::ios::binary);
      if (!in) continue;
      std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto word = [&](size_t at) {
        return static_cast<int>(static_cast<unsigned char>(data[at]) |
                                (static_cast<unsigned char>(data[at + 1]) << 8));
      };
      if (data.size() < 12) return -1;
      const int magic = word(0);
      if (magic != 0432 && magic != 01036) return -1;
      const size_t numberSize = magic == 01036 ? 4 : 2;
      size_t at = 12 + word(2) + word(4);
      if (at % 2) ++at;
      const int numbers = word(6);
      constexpr int kColoursIndex = 13;
      if (numbers <= kColoursIndex) return 0;  // an entry without colours
      at += kColoursIndex * numberSize;
      if (at + numberSize > data.size()) return -1;
      int value = word(at);
      if (numberSize == 4) value |= word(at + 2) << 16;
      if (numberSize == 2 && value >= 0x8000) value -= 0x10000;
      return value < 0 ? 0 : value;
    }
  }
  return -1;
}

}  // namespace

std::string CaretNotation(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      out += '^';
      out += static_cast<char>(c ^ 0x40);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool MonochromeTerminal(const char* noColor, const char* term) {
  if (noColor != nullptr && *noColor != '\0') return true;
  const std::string name = term != nullptr ? term : "";
  const int colours = TerminfoColours(name);
  if (colours >= 0) return colours < 8;
  return name.empty() || name == "dumb";
}

bool Utf8Locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string lower;
    for (const char* p = value; *p; ++p) {
      if (*p != '-') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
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
  if (inTty_ && ::tcgetattr(inFd_, &savedMode_) == 0) {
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
  if (visible_) {
    emergency.outFd = outFd_;
    emergency.resized = 1;  // take the size at the first flush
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
  emergency.resized = 0;
  struct winsize size = {};
  int rows = kRows, cols = kCols;
  if (::ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    cols = size.ws_col;
  }
  writer_.SetViewport(rows, cols);
  writer_.Invalidate();
  WriteAll("\x1B[0m\x1B[2J");
}

void AnsiTerminal::Flush(bool force) {
  if (!visible_ || restored_) return;
  const double now = MonotonicMilliseconds();
  const bool resized = emergency.resized != 0;
  if (!force && !resized && now - lastFlush_ < kFlushIntervalMs) return;
  lastFlush_ = now;
  if (resized) TakeResize();
  std::string out;
  writer_.Render(grid_.data(), cursorVisible_, cursorRow_, cursorCol_, out);
  if (!out.empty()) WriteAll(out);
}

void AnsiTerminal::SetCursor(bool visible, int row, int col) {
  cursorVisible_ = visible;
  cursorRow_ = row;
  cursorCol_ = col;
}

void AnsiTerminal::ReadInput(int timeoutMs) {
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
    if (emergency.resized && visible_) Flush(true);
    int timeout = -1;
    if (parser_.Pending()) {
      timeout = static_cast<int>(std::ceil(parser_.Deadline() - MonotonicMilliseconds()));
      if (timeout < 0) timeout = 0;
    }
    ReadInput(timeout);
  }
}

void AnsiTerminal::Report(const std::string& text) {
  // While the grid is shown a line on the same terminal would break it.
  if (visible_ && !restored_ && ::isatty(errFd_)) return;
  const std::string line = "merlox: " + CaretNotation(text) + "\n";
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(errFd_, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

void AnsiTerminal::Restore(bool keepGrid) {
  if (restored_) return;
  if (visible_) {
    Flush(true);
    std::string out = kLeaveScreen;
    if (keepGrid && !GridBlank()) {
      ScreenWriter::AppendPlainGrid(grid_.data(), kRows, kCols, style_, out);
    }
    WriteAll(out);
  }
  restored_ = true;
  emergency.armed = 0;
  if (emergency.modeFd >= 0) {
    ::tcsetattr(inFd_, TCSANOW, &savedMode_);
    emergency.modeFd = -1;
  }
  emergency.outFd = -1;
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
