// An ending signal during a verified run, end to end: the file at hand is finished, its
// verification included, before the run ends, with one file in flight and with eight.
#include <signal.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/ascii.h"
#include "testing/dos_fixture.h"
#include "testing/gated_run.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ReadFile;

// The lines of `text` that begin with `prefix`, each up to its end.
std::vector<std::string> LinesFrom(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    lines.push_back(text.substr(at, text.find('\n', at) - at));
  }
  return lines;
}

// SIGINT while the first copy's bytes wait at the gate: the run ends after that file, whose
// copy is named, verified and logged so; no later copy is named, and standard error says
// which file was the last one done.
TEST(SignalVerifyEndToEnd, TheFileAtHandIsVerifiedBeforeTheRunEnds) {
  for (const char* jobs : {"1", "8"}) {
    SCOPED_TRACE(std::string("MERLOX_JOBS=") + jobs);
    testing::TempDir work;
    testing::MakeDir(work.Path("src"));
    testing::MakeDir(work.Path("out"));
    // Three steps of the gate each.
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
      testing::WriteFile(work.Path("src/") + name, std::string(3 << 20, name[0]));
    }
    const std::string src = host::AsciiUpperCase(DosPath(work.Path("src")));
    testing::MerloxStart start;
    start.workingDir = work.path();
    start.args = {src + "\\*.*", host::AsciiUpperCase(DosPath(work.Path("out"))), "/V",
                  "/L@RUN.LOG"};
    start.env = {{"MERLOX_JOBS", jobs}};
    testing::GatedRun run(start, /*gateSync=*/false);
    ASSERT_TRUE(run.InTransfer());
    run.Signal(SIGINT);
    run.ReleaseCopy();
    EXPECT_EQ(run.EndingSignal(), SIGINT);

    const std::string log = ReadFile(work.Path("RUN.LOG"));
    const std::vector<std::string> started = LinesFrom(log, "          Copying ");
    ASSERT_EQ(started.size(), 1u) << log;
    const std::string name = started[0].substr(started[0].rfind('\\') + 1, 5);
    EXPECT_NE(log.find(started[0] + "\n              Verification passed.\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(testing::ListDir(work.Path("out")), name);
    EXPECT_EQ(ReadFile(work.Path("out/" + name)), std::string(3 << 20, name[0]));
    EXPECT_EQ(LinesFrom(run.Err(), "merlox: Run stopped"),
              std::vector<std::string>{"merlox: Run stopped after file 1 of 3, " + src + "\\" +
                                       name})
        << run.Err();
  }
}

}  // namespace
}  // namespace merlox
