/*
 * Runs the directory queries against real entries in temporary directories and compares counts,
 * listings, totals and error numbers with tables of expected results. The fixture maps drive
 * letters onto host directories and ties the file system, drive map and error state into the `Dos`
 * value that the queries take. Tests build entries on disk first, then query, and may call
 * `UseDrives` again to swap the map halfway. The error state lasts from one query to the next
 * within a test, so several tests preset it to 53 to see whether a query resets it. One test works
 * outside the fixture, with a file system that counts its calls.
 */
#include "dos/file_queries.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <ctime>

#include <gtest/gtest.h>

#include "testing/dos_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::MakeDir;
using testing::TempDir;
using testing::WriteFile;

// Drive C over a fresh temporary directory, which is also the working directory.
class FileQueriesTest : public ::testing::Test {
 protected:
  FileQueriesTest() { UseDrives({{'C', {tmp_.path(), std::nullopt}}}, tmp_.path()); }

  // `dos_` holds raw pointers, one of them to the map that `drives_` owns. Assigning a new map
  // destroys the old one, so `dos_` must be rebuilt in the same step; a copy of `dos_` taken
  // before this call would point at a dead map.
  void UseDrives(std::map<char, host::DriveSetting> map, const std::string& workingDir) {
    drives_ = std::make_unique<host::Drives>(&fs_, std::move(map), workingDir);
    dos_ = Dos{&fs_, drives_.get(), &error_};
  }

  // A directory of every kind of entry the search must tell apart.
  void MakeMixedDirectory() {
    // The sizes written here (5, 0, 3, 11 and 2 bytes) are what the record test expects in its
    // listing and total, so changing a text means changing that test too. The ASSERT lines below
    // leave only this helper when they fail; the calling test runs on.
    WriteFile(tmp_.Path("README"), "12345");
    WriteFile(tmp_.Path("AB.C"), "");
    WriteFile(tmp_.Path(".hidden"), "hid");
    WriteFile(tmp_.Path("Report.TXT"), "report text");
    WriteFile(tmp_.Path("ro.txt"), "ro");
    // Mode 0444 is what makes `ro.txt` the one entry expected with attribute 1.
    ASSERT_EQ(::chmod(tmp_.Path("ro.txt").c_str(), 0444), 0);
    MakeDir(tmp_.Path("SUB"));
    MakeDir(tmp_.Path("dir.txt"));
    ASSERT_EQ(::mkfifo(tmp_.Path("pipe.txt").c_str(), 0644), 0);
    // `symlink` does not check its target, so this link is made although nothing called `nowhere`
    // exists.
    ASSERT_EQ(::symlink("nowhere", tmp_.Path("dead.txt").c_str()), 0);
    ASSERT_EQ(::symlink("Report.TXT", tmp_.Path("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("SUB", tmp_.Path("sublink.txt").c_str()), 0);
  }

  // Holds 64 records at most, so a test that expects more matches must call `ReadDirectory`
  // itself. `total` keeps the caller's value where the query leaves it alone, which is why it
  // comes in from outside.
  std::vector<DirectoryRecord> List(const std::string& spec, uint64_t* total) {
    std::vector<DirectoryRecord> records(64);
    size_t n = ReadDirectory(dos_, spec, *total, records.data(), records.size());
    records.resize(n);
    return records;
  }

  // Members are destroyed in reverse order: `drives_` goes before the `fs_` it was given a pointer
  // to, and the directory goes last. Keep this order when adding members.
  TempDir tmp_;
  host::PosixFileSystem fs_;
  ErrorState error_;
  std::unique_ptr<host::Drives> drives_;
  Dos dos_{};
};

TEST_F(FileQueriesTest, FindsRegularFilesAndLinksToThemOnly) {
  MakeMixedDirectory();
  // One count serves all three queries: `FileExists` must be true just when it is above 0, and the
  // listing must have that many records.
  struct Case {
    const char* spec;
    int64_t count;
  };
  const Case cases[] = {
      {"C:\\*.*", 6},  // README AB.C .hidden Report.TXT ro.txt link.txt
      {"*.*", 6},
      {"C:\\*.TXT", 3},  // Report.TXT ro.txt link.txt
      {"C:\\*", 1},      // README
      {"C:\\README", 1},
      {"C:\\readme", 1},
      {"C:\\README.", 1},
      {"C:\\.HIDDEN", 1},
      {"C:\\LINK.TXT", 1},
      {"C:\\dir.txt", 0},
      {"C:\\SUB", 0},
      {"C:\\pipe.txt", 0},
      {"C:\\dead.txt", 0},
      {"C:\\sublink.txt", 0},
      {"C:\\NOPE.*", 0},
      {"C:\\", 0},
  };
  for (const Case& c : cases) {
    // A stale 53 is set before each query, so the 0 expected afterwards shows that the query
    // cleared the state itself; finding no match counts as success too.
    error_.SetErrorNumber(53);
    EXPECT_EQ(FileCount(dos_, c.spec), c.count) << c.spec;
    EXPECT_EQ(error_.ErrorNumber(), 0) << c.spec;
    error_.SetErrorNumber(53);
    EXPECT_EQ(FileExists(dos_, c.spec), c.count > 0) << c.spec;
    EXPECT_EQ(error_.ErrorNumber(), 0) << c.spec;
    uint64_t total = 99;
    error_.SetErrorNumber(53);
    EXPECT_EQ(List(c.spec, &total).size(), static_cast<size_t>(c.count)) << c.spec;
    EXPECT_EQ(error_.ErrorNumber(), 0) << c.spec;
  }
}

// Entries that are not files are never listed but counted, for the run to say so; a name
// that holds a "\" is listed with its mark, for the run to report it.
TEST_F(FileQueriesTest, EntriesThatAreNotFilesAreCountedAndABackslashNameIsMarked) {
  MakeMixedDirectory();
  // This file raises the counts over those of the mixed directory alone: 6 becomes 7 for `*.*`,
  // and 3 becomes 4 for `*.TXT`.
  WriteFile(tmp_.Path("back\\slash.txt"), "left");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string socketPath = tmp_.Path("sock.txt");
  // Strictly less, because `strcpy` also writes the terminating zero into `sun_path`.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // Binding is what creates the entry `sock.txt` in the directory. Closing the descriptor at the
  // end does not remove it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
  struct Case {
    const char* spec;
    int64_t count;
    const char* listed;  // host names, sorted; the name that holds a "\" marked with "!"
    int64_t notFiles;
  };
  const Case cases[] = {
      // pipe.txt, sock.txt, dead.txt; never the directories SUB, dir.txt, sublink.txt
      {"C:\\*.*", 7, ".hidden AB.C README Report.TXT back\\slash.txt! link.txt ro.txt", 3},
      {"C:\\*.TXT", 4, "Report.TXT back\\slash.txt! link.txt ro.txt", 3},
      {"C:\\*", 1, "README", 0},
      {"C:\\PIPE.TXT", 0, "", 1},
      {"C:\\dead.txt", 0, "", 1},
      {"C:\\SUB", 0, "", 0},
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second from the scan the first kept
    for (const Case& c : cases) {
      EXPECT_EQ(FileCount(dos_, c.spec), c.count) << c.spec;
      std::vector<DirectoryRecord> records(64);
      uint64_t total = 0;
      // Starts at -1, so that an expected 0 has to be written by the query and cannot be left
      // over.
      int64_t notFiles = -1;
      // The inner call finishes before `resize` touches the vector, so the pointer and the
      // capacity of 64 hold throughout the query.
      records.resize(ReadDirectory(dos_, c.spec, total, records.data(), records.size(), &notFiles));
      std::vector<std::string> names;
      for (const DirectoryRecord& r : records) {
        names.push_back(r.hostName + (r.nameHoldsBackslash ? "!" : ""));
        if (r.nameHoldsBackslash) {
          EXPECT_EQ(r.size, 0u) << c.spec;
        }
      }
      // Sorted by byte value, since directory order is not fixed: the dot comes first, capitals
      // precede small letters, and `README` precedes `Report.TXT` because "E" sorts before "e".
      std::sort(names.begin(), names.end());
      std::string listed;
      for (const std::string& name : names) listed += (listed.empty() ? "" : " ") + name;
      EXPECT_EQ(listed, c.listed) << c.spec << " pass " << pass;
      EXPECT_EQ(notFiles, c.notFiles) << c.spec << " pass " << pass;
      EXPECT_EQ(error_.ErrorNumber(), 0) << c.spec;
    }
  }
  ::close(sock);
}

TEST_F(FileQueriesTest, RecordsCarryHostNamesSizesAndAttributes) {
  MakeMixedDirectory();
  uint64_t total = 0;
  std::vector<DirectoryRecord> records = List("C:\\*.*", &total);
  std::sort(records.begin(), records.end(),
            [](const DirectoryRecord& a, const DirectoryRecord& b) { return a.hostName < b.hostName; });
  std::string seen;
  for (const DirectoryRecord& r : records) {
    // `fixed` is cut by explicit lengths, 8 for the name and 3 for the extension, both padded with
    // blanks. `AB.C` gives "AB" and six blanks, then "C" and two. `.hidden` splits at its only
    // dot, so its name part is blank and its extension is cut to "hid".
    seen += r.hostName + "|" + std::string(r.fixed, 8) + "|" + std::string(r.fixed + 8, 3) +
            "|" + std::to_string(r.size) +
            "|" + std::to_string(r.Attribute()) + "\n";
  }
  EXPECT_EQ(seen,
            ".hidden|        |hid|3|2\n"
            "AB.C|AB      |C  |0|0\n"
            "README|README  |   |5|0\n"
            "Report.TXT|Report  |TXT|11|0\n"
            "link.txt|link    |txt|11|0\n"
            "ro.txt|ro      |txt|2|1\n");
  // The link counts with the size of its target, so the 11 bytes of `Report.TXT` enter twice and
  // the sum is 32.
  EXPECT_EQ(total, 3u + 0 + 5 + 11 + 11 + 2);
}

// A matching entry whose status cannot be read (here a link into a directory that the user
// may not search) is counted and listed with its error, so that the run can report it; a
// link that leads nowhere or round in a loop is no file at all. Named alone, the entry
// cannot be resolved: the query fails with its error.
TEST_F(FileQueriesTest, AnEntryThatCannotBeExaminedIsListedWithItsError) {
  if (!testing::IsRoot()) GTEST_SKIP() << "changing user needs root";
  // The other user must be able to list and search the top directory; otherwise the whole search
  // would be refused and not just the one entry.
  ASSERT_EQ(::chmod(tmp_.path().c_str(), 0755), 0);
  WriteFile(tmp_.Path("a.txt"), "aa");
  MakeDir(tmp_.Path("secret"));
  WriteFile(tmp_.Path("secret/x"), "xxx");
  // Set after `x` is written. Only the owner may now pass through `secret`, so following
  // `locked.txt` is refused for the other user.
  ASSERT_EQ(::chmod(tmp_.Path("secret").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("secret/x", tmp_.Path("locked.txt").c_str()), 0);
  // A link to itself, which fails as a loop; the next one leads through a regular file as if it
  // were a directory. Both match `*.TXT` and must stay out of the count.
  ASSERT_EQ(::symlink("loop.txt", tmp_.Path("loop.txt").c_str()), 0);
  ASSERT_EQ(::symlink("a.txt/x", tmp_.Path("through.txt").c_str()), 0);
  const std::string got = testing::RunAsNobody([&] {
    std::string out;
    for (const char* spec : {"C:\\*.TXT", "C:\\locked.txt"}) {
      const int64_t count = FileCount(dos_, spec);
      uint64_t total = 0;
      std::vector<DirectoryRecord> records = List(spec, &total);
      std::sort(records.begin(), records.end(),
                [](const DirectoryRecord& a, const DirectoryRecord& b) {
                  return a.hostName < b.hostName;
                });
      out += std::to_string(count) + ":";
      for (const DirectoryRecord& r : records) {
        out += " " + r.hostName + "/" + std::to_string(r.size) + "/" +
               std::to_string(r.statusError);
      }
      // The error number is read after the listing, so it is the one `ReadDirectory` left, not
      // that of `FileCount`.
      out += " total " + std::to_string(total) + " error " +
             std::to_string(error_.ErrorNumber()) + "\n";
    }
    return out;
  });
  // With the wildcard, the unreadable entry carries its error in its own record, adds 0 to the
  // total, and the query itself succeeds. Named alone, it yields no record and the error becomes
  // that of the query.
  EXPECT_EQ(got,
            "2: a.txt/2/0 locked.txt/0/75 total 2 error 0\n"
            "0: total 0 error 75\n");
}

TEST_F(FileQueriesTest, RefusedAndUnreachablePatterns) {
  WriteFile(tmp_.Path("a.txt"), "x");
  // One character more than the 255 bytes Linux allows in a name.
  const std::string longName(256, 'N');
  struct Case {
    std::string spec;
    int error;
  };
  // The length 9 in the fourth row keeps the zero byte inside the string; without it the pattern
  // would end after "a" and be an ordinary name.
  const Case cases[] = {
      {"", 64},
      {"C:\\" + longName, 64},
      {"C:\\" + longName + "\\*.*", 64},
      {std::string("C:\\a\0.txt", 9), 64},
      {"C:\\NOSUCH\\*.*", 76},
      {"C:\\NOSUCH\\A.TXT", 76},
      {"C:\\A.TXT\\*.*", 76},  // a file where a directory should be
      {"Q:\\*.*", 77},
      {"q:a.txt", 77},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(FileExists(dos_, c.spec)) << c.spec;
    EXPECT_EQ(error_.ErrorNumber(), c.error) << c.spec;
    EXPECT_EQ(FileCount(dos_, c.spec), 0) << c.spec;
    EXPECT_EQ(error_.ErrorNumber(), c.error) << c.spec;
    uint64_t total = 99;
    DirectoryRecord record;
    EXPECT_EQ(ReadDirectory(dos_, c.spec, total, &record, 1), 0u) << c.spec;
    EXPECT_EQ(error_.ErrorNumber(), c.error) << c.spec;
    // A refused pattern leaves the total alone; an unreachable directory lists nothing.
    EXPECT_EQ(total, c.error == 64 ? 99u : 0u) << c.spec;
  }
  // Deep paths are ordinary on the host.
  std::string deep = tmp_.path();
  std::string dosDeep = "C:";
  // Host names are in small letters and the DOS path in capitals, so all twenty levels have to be
  // found without regard to case, in a DOS path of over 230 characters.
  for (int i = 0; i < 20; ++i) {
    deep += "/directory" + std::to_string(i);
    dosDeep += "\\DIRECTORY" + std::to_string(i);
    MakeDir(deep);
  }
  WriteFile(deep + "/file.txt", "deep");
  EXPECT_TRUE(FileExists(dos_, dosDeep + "\\FILE.TXT"));
  EXPECT_EQ(error_.ErrorNumber(), 0);
}

TEST_F(FileQueriesTest, MissingDriveDirectoryIsDriveNotReady) {
  // `floppy` is never created. A drive whose own root is missing gives 71, while a missing
  // directory below an existing root gives 76.
  UseDrives({{'A', {tmp_.Path("floppy"), std::nullopt}}, {'C', {tmp_.path(), std::nullopt}}},
            tmp_.path());
  EXPECT_FALSE(FileExists(dos_, "A:\\*.*"));
  EXPECT_EQ(error_.ErrorNumber(), 71);
}

TEST_F(FileQueriesTest, ReadDirectoryNeverWritesPastItsCapacity) {
  for (int i = 0; i < 5; ++i) WriteFile(tmp_.Path("f" + std::to_string(i)), std::string(i, 'x'));
  DirectoryRecord records[4];
  // Lies just past the capacity of 3 passed below, so a write beyond it would change this name.
  records[3].hostName = "untouched";
  uint64_t total = 0;
  EXPECT_EQ(ReadDirectory(dos_, "C:\\*", total, records, 3), 3u);
  EXPECT_EQ(error_.ErrorNumber(), 0);
  EXPECT_EQ(records[3].hostName, "untouched");
  // Which three of the five files are listed depends on directory order, so the total is checked
  // against the records themselves.
  EXPECT_EQ(total, records[0].size + records[1].size + records[2].size);
  // With no room the total is still set, to 0, instead of keeping the sum of the call before.
  EXPECT_EQ(ReadDirectory(dos_, "C:\\*", total, records, 0), 0u);
  EXPECT_EQ(total, 0u);
}

// Files are made and removed directly on disk, without telling `drives_`, so the queries have to
// notice the changes themselves.
TEST_F(FileQueriesTest, ListingSeesFilesMadeAfterTheFirstSearch) {
  WriteFile(tmp_.Path("one.txt"), "1");
  EXPECT_EQ(FileCount(dos_, "*.TXT"), 1);
  WriteFile(tmp_.Path("Two.txt"), "2");
  EXPECT_EQ(FileCount(dos_, "*.TXT"), 2);
  EXPECT_TRUE(FileExists(dos_, "TWO.TXT"));
  ASSERT_EQ(::unlink(tmp_.Path("one.txt").c_str()), 0);
  EXPECT_EQ(FileCount(dos_, "*.TXT"), 1);
  EXPECT_FALSE(FileExists(dos_, "ONE.TXT"));
}

TEST_F(FileQueriesTest, SeventyThousandFilesCountAndListInFull) {
  // More than 65535, so a count held in 16 bits would wrap.
  constexpr int kFiles = 70000;
  // On a scratch tmpfs where the test may mount one: making the files there costs a
  // fraction of what it costs on a disk's file system.
  testing::ScratchMount scratch("512m");
  const std::string root = scratch.mounted() ? scratch.path() : tmp_.path();
  UseDrives({{'C', {root, std::nullopt}}}, root);
  MakeDir(root + "/many");
  uint64_t expectedTotal = 0;
  for (int i = 0; i < kFiles; ++i) {
    std::string path = root + "/many/file" + std::to_string(i) + ".dat";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path;
    // Sizes run 0, 1, 2 and repeat: 23333 full rounds of 3 bytes and a last empty file make 69999
    // bytes in all.
    size_t size = static_cast<size_t>(i % 3);
    ASSERT_EQ(::write(fd, "abc", size), static_cast<ssize_t>(size));
    expectedTotal += size;
    ::close(fd);
  }
  EXPECT_EQ(FileCount(dos_, "C:\\MANY\\*.DAT"), kFiles);
  // One record more than there are files, so that a surplus entry would show in the returned
  // number instead of being cut off.
  std::vector<DirectoryRecord> records(kFiles + 1);
  uint64_t total = 0;
  EXPECT_EQ(ReadDirectory(dos_, "C:\\MANY\\*.*", total, records.data(), records.size()),
            static_cast<size_t>(kFiles));
  EXPECT_EQ(total, expectedTotal);
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) names.push_back(records[i].hostName);
  std::sort(names.begin(), names.end());
  // `unique` finds only neighbouring duplicates, hence the sort before it. It returns the end when
  // all names differ, and the range is then still whole for the binary search.
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  EXPECT_TRUE(std::binary_search(names.begin(), names.end(), "file69999.dat"));
}

TEST(FileQueriesScanTest, TheCountAndTheListingShareOneScanWhileTheDirectoryStays) {
  TempDir tmp;
  MakeDir(tmp.Path("d"));
  uint64_t sizes = 0;
  // Sizes 0 to 19 add up to 190, so the total also shows whether reused statuses still belong to
  // their files.
  for (int i = 0; i < 20; ++i) {
    WriteFile(tmp.Path("d/f" + std::to_string(i) + ".txt"), std::string(i, 'x'));
    sizes += i;
  }
  const std::string spec = testing::DosPath(tmp.Path("d")) + "\\*.*";
  struct Case {
    const char* what;
    int64_t mtime;  // of the directory, before the count
    bool shared;
  };
  // Ahead of the clock: as recent as a stamp can be, however slowly the test runs.
  const int64_t now = static_cast<int64_t>(std::time(nullptr)) + 3600;
  const Case cases[] = {
      {"a directory stamped long ago", 1000000000, true},
      {"the same directory changed since", 1000000100, true},
      {"a directory stamped just now", now, false},
  };
  testing::DosWorld world;
  for (const Case& c : cases) {
    // The stamp has to be set after the files are made, since creating them updates it, and before
    // the count, whose scan is judged by it.
    testing::SetMtime(tmp.Path("d"), c.mtime);
    EXPECT_EQ(FileCount(world.dos, spec), 20) << c.what;
    // Clears the counters after the count, so that the number read below covers the listing alone.
    world.fs.Reset();
    std::vector<DirectoryRecord> records(32);
    uint64_t total = 0;
    EXPECT_EQ(ReadDirectory(world.dos, spec, total, records.data(), records.size()), 20u)
        << c.what;
    EXPECT_EQ(total, sizes) << c.what;
    const int stats = world.fs.Count(testing::FsCall::kStat);
    if (c.shared) {
      // Reading every file again would take at least 20 calls, so 2 or fewer shows that the kept
      // statuses were used.
      EXPECT_LE(stats, 2) << c.what << ": the statuses read for the count serve the listing";
    } else {
      EXPECT_GE(stats, 20) << c.what << ": a stamp that recent is not trusted";
    }
    // They serve once: the next search reads every status again.
    world.fs.Reset();
    EXPECT_EQ(FileCount(world.dos, spec), 20) << c.what;
    EXPECT_GE(world.fs.Count(testing::FsCall::kStat), 20) << c.what;
  }
}

TEST_F(FileQueriesTest, CurrentDirOfEachDrive) {
  MakeDir(tmp_.Path("Util"));
  MakeDir(tmp_.Path("Util/Bin"));
  // Both drives hold the working directory, but C is the current one. D therefore answers with its
  // root and not with the long path down to `Bin`.
  UseDrives({{'C', {tmp_.path(), std::nullopt}}, {'D', {"/", std::nullopt}}},
            tmp_.Path("Util/Bin"));
  struct Case {
    const char* drive;
    const char* dir;
    int error;
  };
  // Only the first character of the argument counts, so `C:\OTHER` asks about C. The answer keeps
  // the case of the host names.
  const Case cases[] = {
      {"", "\\Util\\Bin", 0}, {"C", "\\Util\\Bin", 0}, {"c", "\\Util\\Bin", 0},
      {"C:\\OTHER", "\\Util\\Bin", 0}, {"D", "\\", 0}, {"q", "", 77}, {"1", "", 77},
  };
  for (const Case& c : cases) {
    error_.SetErrorNumber(53);
    EXPECT_EQ(CurrentDir(dos_, c.drive), c.dir) << c.drive;
    EXPECT_EQ(error_.ErrorNumber(), c.error) << c.drive;
  }
}

TEST_F(FileQueriesTest, AShownPathIsTheDrivePathOrElseTheHostPath) {
  std::string exe = host::ExecutablePath();
  ASSERT_FALSE(exe.empty());
  std::string expected = "C:";
  for (char ch : exe) expected += ch == '/' ? '\\' : ch;
  UseDrives({{'C', {"/", std::nullopt}}}, "/");
  error_.SetErrorNumber(53);
  EXPECT_EQ(ShownPath(dos_, exe), expected);
  EXPECT_EQ(error_.ErrorNumber(), 53);  // left alone
  // The drive path names the same file.
  error_.SetErrorNumber(0);
  EXPECT_TRUE(FileExists(dos_, expected));

  // No drive holds it: the host path as it stands.
  UseDrives({{'C', {tmp_.path(), std::nullopt}}}, tmp_.path());
  EXPECT_EQ(ShownPath(dos_, exe), exe);
  EXPECT_EQ(error_.ErrorNumber(), 0);
}

}  // namespace
}  // namespace merlox
