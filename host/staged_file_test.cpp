#include "host/staged_file.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/dos_path.h"
#include "testing/fault_file_system.h"
#include "testing/fuse_medium.h"
#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

using testing::Exists;
using testing::MakeDir;
using testing::ReadFile;
using testing::TempDir;

// An unnamed copy made in one directory and named in another of its tree, and every
// directory it must not be named in.
TEST(StagedFileMoveTest, AnUnnamedCopyIsNamedBelowItsDirectoryOnItsFileSystemOnly) {
  TempDir tmp;
  MakeDir(tmp.Path("sub"));
  MakeDir(tmp.Path("sub/deeper"));
  MakeDir(tmp.Path("beside"));
  testing::ScratchMount other("64k");
  struct Case {
    const char* label;
    std::function<std::string()> madeIn;  // the directory the copy is made in
    std::function<std::string()> target;  // the one it is to be named in
    bool hiddenOnly;                      // the file system has no unnamed files
    bool moves;
  };
  const Case cases[] = {
      {"a directory below", [&] { return tmp.path(); }, [&] { return tmp.Path("sub"); }, false, true},
      {"two levels below", [&] { return tmp.path(); }, [&] { return tmp.Path("sub/deeper"); }, false,
       true},
      {"a directory beside", [&] { return tmp.Path("sub"); }, [&] { return tmp.Path("beside"); },
       false, false},
      {"a name that only begins the same", [&] { return tmp.Path("sub"); },
       [&] { return tmp.Path("subway"); }, false, false},
      {"a directory not there", [&] { return tmp.path(); }, [&] { return tmp.Path("missing"); },
       false, false},
      {"a file with a hidden name", [&] { return tmp.path(); }, [&] { return tmp.Path("sub"); }, true,
       false},
      {"another file system below", [&] { return DirectoryOfHostPath(other.path()); },
       [&] { return other.path(); }, false, false},
  };
  MakeDir(tmp.Path("subway"));
  for (const Case& c : cases) {
    if (!other.mounted() && std::string(c.label) == "another file system below") continue;
    testing::FaultFileSystem fs;
    if (c.hiddenOnly) fs.Fail(testing::FsCall::kOpenUnnamed, EOPNOTSUPP);
    StagedFile file(&fs);
    ASSERT_EQ(file.Create(c.madeIn(), nullptr, 0644, false), 0) << c.label;
    size_t done = 0;
    ASSERT_EQ(file.Write("moved", 5, &done), 0) << c.label;
    EXPECT_EQ(file.MoveTo(c.target(), nullptr), c.moves) << c.label;
    // What did not move is abandoned where it was made (nothing is left there).
    if (!c.moves) continue;
    ASSERT_EQ(file.Commit("copy.txt", 1000000000, 0), 0) << c.label;
    EXPECT_EQ(ReadFile(JoinHostPath(c.target(), "copy.txt")), "moved") << c.label;
    EXPECT_FALSE(Exists(JoinHostPath(c.madeIn(), "copy.txt"))) << c.label;
    std::remove(JoinHostPath(c.target(), "copy.txt").c_str());
  }
}

// A copy is on the device before it has its name: its time stamp is set and its data
// written out (to the file system's server where that is what reaches the medium), and
// only then is it named, whichever way it is named. A renamed copy has its time set again
// under its name, which fusefat would give the time of the rename.
TEST(StagedFileCommitTest, TheDataGoesToTheDeviceBeforeTheName) {
  struct Case {
    const char* label;
    bool hiddenOnly;
    bool serverFlushes;  // a FUSE medium
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"unnamed", false, false, {"settimes", "writeout", "fstat", "stat", "link", "close"}},
      {"hidden", true, false,
       {"settimes", "writeout", "fstat", "stat", "close", "rename-noreplace", "open", "fstat",
        "settimes", "fstat", "close"}},
      {"through FUSE", true, true,
       {"settimes", "sync", "fstat", "stat", "close", "rename-noreplace", "open", "fstat",
        "settimes", "fstat", "close", "stat"}},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    testing::FaultFileSystem fs;
    fs.syncSkipsFiles = c.serverFlushes;
    if (c.hiddenOnly) fs.Fail(testing::FsCall::kOpenUnnamed, EOPNOTSUPP);
    StagedFile file(&fs);
    ASSERT_EQ(file.Create(tmp.path(), nullptr, 0644, false), 0) << c.label;
    size_t done = 0;
    ASSERT_EQ(file.Write("bytes", 5, &done), 0) << c.label;
    fs.Reset();
    ASSERT_EQ(file.Commit("copy.txt", 1000000000, 7), 0) << c.label;
    std::vector<std::string> calls;
    for (const std::string& event : fs.events) calls.push_back(event.substr(0, event.find(' ')));
    EXPECT_EQ(calls, c.calls) << c.label;
    EXPECT_EQ(ReadFile(tmp.Path("copy.txt")), "bytes") << c.label;
    EXPECT_EQ(file.identity().size, 5u) << c.label;
    EXPECT_EQ(file.identity().mtimeSec, 1000000000) << c.label;
    EXPECT_EQ(file.identity().mtimeNsec, 7) << c.label;
  }
}

// A copy read back from its device gives the digest of its bytes, which coreutils'
// sha256sum agrees with once it is named, and is named whole after it. A file that
// cannot be read back (one with a hidden name, open for writing only; a read that fails)
// gives none.
TEST(StagedFileReadBackTest, ACopyReadBackGivesTheDigestOfItsBytes) {
  const struct {
    const char* label;
    size_t size;
    bool hiddenOnly;
    bool readFails;
    bool digest;
  } cases[] = {
      {"an empty file", 0, false, false, true},
      {"a few bytes", 5, false, false, true},
      {"more than a block", (size_t{1} << 20) * 2 + 3, false, false, true},
      {"a file with a hidden name", 5, true, false, false},
      {"a read that fails", 5, false, true, false},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    testing::FaultFileSystem fs;
    if (c.hiddenOnly) fs.Fail(testing::FsCall::kOpenUnnamed, EOPNOTSUPP);
    StagedFile file(&fs);
    ASSERT_EQ(file.Create(tmp.path(), nullptr, 0644, false), 0) << c.label;
    const std::string bytes = testing::SeededBytes(c.size, 7);
    size_t done = 0;
    ASSERT_EQ(file.Write(bytes.data(), bytes.size(), &done), 0) << c.label;
    ASSERT_EQ(file.Finish(1000000000, 0), 0) << c.label;
    ASSERT_EQ(file.ReadBack(), 0) << c.label;
    if (c.readFails) fs.Fail(testing::FsCall::kRead, EIO);
    Sha256Digest digest{};
    EXPECT_EQ(file.DigestFromDevice(&digest), c.digest) << c.label;
    fs.Fail(testing::FsCall::kRead, 0);
    ASSERT_EQ(file.Commit("copy.bin", 1000000000, 0), 0) << c.label;
    EXPECT_EQ(ReadFile(tmp.Path("copy.bin")), bytes) << c.label;
    if (!c.digest) continue;
    EXPECT_EQ(HexDigits(digest) + "\n",
              testing::ShellOutput("sha256sum < '" + tmp.Path("copy.bin") + "' | cut -c1-64"))
        << c.label;
  }
}

// A copy finished ahead (on a worker) is not stamped again when it is named; its name
// waits for what is still on its way to the device where the write-out was only started.
// Finish does all that needs no name (a worker does it ahead of the file's turn): the
// time, the write-out and the copy's status. What is left for the name is the check of
// the directory's path (none when the caller has just read it) and the name itself.
TEST(StagedFileCommitTest, AFinishedCopyIsNamedOnceItsWriteOutEnded) {
  struct Case {
    bool waited;      // Finish waited for the write-out
    bool pathKnown;   // Commit is given the directory's status
    std::vector<std::string> finish;
    std::vector<std::string> commit;
  } cases[] = {
      {true, false, {"settimes", "writeout", "fstat"}, {"stat", "link", "close"}},
      {false, false, {"settimes", "startwriteout", "fstat"}, {"writeout", "stat", "link", "close"}},
      {true, true, {"settimes", "writeout", "fstat"}, {"link", "close"}},
  };
  const auto calls = [](const testing::FaultFileSystem& fs) {
    std::vector<std::string> out;
    for (const std::string& event : fs.events) out.push_back(event.substr(0, event.find(' ')));
    return out;
  };
  for (const Case& c : cases) {
    TempDir tmp;
    testing::FaultFileSystem fs;
    StagedFile file(&fs);
    ASSERT_EQ(file.Create(tmp.path(), nullptr, 0644, false), 0);
    fs.Reset();
    ASSERT_EQ(file.Finish(1000000000, 0, c.waited), 0);
    EXPECT_TRUE(file.finished());
    EXPECT_EQ(calls(fs), c.finish) << c.waited << c.pathKnown;
    fs.Reset();
    FileStat dir;
    ASSERT_EQ(fs.Stat(tmp.path(), &dir), 0);
    fs.Reset();
    ASSERT_EQ(file.Commit("copy.txt", 1000000000, 0, false, c.pathKnown ? &dir : nullptr), 0);
    EXPECT_EQ(calls(fs), c.commit) << c.waited << c.pathKnown;
    EXPECT_TRUE(Exists(tmp.Path("copy.txt")));
    EXPECT_EQ(file.identity().size, 0u);
    EXPECT_EQ(file.identity().mtimeSec, 1000000000);
  }
}

// The directory a copy is made in is held by its descriptor: renamed and swapped for a
// link before the copy is named, it takes no name, and neither does the link's target;
// a directory that only moved, with its path still leading to it, is named as usual.
TEST(StagedFileCommitTest, ADirectorySwappedForALinkTakesNoName) {
  for (const bool hiddenOnly : {false, true}) {
    TempDir tmp;
    MakeDir(tmp.Path("out"));
    MakeDir(tmp.Path("target"));
    testing::FaultFileSystem fs;
    if (hiddenOnly) fs.Fail(testing::FsCall::kOpenUnnamed, EOPNOTSUPP);
    HeldDirectories held(&fs);
    ASSERT_EQ(held.Hold(tmp.Path("out")), 0);
    StagedFile file(&fs);
    ASSERT_EQ(file.Create(tmp.Path("out"), held.Find(tmp.Path("out")), 0644, false), 0);
    size_t done = 0;
    ASSERT_EQ(file.Write("bytes", 5, &done), 0);
    ASSERT_EQ(std::rename(tmp.Path("out").c_str(), tmp.Path("moved").c_str()), 0);
    ASSERT_EQ(::symlink(tmp.Path("target").c_str(), tmp.Path("out").c_str()), 0);
    EXPECT_EQ(file.Commit("copy.txt", 1000000000, 0), ENODEV) << hiddenOnly;
    file.Abandon();
    EXPECT_EQ(testing::ListDir(tmp.Path("target")), "") << hiddenOnly;
    EXPECT_EQ(testing::ListDir(tmp.Path("moved")), "") << hiddenOnly;
  }
}

// A name the stick refuses is the name's own failure. fusefat refuses "what?.txt" and
// "caf\xC3\xA9.txt" as not permitted and drops the temporary copy with the name; a look at
// that copy finds it only while the kernel's cache still holds it, which on a busy machine
// may have expired already: the look here waits for that.
TEST(StagedFileCommitTest, ANameTheStickRefusesIsTheNamesOwnFailureOnceItsCopyIsGone) {
  testing::FuseMedium stick(testing::FuseMedium::Kind::kFat32, 64ull << 20);
  if (!stick.mounted()) GTEST_SKIP() << stick.why();
  for (const std::string name : {"what?.txt", "caf\xC3\xA9.txt"}) {
    testing::FaultFileSystem fs;
    bool renamed = false;
    fs.beforeCall = [&](testing::FsCall call, const std::string& path) {
      if (call == testing::FsCall::kRenameNoReplace) renamed = true;
      if (call != testing::FsCall::kStat || !renamed) return;
      testing::WaitUntil([&] {
        struct stat st;
        return ::stat(path.c_str(), &st) != 0;
      });
    };
    StagedFile file(&fs);
    ASSERT_EQ(file.Create(stick.path(), nullptr, 0644, false), 0) << name;
    EXPECT_FALSE(file.unnamed()) << name;
    size_t done = 0;
    ASSERT_EQ(file.Write("bytes", 5, &done), 0) << name;
    EXPECT_EQ(file.Commit(name, 1000000000, 0), EPERM) << name;
    EXPECT_TRUE(file.nameRefused()) << name;
    file.Abandon();
    EXPECT_EQ(testing::ListDir(stick.path()), "") << name;
  }
}

// Where the temporary copy is gone after a refused name, the directory tells whether the
// name was refused: it was where the directory takes a new entry, unless the file system
// said "no such file", which tells that the copy itself went.
TEST(StagedFileCommitTest, ARefusalWithTheCopyGoneIsTheNamesWhereTheDirectoryTakesEntries) {
  const struct {
    const char* label;
    int renameErr;
    bool copyDropped;
    int newEntryErr;  // what a new entry in the directory meets
    bool refused;
  } cases[] = {
      {"copy kept, not permitted", EPERM, false, 0, true},
      {"copy kept, no such file", ENOENT, false, 0, true},
      {"copy dropped, not permitted", EPERM, true, 0, true},
      {"copy dropped, access denied", EACCES, true, 0, true},
      {"copy dropped, the directory takes nothing", EPERM, true, EACCES, false},
      {"copy gone, no such file", ENOENT, true, 0, false},
      {"another failure", EIO, false, 0, false},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    testing::FaultFileSystem fs;
    fs.Fail(testing::FsCall::kOpenUnnamed, EOPNOTSUPP);
    StagedFile file(&fs);
    ASSERT_EQ(file.Create(tmp.path(), nullptr, 0644, false), 0) << c.label;
    fs.Fail(testing::FsCall::kRenameNoReplace, c.renameErr);
    if (c.newEntryErr != 0) fs.Fail(testing::FsCall::kOpen, c.newEntryErr);
    // The rename's path is the temporary copy's.
    fs.beforeCall = [&](testing::FsCall call, const std::string& path) {
      if (call == testing::FsCall::kRenameNoReplace && c.copyDropped) std::remove(path.c_str());
    };
    EXPECT_EQ(file.Commit("copy.txt", 1000000000, 0), c.renameErr) << c.label;
    EXPECT_EQ(file.nameRefused(), c.refused) << c.label;
    file.Abandon();
    EXPECT_EQ(testing::ListDir(tmp.path()), "") << c.label;
  }
}

}  // namespace
}  // namespace merlox::host
