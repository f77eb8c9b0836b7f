// The real program in a real terminal: started in tmux, answered with keys, read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::MerloxRun;
using testing::MerloxStart;

const char kAfterMark[] = "AFTER-MARK";

// The program with a shell line before it and one after it, so that the terminal can be
// read as the program left it.
MerloxStart Start(std::vector<std::string> args = {},
                  std::map<std::string, std::string> env = {}) {
  MerloxStart start;
  start.args = std::move(args);
  start.env = std::move(env);
  start.before = "printf 'SHELL-MARK\\n'";
  start.after = "printf 'AFTER-MARK\\n'";
  return start;
}

// The help screen is up once its top-left corner, drawn last, is shown; keys typed
// before that are discarded.
bool WaitForHelpScreen(MerloxRun& run) { return run.WaitFor("\xE2\x95\x94\xE2\x95\x90", 15); }

// A key, then the end of the run with `status`, the terminal given back with the cursor
// shown, and the shell's screen as it was, with the `lines` the run left on standard
// error after it.
void ExpectKeyEndsTheRun(MerloxRun& run, const std::string& key = "x", int status = 0,
                         const std::vector<std::string>& lines = {}) {
  run.Press(key);
  ASSERT_TRUE(run.WaitFor(kAfterMark, 15)) << run.session().Capture();
  EXPECT_TRUE(run.session().CursorVisible());
  EXPECT_EQ(run.Row(1), "SHELL-MARK");
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(run.Row(2 + static_cast<int>(i)), lines[i]) << run.session().Capture();
  }
  EXPECT_EQ(run.Row(2 + static_cast<int>(lines.size())), kAfterMark);
  ASSERT_TRUE(run.WaitForExit(15));
  EXPECT_EQ(run.ExitStatus(), status);
}

TEST(MerloxEndToEnd, WithoutItsHelpFileTheProgramSaysSoAndEnds) {
  testing::TempDir dir;
  ASSERT_EQ(testing::Shell("cp " + testing::MerloxBinary() + " " + dir.Path("merlox")), 0);
  MerloxStart start = Start({"A:", "B:", "/V"});
  start.binary = dir.Path("merlox");
  MerloxRun run(start);
  ASSERT_TRUE(run.WaitFor("Help file not found")) << run.session().Capture();
  // " Help file not found " (21 characters): frame columns 27 to 51, the prompt from 32.
  EXPECT_EQ(run.Row(11).substr(26), "\xE2\x94\x82  Help file not found  \xE2\x94\x82");
  EXPECT_EQ(run.Row(13).substr(0, 41), std::string(26, ' ') + "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80");
  std::vector<testing::ScreenCell> cells = run.Cells(11);
  EXPECT_EQ(cells[27].attr, 0x4F);          // the text, bright white on red
  EXPECT_EQ(cells[51].attr, 0x07);          // the shadow
  EXPECT_EQ(run.Cells(13)[31].attr, 0xCF);  // the prompt blinks
  EXPECT_EQ(run.Row(13).find(" Press a key "), 26u + 5 * 3);  // three-byte glyphs before it
  // The box's line stays in the terminal, as a run without one writes it.
  ExpectKeyEndsTheRun(run, "x", 1,
                      {"merlox: Help file not found - " + testing::DosPath(dir.Path("MX.HLP"))});
}

TEST(MerloxEndToEnd, NoArgumentsShowTheHelpScreenAndAKeyGivesTheShellBack) {
  MerloxRun run(Start());
  ASSERT_TRUE(WaitForHelpScreen(run)) << run.session().Capture();
  EXPECT_EQ(run.Row(1).substr(0, 6), "\xE2\x95\x94\xE2\x95\x90");  // the double frame
  EXPECT_NE(run.Row(1).find(" MERLOX  Tandro 2.02 "), std::string::npos);
  EXPECT_EQ(run.Cells(1)[0].attr, 0x1F);
  EXPECT_FALSE(run.session().CursorVisible());
  ExpectKeyEndsTheRun(run);
  EXPECT_EQ(run.session().Capture().find("Tandro"), std::string::npos);
}

TEST(MerloxEndToEnd, HelpFlagsShowTheHelpScreenAndVersionPrintsOneLine) {
  for (const char* flag : {"--help", "-h"}) {
    MerloxRun run(Start({flag}));
    ASSERT_TRUE(WaitForHelpScreen(run)) << flag;
    ExpectKeyEndsTheRun(run);
  }
  MerloxRun run(Start({"--version"}));
  ASSERT_TRUE(run.WaitFor(kAfterMark));
  EXPECT_EQ(run.Row(1), "SHELL-MARK");
  EXPECT_EQ(run.Row(2), "merlox (Tandro 2.02)");
  EXPECT_EQ(run.Row(3), kAfterMark);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitStatus(), 0);
}

TEST(MerloxEndToEnd, TheValueOfMxIsConfirmedFirst) {
  // N: the help screen instead.
  {
    MerloxRun run(Start({}, {{"MX", " a:*.* b:"}}));
    ASSERT_TRUE(run.WaitFor("VARIABLES")) << run.session().Capture();
    // L = "  MERLOX  A:*.* B:  " (20): window columns 28 to 51, the line from column 30.
    EXPECT_EQ(run.Row(11).substr(27), "\xE2\x94\x82   MERLOX  A:*.* B:   \xE2\x94\x82");
    EXPECT_EQ(run.Row(17).substr(12, 59),
              "Do you wish to use the environment variables shown above? Y");
    EXPECT_EQ(run.Cells(11)[29].attr, 0x3F);
    EXPECT_EQ(run.Cells(17)[10].attr, 0x4F);
    EXPECT_EQ(run.Cells(17)[68].attr, 0x0E);
    run.Press("n");
    ASSERT_TRUE(WaitForHelpScreen(run));
    ExpectKeyEndsTheRun(run);
  }
  // Enter: the value is the command text and the run goes on to its normal end.
  {
    testing::TempDir dir;
    testing::MakeDir(dir.Path("src"));
    testing::MakeDir(dir.Path("out"));
    testing::WriteFile(dir.Path("src/one.txt"), "one");
    MerloxStart start = Start({}, {{"MX", "src\\*.* out /v"}});
    start.workingDir = dir.path();
    MerloxRun run(start);
    ASSERT_TRUE(run.WaitFor("VARIABLES"));
    run.Press("F1");  // no answer: the question waits
    run.Press("Enter");
    // The normal end prints the final grid into the shell's screen, the cursor below it.
    ASSERT_TRUE(run.WaitFor(kAfterMark, 15)) << run.session().Capture();
    EXPECT_TRUE(run.session().CursorVisible());
    // The grid's 25 rows pushed the shell's line up and away.
    int afterRow = 0;
    for (int row = 1; row <= 25; ++row) {
      if (run.Row(row) == kAfterMark) afterRow = row;
    }
    EXPECT_GE(afterRow, 24);
    EXPECT_EQ(run.session().Capture().find("SHELL-MARK"), std::string::npos);
    EXPECT_EQ(testing::ReadFile(dir.Path("out/one.txt")), "one");
    EXPECT_EQ(run.session().Capture().find("Press any key"), std::string::npos);
    ASSERT_TRUE(run.WaitForExit(15));
    EXPECT_EQ(run.ExitStatus(), 0);
  }
}

TEST(MerloxEndToEnd, AnInvalidOptionIsRefusedInItsMessageBox) {
  testing::TempDir dir;
  testing::MakeDir(dir.Path("a"));
  testing::MakeDir(dir.Path("b"));
  MerloxRun run(Start({"a:*.*", "b:\\", "/v", "/x"},
                      {{"MERLOX_DRIVE_A", dir.Path("a")}, {"MERLOX_DRIVE_B", dir.Path("b")}}));
  ASSERT_TRUE(run.WaitFor("Invalid parameter - X")) << run.session().Capture();
  ExpectKeyEndsTheRun(run, "Enter", 2);
}

TEST(MerloxEndToEnd, ControlAndHighBytesAreShownAsGlyphsInTheirCells) {
  MerloxRun run(Start({}, {{"MX", "a:\x1b[2J\x07\xe9 b:"}}));
  ASSERT_TRUE(run.WaitFor("VARIABLES")) << run.session().Capture();
  // L = "  MERLOX A:" ESC "[2J" BEL "\xE9 B:  " (22): x = 28, window columns 27 to 52.
  EXPECT_EQ(run.Row(11).substr(26),
            "\xE2\x94\x82   MERLOX A:\xE2\x86\x90[2J\xE2\x80\xA2\xCE\x98 B:   \xE2\x94\x82");
  EXPECT_EQ(run.Row(10).substr(26, 3), "\xE2\x94\x82");
  EXPECT_EQ(run.Row(12).substr(26, 3), "\xE2\x94\x82");
  EXPECT_EQ(run.Row(1), "");  // nothing was cleared or moved by the bytes
  run.Press("Escape");
  ASSERT_TRUE(WaitForHelpScreen(run));
  ExpectKeyEndsTheRun(run);
}

TEST(MerloxEndToEnd, ArgumentsKeepTheirSpaces) {
  testing::TempDir dir;
  testing::MakeDir(dir.Path("OLD REPORTS"));
  testing::MakeDir(dir.Path("2024 BACKUP"));
  testing::WriteFile(dir.Path("OLD REPORTS/q1 report.txt"), "first quarter");
  testing::WriteFile(dir.Path("OLD REPORTS/q2.txt"), "second quarter");
  const std::string base = testing::DosPath(dir.path());
  MerloxStart start = Start({base + "\\OLD REPORTS\\*.*", base + "\\2024 backup", "/v",
                             "/L@Nightly.log"});
  start.workingDir = dir.path();
  MerloxRun run(start);
  ASSERT_TRUE(run.WaitFor(kAfterMark, 20)) << run.session().Capture();
  ASSERT_TRUE(run.WaitForExit(15));
  EXPECT_EQ(run.ExitStatus(), 0);
  EXPECT_EQ(testing::ListDir(dir.Path("2024 BACKUP")), "q1 report.txt q2.txt");
  EXPECT_EQ(testing::ReadFile(dir.Path("2024 BACKUP/q1 report.txt")), "first quarter");
  // The log, named in the case typed, shows the arguments joined by single spaces,
  // upper-cased.
  const std::string upperBase = host::AsciiUpperCase(base);
  EXPECT_EQ(testing::ListDir(dir.path()), "2024 BACKUP Nightly.log OLD REPORTS");
  const std::string log = testing::ReadFile(dir.Path("Nightly.log"));
  EXPECT_NE(log.find("    Command Line - " + upperBase + "\\OLD REPORTS\\*.* " + upperBase +
                     "\\2024 BACKUP /V /L@NIGHTLY.LOG\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Copying " + upperBase + "\\OLD REPORTS\\q1 report.txt to " + upperBase +
                     "\\2024 BACKUP\\q1 report.txt\r\n"),
            std::string::npos)
      << log;
}

// The help's source with every line's trailing blanks cut: what the help prints.
std::string HelpSourceText() {
  std::string source = testing::ReadFile(std::string(MERLOX_SOURCE_DIR) + "/help/mx_help.txt");
  std::string text, line;
  for (char c : source) {
    if (c != '\n') {
      line += c;
      continue;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
    line.clear();
  }
  return text;
}

TEST(MerloxEndToEnd, WithoutATerminalTheHelpIsPrintedAsText) {
  const std::string help = HelpSourceText();
  ASSERT_EQ(std::count(help.begin(), help.end(), '\n'), 25);
  const std::vector<std::string> requests[] = {
      {}, {"--help"}, {"-h"}, {"/H"}, {"/?"}, {"a:*.*/h"}, {"*.*", "?"}};
  for (const std::vector<std::string>& args : requests) {
    MerloxStart start;
    start.args = args;
    testing::HeadlessResult result = testing::RunHeadless(start);
    const std::string label = args.empty() ? "(none)" : args[0];
    EXPECT_EQ(result.status, 0) << label;
    EXPECT_EQ(result.out, help) << label;
    EXPECT_EQ(result.err, "") << label;
  }
}

// The program's own files are found by its host path: drive C mapped to a directory that
// does not hold the program loses neither the help nor a copy run.
TEST(MerloxEndToEnd, TheHelpIsFoundWhereverDriveCPoints) {
  testing::TempDir empty;
  testing::TempDir data;
  testing::MakeDir(data.Path("src"));
  testing::MakeDir(data.Path("out"));
  testing::WriteFile(data.Path("src/a.txt"), "copied");
  MerloxStart start;
  start.env = {{"MERLOX_DRIVE_C", empty.path()}, {"MERLOX_DRIVE_D", data.path()}};
  start.args = {"--help"};
  testing::HeadlessResult help = testing::RunHeadless(start);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, HelpSourceText());
  EXPECT_EQ(help.err, "");

  start.args = {"D:\\src\\*.*", "D:\\out"};
  testing::HeadlessResult copy = testing::RunHeadless(start);
  EXPECT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(copy.err, "");
  EXPECT_EQ(testing::ReadFile(data.Path("out/a.txt")), "copied");
}

TEST(MerloxEndToEnd, HelpIntoAPipeAtATerminalWaitsForNoKey) {
  // The keyboard is the terminal, standard output a pipe. The terminal is wider than the
  // help's lines, so that none of them wraps.
  testing::TmuxSession session(testing::ShellQuote(testing::MerloxBinary()) +
                                   " --help | head -n 3; echo \"status $?\"",
                               "/tmp", 100, 25);
  ASSERT_TRUE(session.WaitFor("status 0")) << session.Capture();
  std::vector<std::string> lines = session.Lines();
  ASSERT_GE(lines.size(), 4u);
  const std::string help = HelpSourceText();
  size_t at = 0;
  for (int row = 0; row < 3; ++row) {
    const size_t end = help.find('\n', at);
    EXPECT_EQ(lines[row], help.substr(at, end - at)) << row;
    at = end + 1;
  }
  EXPECT_EQ(lines[3], "status 0");
}

}  // namespace
}  // namespace merlox
