/*
 * Runs the backup and update steps against real files in a temporary directory and checks what is
 * left there, the error number, the message boxes and the state word on the panel. Most tests call
 * MakeBackup or one method of ExistingDestination directly; two go through RunCopy to see how a
 * whole run behaves. The rows of a table share one fixture, so each pass of such a loop first
 * clears the directory.
 */
#include "engine/existing_destination.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/copy_run.h"
#include "testing/dialogs_fixture.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ListDir;
using testing::ReadFile;
using testing::WriteFile;

using testing::LocalSeconds;

using testing::Trim;

class ExistingDestinationTest : public testing::DialogsTest {
 protected:
  // The state word starts as '{ Checking }', so a step that shows nothing can be told from one
  // that shows a state.
  ExistingDestinationTest() : panel_(console_, colors_), step_(services_) {
    panel_.ShowState(PanelState::kChecking);
  }

  // The destination file's DOS name.
  std::string Dest(const std::string& name) { return DosPath(dir_.Path(name)); }
  // State words are 12 cells wide, inner padding included, and only the last one shown is still
  // there to read: after a backup that is '{  Saving  }', not '{  Exists  }'.
  std::string StateWord() { return host::RowText(terminal_, 8).substr(56, 12); }
  // "name=content" of every file in the directory, sorted by name ("name/" for a
  // directory).
  std::string Contents() {
    std::string out;
    // Names are split at spaces, so a test file whose name holds one would come out as two
    // entries.
    std::string names = ListDir(dir_.path());
    size_t start = 0;
    while (start < names.size()) {
      size_t end = names.find(' ', start);
      if (end == std::string::npos) end = names.size();
      const std::string name = names.substr(start, end - start);
      out += (out.empty() ? "" : " ") + name +
             (std::filesystem::is_directory(dir_.Path(name)) ? "/"
                                                             : "=" + ReadFile(dir_.Path(name)));
      start = end + 1;
    }
    return out;
  }

  testing::TempDir dir_;
  // Declaration order matters: services_ is built with panel_, and step_ keeps a reference to
  // services_, so each must come after what it uses.
  ProgressPanel panel_;
  CopyServices services_{{world_.dos, dialogs_, options_, log_}, panel_};
  ExistingDestination step_;
};

// A limit of 2 gives three names. Runs 1 to 3 fill SAV, SV1 and SV2; run 4 finds them taken,
// deletes SV2 with 'run 2' and gives that name to 'run 3'. The oldest content, 'run 0', stays in
// SAV throughout.
TEST_F(ExistingDestinationTest, FourRunsFillTheBackupNamesThenReuseTheLast) {
  const char* const kExpected[] = {
      "DATA.DBF=run 1 DATA.SAV=run 0",
      "DATA.DBF=run 2 DATA.SAV=run 0 DATA.SV1=run 1",
      "DATA.DBF=run 3 DATA.SAV=run 0 DATA.SV1=run 1 DATA.SV2=run 2",
      "DATA.DBF=run 4 DATA.SAV=run 0 DATA.SV1=run 1 DATA.SV2=run 3",
  };
  const char* const kNames[] = {"DATA.SAV", "DATA.SV1", "DATA.SV2", "DATA.SV2"};
  WriteFile(dir_.Path("DATA.DBF"), "run 0");
  for (int run = 1; run <= 4; ++run) {
    EXPECT_EQ(MakeBackup(world_.dos, Dest("DATA.DBF"), 2), Dest(kNames[run - 1])) << run;
    EXPECT_EQ(world_.error.ErrorNumber(), 0) << run;
    // MakeBackup renamed the file away, so this write plays the copy that follows; without it the
    // next pass would have no file to back up.
    WriteFile(dir_.Path("DATA.DBF"), "run " + std::to_string(run));
    EXPECT_EQ(Contents(), kExpected[run - 1]) << run;
  }
}

// In 'own name never reused' the destination is DATA.SV2 and the limit 2, so SV2 is passed over
// although it is the last name; SAV and SV1 are taken, and SV1 is the one deleted and reused, its
// content '1' lost.
TEST_F(ExistingDestinationTest, BackupNameTable) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> files;  // before, "D" first
    int backupLimit;
    const char* chosen;
    const char* after;  // Contents() after the backup
  } const cases[] = {
      {"no extension", {{"README", "r"}}, 2, "README.SAV", "README.SAV=r"},
      {"limit 1, SAV taken", {{"DATA.DBF", "new"}, {"DATA.SAV", "s"}}, 1, "DATA.SV1",
       "DATA.SAV=s DATA.SV1=new"},
      {"limit 1, both taken: SV1 reused",
       {{"DATA.DBF", "new"}, {"DATA.SAV", "s"}, {"DATA.SV1", "1"}}, 1, "DATA.SV1",
       "DATA.SAV=s DATA.SV1=new"},
      {"extensions share backups", {{"REPORT.TXT", "txt"}, {"REPORT.SAV", "doc"}}, 2,
       "REPORT.SV1", "REPORT.SAV=doc REPORT.SV1=txt"},
      {"hidden destination", {{".notes.txt", "n"}}, 2, ".notes.SAV", ".notes.SAV=n"},
      {"last dot counts", {{"a.b.c", "abc"}}, 2, "a.b.SAV", "a.b.SAV=abc"},
      {"own name passed over", {{"DATA.SAV", "new"}}, 2, "DATA.SV1",
       "DATA.SV1=new"},
      {"own name never reused",
       {{"DATA.SV2", "new"}, {"DATA.SAV", "s"}, {"DATA.SV1", "1"}}, 2, "DATA.SV1",
       "DATA.SAV=s DATA.SV1=new"},
      {"limit 9", {{"X.A", "x"}, {"X.SAV", "s"}, {"X.SV1", "1"}, {"X.SV2", "2"}, {"X.SV3", "3"},
                   {"X.SV4", "4"}, {"X.SV5", "5"}, {"X.SV6", "6"}, {"X.SV7", "7"},
                   {"X.SV8", "8"}}, 9, "X.SV9",
       "X.SAV=s X.SV1=1 X.SV2=2 X.SV3=3 X.SV4=4 X.SV5=5 X.SV6=6 X.SV7=7 X.SV8=8 X.SV9=x"},
  };
  for (const Case& c : cases) {
    // The shell's * leaves out names that begin with a dot, so the second pattern removes what the
    // hidden destination row leaves (.notes.SAV); it would otherwise show up in the next row's
    // Contents.
    testing::Shell("rm -rf '" + dir_.path() + "'/* '" + dir_.path() + "'/.[!.]*");
    for (const auto& [name, content] : c.files) WriteFile(dir_.Path(name), content);
    EXPECT_EQ(MakeBackup(world_.dos, Dest(c.files[0].first), c.backupLimit), Dest(c.chosen))
        << c.text;
    EXPECT_EQ(world_.error.ErrorNumber(), 0) << c.text;
    EXPECT_EQ(Contents(), c.after) << c.text;
  }
}

// Only dots in the file name count. Taking the last dot of the whole path would give the backup
// name 'v1.SAV', outside the file's own directory.
TEST_F(ExistingDestinationTest, NameWithoutDotInADottedDirectory) {
  testing::MakeDir(dir_.Path("v1.2"));
  WriteFile(dir_.Path("v1.2/README"), "r");
  EXPECT_EQ(MakeBackup(world_.dos, Dest("v1.2") + "\\README", 2), Dest("v1.2") + "\\README.SAV");
  EXPECT_EQ(ListDir(dir_.Path("v1.2")), "README.SAV");
}

TEST_F(ExistingDestinationTest, BackupThatCannotBeMadeKeepsTheFileAndStopsIt) {
  struct Case {
    const char* text;
    void (*prepare)(const testing::TempDir& dir);
    const char* after;
  } const cases[] = {
      {"reused backup is read-only",
       [](const testing::TempDir& dir) {
         WriteFile(dir.Path("DATA.SAV"), "s");
         // With both names taken, SV1 has to be deleted. The host allows deleting a 0444 file in a
         // writable directory, so the refusal expected here is the program's own.
         WriteFile(dir.Path("DATA.SV1"), "1");
         ::chmod(dir.Path("DATA.SV1").c_str(), 0444);
       },
       "DATA.DBF=keep DATA.SAV=s DATA.SV1=1"},
      {"backup name is a directory",
       [](const testing::TempDir& dir) { testing::MakeDir(dir.Path("DATA.SAV")); },
       "DATA.DBF=keep DATA.SAV/"},
  };
  // The names are then SAV and SV1. In the directory row SV1 is free, yet it is not tried: a
  // directory does not count as a file bearing the name, so the rename to SAV is attempted and
  // fails.
  options_.backupLimit = 1;
  for (const Case& c : cases) {
    testing::Shell("rm -rf '" + dir_.path() + "'/*");
    boxes_.Reset();
    WriteFile(dir_.Path("DATA.DBF"), "keep");
    c.prepare(dir_);
    EXPECT_FALSE(step_.HandleExistingDestination(Dest("DATA.DBF"))) << c.text;
    EXPECT_EQ(world_.error.ErrorNumber(), 75) << c.text;
    EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Access denied - " + Dest("DATA.DBF")})
        << c.text;
    EXPECT_EQ(Contents(), c.after) << c.text;
    EXPECT_EQ(StateWord(), "{  Saving  }") << c.text;
  }
}

TEST_F(ExistingDestinationTest, ExistingFileIsSavedBeforeItIsReplaced) {
  WriteFile(dir_.Path("DATA.DBF"), "old");
  EXPECT_TRUE(step_.HandleExistingDestination(Dest("DATA.DBF")));
  EXPECT_EQ(world_.error.ErrorNumber(), 0);
  EXPECT_EQ(Contents(), "DATA.SAV=old");
  EXPECT_EQ(StateWord(), "{  Saving  }");
  EXPECT_TRUE(boxes_.texts.empty());
}

TEST_F(ExistingDestinationTest, OverwriteTouchesNoBackupName) {
  options_.overwriteExisting = true;
  WriteFile(dir_.Path("DATA.DBF"), "old");
  WriteFile(dir_.Path("DATA.SAV"), "s");
  EXPECT_TRUE(step_.HandleExistingDestination(Dest("DATA.DBF")));
  // The old content is still there, since the step only notes the file; replacing it is left to
  // the copy.
  EXPECT_EQ(Contents(), "DATA.DBF=old DATA.SAV=s");
  EXPECT_EQ(StateWord(), "{ No Save  }");
}

TEST_F(ExistingDestinationTest, NoExistingFileShowsNothing) {
  options_.overwriteExisting = false;
  EXPECT_TRUE(step_.HandleExistingDestination(Dest("DATA.DBF")));
  EXPECT_EQ(ListDir(dir_.path()), "");
  EXPECT_EQ(StateWord(), "{ Checking }");
}

// Both times are cut to the minute before they are compared. 10:30:59 against 10:30:00 counts as
// the same minute and is skipped, whichever side has the later seconds; 10:29:59 is one second
// older than 10:30:00 but falls in an earlier minute, so the file goes on.
TEST_F(ExistingDestinationTest, UpdateTestComparesToTheMinute) {
  struct Case {
    const char* text;
    int64_t source;
    int64_t destination;  // 0: no destination file
    bool updateOnly;
    bool goesOn;
  } const cases[] = {
      {"same minute, later seconds in the source", LocalSeconds(2024, 5, 6, 10, 30, 59),
       LocalSeconds(2024, 5, 6, 10, 30, 0), true, false},
      {"same minute, later seconds in the destination", LocalSeconds(2024, 5, 6, 10, 30, 0),
       LocalSeconds(2024, 5, 6, 10, 30, 59), true, false},
      {"destination one minute older", LocalSeconds(2024, 5, 6, 10, 30, 0),
       LocalSeconds(2024, 5, 6, 10, 29, 59), true, true},
      {"destination newer", LocalSeconds(2024, 5, 6, 10, 30, 0), LocalSeconds(2024, 5, 7, 9, 0, 0), true,
       false},
      {"31 December is older than 1 January", LocalSeconds(2024, 1, 1, 0, 0, 0),
       LocalSeconds(2023, 12, 31, 23, 59, 0), true, true},
      {"13:00 is later than 11:00", LocalSeconds(2024, 5, 6, 11, 0, 0), LocalSeconds(2024, 5, 6, 13, 0, 0),
       true, false},
      {"11:00 is older than 13:00", LocalSeconds(2024, 5, 6, 13, 0, 0), LocalSeconds(2024, 5, 6, 11, 0, 0),
       true, true},
      {"no destination", LocalSeconds(2024, 5, 6, 13, 0, 0), 0, true, true},
      {"newer destination without updateOnly", LocalSeconds(2024, 5, 6, 10, 0, 0),
       LocalSeconds(2024, 5, 7, 10, 0, 0), false, true},
  };
  for (const Case& c : cases) {
    testing::Shell("rm -f '" + dir_.path() + "'/*");
    panel_.ShowState(PanelState::kChecking);
    options_.updateOnly = c.updateOnly;
    if (c.destination != 0) {
      WriteFile(dir_.Path("DATA.DBF"), "dest");
      testing::SetMtime(dir_.Path("DATA.DBF"), c.destination);
    }
    const DirectoryRecord source = MakeDirectoryRecord("DATA.DBF", 3, c.source, 0, 0);
    EXPECT_EQ(step_.PassesUpdateTest(source, Dest("DATA.DBF")), c.goesOn) << c.text;
    EXPECT_EQ(StateWord(), c.goesOn ? "{ Checking }" : "{ Skipping }") << c.text;
  }
}

// The run stops at a file whose existing copy cannot be kept, before it is replaced.
TEST_F(ExistingDestinationTest, DestinationThatCannotBeExaminedIsNotReplaced) {
  // Its status cannot be read: it may be a file, so it is neither taken as absent nor
  // replaced unseen.
  WriteFile(dir_.Path("DATA.DBF"), "old");
  // EIO on the stat comes out as error 57, unlike a missing file, for which the step returns true
  // and shows nothing.
  world_.fs.Fail(testing::FsCall::kStat, EIO, dir_.Path("DATA.DBF"));
  EXPECT_FALSE(step_.HandleExistingDestination(Dest("DATA.DBF")));
  EXPECT_EQ(world_.error.ErrorNumber(), 57);  // left for the run, which ends its file loop
  EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Device I/O error - " + Dest("DATA.DBF")});
  world_.fs.Reset();
  EXPECT_EQ(Contents(), "DATA.DBF=old");
}

// The failed step ends the run with nothing copied, and its message is the only box: the run adds
// none of its own.
TEST_F(ExistingDestinationTest, RunEndsAtAFileThatCannotBeBackedUp) {
  testing::TempDir src;
  WriteFile(src.Path("DATA.DBF"), "new");
  WriteFile(dir_.Path("DATA.DBF"), "keep");
  testing::MakeDir(dir_.Path("DATA.SAV"));
  CopyContext context{world_.dos, dialogs_, options_, log_};
  EXPECT_EQ(
      RunCopy(context, DosPath(src.path()) + "\\*.*", DosPath(dir_.path())).filesCopied, 0);
  EXPECT_EQ(world_.error.ErrorNumber(), 75);
  EXPECT_EQ(ReadFile(dir_.Path("DATA.DBF")), "keep");
  EXPECT_EQ(ListDir(dir_.path()), "DATA.DBF DATA.SAV");
  EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Access denied - " + Dest("DATA.DBF")});
}

// A star is an ordinary character in a host file name. If the existence check took a*b as a
// pattern, it would match aXb and back that up for the wrong source file.
TEST_F(ExistingDestinationTest, WildcardCharactersInHostNamesAreCharactersOfTheName) {
  testing::TempDir src;
  WriteFile(src.Path("a*b"), "star");
  WriteFile(src.Path("aXb"), "new");
  WriteFile(dir_.Path("aXb"), "old");
  CopyContext context{world_.dos, dialogs_, options_, log_};
  EXPECT_EQ(
      RunCopy(context, DosPath(src.path()) + "\\*.*", DosPath(dir_.path())).filesCopied, 2);
  EXPECT_EQ(world_.error.ErrorNumber(), 0);
  // "a*b" did not match the existing "aXb": nothing was backed up for it, and "aXb" was.
  EXPECT_EQ(Contents(), "a*b=star aXb=new aXb.SAV=old");
  EXPECT_TRUE(boxes_.texts.empty());
}

}  // namespace
}  // namespace merlox
