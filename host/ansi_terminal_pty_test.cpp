// The real terminal on a pseudo-terminal: the bytes it sends, its throttle and its modes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/ansi_terminal.h"

namespace merlox::host {
namespace {

// Sets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }
  // A file of its own for one of the terminal's descriptors, already gone from /tmp.
  static int ScratchFile() {
    char path[] = "/tmp/merlox-pty-file-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd >= 0) ::unlink(path);
    return fd;
  }
  // Everything the terminal has sent so far.
  std::string Sent() {
    std::string bytes;
    struct pollfd p = {master_, POLLIN, 0};
    while (::poll(&p, 1, 20) > 0) {
      char chunk[65536];
      ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
  }
  int master_ = -1, slave_ = -1;
  struct termios before_;
};

TEST_F(PtyTest, DrawsOnTheAlternateScreenAndPutsEverythingBack) {
  ScopedEnv lcAll("LC_ALL", nullptr), lcCtype("LC_CTYPE", nullptr), lang("LANG", "C.UTF-8");
  ScopedEnv noColor("NO_COLOR", nullptr), term("TERM", "xterm-256color");
  AnsiTerminal terminal(slave_, slave_, slave_);
  EXPECT_TRUE(terminal.Visible());
  struct termios raw;
  ASSERT_EQ(::tcgetattr(slave_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C stays a signal";
  EXPECT_EQ(Sent(), "\x1B[?1049h\x1B[?7l\x1B[?25l\x1B[0m\x1B[2J");

  terminal.Flush(true);
  const std::string first = Sent();
  EXPECT_EQ(first.substr(0, 8), "\x1B[0m\x1B[2J") << "the size is taken, the screen cleared";
  EXPECT_NE(first.find("\x1B[1;1H\x1B[0;37;40m"), std::string::npos);

  // The flush limit runs on the test's own clock: no flush is held back or let through by
  // how busy the machine is.
  double now = 1000;
  terminal.SetFlushClock([&now] { return now; });
  terminal.Grid()[0] = Cell{U'\u2554', 0x1F};
  terminal.Flush(true);
  EXPECT_EQ(Sent(), "\x1B[1;1H\x1B[0;97;44m\xE2\x95\x94");
  terminal.Grid()[1] = Cell{'A', 0x1F};
  now += 29;
  terminal.Flush(false);  // within 30 ms of the last one: held back
  EXPECT_EQ(Sent(), "");
  now += 1;
  terminal.Flush(false);
  EXPECT_EQ(Sent(), "\x1B[2GA");

  EXPECT_FALSE(terminal.KeyWaiting());
  ASSERT_EQ(::write(master_, "\x1B[B", 3), 3);
  struct pollfd typed = {slave_, POLLIN, 0};
  ASSERT_EQ(::poll(&typed, 1, 10000), 1);
  EXPECT_TRUE(terminal.KeyWaiting());
  EXPECT_EQ(terminal.ReadKey(), -80);

  terminal.Restore(true);
  const std::string end = Sent();
  EXPECT_EQ(end.substr(0, 28), "\x1B[0m\x1B[?25h\x1B[0 q\x1B[?7h\x1B[?1049l");
  EXPECT_NE(end.find("\x1B[0;97;44m\xE2\x95\x94\x1B[2GA\x1B[0m\r\n"), std::string::npos);
  EXPECT_EQ(end.substr(end.size() - 12), "\x1B[0m\r\n\x1B[0m\r\n") << "blank rows, cursor below";
  struct termios after;
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
}

// Standard output redirected, the keyboard and standard error the terminal: the keyboard's
// raw mode turns off the newline translation, so a line on standard error ends with CR LF
// while the mode is in force.
TEST_F(PtyTest, AReportWhileTheKeyboardIsRawEndsWithCrLf) {
  const int out = ScratchFile();
  ASSERT_GE(out, 0);
  {
    AnsiTerminal terminal(slave_, out, slave_);
    EXPECT_FALSE(terminal.Visible());
    terminal.Report("Disk full");
    terminal.Report("File not found - C:\\X\\*.XYZ");
    EXPECT_EQ(Sent(), "merlox: Disk full\r\nmerlox: File not found - C:\\X\\*.XYZ\r\n");
    terminal.Restore(false);
    // The mode put back: the terminal's own translation makes the LF a CR LF.
    terminal.Report("Path not found");
    EXPECT_EQ(Sent(), "merlox: Path not found\r\n");
    struct termios after;
    ASSERT_EQ(::tcgetattr(slave_, &after), 0);
    EXPECT_NE(after.c_oflag & ONLCR, 0u);
  }
  ::close(out);
}

// At a terminal the lines a run without one writes as they come are kept, and written
// after the display has ended, before the lines for the end, when the run asks for them;
// otherwise only the lines for the end are written.
TEST_F(PtyTest, ReportsAtATerminalWaitForTheEndAndComeWhenAskedFor) {
  ScopedEnv lang("LANG", "C.UTF-8"), term("TERM", "xterm-256color");
  for (const bool asked : {true, false}) {
    SCOPED_TRACE(asked ? "asked for" : "not asked for");
    const int err = ScratchFile();
    ASSERT_GE(err, 0);
    {
      AnsiTerminal terminal(slave_, slave_, err);
      ASSERT_TRUE(terminal.Visible());
      terminal.Report("Bad filename - A:\\what?.txt");
      terminal.ReportAtEnd("1 entries that are not files were not copied");
      terminal.Report("Access denied - C:\\X\\R.TXT");
      if (asked) terminal.TellReportsAtEnd();
      terminal.Flush(true);
      EXPECT_EQ(::lseek(err, 0, SEEK_END), 0) << "nothing while the grid is shown";
      terminal.Restore(true);
      Sent();
    }
    std::string written(4096, '\0');
    written.resize(static_cast<size_t>(::pread(err, written.data(), written.size(), 0)));
    ::close(err);
    const std::string end = "merlox: 1 entries that are not files were not copied\n";
    EXPECT_EQ(written, asked ? "merlox: Bad filename - A:\\what?.txt\n"
                               "merlox: Access denied - C:\\X\\R.TXT\n" + end
                             : end);
  }
}

}  // namespace
}  // namespace merlox::host
