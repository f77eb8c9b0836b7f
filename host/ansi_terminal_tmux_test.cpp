// The real terminal end to end: the box demo run inside tmux.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox::host {
namespace {

class TerminalTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::Shell("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  }
  // A shell that notes the terminal mode, shows a line of its own, runs the demo and
  // shows its status, then notes the mode again and shows kAfterSaved (without a line
  // end, so that a full screen does not scroll) once that note is written.
  std::string Command(const std::string& args) {
    const std::string dir = dir_.path();
    return "sh -c " + testing::ShellQuote(
        "ulimit -c 0; stty -g > " + dir + "/before; echo SHELL-BEFORE; LANG=C.UTF-8 " MERLOX_BIN_DIR
        "/box_demo " + args + "; echo status=$?; stty -g > " + dir + "/after; printf " +
        kAfterSaved + "; sleep 60");
  }
  static constexpr const char* kAfterSaved = "AFTER-SAVED";
  testing::TempDir dir_;
};

TEST_F(TerminalTmuxTest, DrawsTheBoxTakesTheKeyAndGivesTheScreenBack) {
  testing::TmuxSession session(Command(""));
  ASSERT_TRUE(session.WaitFor("Press any key")) << session.Capture();
  const auto lines = session.Lines();
  ASSERT_GE(lines.size(), 15u);
  EXPECT_EQ(lines[7], std::string(19, ' ') + "\xE2\x95\x94" + [] {
    std::string bar;
    for (int i = 0; i < 39; ++i) bar += "\xE2\x95\x90";
    return bar;
  }() + "\xE2\x95\x97");
  EXPECT_EQ(lines[9], std::string(19, ' ') + "\xE2\x95\x91  Glyphs \xE2\x98\xBA\xE2\x99\xA5"
            "\xE2\x99\xAB \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88 \xC3\xA9t\xC3\xA9" +
            std::string(18, ' ') + "\xE2\x95\x91");
  EXPECT_EQ(lines[0], "") << "the alternate screen hides the shell's line";
  const std::string coloured = session.Capture(true);
  EXPECT_NE(coloured.find("\x1B[97m\x1B[44m\xE2\x95\x94"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1B[5m\x1B[93mPress any key"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1B[90m\x1B[40m  "), std::string::npos) << "shadow";
  EXPECT_FALSE(session.CursorVisible());

  session.SendKeys("F1");
  ASSERT_TRUE(session.WaitFor(kAfterSaved)) << session.Capture();
  const auto after = session.Lines();
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[0], "SHELL-BEFORE");
  EXPECT_EQ(after[1], "key=-59");
  EXPECT_EQ(after[2], "status=0");
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(testing::ReadFile(dir_.Path("after")), testing::ReadFile(dir_.Path("before")));
}

TEST_F(TerminalTmuxTest, NormalEndKeepsTheFinalGridOnTheNormalScreen) {
  testing::TmuxSession session(Command("keep"));
  ASSERT_TRUE(session.WaitFor("Press any key")) << session.Capture();
  session.SendKeys("Enter");
  ASSERT_TRUE(session.WaitFor(kAfterSaved)) << session.Capture();
  const auto lines = session.Lines();
  // The grid's 25 rows were printed after the shell's line (the first four scrolled out),
  // then the key line just below them.
  ASSERT_GE(lines.size(), 24u) << session.Capture();
  EXPECT_EQ(lines[22], "key=13");
  EXPECT_EQ(lines[23], "status=0");
  EXPECT_EQ(lines[8].substr(0, 37), std::string(19, ' ') + "\xE2\x95\x91  Press any key")
      << session.Capture(true);
  EXPECT_NE(session.Capture(true).find("\x1B[5m\x1B[93mPress any key"), std::string::npos);
  EXPECT_TRUE(session.CursorVisible());
}

TEST_F(TerminalTmuxTest, EndingSignalWhileWaitingRestoresTheTerminal) {
  struct Case {
    int sig;
    const char* status;
    bool keepsScreen;  // the screen as it stood is printed into the normal screen
  };
  static const Case kCases[] = {
      {SIGTERM, "status=143", true}, {SIGINT, "status=130", true},
      {SIGHUP, "status=129", false}, {SIGQUIT, "status=131", false},
      {SIGSEGV, "status=139", false},
  };
  for (const Case& c : kCases) {
    const std::string temp = dir_.Path("copy.tmp");
    testing::TmuxSession session(Command("pid=" + dir_.Path("pid") + " temp=" + temp));
    ASSERT_TRUE(session.WaitFor("Press any key")) << c.status << session.Capture();
    // The demo writes its pid after the box is shown, and the file it registers before.
    const std::string pidFile = dir_.Path("pid");
    ASSERT_TRUE(testing::WaitUntil([&] {
      const std::string pid = testing::ReadFile(pidFile);
      return !pid.empty() && pid.back() == '\n';
    })) << c.status;
    ASSERT_TRUE(testing::Exists(temp)) << c.status;
    const int pid = std::stoi(testing::ReadFile(pidFile));
    ASSERT_GT(pid, 1) << c.status;
    ASSERT_EQ(::kill(pid, c.sig), 0) << c.status;
    ASSERT_TRUE(session.WaitFor(kAfterSaved)) << c.status << session.Capture();
    EXPECT_NE(session.Capture().find(c.status), std::string::npos) << session.Capture();
    const auto lines = session.Lines();
    ASSERT_GE(lines.size(), 2u) << c.status;
    if (c.keepsScreen) {
      // As at a normal end: the grid's 25 rows printed after the shell's line (which
      // scrolled out with the grid's first row), then what the shell said.
      ASSERT_GE(lines.size(), 24u) << c.status << session.Capture();
      int boxLine = -1, statusLine = -1;
      for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (lines[i].rfind(std::string(19, ' ') + "\xE2\x95\x91  Press any key", 0) == 0) {
          boxLine = i;
        }
        if (lines[i] == c.status) statusLine = i;
      }
      EXPECT_EQ(lines[0], "") << c.status << session.Capture();
      EXPECT_GE(boxLine, 8) << c.status << session.Capture();
      // The grid's last 15 rows below the box's text row, then the status (after the
      // shell's "Terminated" for SIGTERM).
      EXPECT_EQ(statusLine, boxLine + (c.sig == SIGTERM ? 15 : 14))
          << c.status << session.Capture();
    } else {
      EXPECT_EQ(lines[0], "SHELL-BEFORE") << c.status;
    }
    EXPECT_TRUE(session.CursorVisible()) << c.status;
    EXPECT_FALSE(testing::Exists(temp)) << c.status << ": the registered file is removed";
    EXPECT_EQ(testing::ReadFile(dir_.Path("after")), testing::ReadFile(dir_.Path("before")))
        << c.status;
    std::remove(dir_.Path("pid").c_str());
  }
}

TEST_F(TerminalTmuxTest, CtrlZGivesTheShellItsScreenAndFgRepaints) {
  // An interactive shell with job control, as a user has it.
  testing::TmuxSession session("env PS1='$ ' bash --norc --noprofile -i");
  ASSERT_TRUE(session.WaitFor("$")) << session.Capture();
  session.SendText("stty -g > " + dir_.Path("before") + "; LANG=C.UTF-8 " MERLOX_BIN_DIR
                   "/box_demo");
  session.SendKeys("Enter");
  ASSERT_TRUE(session.WaitFor("Press any key")) << session.Capture();

  session.SendKeys("C-z");
  ASSERT_TRUE(session.WaitFor("Stopped")) << session.Capture();
  EXPECT_EQ(session.Capture().find("Press any key"), std::string::npos);
  EXPECT_TRUE(session.CursorVisible());

  session.SendText("fg");
  session.SendKeys("Enter");
  ASSERT_TRUE(session.WaitFor("Press any key")) << session.Capture();
  EXPECT_EQ(session.Capture().find("Stopped"), std::string::npos) << "repainted whole";
  session.SendKeys("F1");
  ASSERT_TRUE(session.WaitFor("key=-59")) << session.Capture();
  session.SendText("stty -g > " + dir_.Path("after") + "; echo stty-sa\"\"ved");
  session.SendKeys("Enter");
  ASSERT_TRUE(session.WaitFor("stty-saved")) << session.Capture();
  EXPECT_EQ(testing::ReadFile(dir_.Path("after")), testing::ReadFile(dir_.Path("before")));
}

}  // namespace
}  // namespace merlox::host
