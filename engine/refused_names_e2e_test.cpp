// A backup onto a FAT stick (fusefat) of files whose names the stick refuses, end to end:
// at a terminal the run costs one key however many names are refused, and afterwards
// standard error holds, below the panel, the lines that the same run without a terminal
// writes as they come, in the same order. Stop mode still stops at the first name, with
// its box; the medium's own failure still has its box.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/dos_fixture.h"
#include "testing/fuse_medium.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::FuseMedium;
using testing::ListDir;
using testing::WriteFile;

constexpr uint64_t kStickBytes = 64ull << 20;
const std::set<std::string> kRefused = {"what?.txt", "star*.txt", "less<.txt",
                                        "more>.txt", "pipe|.txt", "quote\".txt"};
const char kAfterMark[] = "AFTER-MARK";

// The lines of standard error that a screen shows after the run, in their order.
std::vector<std::string> ToldLines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("merlox: ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class RefusedNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!stick_.mounted()) GTEST_SKIP() << stick_.why();
    for (const std::string& name : kRefused) WriteFile(src_.Path(name), "refused " + name);
    WriteFile(src_.Path("plain.txt"), "plain");
    WriteFile(src_.Path("notes.txt"), "notes");
  }
  // The sources in the order of the run, which is the directory's, not sorted.
  std::vector<std::string> Order() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(src_.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // The run's line for each refused name listed before `stop` ("" for none), in order.
  std::vector<std::string> RefusedLines(const std::string& stop = "") const {
    std::vector<std::string> lines;
    for (const std::string& name : Order()) {
      if (name == stop) break;
      if (kRefused.count(name) != 0) lines.push_back("merlox: Bad filename - A:\\" + name);
    }
    return lines;
  }
  // The files of the stick after a run that copied those listed before `stop`.
  std::string CopiedBefore(const std::string& stop) const {
    std::set<std::string> copied;
    for (const std::string& name : Order()) {
      if (name == stop) break;
      if (kRefused.count(name) == 0) copied.insert(name);
    }
    std::string names;
    for (const std::string& name : copied) names += (names.empty() ? "" : " ") + name;
    return names;
  }
  std::string FirstRefused() const {
    for (const std::string& name : Order()) {
      if (kRefused.count(name) != 0) return name;
    }
    return "";
  }
  // The backup of the sources onto the stick as drive A, with `options`; at a terminal its
  // end is marked by a line of the shell's own.
  testing::MerloxStart Start(const std::vector<std::string>& options,
                             const std::map<std::string, std::string>& env = {}) const {
    testing::MerloxStart start;
    start.args = {DosPath(src_.path()) + "\\*.*", "A:\\"};
    start.args.insert(start.args.end(), options.begin(), options.end());
    start.env = env;
    start.env["MERLOX_DRIVE_A"] = stick_.path();
    start.workingDir = work_.path();
    start.after = std::string("printf '") + kAfterMark + "\\n'";
    return start;
  }
  // Runs `start` at a terminal to the box that shows `box`, answers it with `key`, and
  // returns the lines standard error left after the run; the exit status must be 1.
  std::vector<std::string> AtTerminal(const testing::MerloxStart& start, const std::string& box,
                                      const std::string& key) {
    testing::MerloxRun run(start);
    EXPECT_TRUE(run.WaitFor(box, 60)) << run.session().Capture();
    run.Press(key);
    EXPECT_TRUE(run.WaitFor(kAfterMark, 60)) << run.session().Capture();
    EXPECT_TRUE(run.WaitForExit(60));
    EXPECT_EQ(run.ExitStatus(), 1);
    return ToldLines(run.session().CaptureWithHistory());
  }

  FuseMedium stick_{FuseMedium::Kind::kFat32, kStickBytes};
  testing::TempDir work_;
  testing::TempDir src_;
};

TEST_F(RefusedNamesTest, AtATerminalOneKeyThenTheLinesAfterTheScreen) {
  const std::string box = "6 files could not be copied - listed after the run";
  testing::MerloxRun run(Start({}));
  // The first box that waits for a key is the one after the last file.
  ASSERT_TRUE(run.WaitFor(box, 60)) << run.session().Capture();
  EXPECT_EQ(testing::Glyphs(run.Cells(11), 13, 54), "\xE2\x94\x82 " + box + " \xE2\x94\x82");
  EXPECT_EQ(ListDir(stick_.path()), "notes.txt plain.txt");
  run.Press("Enter");
  ASSERT_TRUE(run.WaitFor(kAfterMark, 60)) << run.session().Capture();
  ASSERT_TRUE(run.WaitForExit(60));
  EXPECT_EQ(run.ExitStatus(), 1);
  const std::vector<std::string> told = ToldLines(run.session().CaptureWithHistory());
  ASSERT_EQ(told.size(), 6u) << run.session().CaptureWithHistory();
  EXPECT_EQ(told, RefusedLines());
  // They stand between the panel and the shell's next line.
  const std::vector<std::string> lines = run.session().Lines();
  size_t mark = 0;
  while (mark < lines.size() && lines[mark] != kAfterMark) ++mark;
  ASSERT_GE(mark, 6u) << run.session().Capture();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + (mark - 6), lines.begin() + mark), told);
}

TEST_F(RefusedNamesTest, WithoutATerminalTheSameLinesAsTheyCome) {
  const testing::HeadlessResult result = testing::RunHeadless(Start({}));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, Joined(RefusedLines()));
  EXPECT_EQ(ListDir(stick_.path()), "notes.txt plain.txt");
}

// Stop mode ends the run at the first refused name, with its box; its line is the one
// standard error gets, at a terminal after the screen as without one.
TEST_F(RefusedNamesTest, StopModeStopsAtTheFirstWithItsBox) {
  const std::string first = FirstRefused();
  const std::vector<std::string> expected = {"merlox: Bad filename - A:\\" + first};
  EXPECT_EQ(AtTerminal(Start({"/SV"}), "Bad filename - A:\\" + first.substr(0, 4), "Enter"),
            expected);
  EXPECT_EQ(ListDir(stick_.path()), CopiedBefore(first));

  testing::Shell("rm -f " + testing::ShellQuote(stick_.path()) + "/*");
  const testing::HeadlessResult result = testing::RunHeadless(Start({"/SV"}));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, Joined(expected));
  EXPECT_EQ(ListDir(stick_.path()), CopiedBefore(first));
}

// A stick given a size of 100K fills at the second file of 60K: the medium's box comes at
// that file as ever, and Esc there ends the run. The lines after it are the refused names
// listed before that file and the box's own.
TEST_F(RefusedNamesTest, TheMediumsFailureStillHasItsBox) {
  WriteFile(src_.Path("big1.bin"), std::string(60 << 10, '1'));
  WriteFile(src_.Path("big2.bin"), std::string(60 << 10, '2'));
  std::string second;
  for (const std::string& name : Order()) {
    if (name.rfind("big", 0) == 0 && second.empty()) {
      second = "?";
    } else if (name.rfind("big", 0) == 0) {
      second = name;
    }
  }
  std::vector<std::string> expected = RefusedLines(second);
  expected.push_back("merlox: Disk full - Please insert new disk - A:\\");
  const std::map<std::string, std::string> sized = {{"MERLOX_DRIVE_A_SIZE", "100K"}};
  EXPECT_EQ(AtTerminal(Start({}, sized), "Disk full - Please insert new disk", "Escape"),
            expected);
  EXPECT_EQ(ListDir(stick_.path()), CopiedBefore(second));

  testing::Shell("rm -f " + testing::ShellQuote(stick_.path()) + "/*");
  // Without a terminal the box's key is Esc: standard input has nothing.
  const testing::HeadlessResult result = testing::RunHeadless(Start({}, sized));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, Joined(expected));
  EXPECT_EQ(ListDir(stick_.path()), CopiedBefore(second));
}

}  // namespace
}  // namespace merlox
