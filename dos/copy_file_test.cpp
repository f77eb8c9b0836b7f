#include "dos/copy_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "dos/disk_queries.h"
#include "dos/error_state.h"
#include "host/signal_policy.h"
#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::Exists;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

// The i / 251 term shifts the 26-letter cycle a little further every 251 bytes, so a chunk written
// at the wrong offset does not look right by chance. Byte 251 is 'A' + (1757 + 1) % 26, which is
// 'Q', where the plain cycle would give 'P'; byte 12288, the first of the second buffer, is 'E',
// while byte 0 is 'A'.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
  return data;
}

// A directory listing with each hidden temporary name (".~mx", its letters, its maker's
// process and boot ids, ".tmp") shortened to its fixed part.
std::string HiddenNamesShortened(std::string listing) {
  for (size_t at = listing.find(".~mx"); at != std::string::npos; at = listing.find(".~mx", at + 4)) {
    const size_t end = listing.find(".tmp", at);
    if (end != std::string::npos) listing.erase(at + 4, end + 4 - (at + 4));
  }
  return listing;
}

// State for one test: googletest builds a new object for each, so files, faults and the error
// number do not carry over between tests. Within a test they do, and a loop over cases has to
// clear what the case before left behind.
struct CopyFileTest : ::testing::Test {
  testing::TempDir dir;
  testing::DosWorld world;
  std::vector<char> buffer = std::vector<char>(12288);
  // Not one of the stage values, so a call that leaves the stage unset cannot pass for one that
  // reported it.
  int stage = -1;

  // Copies without a progress hook or a watch; the outcome is read from `stage` and Error()
  // afterwards and is overwritten by the next call.
  void Copy(const std::string& from, const std::string& to) {
    CopyFile(world.dos, from, to, buffer, stage);
  }
  // Turns a name below the temporary directory into the form CopyFile takes. The relative part may
  // itself contain backslashes, as in D("out\\dst").
  std::string D(const std::string& relative) { return DosPath(dir.Path(relative)); }
  int Error() { return world.error.ErrorNumber(); }
};

TEST_F(CopyFileTest, CopiesContentTimeAndModeUnderExactName) {
  std::string data = Pattern(100000);
  WriteFile(dir.Path("Data.Bin"), data);
  testing::SetMtime(dir.Path("Data.Bin"), 700000000, 123456789);
  ::chmod(dir.Path("Data.Bin").c_str(), 0755);
  testing::MakeDir(dir.Path("out"));

  // The directory and the source are given in another case than on the host and must still be
  // found, while the last part of the destination has to come out exactly as written.
  Copy(D("DATA.BIN"), D("OUT") + "\\Data.Bin");

  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(stage, kStageSourceOpened);
  EXPECT_EQ(ListDir(dir.Path("out")), "Data.Bin");
  EXPECT_EQ(ReadFile(dir.Path("out/Data.Bin")), data);
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("out/Data.Bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 700000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  // The mask can only be read by setting another one, so it is set and put back at once. The
  // expected mode depends on it: 0755 stays 0755 under a mask of 022 and becomes 0700 under 077.
  unsigned mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0755u & ~mask);
}

// The copy must gain the owner-write bit that the source lacks; with the mode 0444 carried over, a
// second copy to the same name would be refused with error 87.
TEST_F(CopyFileTest, CopyOfReadOnlySourceIsWritable) {
  WriteFile(dir.Path("r.txt"), "read only");
  ::chmod(dir.Path("r.txt").c_str(), 0444);
  Copy(D("r.txt"), D("copy.txt"));
  EXPECT_EQ(Error(), 0);
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("copy.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0200, 0u);
}

// No byte is transferred here, so the test shows that the file is still created and given its
// times when the first step already meets the end of the source.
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

// Pins the limit from both sides: 64 bytes are refused before anything is opened, 65 are the
// smallest buffer that copies.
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
  // The buffer carries the bytes where the kernel declines.
  world.fs.Fail(testing::FsCall::kCopyRange, EXDEV);
  Copy(D("src"), D("dst"));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(ReadFile(dir.Path("dst")), data);
  // 1000 bytes make 15 full chunks of 65 (975 bytes) and a last one of 25. Equal sizes in this
  // order show that each write carries one bufferful.
  std::vector<size_t> expected(15, 65);
  expected.push_back(1000 - 15 * 65);
  EXPECT_EQ(world.fs.Sizes(testing::FsCall::kWrite), expected);
}

// The stage tells which side was refused when the number alone does not: 64 stands for a bad
// source name with kStageSourceRefused and for a bad destination name with kStageSourceOpened, and
// FileOwnFailure holds only the second to be the file's own failure.
TEST_F(CopyFileTest, RefusalsBeforeAnyCopy) {
  WriteFile(dir.Path("src"), "x");
  struct Case {
    std::string from, to;
    int error, stage;
  };
  // A missing file gives 53, but a missing directory on the way to it 76. The name of 300
  // characters is longer than the 255 bytes that common Linux file systems accept, so there the
  // refusal concerns the length and not a character.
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
  // One listing after the loop covers all the cases, since a file left by any of them would still
  // be there.
  EXPECT_EQ(ListDir(dir.path()), "src") << "nothing was created";
}

TEST_F(CopyFileTest, DirectoriesWithoutRegardToCaseTheNameAsItStands) {
  // The directories were typed; the name of a copy comes from the host, and on a file
  // system that tells names apart by case another case is another file.
  testing::MakeDir(dir.Path("Sub"));
  WriteFile(dir.Path("Sub/File.txt"), "new content");
  WriteFile(dir.Path("Report.TXT"), "old");
  // The source is found as Sub/File.txt in spite of its case, but REPORT.TXT must not be matched
  // to the existing Report.TXT. This expects the temporary directory to be on a file system that
  // distinguishes case.
  Copy(D("SUB\\FILE.TXT"), D("REPORT.TXT"));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(ListDir(dir.path()), "REPORT.TXT Report.TXT Sub");
  EXPECT_EQ(ReadFile(dir.Path("REPORT.TXT")), "new content");
  EXPECT_EQ(ReadFile(dir.Path("Report.TXT")), "old");

  Copy(D("SUB\\FILE.TXT"), D("Report.TXT"));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(ListDir(dir.path()), "REPORT.TXT Report.TXT Sub");
  EXPECT_EQ(ReadFile(dir.Path("Report.TXT")), "new content") << "replaced under its name";
}

// Root may write to a file of mode 0444, so the kernel would not object; error 87 has to come from
// looking at the permission bits themselves.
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
    testing::DosWorld own;
    std::vector<char> buf(12288);
    int st = 0;
    std::string out;
    CopyFile(own.dos, D("src"), D("dst"), buf, st);
    out += std::to_string(own.error.ErrorNumber()) + " ";
    CopyFile(own.dos, D("src"), D("locked\\dst"), buf, st);
    out += std::to_string(own.error.ErrorNumber());
    return out;
  });
  EXPECT_EQ(results, "87 75");
  EXPECT_EQ(ReadFile(dir.Path("dst")), "old");
  EXPECT_EQ(ListDir(dir.Path("locked")), "");
}

// An unnamed copy gets its name with or without the privilege of linking by descriptor:
// an unprivileged run falls back to the descriptor's /proc name, for every later copy too.
TEST_F(CopyFileTest, UnnamedCopiesAreNamedWithAndWithoutPrivilege) {
  if (!testing::IsRoot()) GTEST_SKIP() << "switching users needs root";
  ::chmod(dir.path().c_str(), 0777);
  WriteFile(dir.Path("src"), "content");
  for (const bool privileged : {true, false}) {
    const std::string out = privileged ? "root" : "nobody";
    testing::MakeDir(dir.Path(out));
    ::chmod(dir.Path(out).c_str(), 0777);
    auto copyTwice = [&] {
      testing::DosWorld own;
      std::vector<char> buf(12288);
      int st = 0;
      std::string errors;
      for (const char* name : {"one", "two"}) {
        CopyFile(own.dos, D("src"), D(out + "\\" + name), buf, st);
        errors += std::to_string(own.error.ErrorNumber());
      }
      return errors + " " + std::to_string(own.fs.Count(testing::FsCall::kOpenUnnamed));
    };
    EXPECT_EQ(privileged ? copyTwice() : testing::RunAsNobody(copyTwice), "00 2") << out;
    EXPECT_EQ(ListDir(dir.Path(out)), "one two") << out;
    EXPECT_EQ(ReadFile(dir.Path(out + "/two")), "content") << out;
  }
}

// The bytes go to a separate file that takes the name only when complete, so the source is not cut
// short while it is still being read.
TEST_F(CopyFileTest, CopyOntoItselfKeepsTheFile) {
  std::string data = Pattern(50000);
  WriteFile(dir.Path("same"), data);
  Copy(D("SAME"), D("same"));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(ReadFile(dir.Path("same")), data);
  EXPECT_EQ(ListDir(dir.path()), "same");
}

// An injected error of 0 leaves the kernel copy working; EXDEV makes it decline, which sends the
// bytes through the buffer. Both must end in error 61.
TEST_F(CopyFileTest, FullDiskLeavesNoFileAndKeepsTheOldOneOnEitherPath) {
  // The source lies on the full file system itself, so that the kernel copies within it.
  for (int copyRangeError : {0, EXDEV}) {
    testing::ScratchMount mount("256k");
    if (!mount.mounted()) GTEST_SKIP() << "mounting needs root";
    testing::MakeDir(mount.path() + "/in");
    // The source takes 150K of the 256K, so at most 106K remain for a second copy of 150K and the
    // disk fills up in the middle of the transfer.
    WriteFile(mount.path() + "/in/big", Pattern(150 << 10));
    WriteFile(mount.path() + "/big", "the old copy");
    world.fs.Reset();
    world.fs.Fail(testing::FsCall::kCopyRange, copyRangeError);

    Copy(DosPath(mount.path()) + "\\IN\\BIG", DosPath(mount.path()) + "\\BIG");
    EXPECT_EQ(Error(), 61) << copyRangeError;
    EXPECT_EQ(stage, kStageSourceOpened) << copyRangeError;
    EXPECT_EQ(ListDir(mount.path()), "big in") << "no temporary file is left";
    EXPECT_EQ(ReadFile(mount.path() + "/big"), "the old copy");

    // The first copy would have replaced a file, this one makes a new name; neither may leave
    // anything in the listing.
    Copy(DosPath(mount.path()) + "\\IN\\BIG", DosPath(mount.path()) + "\\other");
    EXPECT_EQ(Error(), 61) << copyRangeError;
    EXPECT_EQ(ListDir(mount.path()), "big in") << copyRangeError;
    EXPECT_EQ(world.fs.Count(testing::FsCall::kWrite) == 0, copyRangeError == 0)
        << "the kernel copy stores every byte itself";
  }
}

// The source is readable, so the stage must be kStageSourceOpened. With error 70 FileOwnFailure
// then answers false, as no other file could be written to this medium either.
TEST_F(CopyFileTest, WriteProtectedMedium) {
  testing::ScratchMount mount("64k");
  if (!mount.mounted()) GTEST_SKIP() << "mounting needs root";
  ASSERT_TRUE(mount.MakeReadOnly());
  WriteFile(dir.Path("src"), "data");
  Copy(D("src"), DosPath(mount.path()) + "\\dst");
  EXPECT_EQ(Error(), 70);
  EXPECT_EQ(stage, kStageSourceOpened);
}

// The volume holds 8,192 bytes and the old file takes 4,096 of them. In units of 512 bytes the
// large file needs 6,144 and must fail with 61, while the small one needs 3,072 and fits, even
// after the failed attempt.
TEST_F(CopyFileTest, FixedSizeDriveFillsUp) {
  testing::MakeDir(dir.Path("floppy"));
  WriteFile(dir.Path("floppy/old"), Pattern(4000));  // takes 4,096 bytes
  WriteFile(dir.Path("small"), Pattern(3000));
  WriteFile(dir.Path("large"), Pattern(6000));
  ::setenv("MERLOX_DRIVE_A", dir.Path("floppy").c_str(), 1);
  ::setenv("MERLOX_DRIVE_A_SIZE", "8K", 1);
  // The settings are read while the variables are set; these are removed right after, so that
  // later tests do not find a drive A in the environment.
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

// Free space on a fixed-size drive has to be right after copies and after changes from outside,
// without a look at each file every time.
TEST_F(CopyFileTest, FixedSizeDriveIsMeasuredPerDirectoryNotPerFile) {
  testing::MakeDir(dir.Path("vol"));
  testing::MakeDir(dir.Path("vol/sub"));
  for (int i = 0; i < 200; ++i) WriteFile(dir.Path("vol/sub/f" + std::to_string(i)), "x");
  WriteFile(dir.Path("new"), Pattern(1000));
  const uint64_t capacity = 1 << 20;
  // A is the measured volume. C maps the whole host file system without a size, which keeps the
  // source paths built by D() reachable.
  testing::DosWorld volume({{'C', {"/", {}}}, {'A', {dir.Path("vol"), capacity}}});
  std::vector<char> buf(12288);
  // Every file takes a whole 512-byte unit.
  EXPECT_EQ(DiskFree(volume.dos, "A:\\"), capacity - 200 * 512);

  CopyFile(volume.dos, D("new"), "A:\\SUB\\NEW", buf, stage);
  ASSERT_EQ(volume.error.ErrorNumber(), 0);
  // Counting starts after the copy, so the bound below covers only the measurement that follows.
  // The new file of 1,000 bytes takes two units, 1,024 bytes, and with 201 files in the directory
  // a stat for each would go far beyond 6.
  volume.fs.Reset();
  EXPECT_EQ(DiskFree(volume.dos, "A:\\"), capacity - 200 * 512 - 1024);
  EXPECT_LE(volume.fs.Count(testing::FsCall::kStat), 6) << "a stat per directory, not one per file";

  // A change the program did not make is seen: its directory's stamp moved.
  for (int i = 0; i < 10; ++i) std::remove(dir.Path("vol/sub/f" + std::to_string(i)).c_str());
  // Ten files of one unit each are gone, so 5,120 bytes more are free than before: 1,048,576 -
  // 97,280 - 1,024 = 950,272.
  EXPECT_EQ(DiskFree(volume.dos, "A:\\"), capacity - 190 * 512 - 1024);
}

TEST_F(CopyFileTest, DeviceFaultsRemoveTheTemporaryFile) {
  WriteFile(dir.Path("src"), Pattern(30000));
  testing::MakeDir(dir.Path("out"));
  struct Case {
    int readError, writeError, copyRangeError, number;
    int stage;  // a failed read of the source is the source's
  };
  const int opened = kStageSourceOpened;
  const int read = kStageSourceRead;
  const Case cases[] = {
      {EIO, 0, EXDEV, 57, read},    {0, EIO, EXDEV, 25, opened},  {0, ENOSPC, EXDEV, 61, opened},
      {ENXIO, 0, EXDEV, 71, read},  {0, 0, EIO, 25, opened},      {0, 0, ENOSPC, 61, opened},
      {0, 0, EDQUOT, 61, opened},   {0, 0, EBADF, 52, opened},
      // The kernel's copy cannot tell which file failed; a read of the source tells.
      {EIO, 0, EIO, 57, read},
  };
  for (const Case& c : cases) {
    world.fs.Fail(testing::FsCall::kRead, c.readError);
    world.fs.Fail(testing::FsCall::kWrite, c.writeError);
    world.fs.Fail(testing::FsCall::kCopyRange, c.copyRangeError);
    Copy(D("src"), D("out\\dst"));
    const std::string what = std::to_string(c.readError) + "/" + std::to_string(c.writeError) +
                             "/" + std::to_string(c.copyRangeError);
    EXPECT_EQ(Error(), c.number) << what;
    EXPECT_EQ(stage, c.stage) << what;
    EXPECT_EQ(ListDir(dir.Path("out")), "") << what;
  }
}

// Path of the copy that the child's signal hook looks for. The hook captures nothing, so it takes
// the path from here.
std::string interruptProbe;

// The run's own signal policy holds the interrupt back: it acts (here: the process ends
// with a status that says whether the copy stood complete under its name) only after the
// file is done, and a second interrupt in the same file changes nothing.
TEST_F(CopyFileTest, InterruptActsOnlyAfterTheFileIsDone) {
  std::string data = Pattern(200000);
  WriteFile(dir.Path("src"), data);
  interruptProbe = dir.Path("dst");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    host::TerminalSignalHooks hooks;
    hooks.endedBy = [](int sig) {
      struct stat st;
      const bool complete = ::stat(interruptProbe.c_str(), &st) == 0 && st.st_size == 200000;
      ::_exit(sig == SIGINT && complete ? 40 : 41);
    };
    host::InstallSignalPolicy(hooks);
    testing::DosWorld own;
    int reads = 0;
    own.fs.beforeRead = [&](const std::string&) {
      if (++reads <= 2) ::raise(SIGINT);
    };
    std::vector<char> buf(12288);
    int st = 0;
    CopyFile(own.dos, D("src"), D("dst"), buf, st);
    ::_exit(reads > 0 ? 42 : 43);  // the interrupt never acted
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 40) << "41: the signal acted before the copy was in place";
  EXPECT_EQ(ListDir(dir.path()), "dst src");
  EXPECT_EQ(ReadFile(dir.Path("dst")), data);
}

// A source in a directory reached before is opened by its exact name with no lookup
// first; a name that differs from the host's in case still finds the file.
TEST_F(CopyFileTest, ASourceInAKnownDirectoryIsOpenedWithoutALookup) {
  testing::MakeDir(dir.Path("src"));
  testing::MakeDir(dir.Path("out"));
  WriteFile(dir.Path("src/a.txt"), "first");
  WriteFile(dir.Path("src/b.txt"), "second");
  // This copy makes both directories known; only the next one is measured.
  Copy(D("src\\a.txt"), D("out\\a.txt"));
  ASSERT_EQ(Error(), 0);
  world.fs.Reset();
  Copy(D("src\\b.txt"), D("out\\b.txt"));
  ASSERT_EQ(Error(), 0);
  std::vector<std::string> sourceCalls;
  for (const std::string& event : world.fs.Only({testing::FsCall::kStat, testing::FsCall::kOpen})) {
    // Calls on the destination are left out, since its directory may well be looked at. What
    // remains for the source must be a single open and no stat.
    if (event.find(dir.Path("src")) != std::string::npos) sourceCalls.push_back(event);
  }
  EXPECT_EQ(sourceCalls, std::vector<std::string>{"open " + dir.Path("src/b.txt")});

  // No file has this exact name, so the direct open cannot succeed and the name has to be found
  // without regard to case.
  Copy(D("src\\B.TXT"), D("out\\c.txt"));
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(ReadFile(dir.Path("out/c.txt")), "second");
}

// Hands out fewer bytes than asked for on every read and kernel copy, as network and
// FUSE file systems may in the middle of a file.
class ShortStepsFileSystem : public testing::FaultFileSystem {
 public:
  int Read(int fd, void* buffer, size_t count, size_t* done) override {
    return FaultFileSystem::Read(fd, buffer, count < 777 ? count : 777, done);
  }
  int CopyRange(int in, int out, size_t count, size_t* done) override {
    return FaultFileSystem::CopyRange(in, out, count < 3000 ? count : 3000, done);
  }
};

TEST_F(CopyFileTest, BothTransferPathsCopyEveryByteUpToTheEndOfTheFile) {
  struct Case {
    const char* what;
    int copyRangeError;  // what the kernel answers: 0 copies
    size_t size;
    bool shortSteps;
  };
  // The sizes lie on the edges of a step: nothing, one byte, exactly one buffer, three buffers and
  // a byte, and a little over one kernel step. EXDEV, EINVAL, EOPNOTSUPP and ENOSYS all count as
  // the kernel declining, not as a failed copy.
  const Case cases[] = {
      {"kernel, empty", 0, 0, false},
      {"kernel, one byte", 0, 1, false},
      {"kernel, larger than a step", 0, kTransferStep + 4321, false},
      {"kernel, short steps", 0, 100000, true},
      {"buffer, empty", EXDEV, 0, false},
      {"buffer, exactly the buffer", EXDEV, 12288, false},
      {"buffer, larger than the buffer", EXDEV, 12288 * 3 + 1, false},
      {"buffer, short reads", EXDEV, 100000, true},
      {"buffer after EINVAL", EINVAL, 20000, false},
      {"buffer after EOPNOTSUPP", EOPNOTSUPP, 20000, false},
      {"buffer after ENOSYS", ENOSYS, 20000, false},
  };
  for (const Case& c : cases) {
    const std::string data = Pattern(c.size);
    WriteFile(dir.Path("src"), data);
    testing::SetMtime(dir.Path("src"), 800000000, 42);
    // Without this the copy of the case before would still be there, and the next one would be a
    // replacement instead of a new file.
    std::remove(dir.Path("dst").c_str());
    ShortStepsFileSystem shortSteps;
    testing::FaultFileSystem plain;
    testing::FaultFileSystem& fs = c.shortSteps ? shortSteps : plain;
    host::Drives drives(&fs, {{'C', {"/", {}}}}, "/");
    ErrorState error;
    // Dos is given the addresses of the file system, the drives and the error state, so these are
    // declared first and outlive it.
    Dos dos{&fs, &drives, &error};
    fs.Fail(testing::FsCall::kCopyRange, c.copyRangeError);
    std::vector<std::pair<uint64_t, uint64_t>> steps;
    CopyFile(dos, D("src"), D("dst"), buffer, stage,
             [&](uint64_t done, uint64_t size) { steps.emplace_back(done, size); });

    EXPECT_EQ(error.ErrorNumber(), 0) << c.what;
    // Compared as a truth value, so that a mismatch does not print megabytes of content.
    EXPECT_EQ(ReadFile(dir.Path("dst")) == data, true) << c.what;
    struct stat st;
    ASSERT_EQ(::stat(dir.Path("dst").c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mtim.tv_sec, 800000000) << c.what;
    EXPECT_EQ(st.st_mtim.tv_nsec, 42) << c.what;
    // No write is expected when the kernel copies, nor for an empty file on the buffer path, where
    // there is nothing to write.
    EXPECT_EQ(fs.Count(testing::FsCall::kWrite) == 0, c.copyRangeError == 0 || c.size == 0)
        << c.what;
    // Every step is told, each at most a step's bytes on from the last, the last at the
    // end of the file.
    uint64_t last = 0;
    const uint64_t most = c.copyRangeError == 0 ? kTransferStep : buffer.size();
    for (const auto& [done, size] : steps) {
      EXPECT_EQ(size, c.size) << c.what;
      // The count must rise strictly, so the closing step that moves 0 bytes is not told. An empty
      // file tells nothing at all, and `last` stays 0, which is its size.
      EXPECT_GT(done, last) << c.what;
      EXPECT_LE(done - last, most) << c.what;
      last = done;
    }
    EXPECT_EQ(last, c.size) << c.what;
  }
}

TEST_F(CopyFileTest, ANewCopyHasNoNameUntilItIsCompleteAndAReplacementAHiddenOne) {
  struct Case {
    const char* what;
    bool existing;
    int unnamedError;  // what opening an unnamed file answers: 0 opens it
    const char* whileCopying;
  };
  // Giving a second name to a file by a link fails when that name exists, while a rename replaces
  // it; a replacement therefore goes through a hidden entry. The same way serves where no unnamed
  // file can be opened. A kernel that does not know the flag for it sees a directory opened for
  // writing and answers EISDIR.
  const Case cases[] = {
      {"new file", false, 0, "src"},
      {"replacement", true, 0, ".~mx dst src"},
      {"no unnamed files here", false, EOPNOTSUPP, ".~mx src"},
      {"an older kernel", false, EISDIR, ".~mx src"},
  };
  for (const Case& c : cases) {
    // One byte more than a step forces a second one, which gives the hook a moment when data is
    // written but the copy is not complete.
    const std::string data = Pattern(kTransferStep + 1);
    WriteFile(dir.Path("src"), data);
    std::remove(dir.Path("dst").c_str());
    if (c.existing) WriteFile(dir.Path("dst"), "old");
    testing::FaultFileSystem fs;
    fs.Fail(testing::FsCall::kOpenUnnamed, c.unnamedError);
    host::Drives drives(&fs, {{'C', {"/", {}}}}, "/");
    ErrorState error;
    Dos dos{&fs, &drives, &error};
    // What the directory holds once the first step is written: the hidden name shortened
    // to its fixed part.
    std::string seen;
    int reads = 0;
    fs.beforeRead = [&](const std::string&) {
      // The hook runs before a step, so at its second call the first step is done.
      if (++reads != 2) return;
      seen = HiddenNamesShortened(ListDir(dir.path()));
    };
    CopyFile(dos, D("src"), D("dst"), buffer, stage);
    EXPECT_EQ(error.ErrorNumber(), 0) << c.what;
    EXPECT_EQ(seen, c.whileCopying) << c.what;
    EXPECT_EQ(ListDir(dir.path()), "dst src") << c.what;
    EXPECT_EQ(ReadFile(dir.Path("dst")) == data, true) << c.what;
  }
}

TEST_F(CopyFileTest, AKilledUnnamedCopyLeavesNothingAndAKilledReplacementTheOldFile) {
  WriteFile(dir.Path("src"), Pattern(kTransferStep + 1));
  testing::MakeDir(dir.Path("new"));
  testing::MakeDir(dir.Path("old"));
  WriteFile(dir.Path("old/dst"), "the old copy");
  for (const char* target : {"new", "old"}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      testing::DosWorld own;
      int reads = 0;
      // After the first step is written, the copy stops for good: the parent kills it.
      own.fs.beforeRead = [&](const std::string&) {
        if (++reads < 2) return;
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        while (true) ::pause();
      };
      std::vector<char> buf(12288);
      int st = 0;
      CopyFile(own.dos, D("src"), D(std::string(target) + "\\dst"), buf, st);
      ::_exit(2);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << target;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << target;
    if (std::string(target) == "new") {
      EXPECT_EQ(ListDir(dir.Path("new")), "") << "no entry at all";
    } else {
      EXPECT_EQ(HiddenNamesShortened(ListDir(dir.Path("old"))), ".~mx dst")
          << "at most a hidden temporary file";
      EXPECT_EQ(ReadFile(dir.Path("old/dst")), "the old copy");
    }
  }
}


// What a source is at the moment it is opened decides, not what the listing saw: only a
// regular file is copied, a link only to the very file listed, and nothing blocks.
TEST_F(CopyFileTest, ASourceThatIsNoFileWhenOpenedIsRefusedWithoutWaiting) {
  WriteFile(dir.Path("listed"), "listed bytes");
  struct stat listed;
  ASSERT_EQ(::stat(dir.Path("listed").c_str(), &listed), 0);
  // Device and inode together identify the file, whatever name or link leads to it.
  const host::FileId listedId{listed.st_dev, listed.st_ino};
  WriteFile(dir.Path("other"), "not listed");
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    bool copied;
  };
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero never comes to an end,
  // so a wrong open or a missing check would hang here and not merely fail. The link to the listed
  // file is the one case that is copied.
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
      {"a link to /dev/zero",
       [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }, false},
      {"a link to another file",
       [&](const std::string& p) { ASSERT_EQ(::symlink(dir.Path("other").c_str(), p.c_str()), 0); },
       false},
      {"a directory", [](const std::string& p) { testing::MakeDir(p); }, false},
      {"a link to the listed file",
       [&](const std::string& p) { ASSERT_EQ(::symlink(dir.Path("listed").c_str(), p.c_str()), 0); },
       true},
  };
  testing::MakeDir(dir.Path("out"));
  for (const Case& c : cases) {
    const std::string path = dir.Path("swapped");
    c.make(path);
    CopyWatch watch;
    watch.listedFile = listedId;
    CopyFile(world.dos, D("SWAPPED"), D("OUT") + "\\swapped", buffer, stage, {}, &watch);
    if (c.copied) {
      EXPECT_EQ(Error(), 0) << c.what;
      EXPECT_EQ(ReadFile(dir.Path("out/swapped")), "listed bytes") << c.what;
      EXPECT_TRUE(watch.source.open()) << c.what;
      // The status must be that of the link's target, not of the link.
      EXPECT_EQ(watch.source.stat().inode, listed.st_ino) << c.what;
    } else {
      EXPECT_EQ(Error(), 53) << c.what;
      EXPECT_TRUE(watch.notAFile) << c.what;
      EXPECT_EQ(stage, kStageSourceRefused) << c.what;
      EXPECT_EQ(ListDir(dir.Path("out")), "") << c.what;
      EXPECT_FALSE(watch.source.open()) << c.what;
    }
    // Counts the descriptors still open: just the source kept by the watch after a copy, and none
    // after a refusal.
    EXPECT_EQ(world.fs.open.size(), watch.source.open() ? 1u : 0u) << c.what;
    watch.source.Close();
    std::remove(dir.Path("out/swapped").c_str());
    // Only the directory case is removed by rmdir; for the others it fails and remove() takes the
    // entry, which for a link is the link and not its target.
    if (::rmdir(path.c_str()) != 0) std::remove(path.c_str());
  }
}

// A file reached through a directory of the tree that was swapped for a link to another
// directory since the listing is not the listed file.
TEST_F(CopyFileTest, ASourceThroughADirectorySwappedForALinkIsRefused) {
  testing::MakeDir(dir.Path("tree"));
  testing::MakeDir(dir.Path("tree/sub"));
  testing::MakeDir(dir.Path("elsewhere"));
  WriteFile(dir.Path("tree/sub/f"), "in the tree");
  WriteFile(dir.Path("elsewhere/f"), "outside");
  // The real directory stays in the tree under another name and the link takes its place. Both
  // directories hold a file "f", so the path still leads to a regular file and only the check of
  // the directory can refuse it.
  ASSERT_EQ(::rename(dir.Path("tree/sub").c_str(), dir.Path("tree/old").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("elsewhere").c_str(), dir.Path("tree/sub").c_str()), 0);
  testing::MakeDir(dir.Path("out"));

  CopyWatch watch;
  // One level covers `sub`, the directory that holds the file. The listed id stays unset and is
  // not checked, so the refusal comes from the directory alone.
  watch.treeLevels = 1;
  CopyFile(world.dos, D("TREE\\SUB\\F"), D("OUT") + "\\f", buffer, stage, {}, &watch);
  EXPECT_EQ(Error(), 53);
  EXPECT_TRUE(watch.notAFile);
  EXPECT_EQ(ListDir(dir.Path("out")), "");
}

// A file of the destination name that appears while the copy is written is another
// program's: it stays as it was, on both ways of naming a copy.
TEST_F(CopyFileTest, ANameThatAppearsDuringTheCopyIsNotReplaced) {
  WriteFile(dir.Path("src"), Pattern(100000));
  testing::MakeDir(dir.Path("out"));
  for (bool unnamed : {true, false}) {
    world.fs.Reset();
    if (!unnamed) world.fs.Fail(testing::FsCall::kOpenUnnamed, EOPNOTSUPP);
    // The times are set after the bytes are written and before the copy gets its name, so the
    // rival file appears after the early test of the destination and only the naming itself can
    // notice it.
    world.fs.beforeCall = [&](testing::FsCall call, const std::string&) {
      if (call == testing::FsCall::kSetTimes) WriteFile(dir.Path("out/dst"), "theirs");
    };
    CopyWatch watch;
    CopyFile(world.dos, D("SRC"), D("OUT") + "\\dst", buffer, stage, {}, &watch);
    world.fs.beforeCall = nullptr;
    EXPECT_EQ(Error(), 58) << unnamed;
    EXPECT_TRUE(watch.nameTaken) << unnamed;
    EXPECT_EQ(ReadFile(dir.Path("out/dst")), "theirs") << unnamed;
    EXPECT_EQ(ListDir(dir.Path("out")), "dst") << unnamed << " no temporary file left";
    // The next round must start without the file, or it would be an ordinary replacement and not a
    // name that appeared.
    std::remove(dir.Path("out/dst").c_str());
  }
}

// A destination directory held by the run at the start of its disk takes no copy once
// its path leads elsewhere (the medium pulled or changed, the directory renamed and a
// link put in its place): found at the start, or right before the name. The copy goes
// into neither directory.
TEST_F(CopyFileTest, ADestinationWhosePathLeadsElsewhereIsNotReady) {
  WriteFile(dir.Path("src"), "bytes");
  testing::MakeDir(dir.Path("target"));
  struct stat out;
  const auto swapForLink = [&] {
    ASSERT_EQ(::rename(dir.Path("out").c_str(), dir.Path("moved").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Path("target").c_str(), dir.Path("out").c_str()), 0);
  };
  struct Case {
    const char* label;
    testing::FsCall moment;
    bool link;  // the directory swapped for a link; else its medium changed
  } cases[] = {
      {"medium, at the start", testing::FsCall::kOpen, false},
      {"medium, before the name", testing::FsCall::kSetTimes, false},
      {"link, at the start", testing::FsCall::kOpen, true},
      {"link, before the name", testing::FsCall::kSetTimes, true},
  };
  for (const Case& c : cases) {
    testing::MakeDir(dir.Path("out"));
    ASSERT_EQ(::stat(dir.Path("out").c_str(), &out), 0);
    ASSERT_EQ(world.drives.held().Hold(dir.Path("out")), 0) << c.label;
    world.fs.Reset();
    bool changed = false;
    world.fs.beforeCall = [&](testing::FsCall call, const std::string&) {
      if (call != c.moment || changed) return;
      changed = true;
      if (c.link) {
        swapForLink();
      } else {
        world.fs.ReportDevice(dir.Path("out"), out.st_dev + 1);
      }
    };
    CopyWatch watch;
    CopyFile(world.dos, D("SRC"), D("OUT") + "\\dst", buffer, stage, {}, &watch);
    world.fs.beforeCall = nullptr;
    world.fs.ReportDevice(dir.Path("out"), 0);
    world.drives.held().LetGoAll();
    EXPECT_EQ(Error(), 71) << c.label;
    EXPECT_EQ(ErrorText(Error()), "Drive not ready");
    EXPECT_EQ(ListDir(dir.Path("target")), "") << c.label;
    EXPECT_EQ(ListDir(dir.Path(c.link ? "moved" : "out")), "") << c.label;
    EXPECT_FALSE(watch.source.open());
    std::remove(dir.Path("out").c_str());
    ::rmdir(dir.Path("out").c_str());
    ::rmdir(dir.Path("moved").c_str());
  }
  // Where its path leads to it, the copy is made and its source kept open as it stood.
  testing::MakeDir(dir.Path("out"));
  ASSERT_EQ(world.drives.held().Hold(dir.Path("out")), 0);
  CopyWatch watch;
  CopyFile(world.dos, D("SRC"), D("OUT") + "\\dst", buffer, stage, {}, &watch);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(ReadFile(dir.Path("out/dst")), "bytes");
  ASSERT_TRUE(watch.source.open());
  EXPECT_EQ(watch.source.stat().size, 5u);
}

// Which failures are the file's own: the run reports those and goes on; every other one
// is the medium's and ends the file loop.
TEST(FileOwnFailureTest, SourceRefusalsNamesAndSizesOnly) {
  const struct {
    int stage;
    int error;
    bool own;
  } cases[] = {
      {kStageSourceRefused, 75, true},  {kStageSourceRefused, 53, false},
      {kStageSourceRefused, 76, false}, {kStageSourceOpened, 64, true},
      {kStageSourceOpened, 75, false},  {kStageSourceOpened, 61, false},
      {kStageSourceOpened, 70, false},  {kStageSourceOpened, 71, false},
      {kStageTooLarge, 61, true},       {kStageNothingOpened, 83, false},
      {kStageSourceRead, 75, true},     {kStageSourceRead, 57, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileOwnFailure(c.stage, c.error), c.own) << c.stage << " " << c.error;
  }
}

}  // namespace
}  // namespace merlox
