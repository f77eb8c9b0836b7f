// Host paths on the command line, end to end without a terminal: each argument vector
// against the exit status, the whole of standard error and the files copied.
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
using testing::MakeDir;
using testing::WriteFile;

// A world per case: docs/ with two files and a directory with a space in its name, an
// empty out/. "$DIR" in a case stands for the world's host directory, "$DOS" for its
// drive path.
struct World {
  testing::TempDir dir;
  World() {
    MakeDir(dir.Path("docs"));
    MakeDir(dir.Path("docs/Old Reports"));
    MakeDir(dir.Path("out"));
    WriteFile(dir.Path("docs/a.txt"), "alpha");
    WriteFile(dir.Path("docs/B.TXT"), "beta");
    WriteFile(dir.Path("docs/Old Reports/r.doc"), "report");
  }
  std::string Expand(const std::string& text) const {
    // The first directory of the world's path, as the first option element it gives.
    const std::string top = dir.path().substr(1, dir.path().find('/', 1) - 1);
    return testing::Substitute(text, {{"$DOS", DosPath(dir.path())},
                                      {"$DIR", dir.path()},
                                      {"$TOP", host::AsciiUpperCase(top)}});
  }
};

struct Case {
  std::string label;
  std::vector<std::string> args;
  std::string workingSubdir;  // below the world's directory; "" for the world itself
  // Drives mapped below the world's directory ("A=out"); none for the default map.
  std::vector<std::string> drives;
  int status;
  std::string err;
  std::string copied;  // the listing of out/ afterwards
};

const Case kCases[] = {
    {"an absolute host directory into an absolute host directory",
     {"$DIR/docs", "$DIR/out"}, "", {}, 0, "", "B.TXT a.txt"},
    {"relative host paths with ./ and a final slash", {"./docs", "out/"}, "", {}, 0, "",
     "B.TXT a.txt"},
    {"a host path that begins with ../", {"../docs/a.txt", "../out"}, "docs", {}, 0, "",
     "a.txt"},
    {"a pattern in a host directory, case ignored as always", {"docs/*.TXT", "out"}, "", {}, 0,
     "", "B.TXT a.txt"},
    {"a host directory with a space in its name", {"docs/Old Reports", "out"}, "", {}, 0, "",
     "r.doc"},
    {"a host path under a mapped drive becomes that drive's path", {"docs", "$DIR/out"}, "",
     {"A=out"}, 0, "", "B.TXT a.txt"},
    {"a drive path of a directory without a final backslash", {"$DOS\\DOCS", "$DOS\\OUT"}, "",
     {}, 0, "", "B.TXT a.txt"},
    {"options keep their form after host paths", {"docs/", "out", "/V", "/L@run.log"}, "", {},
     0, "", "B.TXT a.txt"},
    {"an option after a drive path without a space is still the destination", {"A:*.*/V"},
     "", {"A=docs"}, 1, "merlox: Path not found - $DOS\\V\\\n", ""},
    {"a host path that names nothing is refused and says what to do",
     {"nothing/x.txt", "backup"}, "", {}, 2,
     "merlox: Invalid parameter - BACKUP\n"
     "merlox: 'nothing/x.txt' names no existing file or directory; a '/' begins an option\n",
     ""},
    {"a host path that names nothing is told about when the run fails",
     {"docs/none.txt"}, "", {}, 1,
     "merlox: Path not found - $DOS\\NONE.TXT\\\n"
     "merlox: 'docs/none.txt' names no existing file or directory; a '/' begins an option\n",
     ""},
    // The third name would be read as /O: overwrite without backup.
    {"a wildcard the shell expanded is refused and says to quote it",
     {"docs/a.txt", "docs/B.TXT", "out"}, "", {}, 2,
     "merlox: Invalid parameter - OUT\nmerlox: quote a wildcard: merlox '*.TXT' A:\n", ""},
    // Drive C is docs/: out/ lies on no drive, and is read as options.
    {"a host path that no drive holds is told about", {"$DIR/docs/Old Reports", "$DIR/out"}, "",
     {"C=docs"}, 2,
     "merlox: Invalid parameter - $TOP\n"
     "merlox: '$DIR/out' has no drive path: no drive holds it, or a name in it holds a '\\'\n",
     ""},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class HostPathsEndToEnd : public ::testing::TestWithParam<Case> {};

TEST_P(HostPathsEndToEnd, ArgumentsGiveTheirStatusLinesAndCopies) {
  const Case& c = GetParam();
  World world;
  testing::MerloxStart start;
  for (const std::string& arg : c.args) start.args.push_back(world.Expand(arg));
  start.workingDir = c.workingSubdir.empty() ? world.dir.path() : world.dir.Path(c.workingSubdir);
  for (const std::string& drive : c.drives) {
    start.env["MERLOX_DRIVE_" + drive.substr(0, 1)] = world.dir.Path(drive.substr(2));
  }
  testing::HeadlessResult result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, c.status) << c.label << "\n" << result.err;
  EXPECT_EQ(result.err, world.Expand(c.err)) << c.label;
  EXPECT_EQ(testing::ListDir(world.dir.Path("out")), c.copied) << c.label;
}

// The case's label as a test name.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return testing::TestNameOf(info.param.label);
}

INSTANTIATE_TEST_SUITE_P(Arguments, HostPathsEndToEnd, ::testing::ValuesIn(kCases), CaseName);

// The command text that the log records names drive paths, not the host paths typed.
TEST(HostPathsLogEndToEnd, TheCommandTextShowsDrivePaths) {
  World world;
  testing::MerloxStart start;
  start.args = {"docs/*.TXT", world.dir.Path("out") + "/", "/L"};
  start.workingDir = world.dir.path();
  testing::HeadlessResult result = testing::RunHeadless(start);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string log = testing::ReadFile(world.dir.Path("MX.LOG"));
  const std::string dos = host::AsciiUpperCase(DosPath(world.dir.path()));
  EXPECT_NE(log.find("    Command Line - " + dos + "\\DOCS\\*.TXT " + dos + "\\OUT\\ /L\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace merlox
