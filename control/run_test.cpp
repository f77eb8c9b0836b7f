#include "control/run.h"

#include <gtest/gtest.h>

#include "host/cp437.h"
#include "testing/memory_terminal.h"
#include "testing/scripted_printers.h"
#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

TEST(RunPartsTest, ColourSchemeByDisplayType) {
  const struct {
    int displayType;
    ColorScheme expected;
  } cases[] = {
      {7, {0x5E, 0x3F, 0x30, 0x50, 0x07, 0x0E, 0x4F}},
      {3, {0x5E, 0x3F, 0x30, 0x50, 0x07, 0x0E, 0x4F}},
      {1, {0x70, 0x70, 0x70, 0x70, 0x07, 0x07, 0x07}},
      {2, {0x70, 0x70, 0x70, 0x70, 0x07, 0x07, 0x07}},
  };
  for (const auto& c : cases) {
    ColorScheme s = ColorSchemeFor(c.displayType);
    const int got[] = {s.highlightColor, s.windowColor, s.labelColor, s.altLabelColor,
                       s.shadowColor, s.answerColor, s.alertColor};
    const ColorScheme& e = c.expected;
    const int want[] = {e.highlightColor, e.windowColor, e.labelColor, e.altLabelColor,
                        e.shadowColor, e.answerColor, e.alertColor};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], want[i]) << c.displayType << " role " << i;
  }
}


TEST(RunPartsTest, LinuxHelpFlagsAskForTheHelpScreen) {
  using Arguments = std::vector<std::string>;
  EXPECT_EQ(CommandArguments({"--help"}), Arguments{"/H"});
  EXPECT_EQ(CommandArguments({"-h", "A:"}), Arguments{"/H"});
  EXPECT_EQ(CommandArguments({"A:", "-h"}), (Arguments{"A:", "-h"}));
  EXPECT_EQ(CommandArguments({}), Arguments{});
}

// The row (from 1) of a screen, trailing blanks cut.
std::string ScreenRow(const std::vector<host::Cell>& screen, int row) {
  std::string text;
  for (int c = 0; c < 80; ++c) {
    const int code = host::Cp437FromGlyph(screen[(row - 1) * 80 + c].ch);
    text += code < 0 ? '?' : static_cast<char>(code);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The run over the in-memory terminal and the real file system; the program is the test
// binary, beside which the build puts MX.HLP.
TEST(RunTest, EveryEndOfTheRun) {
  testing::TempDir dir;
  testing::MakeDir(dir.Path("SRC"));
  testing::WriteFile(dir.Path("SRC/A.TXT"), "a");
  testing::MakeDir(dir.Path("OUT"));
  const std::string same = "File cannot be copied onto itself - Source same as Destination";
  const char kHelp[] = "help";
  const char kNormal[] = "normal end";
  const struct Case {
    std::vector<std::string> args;
    std::optional<std::string> mx;
    std::vector<int> keys;  // answers to the confirmation window
    std::string outcome;    // kHelp, kNormal, or the message box's text row
    int status;             // what Run returns, the exit status
  } cases[] = {
      {{}, std::nullopt, {}, kHelp, 0},
      {{}, "  ", {}, kHelp, 0},
      {{"--help"}, std::nullopt, {}, kHelp, 0},
      {{"-h"}, std::nullopt, {}, kHelp, 0},
      {{"src\\*.*/h"}, std::nullopt, {}, kHelp, 0},
      {{"src\\*.*", "/x"}, std::nullopt, {}, "Invalid parameter - X", 2},
      {{"src\\*.*", "out", "/l@"}, std::nullopt, {}, "Invalid filename -", 2},
      {{"x", "x", "/q"}, std::nullopt, {}, same, 2},
      {{"*.*"}, std::nullopt, {}, same, 2},
      {{"src\\*.*", "Q:"}, std::nullopt, {}, "Invalid drive spec", 2},
      {{"src\\*.*", "out", "/v"}, std::nullopt, {}, kNormal, 0},
      {{}, " SRC\\*.* OUT", {'N'}, kHelp, 0},
      {{}, " SRC\\*.* OUT", {27}, kHelp, 0},
      {{}, "src\\*.* out /v", {13}, kNormal, 0},
      {{}, "src\\*.* out /z", {'Y'}, "Invalid parameter - Z", 2},
  };
  // The screen at the first wait for a key that no test scripted.
  std::vector<host::Cell> atWait;
  for (const Case& c : cases) {
    std::string label = c.args.empty() ? "MX=" + c.mx.value_or("") : c.args[0];
    host::MemoryTerminal terminal;
    host::ManualClock clock;
    host::MemorySpeaker speaker(&clock);
    Console console{&terminal, &speaker, &clock, {}};
    testing::DosWorld world({{'C', {"/", {}}}}, dir.path());
    terminal.PushKeys(c.keys);
    atWait.clear();
    terminal.OnWait([&atWait](host::MemoryTerminal& t) { atWait.assign(t.Grid(), t.Grid() + 2000); });
    host::ScriptedPrinters printers;
    const int status = merlox::Run(console, world.dos, printers, RunInput{c.args, c.mx});
    EXPECT_EQ(status, c.status) << label;
    if (c.outcome == kNormal) {
      EXPECT_TRUE(atWait.empty()) << label;
      EXPECT_TRUE(terminal.cursorVisible()) << label;
      EXPECT_EQ(terminal.cursorRow(), 25) << label;
      EXPECT_EQ(terminal.cursorCol(), 1) << label;
      // The copy run was reached with the resolved paths.
      EXPECT_EQ(testing::ReadFile(dir.Path("OUT/A.TXT")), "a") << label;
      testing::Shell("rm -f " + dir.Path("OUT") + "/*");
      continue;
    }
    ASSERT_EQ(atWait.size(), 2000u) << label;
    EXPECT_FALSE(terminal.cursorVisible()) << label;
    if (c.outcome == kHelp) {
      EXPECT_EQ(atWait[0].ch, U'\u2554') << label;  // the help screen's frame
      EXPECT_NE(ScreenRow(atWait, 1).find("MERLOX  Tandro 2.02"), std::string::npos) << label;
    } else {
      EXPECT_NE(ScreenRow(atWait, 11).find(c.outcome), std::string::npos) << label << ": " << ScreenRow(atWait, 11);
      EXPECT_NE(ScreenRow(atWait, 13).find(" Press a key "), std::string::npos) << label;
    }
    // Every early end leaves the screen as the program found it.
    EXPECT_EQ(host::RowText(terminal, 11), std::string(80, ' ')) << label;
  }
}

// A copy that reads back other than its source (a medium that does not keep what it was
// given) is a verification that failed: the run goes through and ends with status 1.
TEST(RunTest, AFailedVerificationEndsWithStatusOne) {
  testing::TempDir dir;
  testing::MakeDir(dir.Path("SRC"));
  testing::MakeDir(dir.Path("OUT"));
  testing::WriteFile(dir.Path("SRC/A.TXT"), "alpha");
  for (bool spoilt : {false, true}) {
    host::MemoryTerminal terminal;
    host::ManualClock clock;
    host::MemorySpeaker speaker(&clock);
    Console console{&terminal, &speaker, &clock, {}};
    testing::DosWorld world({{'C', {"/", {}}}}, dir.path());
    // The copy has its name only once it is complete: a read after that is the
    // verification's, and the copy is changed under it.
    bool changed = false;
    world.fs.beforeRead = [&](const std::string&) {
      if (!spoilt || changed || !testing::Exists(dir.Path("OUT/A.TXT"))) return;
      changed = true;
      testing::WriteFile(dir.Path("OUT/A.TXT"), "alphA");
    };
    host::ScriptedPrinters printers;
    const int status =
        merlox::Run(console, world.dos, printers, RunInput{{"src\\*.*", "out", "/v"}, {}});
    EXPECT_EQ(changed, spoilt);
    EXPECT_EQ(status, spoilt ? 1 : 0) << spoilt;
    testing::Shell("rm -f " + dir.Path("OUT") + "/*");
  }
}

}  // namespace
}  // namespace merlox
