#include "host/drives.h"

#include <limits.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fuse_medium.h"
#include "testing/temp_dir.h"

namespace merlox::host {
namespace {

using testing::MakeDir;
using testing::TempDir;
using testing::WriteFile;

// "/tmp/x" as the path from drive C's root: "\\tmp\\x".
std::string DosPathOfTmp(const std::string& hostPath) {
  // Only the slashes are exchanged: the result has no drive letter, and a caller that puts "C:"
  // before it gets a valid path only when C is mapped to "/".
  std::string dos;
  for (char c : hostPath) dos += c == '/' ? '\\' : c;
  return dos;
}

TEST(DrivesTest, CurrentDriveIsTheLongestPrefixOfTheWorkingDirectory) {
  TempDir tmp;
  PosixFileSystem fs;
  // The three directories are nested, E in D and D in C, so a working directory in E has all three
  // as prefixes and only the length decides. "sub" is never made on disk, so the answers must come
  // from the text of the paths.
  std::map<char, DriveSetting> map{{'C', {"/", std::nullopt}},
                                   {'D', {tmp.path(), std::nullopt}},
                                   {'E', {tmp.Path("sub"), std::nullopt}}};
  struct Case {
    std::string workingDir;
    char drive;
    std::string dir;
  };
  // "subway" begins with the characters of E's directory but is a different component, so it
  // belongs to D. The path with a trailing slash must still give the root.
  const Case cases[] = {
      {tmp.Path("sub/x/Y"), 'E', "\\x\\Y"},
      {tmp.Path("sub"), 'E', "\\"},
      {tmp.Path("subway"), 'D', "\\subway"},
      {tmp.path() + "/", 'D', "\\"},
      {"/usr/lib", 'C', "\\usr\\lib"},
      {"/", 'C', "\\"},
  };
  for (const Case& c : cases) {
    Drives drives(&fs, map, c.workingDir);
    EXPECT_EQ(drives.CurrentDrive(), c.drive) << c.workingDir;
    EXPECT_EQ(drives.CurrentDir(c.drive), c.dir) << c.workingDir;
    // A drive that is not the current one stands at its root, whatever the working directory is.
    char other = c.drive == 'C' ? 'D' : 'C';
    EXPECT_EQ(drives.CurrentDir(other), "\\") << c.workingDir;
  }
  // Outside every drive: C with its root.
  Drives outside(&fs, {{'D', {tmp.path(), std::nullopt}}}, "/usr");
  EXPECT_EQ(outside.CurrentDrive(), 'C');
  EXPECT_EQ(outside.CurrentDir('C'), "\\");
}

class DrivesResolveTest : public ::testing::Test {
 protected:
  DrivesResolveTest() : drives_(&fs_, {{'C', {tmp_.path(), std::nullopt}}}, tmp_.path()) {
    MakeDir(tmp_.Path("tmp"));
    MakeDir(tmp_.Path("tmp/x"));
    WriteFile(tmp_.Path("tmp/x/File.txt"), "data");
  }
  // Members are initialized in this order, and the constructor of drives_ uses both tmp_ and fs_,
  // so it must stay last.
  TempDir tmp_;
  PosixFileSystem fs_;
  Drives drives_;
};

TEST_F(DrivesResolveTest, ComponentsResolveWithoutRegardToCase) {
  struct Case {
    const char* path;
    DosCode result;
    std::string hostPath;
  };
  // The relative path works because the working directory is C's root. "Y" does not exist, yet
  // "Y\.." must cancel out without a lookup. A file in the middle of a path gives path not found,
  // whereas only a missing final component gives file not found.
  const Case cases[] = {
      {"C:\\TMP\\X\\FILE.TXT", DosCode::None(), tmp_.Path("tmp/x/File.txt")},
      {"c:\\tmp\\x\\file.txt", DosCode::None(), tmp_.Path("tmp/x/File.txt")},
      {"C:\\tmp\\x\\File.txt", DosCode::None(), tmp_.Path("tmp/x/File.txt")},
      {"TMP\\X\\FILE.TXT", DosCode::None(), tmp_.Path("tmp/x/File.txt")},
      {"C:\\TMP\\.\\Y\\..\\X\\FILE.TXT", DosCode::None(), tmp_.Path("tmp/x/File.txt")},
      {"C:\\TMP\\X\\NONE.TXT", DosCode::Condition(kCondFileNotFound), ""},
      {"C:\\TMP\\MISSING\\FILE.TXT", DosCode::Condition(kCondPathNotFound), ""},
      {"C:\\TMP\\X\\FILE.TXT\\MORE", DosCode::Condition(kCondPathNotFound), ""},
      {"Q:\\TMP\\X\\FILE.TXT", DosCode::Condition(kCondInvalidDrive), ""},
      {"", DosCode::Condition(kCondBadName), ""},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so that the empty string expected on failure shows that no host path
    // was handed out.
    std::string hostPath;
    EXPECT_EQ(drives_.ResolveExisting(c.path, &hostPath), c.result) << c.path;
    EXPECT_EQ(hostPath, c.hostPath) << c.path;
  }
}

// Counts the stats of each host path.
class CountingStats : public PosixFileSystem {
 public:
  int Stat(const std::string& path, FileStat* st) override {
    // Counted before the request is made, so failed stats count too. The key is the path as asked
    // for, which keeps "TMP" and "tmp" apart.
    ++stats[path];
    return PosixFileSystem::Stat(path, st);
  }
  std::map<std::string, int> stats;
};

TEST_F(DrivesResolveTest, ANewDirectoryIsReachedFromTheDeepestOneResolvedBefore) {
  MakeDir(tmp_.Path("tmp/x/sub"));
  WriteFile(tmp_.Path("tmp/x/sub/g.txt"), "g");
  CountingStats fs;
  Drives drives(&fs, {{'C', {tmp_.path(), std::nullopt}}}, tmp_.path());
  std::string hostPath;
  ASSERT_EQ(drives.ResolveExisting("C:\\TMP\\X\\FILE.TXT", &hostPath), DosCode::None());
  // The first resolution had to walk down from the drive's directory; without this its stats would
  // spoil the zero counts below.
  fs.stats.clear();
  ASSERT_EQ(drives.ResolveExisting("C:\\TMP\\X\\SUB\\G.TXT", &hostPath), DosCode::None());
  EXPECT_EQ(hostPath, tmp_.Path("tmp/x/sub/g.txt"));
  // Neither the drive's directory nor TMP is walked through again.
  EXPECT_EQ(fs.stats.count(tmp_.path()), 0u);
  // Both spellings are checked: "TMP" would be asked for as the exact name, "tmp" as the entry
  // found in its place.
  EXPECT_EQ(fs.stats.count(tmp_.Path("TMP")), 0u);
  EXPECT_EQ(fs.stats.count(tmp_.Path("tmp")), 0u);
  // A directory resolved before that has gone is walked around.
  ASSERT_EQ(::rename(tmp_.Path("tmp/x").c_str(), tmp_.Path("tmp/y").c_str()), 0);
  // The name "x" is a directory again, but without "sub". The path remembered for X still holds
  // while the one for X\SUB does not, so the lookup has to fail below X instead of reaching the
  // moved file.
  MakeDir(tmp_.Path("tmp/x"));
  MakeDir(tmp_.Path("tmp/x/other"));
  EXPECT_EQ(drives.ResolveExisting("C:\\TMP\\X\\SUB\\G.TXT", &hostPath),
            DosCode::Condition(kCondPathNotFound));
  EXPECT_EQ(drives.ResolveExisting("C:\\TMP\\Y\\SUB\\G.TXT", &hostPath), DosCode::None());
  EXPECT_EQ(hostPath, tmp_.Path("tmp/y/sub/g.txt"));
}

// A directory part just resolved is not taken apart again for the next name in it; the
// name is still held to the host's limits, whichever way the directory is found.
TEST_F(DrivesResolveTest, ANameInADirectoryJustResolvedKeepsToTheLimits) {
  const std::string dir = "C:\\TMP\\X\\";
  const std::string longest(NAME_MAX, 'n');
  struct Case {
    std::string name;
    DosCode result;
  } cases[] = {
      {"FILE.TXT", DosCode::None()},
      {longest, DosCode::Condition(kCondFileNotFound)},
      {longest + "n", DosCode::Condition(kCondBadName)},
      {std::string("a\0b", 3), DosCode::Condition(kCondBadName)},
      {"FILE.TXT", DosCode::None()},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      std::string hostPath;
      EXPECT_EQ(drives_.ResolveExisting(dir + c.name, &hostPath), c.result)
          << round << " " << c.name.size();
    }
  }
  // A path that passes PATH_MAX only with its name is refused too.
  std::string deep = "C:\\TMP\\X";
  std::string hostDir = tmp_.Path("tmp/x");
  while (hostDir.size() < PATH_MAX - 250) {
    deep += "\\" + std::string(200, 'd');
    hostDir += "/" + std::string(200, 'd');
    MakeDir(hostDir);
  }
  Drives::Location where;
  const std::string fits(PATH_MAX - hostDir.size() - 1, 'f');
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(drives_.ResolveParent(deep + "\\" + fits, &where), DosCode::None()) << round;
    EXPECT_EQ(where.dir, hostDir);
    EXPECT_EQ(drives_.ResolveParent(deep + "\\" + fits + "f", &where),
              DosCode::Condition(kCondBadName))
        << round;
  }
}

TEST_F(DrivesResolveTest, DosPathOfHostPaths) {
  // D's directory also lies below C's "/", so the longer prefix must win for paths in it.
  Drives drives(&fs_, {{'C', {"/", std::nullopt}}, {'D', {tmp_.path(), std::nullopt}}},
                "/");
  EXPECT_EQ(drives.DosPathOf(tmp_.Path("tmp/x/File.txt")), "D:\\tmp\\x\\File.txt");
  EXPECT_EQ(drives.DosPathOf(tmp_.path()), "D:\\");
  EXPECT_EQ(drives.DosPathOf("/usr/bin/env"), "C:\\usr\\bin\\env");
  EXPECT_EQ(drives.DosPathOf("/"), "C:\\");
  EXPECT_EQ(drives.DosPathOf("/odd\\name/x"), "");  // no DOS path names it
  // The fixture's own map has only C, on the temporary directory, so no drive holds this path.
  EXPECT_EQ(drives_.DosPathOf("/usr/bin/env"), "");
}

// A file system whose directories carry whole-second time stamps, as many do; on this
// host the kernel stamps in finer steps, so the coarse stamp must be simulated.
class WholeSecondStamps : public PosixFileSystem {
 public:
  int Stat(const std::string& path, FileStat* st) override {
    int err = PosixFileSystem::Stat(path, st);
    // Only directories lose their fraction of a second; the result is touched only when the stat
    // succeeded.
    if (err == 0 && st->type == FileStat::Type::kDirectory) st->mtimeNsec = 0;
    return err;
  }
};

TEST(DrivesCacheTest, ListingReadInTheSameClockStepIsReadAgain) {
  TempDir tmp;
  WholeSecondStamps fs;
  Drives drives(&fs, {{'C', {tmp.path(), std::nullopt}}}, tmp.path());
  WriteFile(tmp.Path("one.txt"), "1");
  std::string name;
  // No entry has this exact name, so the lookup has to read the listing, which is then cached.
  EXPECT_EQ(drives.FindEntry(tmp.path(), "ONE.TXT", &name), DosCode::None());
  // The Drives is not told of this file, and the directory's stamp may be unchanged, so an equal
  // stamp alone must not make the cached listing count as current.
  WriteFile(tmp.Path("Two.txt"), "2");  // most likely within the same second
  EXPECT_EQ(drives.FindEntry(tmp.path(), "TWO.TXT", &name), DosCode::None());
  EXPECT_EQ(name, "Two.txt");
}

// The names of the cached listing of `dir`, in its order.
std::vector<std::string> ListedNames(Drives& drives, const std::string& dir) {
  const std::vector<DirEntry>* entries = nullptr;
  std::vector<std::string> names;
  if (!drives.List(dir, &entries).ok()) return names;
  // The names are copied because the listing's pointer is valid only until the next call into the
  // Drives.
  for (const DirEntry& entry : *entries) names.push_back(entry.name);
  return names;
}

// A move empties a directory one name at a time: what is left keeps its order, a name
// given again comes last, and nothing removed is listed.
TEST(DrivesCacheTest, RemovalsKeepTheOrderOfWhatIsLeft) {
  TempDir tmp;
  PosixFileSystem fs;
  Drives drives(&fs, {{'C', {tmp.path(), std::nullopt}}}, tmp.path());
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) WriteFile(tmp.Path(name), name);
  // An old stamp lets the listing be kept, so the steps below exercise its updates and not a fresh
  // read.
  testing::SetMtime(tmp.path(), 1000000000);
  // The host may list the files in any order, so later expectations are given as positions in this
  // first listing.
  const std::vector<std::string> first = ListedNames(drives, tmp.path());
  ASSERT_EQ(first.size(), 6u);
  auto remove = [&](const std::string& name) {
    ASSERT_EQ(::unlink(tmp.Path(name).c_str()), 0);
    drives.NoteRemoved(tmp.path(), name);
  };
  // By position, the listing goes from 0 1 2 3 4 5 to 1 3 4 5, then 1 3 4 5 g, then 1 3 4 g; g is
  // then removed and added again at the end.
  remove(first[0]);
  remove(first[2]);
  WriteFile(tmp.Path("g"), "g");
  drives.NoteCreated(tmp.path(), "g");
  remove(first[5]);
  remove("g");
  WriteFile(tmp.Path("g"), "g");
  drives.NoteCreated(tmp.path(), "g");
  EXPECT_EQ(ListedNames(drives, tmp.path()),
            (std::vector<std::string>{first[1], first[3], first[4], "g"}));
  remove(first[3]);
  EXPECT_EQ(ListedNames(drives, tmp.path()), (std::vector<std::string>{first[1], first[4], "g"}));
  std::string name;
  EXPECT_EQ(drives.FindEntry(tmp.path(), first[0], &name), DosCode::Condition(kCondFileNotFound));
}

TEST(DrivesCacheTest, OwnCreationsAndRemovalsKeepTheListingCurrent) {
  TempDir tmp;
  PosixFileSystem fs;
  Drives drives(&fs, {{'C', {tmp.path(), std::nullopt}}}, tmp.path());
  WriteFile(tmp.Path("old.txt"), "1");
  testing::SetMtime(tmp.path(), 1000000000);  // an old directory: its listing is kept
  std::string name;
  EXPECT_EQ(drives.FindEntry(tmp.path(), "OLD.TXT", &name), DosCode::None());
  WriteFile(tmp.Path("New.txt"), "2");
  drives.NoteCreated(tmp.path(), "New.txt");
  // The name differs in case from the file's, so it can be found only through the listing, which
  // must now hold the new entry.
  EXPECT_EQ(drives.FindEntry(tmp.path(), "NEW.TXT", &name), DosCode::None());
  EXPECT_EQ(name, "New.txt");
  ASSERT_EQ(::unlink(tmp.Path("old.txt").c_str()), 0);
  drives.NoteRemoved(tmp.path(), "old.txt");
  EXPECT_EQ(drives.FindEntry(tmp.path(), "OLD.TXT", &name),
            DosCode::Condition(kCondFileNotFound));
}

TEST(DrivesSpaceTest, FixedSizeVolumeCountsItsFilesIn512ByteUnits) {
  TempDir tmp;
  PosixFileSystem fs;
  // Sizes 0, 1, 512, 513 and 1000 take 0, 512, 512, 1024 and 1024 bytes, 3072 in all, which leaves
  // 1471488 free. The directory "sub" itself adds nothing, but the file in it counts.
  WriteFile(tmp.Path("empty"), "");
  WriteFile(tmp.Path("one"), "x");
  WriteFile(tmp.Path("full"), std::string(512, 'x'));
  WriteFile(tmp.Path("over"), std::string(513, 'x'));
  MakeDir(tmp.Path("sub"));
  WriteFile(tmp.Path("sub/deep"), std::string(1000, 'x'));
  Drives drives(&fs, {{'A', {tmp.path(), 1474560}}, {'C', {"/", std::nullopt}}}, "/");
  uint64_t total = 0;
  uint64_t free = 0;
  // Only the first character matters: even a text that names a file deep in the volume reports the
  // whole volume.
  for (const char* text : {"A", "a", "A:\\", "a:\\SUB\\DEEP"}) {
    EXPECT_EQ(drives.Space(text, &total, &free), DosCode::None()) << text;
    EXPECT_EQ(total, 1474560u) << text;
    EXPECT_EQ(free, 1474560u - (0 + 512 + 512 + 1024 + 1024)) << text;
    EXPECT_EQ(drives.WriteRoom(tmp.Path("sub")), std::optional<uint64_t>(free)) << text;
  }
  // C has no fixed size, which is told apart from a full volume: no value instead of 0.
  EXPECT_EQ(drives.WriteRoom("/usr"), std::nullopt);
  EXPECT_EQ(drives.Space("B", &total, &free), DosCode::Condition(kCondInvalidDrive));
}

// A directory on the way is reached as its file system lists it: each case resolves
// `path` on drive A over `root` and finds its directory `dir` below the root.
struct SpellingCase {
  std::string root;
  const char* path;
  const char* dir;
};

void ExpectDirectoriesAsListed(const std::vector<SpellingCase>& cases) {
  PosixFileSystem fs;
  for (const SpellingCase& c : cases) {
    Drives drives(&fs, {{'A', {c.root, std::nullopt}}, {'C', {"/", std::nullopt}}}, "/");
    Drives::Location where;
    EXPECT_EQ(drives.ResolveParent(c.path, &where), DosCode::None()) << c.root << c.path;
    EXPECT_EQ(where.dir, c.root + c.dir) << c.path;
    EXPECT_EQ(where.name, "X.TXT") << c.path;
  }
}

// Where case tells names apart, the exact spelling stands, and another is found in the
// listing.
TEST(DrivesSpellingTest, WhereCaseTellsNamesApartTheExactSpellingStands) {
  TempDir tmp;
  MakeDir(tmp.Path("T3"));
  MakeDir(tmp.Path("t3"));
  MakeDir(tmp.Path("Sub"));
  ExpectDirectoriesAsListed({
      {tmp.path(), "A:\\T3\\X.TXT", "/T3"},
      {tmp.path(), "A:\\t3\\X.TXT", "/t3"},
      {tmp.path(), "A:\\SUB\\X.TXT", "/Sub"},
  });
}

// A stick that folds case finds the exact spelling too, but keeps attributes per
// spelling: the listed one is taken.
TEST(DrivesSpellingTest, OnAStickThatFoldsCaseTheListedSpellingIsTaken) {
  testing::FuseMedium stick(testing::FuseMedium::Kind::kFat32, 64ull << 20);
  if (!stick.mounted()) GTEST_SKIP() << stick.why();
  MakeDir(stick.Path("t3"));
  MakeDir(stick.Path("t3/Deeper"));
  ExpectDirectoriesAsListed({
      {stick.path(), "A:\\T3\\X.TXT", "/t3"},
      {stick.path(), "A:\\T3\\DEEPER\\X.TXT", "/t3/Deeper"},
      {stick.path(), "A:\\t3\\deeper\\X.TXT", "/t3/Deeper"},
      {stick.path(), "A:\\t3\\Deeper\\X.TXT", "/t3/Deeper"},
  });
}

TEST(DrivesTest, AWorkingDirectoryThatCannotBeFoundIsAFailureOfTheCurrentDrive) {
  TempDir tmp;
  MakeDir(tmp.Path("d"));
  WriteFile(tmp.Path("d/file"), "x");
  PosixFileSystem fs;
  struct Case {
    int err;
    DosCode failure;
  };
  const Case cases[] = {{ENOENT, DosCode::Condition(kCondPathNotFound)},
                        {EACCES, DosCode::Condition(kCondAccessDenied)}};
  for (const Case& c : cases) {
    // The lost directory lies outside D's, so C is still chosen as the current drive from the path
    // alone, and only C carries the failure.
    Drives drives(&fs, {{'C', {"/", std::nullopt}}, {'D', {tmp.Path("d"), std::nullopt}}},
                  tmp.Path("gone"), c.err);
    EXPECT_EQ(drives.CurrentDrive(), 'C') << c.err;
    EXPECT_EQ(drives.CurrentDirFailure('C'), c.failure) << c.err;
    EXPECT_EQ(drives.CurrentDirFailure('D'), DosCode::None()) << c.err;
    std::string host;
    // A path from the current directory names nothing; one from a root, or on another
    // drive, is found as ever.
    for (const char* relative : {"file", "C:file", "..\\file"}) {
      EXPECT_EQ(drives.ResolveExisting(relative, &host), c.failure) << relative;
    }
    // D is not the current drive, so "D:file" starts from D's root and the lost working directory
    // plays no part.
    EXPECT_EQ(drives.ResolveExisting("D:file", &host), DosCode::None());
    EXPECT_EQ(host, tmp.Path("d/file"));
    EXPECT_EQ(drives.ResolveExisting("C:" + DosPathOfTmp(tmp.Path("d/file")), &host),
              DosCode::None());
  }
}

}  // namespace
}  // namespace merlox::host
