// Each failure is told once, at a terminal (a box) and without one (a line on standard
// error): a backup that fails for a destination name that appeared while its copy was
// made, and a failed verification in stop mode. The program under test is gated_merlox,
// whose transfer steps wait at a FIFO, so that the test acts between two of them.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ascii.h"
#include "testing/dos_fixture.h"
#include "testing/gated_run.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::Gate;
using testing::ReadFile;
using testing::WriteFile;

std::string DosDir(const std::string& hostDir) {
  return host::AsciiUpperCase(testing::DosPath(hostDir));
}

// A source A.TXT and a destination directory whose backup name A.SAV is held by a
// directory, so that a backup of A.TXT there cannot be made.
struct World {
  World() {
    WriteFile(src.Path("A.TXT"), std::string(5000, 'a'));
    testing::MakeDir(dst.Path("A.SAV"));
  }
  testing::MerloxStart Start(const std::vector<std::string>& options) const {
    testing::MerloxStart start;
    start.workingDir = work.path();
    start.args = {DosDir(src.path()) + "\\*.*", DosDir(dst.path())};
    start.args.insert(start.args.end(), options.begin(), options.end());
    return start;
  }
  // The same at a terminal, its transfer steps waiting at `gate`.
  testing::MerloxStart AtTerminal(const Gate& gate, const std::vector<std::string>& options) {
    testing::MerloxStart start = Start(options);
    start.binary = testing::MerloxBinary("gated_merlox");
    start.env = {{"MERLOX_TEST_GATE", gate.path()}};
    start.after = "printf 'AFTER-MARK\\n'";
    return start;
  }
  std::string Copy() const { return DosDir(dst.path()) + "\\A.TXT"; }

  testing::TempDir work;
  testing::TempDir src;
  testing::TempDir dst;
  testing::TempDir gates;
};

// Another program writes A.TXT into the destination while the copy waits at its first
// transfer step.
void NameAppears(World& world, Gate& gate) {
  ASSERT_TRUE(gate.Hold());
  WriteFile(world.dst.Path("A.TXT"), "written meanwhile");
  gate.Release();
}

// The source changes in place (its size kept) once its bytes are copied: the copy then
// differs from it when it is read back.
void SourceChangesAfterItsCopy(World& world, Gate& gate) {
  ASSERT_TRUE(gate.Hold());
  gate.Step();
  // The second step, which finds the end of the source, waits: every byte is copied.
  ASSERT_TRUE(gate.Waiting(2));
  const int fd = ::open(world.src.Path("A.TXT").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "b", 1, 0), 1);
  ::close(fd);
  gate.Release();
}

TEST(ToldOnceEndToEnd, ABackupFailedForANameThatAppearedIsOneBox) {
  World world;
  Gate gate(world.gates.Path("copy-gate"));
  testing::MerloxRun run(world.AtTerminal(gate, {}));
  NameAppears(world, gate);
  ASSERT_TRUE(run.WaitFor("Access denied - " + world.Copy())) << run.session().Capture();
  run.Press("Enter");
  // No second box waits for a key: the program ends.
  ASSERT_TRUE(run.WaitFor("AFTER-MARK", 30)) << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 1);
  EXPECT_EQ(ReadFile(world.dst.Path("A.TXT")), "written meanwhile");
}

TEST(ToldOnceEndToEnd, ABackupFailedForANameThatAppearedIsOneLine) {
  World world;
  testing::GatedRun run(world.Start({}), false);
  NameAppears(world, run.CopyGate());
  ASSERT_TRUE(testing::WaitUntil([&] { return !run.Err().empty(); }, 60));
  run.Press("\r");
  EXPECT_EQ(run.ExitStatus(), 1);
  EXPECT_EQ(run.Err(), "merlox: Access denied - " + world.Copy() + "\n");
  EXPECT_EQ(ReadFile(world.dst.Path("A.TXT")), "written meanwhile");
}

TEST(ToldOnceEndToEnd, AFailedVerificationInStopModeIsOneBox) {
  World world;
  Gate gate(world.gates.Path("copy-gate"));
  testing::MerloxRun run(world.AtTerminal(gate, {"/V", "/SV"}));
  SourceChangesAfterItsCopy(world, gate);
  ASSERT_TRUE(run.WaitFor("A.TXT fails verify!")) << run.session().Capture();
  run.Press("Enter");
  ASSERT_TRUE(run.WaitFor("AFTER-MARK", 30)) << run.session().Capture();
  EXPECT_EQ(run.ExitStatus(), 1);
  // The box told it: no line on standard error tells it again after the run.
  const std::string screen = run.session().Capture();
  EXPECT_EQ(screen.find("Verification failed!"), std::string::npos) << screen;
}

TEST(ToldOnceEndToEnd, AFailedVerificationInStopModeIsOneLine) {
  World world;
  testing::GatedRun run(world.Start({"/V", "/SV"}), false);
  SourceChangesAfterItsCopy(world, run.CopyGate());
  ASSERT_TRUE(testing::WaitUntil([&] { return !run.Err().empty(); }, 60));
  run.Press("\r");
  EXPECT_EQ(run.ExitStatus(), 1);
  EXPECT_EQ(run.Err(), "merlox: A.TXT fails verify! - " + world.Copy() + "\n");
}

}  // namespace
}  // namespace merlox
