// An installation made by cmake --install into a fresh prefix: the programs, the help
// file beside them and under share/merlox/, and the manual page.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <regex>
#include <string>

#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::ShellQuote;

// A fresh installation for each test.
class InstallTest : public ::testing::Test {
 protected:
  // Installs the finished build tree into this test's own prefix. The ASSERT in SetUp keeps the
  // test body from running when the install fails, and only standard output is discarded, so what
  // cmake writes to standard error stays visible.
  void SetUp() override {
    ASSERT_EQ(testing::Shell(ShellQuote(MERLOX_CMAKE_COMMAND) + " --install " +
                             ShellQuote(MERLOX_BUILD_DIR) + " --prefix " +
                             ShellQuote(prefix_.path()) + " >/dev/null"),
              0)
        << "cmake --install failed";
  }
  std::string Installed(const std::string& relative) const { return prefix_.Path(relative); }

  // Built with the fixture, before SetUp needs its path. Each test has its own fixture object, so
  // a test may remove installed files without disturbing another.
  testing::TempDir prefix_;
};

// The manual page's source with the roff escapes of its text undone.
std::string ManualText(const std::string& path) {
  std::string text = testing::ReadFile(path);
  // The order matters: "\e" undone first would turn "\e-" into "\-", which the other pass would
  // then shorten to "-", losing the backslash.
  const std::pair<std::string, std::string> escapes[] = {{"\\-", "-"}, {"\\e", "\\"}};
  for (const auto& [from, to] : escapes) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
      // Steps past the replacement, so that the text just put in is not matched again: "\ee"
      // becomes "\e" and stays so.
      at += to.size();
    }
  }
  return text;
}

// True when `name` stands in `text` as a whole word: not followed by a letter or digit.
bool HasToken(const std::string& text, const std::string& name) {
  // A hit inside a longer name does not end the search: for "/L" the text "/LN, /L" fails at the
  // first hit and succeeds at the second.
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const size_t next = at + name.size();
    if (next == text.size() || !std::isalnum(static_cast<unsigned char>(text[next]))) return true;
  }
  return false;
}

TEST_F(InstallTest, PutsEveryFileInItsPlace) {
  for (const char* file : {"bin/merlox", "bin/merlox286", "bin/MX.HLP", "share/merlox/MX.HLP",
                           "share/man/man1/merlox.1"}) {
    EXPECT_TRUE(testing::Exists(Installed(file))) << file;
  }
  const std::string image = testing::ReadFile(std::string(MERLOX_BIN_DIR) + "/MX.HLP");
  // Checked before the comparisons, so that two empty or equally truncated files cannot pass as
  // equal.
  ASSERT_EQ(image.size(), 4007u);
  EXPECT_TRUE(testing::ReadFile(Installed("bin/MX.HLP")) == image);
  EXPECT_TRUE(testing::ReadFile(Installed("share/merlox/MX.HLP")) == image);
}

TEST_F(InstallTest, TheProgramFindsItsHelpInTheSharedDirectory) {
  // Leaves only the shared copy for the programs to find.
  std::remove(Installed("bin/MX.HLP").c_str());
  // The help, printed: found in ../share/merlox/ from bin/.
  for (const char* name : {"merlox", "merlox286"}) {
    testing::MerloxStart start;
    start.binary = Installed(std::string("bin/") + name);
    start.args = {"--help"};
    testing::HeadlessResult help = testing::RunHeadless(start);
    EXPECT_EQ(help.status, 0) << name << help.err;
    // The three bytes are one character in UTF-8, the double-line corner that opens the frame.
    EXPECT_EQ(help.out.substr(0, 3), "\xE2\x95\x94") << name;
    EXPECT_NE(help.out.find("MERLOX  Tandro 2.02"), std::string::npos) << name;
  }
  // A copy run.
  testing::TempDir dir;
  testing::MakeDir(dir.Path("src"));
  testing::MakeDir(dir.Path("out"));
  testing::WriteFile(dir.Path("src/one.txt"), "one");
  testing::MerloxStart start;
  start.binary = Installed("bin/merlox");
  start.workingDir = dir.path();
  // None of these has a "/" after its first character, so LooksLikeHostPath leaves them as typed.
  start.args = {"src\\*.*", "out", "/v"};
  testing::HeadlessResult run = testing::RunHeadless(start);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::ReadFile(dir.Path("out/one.txt")), "one");
  // With neither copy the program says so and does nothing else.
  std::remove(Installed("share/merlox/MX.HLP").c_str());
  // A new file, since out/ already holds one.txt from the first run; only two.txt can show whether
  // this run copied anything.
  testing::WriteFile(dir.Path("src/two.txt"), "two");
  run = testing::RunHeadless(start);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "merlox: Help file not found - " + testing::DosPath(Installed("bin")) + "\\MX.HLP\n");
  EXPECT_FALSE(testing::Exists(dir.Path("out/two.txt")));
}

TEST_F(InstallTest, TheManualPageRendersAndNamesWhatTheHelpNames) {
  const std::string page = Installed("share/man/man1/merlox.1");
  const std::string text = ManualText(page);
  EXPECT_EQ(text.substr(0, text.find('\n', text.find(".TH"))).substr(text.find(".TH")),
            ".TH MERLOX 1 \"2026\" \"Tandro 2.02\" \"User Commands\"");
  for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS",
                              ".SH ENVIRONMENT", ".SH FILES", ".SH EXIT STATUS"}) {
    EXPECT_NE(text.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  }
  // Every option and setting of the help screen.
  for (const char* name : {"/V", "/U", "/O", "/1", "/9", "/M", "/MQ", "/ALL", "/SV", "/L",
                           "/LN", "/L@", "/P", "/P2", "/P3", "/R", "/H", "/?", "--help", "-h",
                           "--version", ".B MX\n", "MERLOX_DRIVE_", "_SIZE", "MERLOX_LPT1",
                           "NO_COLOR", "MX.HLP", "MX.LOG", "merlox286", "128"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name;
  }
  // And every option the help's source names, as the help screen shows it.
  const std::string help =
      testing::ReadFile(std::string(MERLOX_SOURCE_DIR) + "/help/mx_help.txt");
  const std::regex option("(^|[ ,(])(/[A-Z][A-Z]*[0-9]?)");
  int options = 0;
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
    const std::string name = (*it)[2];
    EXPECT_TRUE(HasToken(text, name)) << name;
    ++options;
  }
  EXPECT_GE(options, 16);
  if (testing::Shell("command -v man >/dev/null 2>&1") != 0) return;
  testing::TempDir out;
  ASSERT_EQ(testing::Shell("MANWIDTH=80 man -l " + ShellQuote(page) + " >" +
                           ShellQuote(out.Path("page")) + " 2>" + ShellQuote(out.Path("err"))),
            0);
  const std::string rendered = testing::ReadFile(out.Path("page"));
  EXPECT_EQ(testing::ReadFile(out.Path("err")), "");
  EXPECT_NE(rendered.find("EXIT STATUS"), std::string::npos) << rendered;
  EXPECT_NE(rendered.find("       128+n  The run was ended by signal n."), std::string::npos)
      << rendered;
  // No macro is left unread ("MX.SHA256" in the text is no macro).
  EXPECT_FALSE(std::regex_search(rendered, std::regex("(^|\n) *\\.SH ")));
}

}  // namespace
}  // namespace merlox
