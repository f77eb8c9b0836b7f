// The real program with other programs working beside it: a writer appending to a source
// while it is moved, a second move into the same destination, a program writing the names
// of the copies. Nothing may be lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/ascii.h"
#include "testing/appender.h"
#include "testing/dos_fixture.h"
#include "testing/gated_run.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::Exists;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

// Whatever the writer wrote before the move deleted the source (if it did) is in the copy;
// what it wrote after is in the source it made anew. A source that changed after its copy
// began stays, and the run says it was not done.
TEST(WorldChangesEndToEnd, AWriterAppendingDuringAMoveLosesNothing) {
  const std::string filler(16 << 20, 'x');
  const std::vector<std::vector<std::string>> modes = {{"/MQ"}, {"/M"}, {"/V", "/M"}};
  for (const std::vector<std::string>& mode : modes) {
    const std::string what = mode.size() == 1 ? mode[0] : "/V /M";
    for (int round = 0; round < 3; ++round) {
      testing::TempDir dir;
      testing::MakeDir(dir.Path("src"));
      testing::MakeDir(dir.Path("out"));
      WriteFile(dir.Path("src/big.log"), filler + "\n");
      testing::Appender writer(dir.Path("src/big.log"));
      writer.WaitFor(2);
      testing::MerloxStart start;
      start.workingDir = dir.path();
      start.args = {"src\\*.*", "out"};
      start.args.insert(start.args.end(), mode.begin(), mode.end());
      const testing::HeadlessResult result = testing::RunHeadless(start);
      const int lines = writer.Stop();
      EXPECT_TRUE(result.status == 0 || result.status == 1) << what << ": " << result.err;
      EXPECT_EQ(testing::LinesInNone(lines, {dir.Path("src/big.log"), dir.Path("out/big.log")}),
                "")
          << what << " round " << round;
      ASSERT_TRUE(Exists(dir.Path("out/big.log"))) << what << ": " << result.err;
      const std::string copy = ReadFile(dir.Path("out/big.log"));
      EXPECT_EQ(copy.compare(0, filler.size(), filler), 0) << what;
      // A source still there that the move did not take as its copy was reported.
      const std::string source =
          Exists(dir.Path("src/big.log")) ? ReadFile(dir.Path("src/big.log")) : "";
      if (source.compare(0, filler.size(), filler) == 0) {
        EXPECT_EQ(result.status, 1) << what << ": the source stayed";
      }
    }
  }
}

// Two moves of files with the same names into one destination at the same time: each
// name that the other run wrote meanwhile is backed up, never replaced unseen, so every
// byte of every source is somewhere: in its source, its copy or a backup.
TEST(WorldChangesEndToEnd, TwoMovesIntoOneDestinationLoseNothing) {
  constexpr int kFiles = 40;
  auto name = [](int i) { return "f" + std::to_string(10 + i); };
  for (int round = 0; round < 10; ++round) {
    testing::TempDir dir;
    for (const char* side : {"a", "b"}) {
      testing::MakeDir(dir.Path(side));
      for (int i = 0; i < kFiles; ++i) {
        WriteFile(dir.Path(std::string(side) + "/" + name(i) + ".txt"),
                  std::string(side) + " " + name(i) + " " + std::string(64 << 10, side[0]));
      }
    }
    testing::MakeDir(dir.Path("out"));
    testing::HeadlessResult results[2];
    std::vector<std::thread> runs;
    for (int r = 0; r < 2; ++r) {
      runs.emplace_back([&, r] {
        testing::MerloxStart start;
        start.workingDir = dir.path();
        start.args = {r == 0 ? "a\\*.*" : "b\\*.*", "out", "/M"};
        results[r] = testing::RunHeadless(start);
      });
    }
    for (std::thread& run : runs) run.join();
    for (const testing::HeadlessResult& result : results) {
      EXPECT_TRUE(result.status == 0 || result.status == 1) << result.err;
    }
    std::string lost;
    for (const char* side : {"a", "b"}) {
      for (int i = 0; i < kFiles; ++i) {
        const std::string content =
            std::string(side) + " " + name(i) + " " + std::string(64 << 10, side[0]);
        bool somewhere = false;
        for (const std::string& place :
             {std::string(side) + "/" + name(i) + ".txt", "out/" + name(i) + ".txt",
              "out/" + name(i) + ".SAV", "out/" + name(i) + ".SV1", "out/" + name(i) + ".SV2"}) {
          somewhere = somewhere || (Exists(dir.Path(place)) && ReadFile(dir.Path(place)) == content);
        }
        if (!somewhere) lost += std::string(" ") + side + "/" + name(i);
      }
    }
    EXPECT_EQ(lost, "") << "round " << round;
    EXPECT_EQ(ListDir(dir.Path("out")).find(".~mx"), std::string::npos) << "round " << round;
  }
}

// Another program writes the names of a move's copies after the run named them and before
// it deletes their sources (the test program holds the move's first flush, where the
// group's copies stand named; the destination is another file system, so that the move
// copies): one copy truncated and written again, another replaced by a file renamed over
// it, a third left alone. The sources of the copies changed stay,
// each told on standard error and in the log, and the run ends with 1; the other program's
// files stay as it wrote them; the sources of the copies left alone are moved.
TEST(WorldChangesEndToEnd, AProgramWritingTheCopiesDuringAMoveCostsNoSource) {
  if (!testing::IsRoot()) GTEST_SKIP() << "mounting needs root";
  constexpr int kFiles = 12;
  auto name = [](int i) { return "f" + std::to_string(10 + i) + ".txt"; };
  auto mine = [&](int i) { return "mine " + name(i) + std::string(3000 + 17 * i, 'm'); };
  auto theirs = [&](int i) { return "theirs " + name(i); };
  struct Mode {
    std::vector<std::string> options;
    const char* jobs;
  };
  const Mode modes[] = {{{"/M"}, "8"}, {{"/MQ"}, "1"}, {{"/V", "/M"}, "8"}, {{"/V", "/M"}, "1"}};
  for (const Mode& mode : modes) {
    std::string what;
    for (const std::string& option : mode.options) what += option + " ";
    what += std::string(mode.jobs) + " jobs";
    testing::TempDir dir;
    testing::ScratchMount disk("16m");
    ASSERT_TRUE(disk.mounted()) << what;
    const std::string src = dir.Path("src");
    const std::string out = disk.path();
    testing::MakeDir(src);
    for (int i = 0; i < kFiles; ++i) WriteFile(src + "/" + name(i), mine(i));
    testing::Gate flushGate(dir.Path("flush-gate"));
    testing::MerloxStart start;
    start.workingDir = dir.path();
    start.args = {testing::DosPath(src) + "\\*.*", testing::DosPath(out), "/L@RUN.LOG"};
    start.args.insert(start.args.end(), mode.options.begin(), mode.options.end());
    // The test program's clock stands still: the group holds every copy until the end.
    start.env = {{"MERLOX_JOBS", mode.jobs},
                 {"MERLOX_TEST_FLUSH_GATE", flushGate.path()},
                 {"MERLOX_TEST_CLOCK", "steps"}};
    testing::GatedRun run(start, /*gateSync=*/false);
    ASSERT_TRUE(run.InTransfer()) << what;
    run.ReleaseCopy();
    ASSERT_TRUE(flushGate.Hold()) << what << ": the move's first flush\n" << run.Err();
    for (int i = 0; i < kFiles; ++i) {
      ASSERT_EQ(ReadFile(out + "/" + name(i)), mine(i)) << what << ": named before the flush";
    }
    for (int i = 0; i < kFiles; ++i) {
      const std::string copy = out + "/" + name(i);
      if (i % 3 == 0) {
        WriteFile(copy, theirs(i));
      } else if (i % 3 == 1) {
        WriteFile(copy + ".theirs", theirs(i));
        ASSERT_EQ(std::rename((copy + ".theirs").c_str(), copy.c_str()), 0) << what;
      }
    }
    flushGate.Release();
    ASSERT_EQ(run.ExitStatus(), 1) << what << "\n" << run.Err();
    const std::string outText = host::AsciiUpperCase(testing::DosPath(out));
    // Told in the listing's order (the directory's own), compared sorted.
    std::vector<std::string> expectedErr;
    for (int i = 0; i < kFiles; ++i) {
      if (i % 3 == 2) {
        EXPECT_FALSE(Exists(src + "/" + name(i))) << what << ": " << name(i) << " moved";
        EXPECT_EQ(ReadFile(out + "/" + name(i)), mine(i)) << what;
        continue;
      }
      EXPECT_EQ(ReadFile(src + "/" + name(i)), mine(i)) << what << ": " << name(i) << " kept";
      EXPECT_EQ(ReadFile(out + "/" + name(i)), theirs(i)) << what;
      expectedErr.push_back("merlox: Copy changed, source kept - " + outText + "\\" + name(i));
    }
    std::vector<std::string> err;
    std::istringstream errLines(run.Err());
    for (std::string line; std::getline(errLines, line);) err.push_back(line);
    std::sort(err.begin(), err.end());
    EXPECT_EQ(err, expectedErr) << what;
    const std::string log = ReadFile(dir.Path("RUN.LOG"));
    for (int i = 0; i < kFiles; ++i) {
      const std::string line = "Copy changed, source kept - " + outText + "\\" + name(i) + "\r\n";
      EXPECT_EQ(log.find(line) != std::string::npos, i % 3 != 2) << what << "\n" << log;
    }
    EXPECT_EQ(ListDir(src).find(".~mx"), std::string::npos) << what;
  }
}

// A stick pulled at "Disk full - Please insert new disk" and a key pressed: the bare mount
// point is no fresh disk, so the box comes again (here answered with Esc). Nothing is
// written into the bare directory, and no source is deleted whose copy is not on a
// medium.
TEST(WorldChangesEndToEnd, AStickPulledAtTheDiskChangeIsNoFreshDisk) {
  if (!testing::IsRoot()) GTEST_SKIP() << "mounting a loop medium needs root";
  testing::TempDir dir;
  const std::string image = dir.Path("stick.img");
  const std::string mnt = dir.Path("stick");
  testing::MakeDir(mnt);
  testing::MakeDir(dir.Path("src"));
  ASSERT_EQ(testing::Shell("truncate -s 2M '" + image + "' && mkfs.ext2 -q -F -m 0 '" + image +
                           "' && mount -o loop '" + image + "' '" + mnt + "'"),
            0);
  // Two files fit on the stick, the third does not.
  for (const char* name : {"f1", "f2", "f3"}) {
    WriteFile(dir.Path(std::string("src/") + name), std::string(800 << 10, name[1]));
  }
  testing::MerloxStart start;
  start.workingDir = dir.path();
  start.env = {{"MERLOX_DRIVE_A", mnt}};
  start.args = {"src\\*.*", "A:\\", "/MQ", "/L@run.log"};
  start.after = "printf 'AFTER-MARK\\n'";
  testing::MerloxRun run(start);
  ASSERT_TRUE(run.WaitFor("Disk full - Please insert new disk")) << run.session().Capture();
  // The user pulls the stick and presses a key; at the box that comes again, Esc.
  ASSERT_EQ(testing::Shell("umount '" + mnt + "'"), 0);
  run.Press("Enter");
  run.Press("Escape");
  ASSERT_TRUE(run.WaitFor("AFTER-MARK")) << run.session().Capture();
  EXPECT_EQ(ListDir(mnt), "") << "nothing in the bare mount point";
  const std::string log = ReadFile(dir.Path("run.log"));
  EXPECT_NE(log.find("Copy aborted, disk full"), std::string::npos) << log;
  EXPECT_EQ(log.find("A total of"), std::string::npos) << log;
  // The two sources whose copies are on the stick are gone, the third is still there.
  const std::string moved = ListDir(dir.Path("src"));
  ASSERT_EQ(testing::Shell("mount -o loop '" + image + "' '" + mnt + "'"), 0);
  const std::string onStick = ListDir(mnt);
  testing::Shell("umount '" + mnt + "'");
  EXPECT_EQ(moved.size(), 2u) << moved;
  for (const char* name : {"f1", "f2", "f3"}) {
    EXPECT_NE(moved.find(name) != std::string::npos, onStick.find(name) != std::string::npos)
        << name << ": source [" << moved << "] stick [" << onStick << "]";
  }
}

}  // namespace
}  // namespace merlox
