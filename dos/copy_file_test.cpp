#include "dos/copy_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "dos/disk_queries.h"
#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::Exists;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
  return data;
}

struct CopyFileTest : ::testing::Test {
  testing::TempDir dir;
  testing::DosWorld world;
  std::vector<char> buffer = std::vector<char>(12288);
  int stage = -1;

  void Copy(const std::string& from, const std::string& to) {
    CopyFile(world.dos, from, to, buffer, stage);
  }
  std::string D(const std::string& relative) { return DosPath(dir.Path(relative)); }
  int Error() { return world.error.ErrorNumber(); }
};

TEST_F(CopyFileTest, CopiesContentTimeAndModeUnderExactName) {
  std::string data = Pattern(100000);
  WriteFile(dir.Path("Data.Bin"), data);
  testing::SetMtime(dir.Path("Data.Bin"), 700000000, 123456789);
  ::chmod(dir.Path("Data.Bin").c_str(), 0755);
  testing::MakeDir(dir.Path("out"));

  Copy(D("DATA.BIN"), D("OUT") + "\\Data.Bin");

  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(stage, kStageSourceOpened);
  EXPECT_EQ(ListDir(dir.Path("out")), "Data.Bin");
  EXPECT_EQ(ReadFile(dir.Path("out/Data.Bin")), data);
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("out/Data.Bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 700000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  unsigned mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0755u & ~mask);
}

TEST_F(CopyFileTest, CopyOfReadOnlySourceIsWritable) {
  WriteFile(dir.Path("r.txt"), "read only");
  ::chmod(dir.Path("r.txt").c_str(), 0444);
  Copy(D("r.txt"), D("copy.txt"));
  EXPECT_EQ(Error(), 0);
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("copy.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0200, 0u);
}

TEST_F(CopyFileTest, EmptyFile) {
  WriteFile(dir.Path("empty"), "");
  testing::SetMtime(dir.Path("empty"), 900000000, 5);
  Copy(D("empty"), D("copy"));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(ReadFile(dir.Path("copy")), "");
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("copy").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 900000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 5);
}

TEST_F(CopyFileTest, BufferOf64IsTooSmallAnd65CopiesInChunksOf65) {
  std::string data = Pattern(1000);
  WriteFile(dir.Path("src"), data);
  buffer.assign(64, 0);
  Copy(D("src"), D("dst"));
  EXPECT_EQ(Error(), 83);
  EXPECT_EQ(stage, kStageNothingOpened);
  EXPECT_FALSE(Exists(dir.Path("dst")));

  buffer.assign(65, 0);
  world.fs.Reset();
  Copy(D("src"), D("dst"));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(ReadFile(dir.Path("dst")), data);
  std::vector<size_t> expected(15, 65);
  expected.push_back(1000 - 15 * 65);
  EXPECT_EQ(world.fs.Sizes(testing::FsCall::kWrite), expected);
}

TEST_F(CopyFileTest, RefusalsBeforeAnyCopy) {
  WriteFile(dir.Path("src"), "x");
  struct Case {
    std::string from, to;
    int error, stage;
  };
  const Case cases[] = {
      {D("missing"), D("dst"), 53, kStageSourceRefused},
      {D("nodir\\src"), D("dst"), 76, kStageSourceRefused},
      {"", D("dst"), 64, kStageSourceRefused},
      {"Q:\\X", D("dst"), 77, kStageSourceRefused},
      {D("src"), D("nodir\\dst"), 76, kStageSourceOpened},
      {D("src"), D("a") + "\\" + std::string(300, 'N'), 64, kStageSourceOpened},
      {D("src"), "", 64, kStageSourceOpened},
  };
  for (const Case& c : cases) {
    Copy(c.from, c.to);
    EXPECT_EQ(Error(), c.error) << c.from << " -> " << c.to;
    EXPECT_EQ(stage, c.stage) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(ListDir(dir.path()), "src") << "nothing was created";
}

TEST_F(CopyFileTest, FindsNamesWithoutRegardToCaseAndReplacesUnderExistingName) {
  testing::MakeDir(dir.Path("Sub"));
  WriteFile(dir.Path("Sub/File.txt"), "new content");
  WriteFile(dir.Path("Report.TXT"), "old");
  Copy(D("SUB\\FILE.TXT"), D("REPORT.TXT"));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(ListDir(dir.path()), "Report.TXT Sub");
  EXPECT_EQ(ReadFile(dir.Path("Report.TXT")), "new content");
}

TEST_F(CopyFileTest, ReadOnlyDestinationIsAConflictEvenForRoot) {
  WriteFile(dir.Path("src"), "new");
  WriteFile(dir.Path("dst"), "old");
  ::chmod(dir.Path("dst").c_str(), 0444);
  Copy(D("src"), D("dst"));
  EXPECT_EQ(Error(), 87);
  EXPECT_EQ(ReadFile(dir.Path("dst")), "old");
  EXPECT_EQ(ListDir(dir.path()), "dst src");
}

TEST_F(CopyFileTest, AsUnprivilegedUser) {
  if (!testing::IsRoot()) GTEST_SKIP() << "switching users needs root";
  ::chmod(dir.path().c_str(), 0777);
  WriteFile(dir.Path("src"), "new");
  WriteFile(dir.Path("dst"), "old");
  ::chmod(dir.Path("dst").c_str(), 0444);
  testing::MakeDir(dir.Path("locked"));
  ::chmod(dir.Path("locked").c_str(), 0555);
  std::string results = testing::RunAsNobody([&] {
    testing::DosWorld world;
    std::vector<char> buf(12288);
    int st = 0;
    std::string out;
    CopyFile(world.dos, D("src"), D("dst"), buf, st);
    out += std::to_string(world.error.ErrorNumber()) + " ";
    CopyFile(world.dos, D("src"), D("locked\\dst"), buf, st);
    out += std::to_string(world.error.ErrorNumber());
    return out;
  });
  EXPECT_EQ(results, "87 75");
  EXPECT_EQ(ReadFile(dir.Path("dst")), "old");
  EXPECT_EQ(ListDir(dir.Path("locked")), "");
}

TEST_F(CopyFileTest, CopyOntoItselfKeepsTheFile) {
  std::string data = Pattern(50000);
  WriteFile(dir.Path("same"), data);
  Copy(D("same"), D("SAME"));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(ReadFile(dir.Path("same")), data);
  EXPECT_EQ(ListDir(dir.path()), "same");
}

TEST_F(CopyFileTest, FullDiskLeavesNoFileAndKeepsTheOldOne) {
  testing::ScratchMount mount("256k");
  if (!mount.mounted()) GTEST_SKIP() << "mounting needs root";
  WriteFile(dir.Path("big"), Pattern(1 << 20));
  WriteFile(mount.path() + "/big", "the old copy");

  Copy(D("big"), DosPath(mount.path()) + "\\BIG");
  EXPECT_EQ(Error(), 61);
  EXPECT_EQ(stage, kStageSourceOpened);
  EXPECT_EQ(ListDir(mount.path()), "big") << "no temporary file is left";
  EXPECT_EQ(ReadFile(mount.path() + "/big"), "the old copy");

  Copy(D("big"), DosPath(mount.path()) + "\\other");
  EXPECT_EQ(Error(), 61);
  EXPECT_EQ(ListDir(mount.path()), "big");
}

TEST_F(CopyFileTest, WriteProtectedMedium) {
  testing::ScratchMount mount("64k");
  if (!mount.mounted()) GTEST_SKIP() << "mounting needs root";
  ASSERT_TRUE(mount.MakeReadOnly());
  WriteFile(dir.Path("src"), "data");
  Copy(D("src"), DosPath(mount.path()) + "\\dst");
  EXPECT_EQ(Error(), 70);
  EXPECT_EQ(stage, kStageSourceOpened);
}

TEST_F(CopyFileTest, FixedSizeDriveFillsUp) {
  testing::MakeDir(dir.Path("floppy"));
  WriteFile(dir.Path("floppy/old"), Pattern(4000));  // takes 4,096 bytes
  WriteFile(dir.Path("small"), Pattern(3000));
  WriteFile(dir.Path("large"), Pattern(6000));
  ::setenv("MERLOX_DRIVE_A", dir.Path("floppy").c_str(), 1);
  ::setenv("MERLOX_DRIVE_A_SIZE", "8K", 1);
  auto settings = host::DriveSettingsFromEnvironment();
  ::unsetenv("MERLOX_DRIVE_A");
  ::unsetenv("MERLOX_DRIVE_A_SIZE");
  testing::DosWorld floppy(settings);
  std::vector<char> buf(12288);

  CopyFile(floppy.dos, D("large"), "A:\\LARGE", buf, stage);
  EXPECT_EQ(floppy.error.ErrorNumber(), 61);
  EXPECT_EQ(ListDir(dir.Path("floppy")), "old");

  CopyFile(floppy.dos, D("small"), "A:\\small", buf, stage);
  EXPECT_EQ(floppy.error.ErrorNumber(), 0);
  EXPECT_EQ(ListDir(dir.Path("floppy")), "old small");
  EXPECT_EQ(ReadFile(dir.Path("floppy/small")), Pattern(3000));
}

TEST_F(CopyFileTest, FixedSizeDriveIsMeasuredPerDirectoryNotPerFile) {
  testing::MakeDir(dir.Path("vol"));
  testing::MakeDir(dir.Path("vol/sub"));
  for (int i = 0; i < 200; ++i) WriteFile(dir.Path("vol/sub/f" + std::to_string(i)), "x");
  WriteFile(dir.Path("new"), Pattern(1000));
  const uint64_t capacity = 1 << 20;
  testing::DosWorld volume({{'C', {"/", {}}}, {'A', {dir.Path("vol"), capacity}}});
  std::vector<char> buf(12288);
  // Every file takes a whole 512-byte unit.
  EXPECT_EQ(DiskFree(volume.dos, "A:\\"), capacity - 200 * 512);

  CopyFile(volume.dos, D("new"), "A:\\SUB\\NEW", buf, stage);
  ASSERT_EQ(volume.error.ErrorNumber(), 0);
  volume.fs.Reset();
  EXPECT_EQ(DiskFree(volume.dos, "A:\\"), capacity - 200 * 512 - 1024);
  EXPECT_LE(volume.fs.Count(testing::FsCall::kStat), 6) << "a stat per directory, not one per file";

  // A change the program did not make is seen: its directory's stamp moved.
  for (int i = 0; i < 10; ++i) std::remove(dir.Path("vol/sub/f" + std::to_string(i)).c_str());
  EXPECT_EQ(DiskFree(volume.dos, "A:\\"), capacity - 190 * 512 - 1024);
}

TEST_F(CopyFileTest, DeviceFaultsRemoveTheTemporaryFile) {
  WriteFile(dir.Path("src"), Pattern(30000));
  testing::MakeDir(dir.Path("out"));
  struct Case {
    int readError, writeError, number;
  };
  const Case cases[] = {{EIO, 0, 57}, {0, EIO, 25}, {0, ENOSPC, 61}, {ENXIO, 0, 71}};
  for (const Case& c : cases) {
    world.fs.Fail(testing::FsCall::kRead, c.readError);
    world.fs.Fail(testing::FsCall::kWrite, c.writeError);
    Copy(D("src"), D("out\\dst"));
    EXPECT_EQ(Error(), c.number) << c.readError << "/" << c.writeError;
    EXPECT_EQ(ListDir(dir.Path("out")), "") << c.readError << "/" << c.writeError;
  }
}

volatile std::sig_atomic_t interrupts = 0;
bool copyCompleteAtInterrupt = false;
std::string interruptProbe;

TEST_F(CopyFileTest, InterruptActsOnlyAfterTheFileIsDone) {
  std::string data = Pattern(200000);
  WriteFile(dir.Path("src"), data);
  interruptProbe = dir.Path("dst");
  struct sigaction action = {};
  struct sigaction previous;
  action.sa_handler = [](int) {
    ++interrupts;
    copyCompleteAtInterrupt = ReadFile(interruptProbe).size() == 200000;
  };
  sigaction(SIGINT, &action, &previous);
  world.fs.beforeRead = [](const std::string&) {
    if (interrupts == 0) ::raise(SIGINT);
  };
  interrupts = 0;
  Copy(D("src"), D("dst"));
  world.fs.beforeRead = nullptr;
  sigaction(SIGINT, &previous, nullptr);

  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(interrupts, 1);
  EXPECT_TRUE(copyCompleteAtInterrupt) << "the signal acted before the copy was in place";
  EXPECT_EQ(ListDir(dir.path()), "dst src");
}

}  // namespace
}  // namespace merlox
