// What a killed run leaves under hidden names, end to end: a move killed while it deletes
// a source, and a copy killed while it replaces a file. The next run over the same
// directories gives each source its name back (and moves it) and removes the temporary
// file: no hidden name is left, and every file is whole under its own name or moved.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/background_run.h"
#include "testing/dos_fixture.h"
#include "testing/gated_run.h"
#include "testing/merlox_run.h"
#include "testing/own_files.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

// A name too long to go whole into the hidden name it is set aside under: its name is
// recorded beside it.
const std::string kLongName = std::string(220, 'n') + ".txt";

const std::map<std::string, std::string>& Sources() {
  static const std::map<std::string, std::string> sources = {
      {"alpha.txt", std::string(30000, 'a')},
      {"beta.txt", std::string(5000, 'b')},
      {kLongName, std::string(7000, 'l')},
  };
  return sources;
}

class LeftBehindEndToEnd : public ::testing::Test {
 protected:
  LeftBehindEndToEnd() {
    testing::MakeDir(src_);
    testing::MakeDir(dst_);
  }
  testing::MerloxStart Start(const std::vector<std::string>& options) {
    testing::MerloxStart start;
    start.workingDir = work_.path();
    start.args = {DosPath(src_) + "\\*.*", DosPath(dst_)};
    start.args.insert(start.args.end(), options.begin(), options.end());
    return start;
  }
  // A move whose sources are deleted once their copies are made: the destination is a
  // drive of its own with a fixed size (within one file system a move renames).
  testing::MerloxStart CopyingMove(const std::vector<std::string>& options) {
    testing::MerloxStart start = Start(options);
    start.args[1] = "E:\\";
    start.env["MERLOX_DRIVE_E"] = dst_;
    start.env["MERLOX_DRIVE_E_SIZE"] = "64M";
    return start;
  }
  // Every name of a directory that begins with the program's hidden prefix.
  static std::vector<std::string> Hidden(const std::string& dir) {
    std::vector<std::string> hidden;
    const std::string listing = " " + ListDir(dir);
    for (size_t at = listing.find(" .~mx"); at != std::string::npos;
         at = listing.find(" .~mx", at + 1)) {
      hidden.push_back(listing.substr(at + 1, listing.find(' ', at + 1) - at - 1));
    }
    return hidden;
  }

  testing::TempDir work_;
  const std::string src_ = work_.Path("src");
  const std::string dst_ = work_.Path("dst");
};

// The move is stopped for good right before it removes the first source it set aside
// (the test program stops there), and killed; the next run, the same move, takes the
// source back under its name and moves it with the others.
TEST_F(LeftBehindEndToEnd, AMoveKilledWhileItDeletesLeavesNothingHiddenAfterTheNextRun) {
  struct Mode {
    const char* mode;
    std::vector<std::string> options;
  };
  const Mode modes[] = {{"/M", {"/M"}}, {"/MQ", {"/MQ"}}, {"/V /M", {"/V", "/M"}}};
  for (const auto& [mode, options] : modes) {
    testing::Shell("rm -rf " + testing::ShellQuote(src_) + "/* " + testing::ShellQuote(dst_) +
                   "/* " + testing::ShellQuote(dst_) + "/.[!.]* " + testing::ShellQuote(src_) +
                   "/.[!.]*");
    for (const auto& [name, content] : Sources()) WriteFile(src_ + "/" + name, content);
    testing::MerloxStart start = CopyingMove(options);
    start.binary = testing::MerloxBinary("gated_merlox");
    start.env["MERLOX_TEST_STOP_AT_DELETION"] = work_.Path("stopped");
    std::remove(work_.Path("stopped").c_str());
    {
      testing::BackgroundRun run(start);
      ASSERT_TRUE(testing::WaitUntil(
          [&] { return testing::Exists(work_.Path("stopped")) || run.Ended(); }, 60))
          << mode;
      ASSERT_TRUE(testing::Exists(work_.Path("stopped"))) << mode << ": " << run.Err();
      run.Kill();
      run.Wait();
    }
    const std::vector<std::string> setAside = Hidden(src_);
    ASSERT_FALSE(setAside.empty()) << mode << ": the kill left a source set aside";

    const testing::HeadlessResult next = testing::RunHeadless(CopyingMove(options));
    EXPECT_EQ(next.status, 0) << mode << "\n" << next.err;
    EXPECT_EQ(Hidden(src_), std::vector<std::string>{}) << mode;
    EXPECT_EQ(Hidden(dst_), std::vector<std::string>{}) << mode;
    EXPECT_EQ(ListDir(src_), "") << mode << ": every source moved";
    for (const auto& [name, content] : Sources()) {
      EXPECT_EQ(ReadFile(dst_ + "/" + name), content) << mode << " " << name.substr(0, 12);
    }
  }
}

// A source set aside by a run that ended, whose name another file has taken since,
// stays under its hidden name, is never copied, and standard error says where it is.
TEST_F(LeftBehindEndToEnd, ASourceWhoseNameIsTakenStaysHiddenAndIsTold) {
  const std::string hidden = testing::OwnStem(testing::EndedProcessId()) + ".del.alpha.txt";
  WriteFile(src_ + "/" + hidden, "the older alpha");
  WriteFile(src_ + "/alpha.txt", "a newer alpha");
  const testing::HeadlessResult run = testing::RunHeadless(Start({"/ALL"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "merlox: Source kept under a hidden name, its name is taken - " +
                         DosPath(src_ + "/" + hidden) + "\n");
  EXPECT_EQ(ListDir(dst_), "alpha.txt");
  EXPECT_EQ(ReadFile(dst_ + "/alpha.txt"), "a newer alpha");
  EXPECT_EQ(ReadFile(src_ + "/" + hidden), "the older alpha");
}

// A copy that replaces a file (no backup: /O) is written under a hidden temporary name;
// killed in the middle of its bytes, it leaves that name, which the next run into the
// directory removes, its maker gone. The test program's steps of bytes wait at a gate:
// the test lets them go one by one (the unnamed copy made before the file's turn first)
// until the hidden copy is there.
TEST_F(LeftBehindEndToEnd, AKilledReplacementsTemporaryGoesWithTheNextRun) {
  WriteFile(src_ + "/big.bin", std::string(6 << 20, 'g'));
  WriteFile(dst_ + "/big.bin", "the old copy");
  testing::Gate gate(work_.Path("gate"));
  testing::MerloxStart start = Start({"/O"});
  start.binary = testing::MerloxBinary("gated_merlox");
  start.env = {{"MERLOX_TEST_GATE", gate.path()}, {"MERLOX_JOBS", "1"}};
  {
    testing::BackgroundRun run(start);
    ASSERT_TRUE(gate.Hold()) << run.Err();
    for (int steps = 1; Hidden(dst_).empty(); ++steps) {
      ASSERT_TRUE(gate.Waiting(steps)) << run.Err();
      if (!Hidden(dst_).empty()) break;
      gate.Step();
    }
    run.Kill();
    run.Wait();
  }
  gate.Release();
  ASSERT_EQ(Hidden(dst_).size(), 1u) << ListDir(dst_);
  EXPECT_EQ(ReadFile(dst_ + "/big.bin"), "the old copy");

  const testing::HeadlessResult next = testing::RunHeadless(Start({"/O"}));
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(ListDir(dst_), "big.bin");
  EXPECT_EQ(ReadFile(dst_ + "/big.bin"), std::string(6 << 20, 'g'));
}

}  // namespace
}  // namespace merlox
