// What a newcomer types, end to end without a terminal: the habits of other programs
// ("-v", "/tmp", a destination not made yet, a log under the home directory) against the
// exit status, the whole of standard error and what the run wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ascii.h"
#include "testing/dos_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;
using testing::MakeDir;
using testing::ReadFile;
using testing::WriteFile;

// A home directory per case, the working directory of the run: Documents/ with two
// files, an empty backup/, logs/, and a file whose name begins with "-". In a case "~"
// stands for the home directory where the shell expands it (at the beginning of an
// argument), "$DOS" for its drive path upper-cased, "$CWD" for it as the working
// directory's, "$TOP" for the first directory of its path as the option element it gives.
struct Home {
  testing::TempDir dir;
  Home() {
    MakeDir(dir.Path("Documents"));
    MakeDir(dir.Path("backup"));
    MakeDir(dir.Path("logs"));
    WriteFile(dir.Path("Documents/a.txt"), "alpha");
    WriteFile(dir.Path("Documents/B.TXT"), "beta");
    WriteFile(dir.Path("-notes.txt"), "notes");
  }
  std::string Expand(const std::string& text) const {
    const std::string top = dir.path().substr(1, dir.path().find('/', 1) - 1);
    std::string expanded = !text.empty() && text[0] == '~' ? dir.path() + text.substr(1) : text;
    return testing::Substitute(expanded, {{"$DOS", host::AsciiUpperCase(DosPath(dir.path()))},
                                          {"$CWD", DosPath(dir.path())},
                                          {"$HOME", dir.path()},
                                          {"$TOP", host::AsciiUpperCase(top)}});
  }
};

struct Case {
  std::string label;
  std::vector<std::string> args;
  int status;
  std::string err;
  std::string backup;  // the listing of backup/ afterwards
  std::string logs;    // the listing of logs/ afterwards
};

const std::string kOptionsHint =
    "merlox: options begin with '/': /V /M /R ... (merlox --help)\n";

const Case kCases[] = {
    {"a short option after the paths", {"~/Documents", "~/backup", "-v"}, 2,
     "merlox: Invalid parameter - -V\n" + kOptionsHint, "", ""},
    {"a long option after the paths", {"~/Documents", "~/backup", "--verify"}, 2,
     "merlox: Invalid parameter - --VERIFY\n" + kOptionsHint, "", ""},
    // The name too many is the destination, pushed out by the option: no wildcard hint.
    {"an option before the paths", {"-r", "~/Documents", "~/backup"}, 2,
     "merlox: Invalid parameter - $DOS\\BACKUP\n" + kOptionsHint, "", ""},
    {"an option in the destination's place", {"~/Documents", "-r"}, 1,
     "merlox: Path not found - $CWD\\-R\\\n" + kOptionsHint, "", ""},
    {"two options are told once", {"~/Documents", "~/backup", "-r", "-v"}, 2,
     "merlox: Invalid parameter - -R\n" + kOptionsHint, "", ""},
    {"a directory of the root is an option", {"~/Documents", "/tmp"}, 2,
     "merlox: Invalid parameter - TMP\nmerlox: for the directory write /tmp/\n", "", ""},
    {"a destination that does not exist yet", {"~/Documents", "~/new"}, 2,
     "merlox: Invalid parameter - $TOP\nmerlox: create it first: mkdir -p '$HOME/new'\n", "",
     ""},
    {"a relative destination that does not exist yet", {"~/Documents", "./new/"}, 2,
     "merlox: Invalid parameter - NEW\nmerlox: create it first: mkdir -p './new/'\n", "", ""},
    {"a destination whose name holds quotes", {"~/Documents", "~/it's \"new\""}, 2,
     "merlox: Invalid parameter - $TOP\n"
     "merlox: create it first: mkdir -p '$HOME/it'\\''s \"new\"'\n",
     "", ""},
    // A typing mistake further up gets no mkdir -p that would build a tree.
    {"a destination two levels below what exists", {"~/Documents", "~/new/deeper"}, 2,
     "merlox: Invalid parameter - $TOP\n"
     "merlox: '$HOME/new/deeper' names no existing file or directory; a '/' begins an option\n",
     "", ""},
    // "-notes.txt" is a file of the working directory, not an option; the destination is
    // read as options, and is left out: the working directory.
    {"a name that begins with a dash and exists", {"-notes.txt", "~/new"}, 2,
     "merlox: File cannot be copied onto itself - Source same as Destination\n"
     "merlox: create it first: mkdir -p '$HOME/new'\n",
     "", ""},
    {"a log under the home directory", {"~/Documents", "~/backup", "/L@~/logs/x.log"}, 0, "",
     "B.TXT a.txt", "x.log"},
    {"a log by its absolute host path", {"~/Documents", "~/backup", "/LN@$HOME/logs/y.log"}, 0,
     "", "B.TXT a.txt", "y.log"},
    {"a log by a relative host path", {"~/Documents", "~/backup", "/L@./logs/z.log"}, 0, "",
     "B.TXT a.txt", "z.log"},
    {"a log in a directory that does not exist yet",
     {"~/Documents", "~/backup", "/L@~/nologs/x.log"}, 2,
     "merlox: Invalid parameter - NOLOGS\nmerlox: create it first: mkdir -p '$HOME/nologs'\n",
     "", ""},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class NewcomerHints : public ::testing::TestWithParam<Case> {};

TEST_P(NewcomerHints, TypedCommandsGiveTheirStatusLinesAndFiles) {
  const Case& c = GetParam();
  Home home;
  testing::MerloxStart start;
  for (const std::string& arg : c.args) start.args.push_back(home.Expand(arg));
  start.workingDir = home.dir.path();
  start.env["HOME"] = home.dir.path();
  const testing::HeadlessResult result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, c.status) << c.label << "\n" << result.err;
  EXPECT_EQ(result.err, home.Expand(c.err)) << c.label;
  EXPECT_EQ(ListDir(home.dir.Path("backup")), c.backup) << c.label;
  EXPECT_EQ(ListDir(home.dir.Path("logs")), c.logs) << c.label;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return testing::TestNameOf(info.param.label);
}

INSTANTIATE_TEST_SUITE_P(Commands, NewcomerHints, ::testing::ValuesIn(kCases), CaseName);

// The log named by a host path is the file the run writes, with the case typed, and the
// command text shows the drive path that the program read.
TEST(NewcomerHintsLog, AHostPathLogIsWrittenAndShownAsItsDrivePath) {
  Home home;
  testing::MerloxStart start;
  start.args = {home.dir.Path("Documents/a.txt"), home.dir.Path("backup"), "/L@~/logs/Run.log"};
  start.workingDir = home.dir.path();
  start.env["HOME"] = home.dir.path();
  const testing::HeadlessResult result = testing::RunHeadless(start);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string upper = host::AsciiUpperCase(DosPath(home.dir.path()));
  const std::string log = ReadFile(home.dir.Path("logs/Run.log"));
  EXPECT_NE(log.find("    Command Line - " + upper + "\\DOCUMENTS\\A.TXT " + upper +
                     "\\BACKUP /L@" + upper + "\\LOGS\\RUN.LOG\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("          Copying " + upper + "\\DOCUMENTS\\a.txt to " + upper +
                     "\\BACKUP\\a.txt\r\n"),
            std::string::npos)
      << log;
}

// The command of the hint works as it is written, in a shell, whatever the name holds:
// after it the same command line copies.
TEST(NewcomerHintsCreate, TheHintsCommandMakesTheDestinationForTheSameCommand) {
  Home home;
  const std::string target = home.dir.Path("it's $HOME `true` new");
  testing::MerloxStart start;
  start.args = {home.dir.Path("Documents"), target};
  start.workingDir = home.dir.path();
  testing::HeadlessResult result = testing::RunHeadless(start);
  ASSERT_EQ(result.status, 2) << result.err;
  const std::string prefix = "merlox: create it first: ";
  const size_t at = result.err.find(prefix);
  ASSERT_NE(at, std::string::npos) << result.err;
  const std::string command = result.err.substr(at + prefix.size(),
                                                result.err.find('\n', at) - at - prefix.size());
  ASSERT_EQ(testing::Shell(command), 0) << command;
  EXPECT_TRUE(testing::Exists(target));
  result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ListDir(target), "B.TXT a.txt");
}

// At a terminal the refusal is a box; its hint comes on standard error once the screen
// is restored, where the terminal keeps it.
TEST(NewcomerHintsAtATerminal, TheHintIsLeftOnTheRestoredScreen) {
  Home home;
  testing::MerloxStart start;
  start.args = {home.dir.Path("Documents"), "/tmp"};
  start.workingDir = home.dir.path();
  testing::MerloxRun run(start);
  ASSERT_TRUE(run.WaitFor("Invalid parameter - TMP")) << run.session().Capture();
  run.Press("Enter");
  ASSERT_TRUE(run.WaitForExit(20)) << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 2);
  const std::string screen = run.session().Capture();
  const std::string line = "merlox: for the directory write /tmp/";
  ASSERT_NE(screen.find(line), std::string::npos) << screen;
  EXPECT_EQ(screen.find(line), screen.rfind(line)) << screen;
  EXPECT_EQ(ListDir(home.dir.Path("backup")), "");
}

}  // namespace
}  // namespace merlox
