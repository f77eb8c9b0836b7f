// The write-out to the device end to end: the merlox program onto an ext4 medium on a
// loop device, and what the medium holds when it is pulled at that moment (a copy of its
// image); a device that refuses the write-out; signals during the write-out.
#include <signal.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/ascii.h"
#include "testing/dos_fixture.h"
#include "testing/gated_run.h"
#include "testing/loop_medium.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::LoopMedium;
using testing::ReadFile;

// Bytes that differ from file to file and from block to block.
std::string Content(int index, size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 2654435761u * static_cast<uint32_t>(index + 1);
  for (char& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

// `count` files of `size` bytes each under `dir`, `perDir` of them in each directory
// (the first ones at the top, the rest in SUB1, SUB2, ...); their paths below `dir`.
std::vector<std::string> MakeFiles(const std::string& dir, int count, size_t size,
                                   int perDir) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const int sub = i / perDir;
    const std::string name =
        (sub == 0 ? "" : "sub" + std::to_string(sub) + "/") + "f" + std::to_string(i) + ".bin";
    testing::PutFile(dir + "/" + name, Content(i, size));
    names.push_back(name);
  }
  return names;
}

// How many of `names` are in `copyDir` exactly as in `sourceDir`.
int WholeCopies(const std::string& sourceDir, const std::string& copyDir,
                const std::vector<std::string>& names) {
  int whole = 0;
  for (const std::string& name : names) {
    if (ReadFile(copyDir + "/" + name) == ReadFile(sourceDir + "/" + name)) ++whole;
  }
  return whole;
}

std::string DosDir(const std::string& hostDir) { return host::AsciiUpperCase(DosPath(hostDir)); }

// A medium of 128 MiB whose backing store holds only 24: copies fit in the page cache,
// and the device refuses them when they are written out. Needs root.
struct RefusingMedium {
  testing::ScratchMount store{"24m"};
  LoopMedium medium{"128M", store.path()};
  bool mounted() const { return store.mounted() && medium.mounted(); }
};

TEST(WriteOutEndToEnd, AMediumPulledRightAfterTheRunHoldsEveryCopy) {
  if (!testing::IsRoot()) GTEST_SKIP() << "loop devices need root";
  struct Case {
    const char* label;
    std::vector<std::string> options;
    int perDir;
  };
  const Case cases[] = {
      {"plain", {}, 200},
      {"/V", {"/V"}, 200},
      {"/R", {"/R"}, 50},
  };
  for (const Case& c : cases) {
    LoopMedium medium("64M");
    ASSERT_TRUE(medium.mounted()) << c.label;
    testing::TempDir source;
    const std::vector<std::string> names = MakeFiles(source.path(), 200, 16384, c.perDir);
    testing::MerloxStart start;
    start.workingDir = source.path();
    start.args = {DosDir(source.path()) + "\\*.*", DosDir(medium.path())};
    start.args.insert(start.args.end(), c.options.begin(), c.options.end());
    const testing::HeadlessResult result = testing::RunHeadless(start);
    const std::unique_ptr<LoopMedium> pulled = medium.PulledNow();
    EXPECT_EQ(result.status, 0) << c.label << "\n" << result.err;
    EXPECT_EQ(result.err, "") << c.label;
    ASSERT_TRUE(pulled && pulled->mounted()) << c.label;
    EXPECT_EQ(WholeCopies(source.path(), pulled->path(), names), 200) << c.label;
  }
}

// FUSE file systems: syncfs of the mount reaches no server, so each copy and directory is
// flushed on its own; fusefat then writes into its device's cache, which only a sync of
// every cache brings to the medium.
TEST(WriteOutEndToEnd, AFuseMediumPulledRightAfterTheRunHoldsEveryCopy) {
  if (!testing::IsRoot()) GTEST_SKIP() << "loop devices need root";
  struct Case {
    const char* label;
    LoopMedium::Kind kind;
    const char* command;
  };
  const Case cases[] = {
      {"exfat-fuse", LoopMedium::Kind::kExfatFuse, "mount.exfat-fuse"},
      {"fusefat", LoopMedium::Kind::kFatFuse, "fusefat"},
  };
  for (const Case& c : cases) {
    if (testing::Shell(std::string("command -v ") + c.command + " >/dev/null") != 0) {
      ADD_FAILURE() << c.command << " is missing (.ci/run installs it)";
      continue;
    }
    LoopMedium medium("32M", "", c.kind);
    ASSERT_TRUE(medium.mounted()) << c.label;
    testing::TempDir source;
    const std::vector<std::string> names = MakeFiles(source.path(), 40, 16384, 20);
    testing::MerloxStart start;
    start.workingDir = source.path();
    start.args = {DosDir(source.path()) + "\\*.*", DosDir(medium.path()), "/R"};
    const testing::HeadlessResult result = testing::RunHeadless(start);
    const std::unique_ptr<LoopMedium> pulled = medium.PulledNow();
    EXPECT_EQ(result.status, 0) << c.label << "\n" << result.err;
    ASSERT_TRUE(pulled && pulled->mounted()) << c.label;
    EXPECT_EQ(WholeCopies(source.path(), pulled->path(), names), 40) << c.label;
  }
}

TEST(WriteOutEndToEnd, AFullDiskPulledAtTheDiskChangeBoxHoldsItsCopies) {
  if (!testing::IsRoot()) GTEST_SKIP() << "loop devices need root";
  LoopMedium medium("16M");
  ASSERT_TRUE(medium.mounted());
  testing::TempDir source;
  const std::vector<std::string> names = MakeFiles(source.path(), 6, 100 * 1024, 6);
  testing::MerloxStart start;
  start.workingDir = source.path();
  // Four of the files fit on the disk, the fifth does not.
  start.env = {{"MERLOX_DRIVE_A", medium.path()}, {"MERLOX_DRIVE_A_SIZE", "450K"}};
  start.args = {DosDir(source.path()) + "\\*.*", "A:"};
  testing::MerloxRun run(start);
  ASSERT_TRUE(run.WaitFor("Disk full - Please insert new disk", 60));
  const std::unique_ptr<LoopMedium> pulled = medium.PulledNow();
  std::vector<std::string> onDisk;
  for (const std::string& name : names) {
    if (testing::Exists(medium.path() + "/" + name)) onDisk.push_back(name);
  }
  run.Press("Escape");
  ASSERT_TRUE(run.WaitForExit(30));
  EXPECT_EQ(onDisk.size(), 4u);
  ASSERT_TRUE(pulled && pulled->mounted());
  EXPECT_EQ(WholeCopies(source.path(), pulled->path(), onDisk), 4);
}

TEST(WriteOutEndToEnd, AWriteOutTheDeviceRefusesIsReported) {
  if (!testing::IsRoot()) GTEST_SKIP() << "mounting needs root";
  RefusingMedium refusing;
  ASSERT_TRUE(refusing.mounted());
  const LoopMedium& medium = refusing.medium;
  testing::TempDir source;
  MakeFiles(source.path(), 4, 16 << 20, 4);
  testing::MerloxStart start;
  start.workingDir = source.path();
  start.args = {DosDir(source.path()) + "\\*.bin", DosDir(medium.path()), "/L@" +
                DosDir(source.path()) + "\\RUN.LOG"};
  const testing::HeadlessResult result = testing::RunHeadless(start);
  EXPECT_EQ(result.status, 1);
  // The kernel may begin to write out while the files are copied, when the machine holds
  // much to write: a later copy then fails too, and is reported after the fault.
  const std::string fault = "merlox: Device fault - " + DosDir(medium.path()) + "\\\n";
  EXPECT_EQ(result.err.substr(0, fault.size()), fault) << result.err;
  const std::string log = ReadFile(source.Path("RUN.LOG"));
  const std::string tail =
      " files were copied\r\n\r\nWriting to the device failed - Device fault\r\n\r\n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

// A write-out that takes long shows the line below the panel, in a real terminal, until it
// is done: at the end, where the run is COMPLETED only then and the line is gone after it,
// and after a transfer during which an ending signal came.
TEST(WriteOutEndToEnd, ALongWriteOutShowsWhatIsStillToWrite) {
  for (const bool signal : {false, true}) {
    testing::TempDir source, out, gates;
    MakeFiles(source.path(), 1, 3 << 20, 1);
    testing::Gate syncGate(gates.Path("sync-gate"));
    testing::Gate copyGate(gates.Path("copy-gate"));
    testing::MerloxStart start;
    start.workingDir = source.path();
    start.binary = testing::MerloxBinary("gated_merlox");
    start.env = {{"MERLOX_TEST_SYNC_GATE", syncGate.path()}};
    if (signal) start.env["MERLOX_TEST_GATE"] = copyGate.path();
    start.args = {DosDir(source.path()) + "\\*.*", DosDir(out.path())};
    testing::MerloxRun run(start);
    if (signal) {
      ASSERT_TRUE(copyGate.Hold());
      run.session().SignalProgram(SIGINT);
      copyGate.Release();
    }
    ASSERT_TRUE(syncGate.Hold()) << signal;
    // The test program's clock moves 600 ms at every reading: the line shows at once.
    ASSERT_TRUE(run.WaitFor("Writing to the device", 30)) << signal;
    const std::string line = run.Row(23);
    EXPECT_EQ(line.substr(0, 28), "     Writing to the device  ") << line;
    EXPECT_NE(line.find(" still to write  "), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 2), "/s") << line;
    EXPECT_EQ(run.session().Capture().find("COMPLETED"), std::string::npos) << signal;
    syncGate.Release();
    if (signal) {
      ASSERT_TRUE(run.WaitForExit(30));
      EXPECT_EQ(run.ExitStatus(), 128 + SIGINT);
      continue;
    }
    ASSERT_TRUE(run.WaitFor("COMPLETED", 30));
    ASSERT_TRUE(run.WaitForExit(30));
    EXPECT_EQ(run.ExitStatus(), 0);
    EXPECT_EQ(run.Row(23), "");
  }
}

// At the end's write-out the first signal waits for it; a second one ends the program at
// once. A signal that ends the run during a transfer has the write-out done after the
// file, and one that ends it while a box waits has it done in its handler: there too a
// second one ends the program at once.
TEST(WriteOutEndToEnd, ASecondSignalDuringTheWriteOutEndsTheProgramAtOnce) {
  enum class First { kAtEnd, kInTransfer, kAtBox };  // where the first signal comes
  struct Case {
    const char* label;
    First first;
    bool secondSignal;  // SIGTERM while the write-out waits; else it is let go
    int endingSignal;
    bool flushFinished;
  };
  const Case cases[] = {
      {"end, one signal", First::kAtEnd, false, SIGINT, true},
      {"end, two signals", First::kAtEnd, true, SIGTERM, false},
      {"transfer, one signal", First::kInTransfer, false, SIGINT, true},
      {"transfer, two signals", First::kInTransfer, true, SIGTERM, false},
      {"box, one signal", First::kAtBox, false, SIGINT, true},
      {"box, two signals", First::kAtBox, true, SIGTERM, false},
  };
  for (const Case& c : cases) {
    testing::TempDir source, out;
    testing::MerloxStart start;
    start.workingDir = source.path();
    if (c.first == First::kAtBox) {
      // Either file fits drive D, the second one no more: its box waits for a key.
      MakeFiles(source.path(), 2, 30000, 2);
      start.env = {{"MERLOX_DRIVE_D", out.path()}, {"MERLOX_DRIVE_D_SIZE", "50000"}};
      start.args = {DosDir(source.path()) + "\\*.*", "D:"};
    } else {
      MakeFiles(source.path(), 1, 3 << 20, 1);
      start.args = {DosDir(source.path()) + "\\*.*", DosDir(out.path())};
    }
    testing::GatedRun run(start);
    if (c.first == First::kInTransfer) {
      ASSERT_TRUE(run.InTransfer()) << c.label;
      run.Signal(SIGINT);
      run.ReleaseCopy();
      ASSERT_TRUE(run.InFlush()) << c.label;
    } else if (c.first == First::kAtBox) {
      // A sized drive's copies go through the buffer, past the transfer gate.
      ASSERT_TRUE(testing::WaitUntil(
          [&] { return run.Err().find("larger than available space") != std::string::npos; }, 60))
          << c.label;
      run.Signal(SIGINT);
      ASSERT_TRUE(run.InFlush()) << c.label;
    } else {
      ASSERT_TRUE(run.InTransfer()) << c.label;
      run.ReleaseCopy();
      ASSERT_TRUE(run.InFlush()) << c.label;
      run.Signal(SIGINT);
    }
    if (c.secondSignal) {
      run.Signal(SIGTERM);
      EXPECT_EQ(run.EndingSignal(), c.endingSignal) << c.label;
      run.ReleaseSync();
    } else {
      run.ReleaseSync();
      EXPECT_EQ(run.EndingSignal(), c.endingSignal) << c.label;
    }
    EXPECT_EQ(run.FlushFinished(), c.flushFinished) << c.label;
  }
}

// The write-out that an ending signal makes reports a refusal too: a line on standard
// error, before the line that says where the run stopped.
TEST(WriteOutEndToEnd, ARefusalAtTheSignalsWriteOutIsALineOnStandardError) {
  if (!testing::IsRoot()) GTEST_SKIP() << "mounting needs root";
  RefusingMedium refusing;
  ASSERT_TRUE(refusing.mounted());
  const LoopMedium& medium = refusing.medium;
  testing::TempDir source;
  MakeFiles(source.path(), 1, 24 << 20, 1);
  testing::MerloxStart start;
  start.workingDir = source.path();
  start.args = {DosDir(source.path()) + "\\*.*", DosDir(medium.path())};
  testing::GatedRun run(start);
  ASSERT_TRUE(run.InTransfer());
  run.Signal(SIGINT);
  run.ReleaseCopy();
  ASSERT_TRUE(run.InFlush());
  run.ReleaseSync();
  EXPECT_EQ(run.EndingSignal(), SIGINT);
  const std::string fault = "merlox: Device fault - " + DosDir(medium.path()) + "\\\n";
  EXPECT_EQ(run.Err().substr(0, fault.size()), fault) << run.Err();
}

}  // namespace
}  // namespace merlox
