// Checksums of a move within one file system, end to end on ext4 and xfs loop media: a file
// that the real program renames is never copied, and its entry in the list is made from
// its bytes as the device holds them, not as the cache holds them. coreutils' sha256sum, a
// verifier the program did not write, checks the list, also after the medium stopped
// without writing its log and was mounted again.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/dos_fixture.h"
#include "testing/loop_medium_fixture.h"
#include "testing/merlox_run.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::InodeOf;
using testing::LoopMedium;
using testing::ReadFile;
using testing::ShellOutput;
using testing::ShellQuote;

class RenameChecksumEndToEnd : public testing::LoopMediumTest {
 protected:
  // sha256sum's line for `bytes` under the name `name`, computed by coreutils.
  std::string DigestLine(const std::string& bytes, const std::string& name) {
    testing::WriteFile(work_.Path("bytes"), bytes);
    return ShellOutput("sha256sum < " + ShellQuote(work_.Path("bytes")) + " | cut -c1-64")
               .substr(0, 64) +
           "  " + name + "\n";
  }
  // `cd dir && sha256sum -c MX.SHA256`, every file's cached pages dropped first, so that
  // what it reads is what the device holds.
  std::string CheckWithCoreutils(const std::string& dir) {
    return ShellOutput("cd " + ShellQuote(dir) +
                       " && find . -type f -exec dd if={} iflag=nocache count=0 status=none ';'"
                       " && LC_ALL=C sha256sum --strict -c MX.SHA256 2>&1");
  }
};

TEST_P(RenameChecksumEndToEnd, ARenamedFileIsListedAsItsDeviceHoldsIt) {
  const std::string noise = testing::SeededBytes(256 << 10, 31);
  const std::map<std::string, std::string> files = {
      {"noise.bin", noise},
      {"with space.txt", "the new one with a space"},
      {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt", "a report"},
      {"sub/inner.txt", "inside a folder"},
  };
  for (const auto& [rel, content] : files) testing::PutFile(On("src/" + rel), content);
  // The destination holds a file of one name already, listed by an earlier run: it is
  // backed up first and its entry goes along under the backup's name.
  testing::PutFile(On("dst/with space.txt"), "the old one");
  testing::Shell("cd " + ShellQuote(On("dst")) + " && sha256sum 'with space.txt' > MX.SHA256");
  std::map<std::string, uint64_t> inodes;
  for (const auto& [rel, content] : files) inodes[rel] = InodeOf(On("src/" + rel));

  // The noise is on the device and in the cache; then one byte of it changes on the device
  // alone, as a block that went bad does. The cache still holds the byte as written.
  testing::Shell("sync -f " + ShellQuote(medium_->path()));
  ASSERT_EQ(ReadFile(On("src/noise.bin")), noise);
  std::string onDevice = noise;
  onDevice[100] = static_cast<char>(noise[100] ^ 0x01);
  ASSERT_TRUE(medium_->ChangeByte(noise.substr(0, 4096), 100, onDevice[100]));
  ASSERT_EQ(ReadFile(On("src/noise.bin")), noise) << "the cache kept the file";

  testing::MerloxStart start;
  start.workingDir = work_.path();
  start.args = {DosPath(On("src")) + "\\*.*", DosPath(On("dst")), "/M", "/R", "/C"};
  const testing::HeadlessResult result = testing::RunHeadless(start);
  ASSERT_EQ(result.status, 0) << result.err;

  // Each file is the same inode under its new name, and the source tree is gone but its top.
  for (const auto& [rel, content] : files) {
    EXPECT_EQ(InodeOf(On("dst/" + rel)), inodes[rel]) << rel;
    EXPECT_FALSE(testing::Exists(On("src/" + rel))) << rel;
  }
  EXPECT_EQ(testing::ListDir(On("src")), "");
  // The renamed noise is listed with the byte as the device holds it.
  const std::string list = ReadFile(On("dst/MX.SHA256"));
  EXPECT_NE(list.find(DigestLine(onDevice, "noise.bin")), std::string::npos) << list;
  EXPECT_EQ(list.find(DigestLine(noise, "noise.bin")), std::string::npos) << list;

  const std::string ok =
      "noise.bin: OK\nsub/inner.txt: OK\nwith space.SAV: OK\nwith space.txt: OK\n"
      "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt: OK\n";
  EXPECT_EQ(CheckWithCoreutils(On("dst")), ok);
  // The medium stops as a machine that loses its power does: the list and every file it
  // names are on it.
  ASSERT_TRUE(medium_->ShutDown());
  ASSERT_TRUE(medium_->MountAgain());
  EXPECT_EQ(CheckWithCoreutils(On("dst")), ok);
}

INSTANTIATE_TEST_SUITE_P(Media, RenameChecksumEndToEnd,
                         ::testing::Values(LoopMedium::Kind::kExt4, LoopMedium::Kind::kXfs),
                         testing::MediumKindName);

}  // namespace
}  // namespace merlox
