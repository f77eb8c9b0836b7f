// The checksum list of a run with /C, over real files: what each disk's list holds, how
// it is kept across runs, and what the run says when it cannot be kept. The lists are
// checked with coreutils' sha256sum, a verifier the program did not write.
#include "engine/run_checksums.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dialogs/end_run.h"
#include "engine/copy_run.h"
#include "testing/dialogs_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;
using testing::ReadFile;
using testing::ShellOutput;
using testing::WriteFile;

// What coreutils' sha256sum writes for `names` (paths below `dir`, in byte order), the
// bytes a list of those files must hold.
std::string Sha256sumOf(const std::string& dir, std::vector<std::string> names) {
  std::string command = "cd '" + dir + "' && LC_ALL=C sha256sum --";
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) command += " '" + name + "'";
  return ShellOutput(command);
}

// Whether `sha256sum --strict -c MX.SHA256` passes in `dir`.
bool Sha256sumPasses(const std::string& dir) {
  return testing::Shell("cd '" + dir + "' && sha256sum --strict -c MX.SHA256 >/dev/null 2>&1") ==
         0;
}

class RunChecksumsTest : public testing::DialogsTest {
 protected:
  RunChecksumsTest() : context_{world_.dos, dialogs_, options_, log_} {
    options_.checksums = true;
    options_.verifyCopies = true;
    options_.logEnabled = true;
    options_.logFileName = DosPath(work_.Path("MX.LOG"));
    dialogs_.outcome = &outcome_;
    testing::MakeDir(src_);
    testing::MakeDir(dst_);
  }

  // Runs the copy of every file of the source into `destination`, as a new start of the
  // program would, with a log of its own.
  CopyOutcome Run(const std::string& destination, const std::string& pattern = "*.*") {
    world_.MapDrives(drives_);
    WriteFile(work_.Path("MX.LOG"), "");
    bool abortFlag = false;
    log_.OpenCopyLog("X", 0, abortFlag);
    return RunCopy(context_, DosPath(src_) + "\\" + pattern, destination);
  }
  // The log's lines after its header.
  std::string LogAfterHeader() {
    const std::string log = ReadFile(work_.Path("MX.LOG"));
    const std::string header = "Command Line - X\r\n";
    return log.substr(log.find(header) + header.size());
  }
  // The source files in the order the directory delivers them.
  std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(src_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  std::string Start(const std::string& name, const std::string& to) {
    return " \r\n          Copying " + DosPath(src_) + "\\" + name + " to " + to + name + "\r\n";
  }

  testing::TempDir work_;
  const std::string src_ = work_.Path("src");
  const std::string dst_ = work_.Path("dst");
  std::map<char, host::DriveSetting> drives_ = {{'C', {"/", {}}}};
  CopyContext context_;
  RunOutcome outcome_;
};

// Three files of 51,200 bytes onto disks of 100K: two of them fill a disk exactly, so a
// disk that must also hold its list takes one. Each disk's list, taken out with the disk
// at the disk-change box, names its own files and checks with sha256sum; the log names
// each fresh disk before its first file.
TEST_F(RunChecksumsTest, EachSpannedDiskCarriesTheListOfItsOwnFiles) {
  const struct {
    bool checksums;
    std::vector<std::vector<int>> disks;  // the files of each disk, by their listing order
  } cases[] = {
      {true, {{0}, {1}, {2}}},
      {false, {{0, 1}, {2}}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(src_);
    std::filesystem::remove_all(dst_);
    testing::MakeDir(src_);
    testing::MakeDir(dst_);
    for (const char* name : {"f1.bin", "f2.bin", "f3.bin"}) {
      WriteFile(src_ + "/" + name, testing::SeededBytes(51200, name[1]));
    }
    const std::vector<std::string> order = Listing();
    options_.checksums = c.checksums;
    options_.printerLog = true;
    options_.printerNumber = 1;
    drives_ = {{'C', {"/", {}}}, {'A', {dst_, 102400}}};
    std::vector<std::string> taken;  // each full disk, as it was taken out
    boxes_.escape = false;
    boxes_.atBox = [&](int box) {
      const std::string disk = work_.Path("disk" + std::to_string(box));
      std::filesystem::rename(dst_, disk);
      testing::MakeDir(dst_);
      taken.push_back(disk);
    };
    boxes_.Reset();
    printers_.taken.clear();
    EXPECT_EQ(Run("A:\\").filesCopied, 3);
    taken.push_back(dst_);
    ASSERT_EQ(taken.size(), c.disks.size()) << c.checksums;

    std::string log;
    for (size_t d = 0; d < c.disks.size(); ++d) {
      if (d > 0) log += " \r\n          Continued on disk " + std::to_string(d + 1) + "\r\n";
      std::vector<std::string> names;
      for (int f : c.disks[d]) {
        names.push_back(order[static_cast<size_t>(f)]);
        log += Start(order[static_cast<size_t>(f)], "A:\\") + "              Verification passed.\r\n";
      }
      if (c.checksums) {
        EXPECT_EQ(ReadFile(taken[d] + "/MX.SHA256"), Sha256sumOf(taken[d], names)) << d;
        EXPECT_TRUE(Sha256sumPasses(taken[d])) << d;
      } else {
        EXPECT_FALSE(testing::Exists(taken[d] + "/MX.SHA256")) << d;
      }
    }
    log += "\r\nA total of 3 files were copied\r\n\r\n";
    EXPECT_EQ(LogAfterHeader(), log) << c.checksums;
    // The printer has each fresh disk's line before that disk's first file too.
    for (size_t d = 1; d < c.disks.size(); ++d) {
      const std::string line = "          Continued on disk " + std::to_string(d + 1) + "\r\n";
      const size_t at = printers_.taken.find(line);
      ASSERT_NE(at, std::string::npos) << d << "\n" << printers_.taken;
      const std::string first = order[static_cast<size_t>(c.disks[d].front())];
      const std::string copying = printers_.taken.substr(at + line.size());
      EXPECT_EQ(copying.rfind(" \r\n          Copying " + DosPath(src_) + "\\" + first + " to ", 0),
                0u)
          << d << "\n" << printers_.taken;
    }
    EXPECT_FALSE(outcome_.notDone);
    for (const std::string& disk : taken) {
      if (disk != dst_) std::filesystem::remove_all(disk);
    }
  }
}

// A second run over the copies of a first: a replaced file's backup takes its old entry,
// the new copy gets its own, and the entry of a file the run did not touch stays.
TEST_F(RunChecksumsTest, ABackupTakesItsEntryAndTheNewCopyGetsItsOwn) {
  WriteFile(src_ + "/a.txt", "first a");
  WriteFile(src_ + "/b.txt", "first b");
  WriteFile(src_ + "/c.txt", "only in the first run");
  ASSERT_EQ(Run(DosPath(dst_)).filesCopied, 3);
  EXPECT_EQ(ReadFile(dst_ + "/MX.SHA256"), Sha256sumOf(dst_, {"a.txt", "b.txt", "c.txt"}));

  std::filesystem::remove(src_ + "/c.txt");
  WriteFile(src_ + "/a.txt", "second a");
  WriteFile(src_ + "/b.txt", "second b, longer");
  ASSERT_EQ(Run(DosPath(dst_)).filesCopied, 2);
  EXPECT_EQ(ListDir(dst_), "MX.SHA256 a.SAV a.txt b.SAV b.txt c.txt");
  EXPECT_EQ(ReadFile(dst_ + "/a.SAV"), "first a");
  EXPECT_EQ(ReadFile(dst_ + "/MX.SHA256"),
            Sha256sumOf(dst_, {"a.SAV", "a.txt", "b.SAV", "b.txt", "c.txt"}));
  EXPECT_TRUE(Sha256sumPasses(dst_));

  // A third run: the first backups are kept, the second ones take the entries of the
  // copies they were.
  WriteFile(src_ + "/a.txt", "third a");
  ASSERT_EQ(Run(DosPath(dst_)).filesCopied, 2);
  EXPECT_EQ(ListDir(dst_), "MX.SHA256 a.SAV a.SV1 a.txt b.SAV b.SV1 b.txt c.txt");
  EXPECT_EQ(ReadFile(dst_ + "/MX.SHA256"),
            Sha256sumOf(dst_, {"a.SAV", "a.SV1", "a.txt", "b.SAV", "b.SV1", "b.txt", "c.txt"}));
  EXPECT_TRUE(Sha256sumPasses(dst_));
  EXPECT_FALSE(outcome_.notDone);
}

// Whenever the run is stopped, the list on the disk names no file that the run may have
// replaced or backed up meanwhile: the entries of the run's files are withdrawn before
// anything is written, and come back with the list of the run's end; the entry of a file
// the run does not touch stays all along.
TEST_F(RunChecksumsTest, TheListOnTheDiskNeverVouchesForAFileBeingReplaced) {
  WriteFile(src_ + "/a.txt", "first a");
  WriteFile(src_ + "/b.txt", "first b");
  WriteFile(src_ + "/c.txt", "not in the second run");
  ASSERT_EQ(Run(DosPath(dst_)).filesCopied, 3);
  std::filesystem::remove(src_ + "/c.txt");
  WriteFile(src_ + "/a.txt", "second a");
  options_.updateOnly = true;  // b.txt is skipped: its entry must come back
  testing::SetMtime(src_ + "/a.txt", 2000000000);
  testing::SetMtime(src_ + "/b.txt", 1000000000);

  std::vector<std::string> seen;  // the list on the disk at each rename of the run
  world_.fs.beforeCall = [&](testing::FsCall call, const std::string&) {
    if (call != testing::FsCall::kRename && call != testing::FsCall::kLinkUnnamed) return;
    seen.push_back(ReadFile(dst_ + "/MX.SHA256"));
  };
  ASSERT_EQ(Run(DosPath(dst_)).filesCopied, 1);
  world_.fs.beforeCall = nullptr;
  const std::string untouched = Sha256sumOf(dst_, {"c.txt"});
  ASSERT_GE(seen.size(), 2u);  // the backup's rename and the copy's name
  // The first one puts the list without the run's files in place; every later one sees it.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], untouched) << i;
  EXPECT_EQ(ReadFile(dst_ + "/MX.SHA256"), Sha256sumOf(dst_, {"a.SAV", "a.txt", "b.txt", "c.txt"}));
  EXPECT_TRUE(Sha256sumPasses(dst_));
}

// A copy that replaced a file without a backup (/O) and then could not be read back has
// no entry: neither the old file's digest nor one for bytes no verification passed.
TEST_F(RunChecksumsTest, AReplacedCopyThatFailedItsVerificationHasNoEntry) {
  WriteFile(src_ + "/a.txt", "old a");
  WriteFile(src_ + "/b.txt", "old b");
  ASSERT_EQ(Run(DosPath(dst_)).filesCopied, 2);
  WriteFile(src_ + "/a.txt", "new a");
  WriteFile(src_ + "/b.txt", "new b");
  options_.overwriteExisting = true;
  world_.fs.Fail(testing::FsCall::kRead, EIO, dst_ + "/a.txt");
  Run(DosPath(dst_));
  world_.fs.Fail(testing::FsCall::kRead, 0, dst_ + "/a.txt");
  EXPECT_EQ(boxes_.texts,
            std::vector<std::string>{"Device I/O error error reading " + DosPath(dst_) + "\\a.txt"});
  EXPECT_EQ(ReadFile(dst_ + "/MX.SHA256"), Sha256sumOf(dst_, {"b.txt"}));
  EXPECT_EQ(ReadFile(dst_ + "/b.txt"), "new b");
}

// A list that cannot be put in place is the medium's failure: the box, the log's line
// after the total, the run not done; every copy stays, and nothing of the list is left.
TEST_F(RunChecksumsTest, AListThatCannotBeWrittenIsTheMediumsFailure) {
  WriteFile(src_ + "/a.txt", "a");
  WriteFile(src_ + "/b.txt", "b");
  testing::MakeDir(dst_ + "/MX.SHA256");
  EXPECT_EQ(Run(DosPath(dst_)).filesCopied, 2);
  EXPECT_EQ(boxes_.texts,
            std::vector<std::string>{"Access denied - " + DosPath(dst_) + "\\MX.SHA256"});
  const std::string log = LogAfterHeader();
  EXPECT_EQ(log.substr(log.find("\r\nA total")),
            "\r\nA total of 2 files were copied\r\n\r\n"
            "Checksum list not written - Access denied\r\n\r\n");
  EXPECT_TRUE(outcome_.notDone);
  EXPECT_EQ(ListDir(dst_), "MX.SHA256 a.txt b.txt");
  EXPECT_EQ(ListDir(dst_ + "/MX.SHA256"), "");
}

// A list on the disk that cannot be read is never replaced by one without its entries:
// it stays as it was, and the run says that the disk's list was not written.
TEST_F(RunChecksumsTest, AListThatCannotBeReadIsLeftAsItWas) {
  WriteFile(src_ + "/a.txt", "a");
  const std::string earlier = std::string(64, '0') + "  old.txt\n";
  WriteFile(dst_ + "/MX.SHA256", earlier);
  world_.fs.Fail(testing::FsCall::kOpen, EIO, dst_ + "/MX.SHA256");
  EXPECT_EQ(Run(DosPath(dst_)).filesCopied, 1);
  world_.fs.Fail(testing::FsCall::kOpen, 0, dst_ + "/MX.SHA256");
  EXPECT_EQ(boxes_.texts,
            std::vector<std::string>{"Device I/O error - " + DosPath(dst_) + "\\MX.SHA256"});
  EXPECT_NE(LogAfterHeader().find("Checksum list not written - Device I/O error\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile(dst_ + "/MX.SHA256"), earlier);
  EXPECT_EQ(ReadFile(dst_ + "/a.txt"), "a");
  EXPECT_TRUE(outcome_.notDone);
}

// With /C a source file of the list's name at the top of the run is not copied over the
// run's own list (any spelling: a FAT stick folds case); below the top, and without /C,
// it is a file as any other.
TEST_F(RunChecksumsTest, ASourceOfTheListsNameAtTheTopIsNotCopiedOverTheList) {
  const struct {
    const char* text;
    bool checksums;
    std::string name;  // below the source
    bool copied;
  } cases[] = {
      {"the list's name", true, "MX.SHA256", false},
      {"another spelling", true, "mx.Sha256", false},
      {"in a directory below the top", true, "sub/MX.SHA256", true},
      {"without /C", false, "MX.SHA256", true},
  };
  options_.includeSubdirectories = true;
  for (const auto& c : cases) {
    std::filesystem::remove_all(src_);
    std::filesystem::remove_all(dst_);
    testing::MakeDir(dst_);
    testing::PutFile(src_ + "/" + c.name, "a list from another stick\n");
    testing::PutFile(src_ + "/a.txt", "a");
    options_.checksums = c.checksums;
    EXPECT_EQ(Run(DosPath(dst_)).filesCopied, c.copied ? 2 : 1) << c.text;
    EXPECT_EQ(testing::Exists(dst_ + "/" + c.name), c.copied || c.name == "MX.SHA256") << c.text;
    const std::string log = LogAfterHeader();
    EXPECT_EQ(log.find("File skipped, name of the run's checksum list\r\n") != std::string::npos,
              !c.copied)
        << c.text;
    std::vector<std::string> listed = {"a.txt"};
    if (c.copied) listed.push_back(c.name);
    if (c.checksums) {
      EXPECT_EQ(ReadFile(dst_ + "/MX.SHA256"), Sha256sumOf(dst_, listed)) << c.text;
    } else {
      EXPECT_EQ(ReadFile(dst_ + "/MX.SHA256"), "a list from another stick\n") << c.text;
    }
    EXPECT_FALSE(outcome_.notDone) << c.text;
    EXPECT_TRUE(boxes_.texts.empty()) << c.text;
  }
}

}  // namespace
}  // namespace merlox
