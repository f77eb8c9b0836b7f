// The program started with terminal descriptions that cannot be read: it runs as for a
// terminal without a description.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

TEST(TerminalDescriptionEndToEnd, AnEntryThatCannotBeReadCountsAsAbsent) {
  testing::TempDir dir;
  // In each folder the entry of the terminal is a directory.
  for (const char* entry : {"terminfo/m/mx-test-term", "home/.terminfo/m/mx-test-term",
                            "terminfo/v/vt100"}) {
    ASSERT_EQ(testing::Shell("mkdir -p " + testing::ShellQuote(dir.Path(entry))), 0);
  }
  static const struct {
    const char* what;
    std::map<std::string, std::string> env;
    int windowAttr;
  } kCases[] = {
      // No entry at all: a named terminal that is not "dumb" has colours.
      {"TERMINFO", {{"TERM", "mx-test-term"}, {"TERMINFO", "terminfo"}}, 0x3F},
      {"~/.terminfo", {{"TERM", "mx-test-term"}, {"HOME", "home"}}, 0x3F},
      // The next folder's entry counts: vt100 has no colours.
      {"TERMINFO before the system's", {{"TERM", "vt100"}, {"TERMINFO", "terminfo"}}, 0x70},
  };
  for (const auto& c : kCases) {
    testing::MerloxStart start;
    start.env = c.env;
    for (auto& [name, value] : start.env) {
      if (name != "TERM") value = dir.Path(value);
    }
    start.env["MX"] = "a:*.* b:";
    start.after = "printf 'AFTER-MARK\\n'";
    testing::MerloxRun run(start);
    ASSERT_TRUE(run.WaitFor("VARIABLES")) << c.what << "\n" << run.session().Capture();
    EXPECT_EQ(run.Cells(11)[29].attr, c.windowAttr) << c.what;
    run.Press("Escape");  // declined: the help screen
    ASSERT_TRUE(run.WaitFor("\xE2\x95\x94\xE2\x95\x90", 15)) << c.what;
    run.Press("x");
    ASSERT_TRUE(run.WaitFor("AFTER-MARK", 15)) << c.what;
    ASSERT_TRUE(run.WaitForExit(15)) << c.what;
    EXPECT_EQ(run.ExitStatus(), 0) << c.what;
  }
}

}  // namespace
}  // namespace merlox
