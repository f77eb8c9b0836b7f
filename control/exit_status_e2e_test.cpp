// The exit status of real runs of the program without a terminal, and the line each
// message gives on standard error.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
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

// One world per case: a source directory with two files, an empty destination, the
// program run in the world's directory.
struct World {
  // Must stay the first member: src and out are initialised from dir.Path() in declaration order,
  // and the constructor then creates both.
  testing::TempDir dir;
  std::string src = dir.Path("src");
  std::string out = dir.Path("out");
  // The DOS paths as the command text has them: upper-cased.
  std::string Src() const { return host::AsciiUpperCase(DosPath(src)); }
  // Only the text is upper-cased. The directory on disk is still "out", so a run given this path
  // also depends on the program finding names without regard to case.
  std::string Out() const { return host::AsciiUpperCase(DosPath(out)); }
  // The two files are 5 and 4 bytes long, small enough to fit the 2K drive that one case sets up.
  // A case that needs other contents overwrites them in its setUp.
  World() {
    MakeDir(src);
    MakeDir(out);
    WriteFile(src + "/a.txt", "alpha");
    WriteFile(src + "/b.txt", "beta");
  }
};

struct Case {
  std::string label;
  // Sets the world up and gives the run's start.
  std::function<void(World&, testing::MerloxStart&)> setUp;
  int status;
  // The whole of standard error; "$SRC", "$OUT" and "$DIR" stand for the world's DOS
  // paths as typed (upper case), "$BIN" for the program's directory as the host has it.
  std::string err;
};

// Fills in the world's paths at test time, because the temporary directory does not exist yet when
// the table is built. "$OUT\NEW\" becomes Out() followed by "\NEW\". The program's directory is
// not upper-cased, since it does not come from the command text.
std::string Expand(const std::string& text, const World& world, const std::string& binDir) {
  return testing::Substitute(
      text, {{"$SRC", world.Src()},
             {"$OUT", world.Out()},
             {"$DIR", host::AsciiUpperCase(DosPath(world.dir.path()))},
             {"$BIN", DosPath(binDir)}});
}

// Source and destination as the user types them, then the options.
void Args(testing::MerloxStart& start, const std::string& source,
          const std::string& destination, std::vector<std::string> options = {}) {
  // Replaces whatever arguments were there, so a setUp that wants more has to add them after this
  // call or pass them as options.
  start.args = {source, destination};
  start.args.insert(start.args.end(), options.begin(), options.end());
}

// Each setUp works only on the World and start it is handed, so the cases share no files and can
// run in any order. An empty err means that standard error must stay empty, which also holds for
// the skipped files of the first group.
const Case kCases[] = {
    // 0: the run did what was asked.
    {"every file copied",
     [](World& w, testing::MerloxStart& s) { Args(s, w.Src() + "\\*.*", w.Out()); }, 0, ""},
    {"a hidden file skipped",
     [](World& w, testing::MerloxStart& s) {
       WriteFile(w.src + "/.hidden", "h");
       Args(s, w.Src() + "\\*.*", w.Out());
     },
     0, ""},
    {"an existing newer destination skipped by /U",
     [](World& w, testing::MerloxStart& s) {
       WriteFile(w.out + "/a.txt", "newer");
       // Puts the source far back in time, so that the destination written just now is certainly
       // the newer one, whatever the resolution of the file times.
       testing::SetMtime(w.src + "/a.txt", 1000000000);
       Args(s, w.Src() + "\\*.*", w.Out(), {"/U"});
     },
     0, ""},
    {"an existing destination backed up",
     [](World& w, testing::MerloxStart& s) {
       WriteFile(w.out + "/a.txt", "old");
       Args(s, w.Src() + "\\*.*", w.Out());
     },
     0, ""},
    {"files in flight set to eight",
     [](World& w, testing::MerloxStart& s) {
       s.env = {{"MERLOX_JOBS", "8"}};
       Args(s, w.Src() + "\\*.*", w.Out());
     },
     0, ""},
    {"files in flight set to nothing",
     [](World& w, testing::MerloxStart& s) {
       // Set but empty is accepted, unlike "0" in the last group, which is refused with status 2.
       s.env = {{"MERLOX_JOBS", ""}};
       Args(s, w.Src() + "\\*.*", w.Out());
     },
     0, ""},
    {"--version", [](World&, testing::MerloxStart& s) { s.args = {"--version"}; }, 0, ""},
    {"--help", [](World&, testing::MerloxStart& s) { s.args = {"--help"}; }, 0, ""},

    // 1: the copy run met something, or something was not done.
    {"nothing matched",
     [](World& w, testing::MerloxStart& s) { Args(s, w.Src() + "\\*.XYZ", w.Out()); }, 1,
     "merlox: File not found - $SRC\\*.XYZ\n"},
    {"a missing source directory",
     [](World& w, testing::MerloxStart& s) { Args(s, w.Src() + "\\ARCHIVE\\*.*", w.Out()); },
     1, "merlox: Path not found - $SRC\\ARCHIVE\\\n"},
    {"an invalid source drive",
     [](World& w, testing::MerloxStart& s) { Args(s, "Q:\\*.*", w.Out()); }, 1,
     "merlox: Invalid drive spec - Q:\\\n"},
    {"a missing destination directory",
     [](World& w, testing::MerloxStart& s) { Args(s, w.Src() + "\\*.*", w.Out() + "\\NEW"); },
     1, "merlox: Path not found - $OUT\\NEW\\\n"},
    {"a transfer refused by a read-only destination",
     [](World& w, testing::MerloxStart& s) {
       WriteFile(w.out + "/a.txt", "kept");
       ::chmod((w.out + "/a.txt").c_str(), 0444);
       // The expected line shows both spellings at work: the directory as it was typed, in upper
       // case, and the file name as it is on disk.
       Args(s, w.Src() + "\\*.*", w.Out(), {"/O"});
     },
     1, "merlox: Read-only conflict - $OUT\\a.txt\n"},
    {"a file larger than the whole disk skipped",
     [](World& w, testing::MerloxStart& s) {
       MakeDir(w.dir.Path("a"));
       // 4096 bytes exceed the 2K drive even when it is empty, so no change of disk could help and
       // the file is skipped. The two small files still fit.
       WriteFile(w.src + "/big.bin", std::string(4096, 'b'));
       s.env = {{"MERLOX_DRIVE_A", w.dir.Path("a")}, {"MERLOX_DRIVE_A_SIZE", "2K"}};
       Args(s, w.Src() + "\\*.*", "A:\\");
     },
     1, "merlox: File skipped, file size greater than total disk space - $SRC\\big.bin\n"},
    {"Esc at the request for a new disk",
     [](World& w, testing::MerloxStart& s) {
       MakeDir(w.dir.Path("a"));
       // Each file fits the 4K drive alone, but the two need 6000 bytes together. The second one
       // therefore leads to the request for a new disk and not to the skip of the case above.
       WriteFile(w.src + "/a.txt", std::string(3000, 'a'));
       WriteFile(w.src + "/b.txt", std::string(3000, 'b'));
       s.env = {{"MERLOX_DRIVE_A", w.dir.Path("a")}, {"MERLOX_DRIVE_A_SIZE", "4K"}};
       Args(s, w.Src() + "\\*.*", "A:\\");
     },
     1, "merlox: Disk full - Please insert new disk - A:\\\n"},
    {"a source that stays under a quick move",
     [](World& w, testing::MerloxStart& s) {
       ::chmod((w.src + "/b.txt").c_str(), 0444);
       // Only b.txt has lost its write permission, so exactly one line is expected and a.txt must
       // not be mentioned.
       Args(s, w.Src() + "\\*.*", w.Out(), {"/MQ"});
     },
     1, "merlox: Source kept, not deleted - Access denied - $SRC\\b.txt\n"},
    {"a log file that cannot be created",
     [](World& w, testing::MerloxStart& s) {
       // NODIR is not created by the setup, so it is the directory of the log that is missing and
       // the message gives the full log name.
       Args(s, w.Src() + "\\*.*", w.Out(), {"/L@" + w.Src() + "\\NODIR\\RUN.LOG"});
     },
     1, "merlox: Path not found - $SRC\\NODIR\\RUN.LOG\n"},
    {"Esc at a printer that is not ready",
     [](World& w, testing::MerloxStart& s) {
       // The path is deliberately left uncreated. /P without a number is expected to mean LPT1, as
       // the message shows.
       s.env = {{"MERLOX_LPT1", w.dir.Path("no-printer")}};
       Args(s, w.Src() + "\\*.*", w.Out(), {"/P"});
     },
     1, "merlox: Printer LPT1: not ready - Please check\n"},
    {"MX without a terminal to confirm it",
     [](World& w, testing::MerloxStart& s) {
       // No arguments are set here: source and destination stand in the variable alone, separated
       // by a blank.
       s.env = {{"MX", w.Src() + "\\*.* " + w.Out()}};
     },
     1, "merlox: MX needs confirming at a terminal; give the command as arguments\n"},
    {"no help file beside the program",
     [](World& w, testing::MerloxStart& s) {
       MakeDir(w.dir.Path("bin"));
       // The copy gives the program a directory of its own. HelpFileCandidates looks beside the
       // program and then in share/merlox under the parent directory, and this world has a help
       // file in neither place.
       testing::Shell("cp " + testing::MerloxBinary() + " " + w.dir.Path("bin/merlox"));
       s.binary = w.dir.Path("bin/merlox");
       Args(s, w.Src() + "\\*.*", w.Out());
     },
     1, "merlox: Help file not found - $BIN\\MX.HLP\n"},
    {"an empty help file beside the program",
     [](World& w, testing::MerloxStart& s) {
       MakeDir(w.dir.Path("bin"));
       testing::Shell("cp " + testing::MerloxBinary() + " " + w.dir.Path("bin/merlox"));
       // The file exists, so the search stops at it. Its size of 0 is below the header's 7 bytes
       // plus two bytes per cell (4007 for 25 rows of 80), which HelpImageFault reports as input
       // past the end.
       WriteFile(w.dir.Path("bin/MX.HLP"), "");
       s.binary = w.dir.Path("bin/merlox");
       s.args = {"--help"};
     },
     1, "merlox: Input past end - $BIN\\MX.HLP\n"},

    // 2: refused before the copy run began.
    {"an invalid option",
     [](World& w, testing::MerloxStart& s) { Args(s, w.Src() + "\\*.*", w.Out(), {"/X"}); },
     2, "merlox: Invalid parameter - X\n"},
    {"an invalid log file name",
     [](World& w, testing::MerloxStart& s) { Args(s, w.Src() + "\\*.*", w.Out(), {"/L@"}); },
     2, "merlox: Invalid filename - \n"},
    {"source same as destination",
     [](World&, testing::MerloxStart& s) { Args(s, "X", "X", {"/Q"}); }, 2,
     "merlox: File cannot be copied onto itself - Source same as Destination\n"},
    {"a directory onto itself",
     [](World& w, testing::MerloxStart& s) { Args(s, w.Src() + "\\*.*", w.Src()); }, 2,
     "merlox: File cannot be copied onto itself - Source same as Destination\n"},
    {"a drive size with a fraction",
     [](World& w, testing::MerloxStart& s) {
       s.env = {{"MERLOX_DRIVE_A", w.out}, {"MERLOX_DRIVE_A_SIZE", "2.5K"}};
       Args(s, w.Src() + "\\*.*", "A:\\");
     },
     2, "merlox: MERLOX_DRIVE_A_SIZE is not a size - 2.5K\n"},
    {"a drive size with a blank after it",
     [](World& w, testing::MerloxStart& s) {
       // The blank belongs to the value: it makes the size invalid and has to come back unchanged
       // in the message.
       s.env = {{"MERLOX_DRIVE_B", w.out}, {"MERLOX_DRIVE_B_SIZE", "2K "}};
       Args(s, w.Src() + "\\*.*", "B:\\");
     },
     2, "merlox: MERLOX_DRIVE_B_SIZE is not a size - 2K \n"},
    {"no files in flight",
     [](World& w, testing::MerloxStart& s) {
       // 0 and 9 lie just outside the range on either side; the accepted upper limit, 8, is in the
       // first group.
       s.env = {{"MERLOX_JOBS", "0"}};
       Args(s, w.Src() + "\\*.*", w.Out());
     },
     2, "merlox: MERLOX_JOBS is not a number from 1 to 8 - 0\n"},
    {"more files in flight than the most",
     [](World& w, testing::MerloxStart& s) {
       s.env = {{"MERLOX_JOBS", "9"}};
       Args(s, w.Src() + "\\*.*", w.Out());
     },
     2, "merlox: MERLOX_JOBS is not a number from 1 to 8 - 9\n"},
    {"files in flight as a word",
     [](World& w, testing::MerloxStart& s) {
       s.env = {{"MERLOX_JOBS", "abc"}};
       Args(s, w.Src() + "\\*.*", w.Out());
     },
     2, "merlox: MERLOX_JOBS is not a number from 1 to 8 - abc\n"},
    {"files in flight with a control byte",
     [](World& w, testing::MerloxStart& s) {
       // A leading valid digit is not enough, the whole value has to be a number. The escape byte
       // must appear in the message as "^[" and not raw.
       s.env = {{"MERLOX_JOBS", "4\x1b"}};
       Args(s, w.Src() + "\\*.*", w.Out());
     },
     2, "merlox: MERLOX_JOBS is not a number from 1 to 8 - 4^[\n"},
    {"an invalid destination drive",
     [](World& w, testing::MerloxStart& s) { Args(s, w.Src() + "\\*.*", "Q:"); }, 2,
     "merlox: Invalid drive spec - Q:\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// One test per case, so that the runs of the table go in parallel.
class ExitStatusEndToEnd : public ::testing::TestWithParam<Case> {};

TEST_P(ExitStatusEndToEnd, EachKindOfRunEndsWithItsStatus) {
  const Case& c = GetParam();
  World world;
  testing::MerloxStart start;
  start.workingDir = world.dir.path();
  c.setUp(world, start);
  // Taken after setUp, which may have replaced the binary with a copy in the world; "$BIN" has to
  // follow that copy.
  const std::string binDir = start.binary.substr(0, start.binary.rfind('/'));
  testing::HeadlessResult result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, c.status) << c.label << "\n" << result.err;
  EXPECT_EQ(result.err, Expand(c.err, world, binDir)) << c.label;
}

// The case's label as a test name.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // GoogleTest accepts only unique names of letters, digits and underscores, so two labels must
  // not reduce to the same name.
  return testing::TestNameOf(info.param.label);
}

INSTANTIATE_TEST_SUITE_P(Runs, ExitStatusEndToEnd, ::testing::ValuesIn(kCases), CaseName);

// A backup that cannot be made (the destination is a write-protected medium) leaves the
// existing file and ends the file loop: status 1. The failure is told once, with the
// file it is about.
TEST(ExitStatusBackupEndToEnd, ABackupThatCannotBeMadeEndsWithStatusOne) {
  World world;
  // With a.txt as the only source, a second line on standard error could only be the same failure
  // told again.
  std::remove((world.src + "/b.txt").c_str());
  testing::ScratchMount medium("64k");
  if (!medium.mounted()) GTEST_SKIP() << "mounting needs root";
  // The old file has to be written before the medium turns read-only. The order of mount, write
  // and protect cannot be changed.
  WriteFile(medium.path() + "/a.txt", "old");
  ASSERT_TRUE(medium.MakeReadOnly());
  testing::MerloxStart start;
  start.workingDir = world.dir.path();
  const std::string destination = host::AsciiUpperCase(DosPath(medium.path()));
  start.args = {world.Src() + "\\*.*", destination};
  testing::HeadlessResult result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, 1);
  // Told once: by the backup's box, not again as the error the run leaves.
  EXPECT_EQ(result.err, "merlox: Write protect violation - " + destination + "\\a.txt\n");
  EXPECT_EQ(testing::ReadFile(medium.path() + "/a.txt"), "old");
}

// A signal ends the run with 128 + its number. The run waits at a box for a key from a
// FIFO that is held open, so the signal comes while it waits.
TEST(ExitStatusSignalEndToEnd, ASignalGivesOneHundredTwentyEightPlusItsNumber) {
  for (const auto& [name, status] : {std::pair<const char*, int>{"TERM", 143}, {"INT", 130}}) {
    // A fresh world for each signal: mkfifo would fail on a "keys" left by the previous round, and
    // an old "err" would end the wait too early.
    World world;
    testing::MerloxStart start;
    start.workingDir = world.dir.path();
    start.env = {{"MERLOX_LPT1", world.dir.Path("no-printer")}};
    start.args = {world.Src() + "\\*.*", world.Out(), "/P"};
    const std::string err = world.dir.Path("err");
    // The exec makes $! the program itself, so the signal reaches it and not a subshell. Opening
    // "keys" for reading blocks until "exec 3>keys" opens the other end, and descriptor 3 then
    // stays open so that the program sees no end of input. The loop waits for the box for at most
    // about 30 seconds (1500 times 0.02) before it kills the program and fails.
    const std::string script =
        "cd " + testing::ShellQuote(start.workingDir) + " || exit 1; mkfifo keys || exit 1; " +
        "(exec " + testing::MerloxCommand(start) + ") <keys >/dev/null 2>err & pid=$!; " +
        "exec 3>keys; n=0; until grep -q 'not ready' err 2>/dev/null; do " +
        "n=$((n+1)); if [ $n -gt 1500 ]; then kill -KILL $pid; exit 1; fi; sleep 0.02; done; " +
        "kill -" + name + " $pid; wait $pid; echo $? >status";
    // The script's own status is 0 once the signal was sent and the result written. The program's
    // status is read from the file: 128 + 15 = 143 for TERM, 128 + 2 = 130 for INT.
    ASSERT_EQ(testing::Shell(script), 0) << name;
    EXPECT_EQ(testing::ReadFile(world.dir.Path("status")), std::to_string(status) + "\n")
        << name;
    EXPECT_EQ(testing::ReadFile(err), "merlox: Printer LPT1: not ready - Please check\n")
        << name;
    // The printer's box comes before the first copy, so a run ended there must leave the
    // destination empty.
    EXPECT_EQ(testing::ListDir(world.out), "") << name;
  }
}

}  // namespace
}  // namespace merlox
