// The check run end to end: the program proving a medium against its checksum list, the
// list made by coreutils' sha256sum, and a block of the medium damaged under it.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testing/loop_medium.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::ShellQuote;

// Bytes that appear nowhere else on a medium: a pseudo-random run from `seed`.
std::string Noise(unsigned seed, size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// The list of every file below `dir`, made by coreutils as a user would make it.
void ListWithSha256sum(const std::string& dir) {
  ASSERT_EQ(testing::Shell("cd " + ShellQuote(dir) +
                           " && find . -type f -printf '%P\\0' | LC_ALL=C sort -z |"
                           " xargs -0 sha256sum -- > ../list.tmp && mv ../list.tmp MX.SHA256"),
            0);
}

testing::HeadlessResult Check(const std::vector<std::string>& dirs,
                              const std::map<std::string, std::string>& env = {}) {
  testing::MerloxStart start;
  start.args = {"--check"};
  start.args.insert(start.args.end(), dirs.begin(), dirs.end());
  start.env = env;
  return testing::RunHeadless(start);
}

TEST(CheckEndToEnd, AByteFlippedOnTheMediumFailsExactlyThatFile) {
  testing::LoopMedium medium("32M");
  if (!medium.mounted()) GTEST_SKIP() << "needs root to mount a loop image";
  const std::string m = medium.path();
  const std::string photo = Noise(7, 20000);
  testing::PutFile(m + "/photos/IMG 1.jpg", photo);
  testing::PutFile(m + "/photos/IMG 2.jpg", Noise(8, 5000));
  testing::PutFile(m + "/doc.txt", "a letter\n");
  testing::PutFile(m + "/\xC3\x9C" "ber.txt", "\xC3\xBC");
  // The list is made on the stick itself, beside the files (the subshell keeps it out of
  // the files listed).
  ListWithSha256sum(m);
  ASSERT_EQ(testing::Shell("sync -f " + ShellQuote(m)), 0);

  testing::HeadlessResult run = Check({m});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, m + "/doc.txt: OK\n" + m + "/photos/IMG 1.jpg: OK\n" + m +
                         "/photos/IMG 2.jpg: OK\n" + m + "/\xC3\x9C" "ber.txt: OK\n" +
                         "4 files checked: 4 OK, 0 failed, 0 missing, 0 not in the list\n");
  EXPECT_EQ(run.err, "");

  // One byte of the photo changes on the medium itself, not through the file system:
  // its first block, found in the image that backs the medium.
  ASSERT_TRUE(medium.ChangeByte(photo.substr(0, 512), 100, static_cast<char>(photo[100] ^ 0x20)));
  ASSERT_EQ(::unlink((m + "/doc.txt").c_str()), 0);
  testing::PutFile(m + "/photos/new.jpg", "added later");

  run = Check({m});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, m + "/doc.txt: FAILED open or read\n" + m + "/photos/IMG 1.jpg: FAILED\n" +
                         m + "/photos/IMG 2.jpg: OK\n" + m + "/\xC3\x9C" "ber.txt: OK\n" + m +
                         "/photos/new.jpg: not in the list\n" +
                         "4 files checked: 2 OK, 1 failed, 1 missing, 1 not in the list\n");
  EXPECT_EQ(run.err, "");
  // The cache still held the photo as it was written: only a read from the device sees
  // the change. coreutils, after the same pages are dropped, agrees.
  EXPECT_EQ(testing::ShellOutput("cd " + ShellQuote(m) +
                                 " && find . -type f -exec dd if={} iflag=nocache count=0 "
                                 "status=none ';' && sha256sum -c MX.SHA256 2>/dev/null"),
            "doc.txt: FAILED open or read\nphotos/IMG 1.jpg: FAILED\nphotos/IMG 2.jpg: OK\n"
            "\xC3\x9C" "ber.txt: OK\n");
}

TEST(CheckEndToEnd, TheStatusSaysWhetherEveryListedFileIsThere) {
  testing::TempDir dir;
  testing::PutFile(dir.Path("stick/a"), "a");
  ListWithSha256sum(dir.Path("stick"));
  const struct {
    std::vector<std::string> dirs;
    std::map<std::string, std::string> env;
    int status;
    std::string err;
  } cases[] = {
      {{dir.Path("stick")}, {}, 0, ""},
      {{"A:"}, {{"MERLOX_DRIVE_A", dir.Path("stick")}}, 0, ""},
      {{dir.Path("stick"), dir.path()}, {}, 2,
       "merlox: File not found - " + dir.path() + "/MX.SHA256\n"},
      {{}, {}, 2, "merlox: --check needs the directory to check: merlox --check DIR...\n"},
      {{"A:"}, {{"MERLOX_DRIVE_A", dir.Path("stick")}, {"MERLOX_DRIVE_A_SIZE", "2.5K"}}, 2,
       "merlox: MERLOX_DRIVE_A_SIZE is not a size - 2.5K\n"},
      {{dir.Path("stick")}, {{"MERLOX_JOBS", "9"}}, 2,
       "merlox: MERLOX_JOBS is not a number from 1 to 8 - 9\n"},
      {{dir.Path("stick")}, {{"MERLOX_JOBS", "1"}}, 0, ""},
  };
  for (const auto& c : cases) {
    const testing::HeadlessResult run = Check(c.dirs, c.env);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, c.err);
  }
  testing::WriteFile(dir.Path("stick/a"), "b");
  EXPECT_EQ(Check({dir.Path("stick")}).status, 1);
}

// At a terminal the progress line shows while a file is read and is gone at the end; the
// lines and the summary stay on the screen.
TEST(CheckEndToEnd, AtATerminalTheProgressLineGivesWayToTheSummary) {
  testing::TempDir dir;
  testing::PutFile(dir.Path("stick/a.txt"), "one");
  testing::PutFile(dir.Path("stick/GATED.bin"), "two");
  ListWithSha256sum(dir.Path("stick"));
  ASSERT_EQ(::mkfifo(dir.Path("gate").c_str(), 0600), 0);

  testing::MerloxStart start;
  start.binary = testing::MerloxBinary("gated_merlox");
  start.args = {"--check", dir.Path("stick")};
  start.env = {{"MERLOX_TEST_READ_GATE", dir.Path("gate")}};
  start.after = "printf 'AFTER-MARK\\n'";
  testing::MerloxRun run(start);
  // The read of GATED.bin waits for the gate's writer, and then for it to close.
  int gate = -1;
  ASSERT_TRUE(testing::WaitUntil([&] {
    gate = ::open(dir.Path("gate").c_str(), O_WRONLY | O_NONBLOCK);
    return gate >= 0;
  }));
  // GATED.bin comes first in the list: a.txt, read meanwhile, waits for its turn.
  ASSERT_TRUE(run.WaitFor("Checking  0 of 2 files  3 of 6  ")) << run.session().Capture();
  EXPECT_EQ(run.session().Capture().find(": OK"), std::string::npos);
  ::close(gate);
  ASSERT_TRUE(run.WaitFor("AFTER-MARK")) << run.session().Capture();
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitStatus(), 0);
  // Row by row, trailing blanks cut: the blanks that cleared the progress line are all
  // that is left of it.
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) {
    if (!run.Row(row).empty()) rows.push_back(run.Row(row));
  }
  const std::string stick = dir.Path("stick");
  EXPECT_EQ(rows, (std::vector<std::string>{
                      stick + "/GATED.bin: OK", stick + "/a.txt: OK",
                      "2 files checked: 2 OK, 0 failed, 0 missing, 0 not in the list",
                      "AFTER-MARK"}))
      << run.session().Capture();
}

}  // namespace
}  // namespace merlox
