// The copy log end to end: the merlox program in a real terminal (tmux), its log file in
// the current directory and its printer output read from a FIFO.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "testing/dos_fixture.h"
#include "testing/log_rules.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::MerloxRun;
using testing::MerloxStart;

const std::string kFileRule = testing::LogFileRule();
const std::string kPrinterRule = testing::LogPrinterRule();
// Where the title line begins in the file: after the rule and its CR LF.
const size_t kFileTitleAt = 240 + 2;

using testing::Drain;

// The header's date and time (columns 62 to 80 of the title line, at `offset`) checked
// for their form and replaced by a mark, so the rest can be compared byte for byte.
std::string MaskStamp(std::string text, size_t offset) {
  const std::string stamp = text.substr(offset + 61, 19);
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"([01]\d-[0-3]\d-20\d\d [0-2]\d:[0-5]\d:[0-5]\d)")))
      << stamp;
  return text.replace(offset + 61, 19, "<stamp>");
}

// A name in UTF-8 is written with its own bytes: the file shows it as it is, and so does a
// viewer of the host. The printer gets code page 437: U diaeresis as 9Ah.
TEST(CopyLogEndToEnd, ARunWithLAndP1WritesMxLogAndPrintsTheSameRecord) {
  testing::TempDir dir;
  testing::MakeDir(dir.Path("src"));
  testing::MakeDir(dir.Path("out"));
  testing::WriteFile(dir.Path("src/\xC3\x9C" "ber uns.txt"), "one");
  const std::string fifo = dir.Path("lpt1");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  MerloxStart start;
  start.args = {"src\\*.*", "out", "/L", "/P1"};
  start.env = {{"MERLOX_LPT1", fifo}};
  start.workingDir = dir.path();
  MerloxRun run(start);
  ASSERT_TRUE(run.WaitForExit(20)) << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 0);
  const std::string printed = Drain(reader);
  ::close(reader);

  std::string dosDir = "C:" + dir.path();
  for (char& c : dosDir) c = c == '/' ? '\\' : c;
  const std::string title = "Tandro 2.02 Copy Log" + std::string(41, ' ') + "<stamp>";
  const std::string entry = "          Copying SRC\\\xC3\x9C" "ber uns.txt to " + dosDir +
                            "\\OUT\\\xC3\x9C" "ber uns.txt";
  const std::string printedEntry = "          Copying SRC\\\x9A" "ber uns.txt to " + dosDir +
                                   "\\OUT\\\x9A" "ber uns.txt";
  EXPECT_EQ(MaskStamp(testing::ReadFile(dir.Path("MX.LOG")), kFileTitleAt),
            kFileRule + "\r\n" + title + "\r\n" + kFileRule + "\r\n" +
                "    Command Line - SRC\\*.* OUT /L /P1\r\n"
                " \r\n" + entry + "\r\n"
                "\r\n"
                "A total of 1 files were copied\r\n"
                "\r\n");
  // The readiness test, then the printer's forms and the closing form feed.
  EXPECT_EQ(MaskStamp(printed, 85),
            " \b\r" + kPrinterRule + "\r\n" + title + "\r\n" + kPrinterRule + "\r\n" +
                "     Command Line - MERLOX SRC\\*.* OUT /L /P1\r\n"
                " \r\n" + printedEntry + "\r\n"
                "\r\n"
                "A total of 1 files were copied\r\n"
                "\f\r\n");
  EXPECT_EQ(testing::ReadFile(dir.Path("out/\xC3\x9C" "ber uns.txt")), "one");
}

TEST(CopyLogEndToEnd, AMissingPrinterIsNotReadyAndEscEndsTheRunWithTheHeaderLogged) {
  testing::TempDir dir;
  testing::MakeDir(dir.Path("src"));
  testing::WriteFile(dir.Path("src/one.txt"), "one");
  MerloxStart start;
  start.args = {"src\\*.*", "out", "/L", "/P2"};
  start.env = {{"MERLOX_LPT2", dir.Path("no-printer")}};
  start.workingDir = dir.path();
  MerloxRun run(start);
  ASSERT_TRUE(run.WaitFor("Printer LPT2: not ready - Please check", 15))
      << run.session().Capture();
  EXPECT_TRUE(run.WaitFor("Press a key (Esc to abort)", 5));
  run.Press("Escape");
  ASSERT_TRUE(run.WaitForExit(15)) << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 1);  // nothing was copied
  const std::string log = testing::ReadFile(dir.Path("MX.LOG"));
  const size_t headerRules = 2 * kFileTitleAt + 82;  // two rules and the title line
  EXPECT_EQ(log.size(), headerRules + std::string("    Command Line - SRC\\*.* OUT /L /P2\r\n").size());
  EXPECT_EQ(log.substr(headerRules), "    Command Line - SRC\\*.* OUT /L /P2\r\n");
  EXPECT_FALSE(testing::Exists(dir.Path("no-printer")));
  EXPECT_FALSE(testing::Exists(dir.Path("out")));
}

// The log file the run creates keeps the case of its name as typed; a log that exists is
// found without regard to case and appended to (or replaced, with /LN).
TEST(CopyLogEndToEnd, TheLogFileKeepsTheCaseTypedAndAnExistingOneIsFound) {
  const struct {
    std::string existing;  // a log there before the run, "" for none
    std::string option;
    std::string files;     // the directory afterwards
    std::string kept;      // what the existing log still begins with
  } cases[] = {
      {"", "/L@nightly.log", "nightly.log out src", ""},
      {"", "/LN@Nightly.Log", "Nightly.Log out src", ""},
      {"NIGHTLY.LOG", "/L@nightly.log", "NIGHTLY.LOG out src", "earlier run\r\n"},
      {"NIGHTLY.LOG", "/LN@nightly.log", "nightly.log out src", ""},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::MakeDir(dir.Path("src"));
    testing::MakeDir(dir.Path("out"));
    testing::WriteFile(dir.Path("src/one.txt"), "one");
    if (!c.existing.empty()) testing::WriteFile(dir.Path(c.existing), "earlier run\r\n");
    MerloxStart start;
    start.args = {"src\\*.*", "out", c.option};
    start.workingDir = dir.path();
    testing::HeadlessResult result = testing::RunHeadless(start);
    EXPECT_EQ(result.status, 0) << c.option << result.err;
    EXPECT_EQ(testing::ListDir(dir.path()), c.files) << c.existing << " " << c.option;
    const std::string log = testing::ReadFile(dir.Path(c.files.substr(0, c.files.find(' '))));
    EXPECT_EQ(log.substr(0, c.kept.size()), c.kept) << c.option;
    EXPECT_EQ(log.substr(c.kept.size(), kFileRule.size()), kFileRule) << c.option;
    EXPECT_NE(log.find("A total of 1 files were copied"), std::string::npos) << c.option;
  }
}

// Control characters in names, C0 and C1 alike, reach standard error and the log file in
// the visible form of cat -v (U+009B and the raw byte 9Bh both "M-^["), so that no name can
// drive the terminal that shows them; the printer keeps its code page 437 bytes.
TEST(CopyLogEndToEnd, ControlCharactersOfNamesAreWrittenVisiblyOnStandardErrorAndInTheLog) {
  testing::TempDir dir;
  testing::MakeDir(dir.Path("src"));
  testing::MakeDir(dir.Path("out"));
  const std::string copied = "c\xC2\x85" "d\x9B" "e.txt";
  testing::WriteFile(dir.Path("src/" + copied), "one");
  // A backslash in the name: it is skipped, and its line goes to standard error.
  testing::WriteFile(dir.Path("src/x\\\x1B\xC2\x9B" "1m.txt"), "two");
  testing::WriteFile(dir.Path("lpt1"), "");
  MerloxStart start;
  start.args = {"src\\*.*", "out", "/L", "/P1"};
  start.env = {{"MERLOX_LPT1", dir.Path("lpt1")}};
  start.workingDir = dir.path();
  const testing::HeadlessResult result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "merlox: File skipped, name holds a \\ - SRC\\x\\^[M-^[1m.txt\n");
  EXPECT_EQ(testing::ListDir(dir.Path("out")), copied);
  const std::string out = testing::DosPath(dir.path()) + "\\OUT\\";
  const std::string log = testing::ReadFile(dir.Path("MX.LOG"));
  EXPECT_NE(log.find(" \r\n          Copying SRC\\cM-^EdM-^[e.txt to " + out +
                     "cM-^EdM-^[e.txt\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" \r\n          Copying SRC\\x\\^[M-^[1m.txt to " + out +
                     "x\\^[M-^[1m.txt\r\n"),
            std::string::npos)
      << log;
  // U+0085 has no glyph in code page 437; the raw byte is the printer's cent sign.
  const std::string printed = testing::ReadFile(dir.Path("lpt1"));
  EXPECT_NE(printed.find(" \r\n          Copying SRC\\c?d\x9B" "e.txt to " + out + "c?d\x9B" +
                         "e.txt\r\n"),
            std::string::npos)
      << printed;
}

}  // namespace
}  // namespace merlox
