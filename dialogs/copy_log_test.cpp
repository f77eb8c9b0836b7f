/*
 * Drives CopyLog end to end and compares the exact bytes that reach a log file in a temporary
 * directory and a scripted printer, along with the texts of the message boxes. The fixture's
 * option settings pick the destinations, and the cases set them before opening the log, since the
 * header depends on them. Expected headers are rebuilt here from a fixed moment, and later events
 * are checked as the bytes added after that header. In event results, false means that the printer
 * output was not abandoned, while an ended run shows up as a thrown EndOfRun.
 */
#include "dialogs/copy_log.h"

#include <cerrno>
#include <ctime>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "dialogs/end_run.h"
#include "testing/dialogs_fixture.h"
#include "testing/log_rules.h"
#include "testing/temp_dir.h"

namespace merlox {
namespace {

using testing::DosPath;
using testing::ReadFile;

const std::string kFileRule = testing::LogFileRule();
const std::string kPrinterRule = testing::LogPrinterRule();
// Fixed, so that two headers in a case differ only where the case adds seconds. The clock text it
// gives still depends on the machine's time zone, which is why TitleLine works it out instead of
// holding a literal.
const int64_t kMoment = 700656067;  // a moment in March 1992

// The title line as the clock's local time gives it, formatted independently.
std::string TitleLine(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The stamp takes 10 characters of date, a space and 8 of time, 19 in all plus the terminating
  // NUL, so 32 bytes leave room.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%m-%d-%Y %H:%M:%S", &tm);
  // 20 characters of title, 41 spaces and 19 of stamp fill a line of exactly 80 columns. A title
  // of another length needs the gap changed to match.
  return "Tandro 2.02 Copy Log" + std::string(41, ' ') + stamp;
}

// Only the file's form: the printer's command line is indented by five spaces instead of four and
// puts the program's name before the command, so the printer cases spell theirs out.
std::string FileHeader(const std::string& command, int64_t seconds = kMoment) {
  return kFileRule + "\r\n" + TitleLine(seconds) + "\r\n" + kFileRule + "\r\n" +
         "    Command Line - " + command + "\r\n";
}

// CopyLog looks at the option settings through a pointer at each call, so a test can switch
// destinations on in options_ after log_ has been built. A further CopyLog made in a test from the
// same options_ follows the same switches.
class CopyLogTest : public testing::DialogsTest {
 protected:
  CopyLogTest() {
    // The settings hold the name in DOS form while the checks read the file by its host path; both
    // must name the same file. Logging itself stays off until a test sets logEnabled.
    options_.logFileName = DosPath(dir_.Path("MX.LOG"));
    terminal_.SetVisible(false);  // box texts are reported
    boxes_.escape = true;  // Esc once the scripted answers are used up
  }
  // Read while log_ still holds the file open, so the comparisons also require that an event's
  // bytes have reached the file by the time the event returns.
  std::string LogFile() { return ReadFile(dir_.Path("MX.LOG")); }
  const std::vector<std::string>& Boxes() { return terminal_.reports(); }
  // The abort outcome is dropped here. Tests that expect the opening to end the run call
  // OpenCopyLog themselves and look at their own flag.
  void Open(const std::string& command = "C:\\DOCS\\*.* A: /V /L", int64_t when = kMoment) {
    bool abortFlag = false;
    log_.OpenCopyLog(command, when, abortFlag);
  }

  testing::TempDir dir_;
};

TEST_F(CopyLogTest, TheLogFileOfOneRunHasHeaderFileEntriesAndTotal) {
  options_.logEnabled = true;
  Open();
  EXPECT_FALSE(log_.LogFileStart("Copying ", "C:\\DOCS\\LETTER.TXT", "A:\\LETTER.TXT"));
  EXPECT_FALSE(log_.LogVerifyPassed());
  EXPECT_FALSE(log_.LogFileStart("Copying ", "C:\\DOCS\\IO.SYS", "A:\\IO.SYS"));
  EXPECT_FALSE(log_.LogSkipAttribute("RHS"));
  // The total is the caller's number, not a count of the LogFileStart calls: two files were
  // started and one was copied. The wording stays plural for 1.
  EXPECT_FALSE(log_.LogSummary(1));
  EXPECT_EQ(LogFile(), FileHeader("C:\\DOCS\\*.* A: /V /L") +
                           " \r\n"
                           "          Copying C:\\DOCS\\LETTER.TXT to A:\\LETTER.TXT\r\n"
                           "              Verification passed.\r\n"
                           " \r\n"
                           "          Copying C:\\DOCS\\IO.SYS to A:\\IO.SYS\r\n"
                           "              File skipped due to file attribute - RHS\r\n"
                           "\r\n"
                           "A total of 1 files were copied\r\n"
                           "\r\n");
  EXPECT_EQ(printers_.handed, "");  // printerLog off: no printer is contacted
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(CopyLogTest, RunsAppendTheirHeadersAndNewLogStartsAfresh) {
  options_.logEnabled = true;
  // Older content without any header, to show that opening for append keeps whatever the file
  // already holds.
  testing::WriteFile(dir_.Path("MX.LOG"), "OLD\r\n");
  Open("A", kMoment);
  log_.LogSummary(0);
  {
    // A second log over the same file while log_ is still open; its header must land after the
    // first run's total. The block ends it, and so closes its file, before newLog is tried.
    CopyLog second(dialogs_, options_, world_.dos, printers_);
    bool abortFlag = false;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, so hours, minutes and seconds of the two
    // stamps all differ and a reused first stamp would be noticed.
    second.OpenCopyLog("B", kMoment + 3725, abortFlag);
  }
  EXPECT_EQ(LogFile(), "OLD\r\n" + FileHeader("A") + "\r\nA total of 0 files were copied\r\n\r\n" +
                           FileHeader("B", kMoment + 3725));

  options_.newLog = true;
  // log_ is still open on the old file at this point. The new log must nevertheless start with its
  // own header alone, without "OLD" or the two earlier runs.
  CopyLog fresh(dialogs_, options_, world_.dos, printers_);
  bool abortFlag = false;
  fresh.OpenCopyLog("C", kMoment, abortFlag);
  EXPECT_EQ(LogFile(), FileHeader("C"));

  // With no old file, nothing is deleted and the file is created.
  options_.logFileName = DosPath(dir_.Path("NEW.LOG"));
  // newLog is still set, so this covers the delete step when there is nothing to delete: it must
  // not be taken for a failure that ends the run.
  CopyLog created(dialogs_, options_, world_.dos, printers_);
  created.OpenCopyLog("D", kMoment, abortFlag);
  EXPECT_EQ(ReadFile(dir_.Path("NEW.LOG")), FileHeader("D"));
}

// Every event in both forms: the file's 14-space lines, the printer's 15-space texts and
// their line ends.
TEST_F(CopyLogTest, EveryEventInItsFileAndPrinterForm) {
  options_.logEnabled = true;
  options_.printerLog = true;
  options_.printerNumber = 1;
  const std::string f14(14, ' '), p15(15, ' '), ten(10, ' ');
  // The printer texts of the skip and "Copy aborted" rows have no line end. The line stays open
  // until the next text ends it, such as the leading " " and CR LF of LogFileStart or the CR LF
  // that begins LogSummary. The backed-up file row joins two events with ||, which runs the second
  // only because the first returns false; together they make one finished line.
  const struct {
    std::function<bool(CopyLog&)> event;
    std::string file;
    std::string printer;
    const char* text;
  } cases[] = {
      {[](CopyLog& l) { return l.LogFileStart(" Moving ", "C:\\A.TXT", "D:\\OUT\\A.TXT"); },
       " \r\n" + ten + " Moving C:\\A.TXT to D:\\OUT\\A.TXT\r\n",
       " \r\n" + ten + " Moving C:\\A.TXT to D:\\OUT\\A.TXT\r\n", "LogFileStart"},
      {[](CopyLog& l) { return l.LogDirectoryUnreadable("Access denied", "C:\\A B\\\x1B\\"); },
       " \r\n" + ten + "Access denied error reading C:\\A B\\^[\\\r\n",
       " \r\n" + ten + "Access denied error reading C:\\A B\\^[\\\r\n",
       "LogDirectoryUnreadable"},
      {[](CopyLog& l) { return l.LogContinuedOnDisk(12); },
       " \r\n" + ten + "Continued on disk 12\r\n", " \r\n" + ten + "Continued on disk 12\r\n",
       "LogContinuedOnDisk"},
      {[](CopyLog& l) { return l.LogSkipAttribute("H"); },
       f14 + "File skipped due to file attribute - H\r\n",
       p15 + "File skipped due to file attribute - H", "LogSkipAttribute"},
      {[](CopyLog& l) { return l.LogSkipUnexamined("Access denied"); },
       f14 + "File skipped, cannot be examined - Access denied\r\n",
       p15 + "File skipped, cannot be examined - Access denied", "LogSkipUnexamined"},
      {[](CopyLog& l) { return l.LogSkipWrittenThisRun("File already exists"); },
       f14 + "File skipped, same destination as an earlier file - File already exists\r\n",
       p15 + "File skipped, same destination as an earlier file - File already exists",
       "LogSkipWrittenThisRun"},
      {[](CopyLog& l) { return l.LogSkipReason("File skipped, name holds a \\"); },
       f14 + "File skipped, name holds a \\\r\n", p15 + "File skipped, name holds a \\",
       "LogSkipReason"},
      {[](CopyLog& l) { return l.LogSkipFailed("Bad filename"); },
       f14 + "File skipped, cannot be copied - Bad filename\r\n",
       p15 + "File skipped, cannot be copied - Bad filename", "LogSkipFailed"},
      {[](CopyLog& l) { return l.LogCopyFailed("Disk is full"); },
       f14 + "Copy failed - Disk is full\r\n", p15 + "Copy failed - Disk is full\r\n",
       "LogCopyFailed"},
      {[](CopyLog& l) { return l.LogSkipSameOrNewer(); },
       f14 + "File skipped, existing destination file is same/newer\r\n",
       p15 + "File skipped, existing destination file is same/newer", "LogSkipSameOrNewer"},
      {[](CopyLog& l) { return l.LogSkipTooLarge(); },
       f14 + "File skipped, file size greater than total disk space\r\n",
       p15 + "File skipped, file size greater than total disk space", "LogSkipTooLarge"},
      {[](CopyLog& l) { return l.LogAbortTooLarge(); },
       f14 + "Copy aborted, file size greater than available space\r\n",
       p15 + "Copy aborted, file size greater than available space", "LogAbortTooLarge"},
      {[](CopyLog& l) { return l.LogAbortDiskFull(); }, f14 + "Copy aborted, disk full\r\n",
       p15 + "Copy aborted, disk full", "LogAbortDiskFull"},
      {[](CopyLog& l) { return l.LogExistsPrefix() || l.LogBackupCreated(); },
       f14 + "File already exists - .SAV file created\r\n",
       p15 + "File already exists - .SAV file created\r\n", "backed-up file"},
      {[](CopyLog& l) { return l.LogExistsNoBackup(); },
       f14 + "File already exists - .SAV file NOT created\r\n",
       p15 + "File already exists - .SAV file NOT created\r\n", "LogExistsNoBackup"},
      {[](CopyLog& l) { return l.LogVerifyPassed(); }, f14 + "Verification passed.\r\n",
       p15 + "Verification passed.\r\n", "LogVerifyPassed"},
      {[](CopyLog& l) { return l.LogMovedByRename(); }, f14 + "Moved by rename.\r\n",
       p15 + "Moved by rename.\r\n", "LogMovedByRename"},
      {[](CopyLog& l) { return l.LogVerifyFailed(); }, f14 + "Verification failed!\r\n",
       p15 + "Verification failed!\r\n", "LogVerifyFailed"},
      {[](CopyLog& l) { return l.LogProcessAborted(); }, f14 + "Copy process aborted\r\n",
       p15 + "Copy process aborted\r\n", "LogProcessAborted"},
      {[](CopyLog& l) { return l.LogSourceDeleted("C:\\A.TXT"); },
       f14 + "C:\\A.TXT has been deleted!\r\n", p15 + "C:\\A.TXT has been deleted!\r\n",
       "LogSourceDeleted"},
      {[](CopyLog& l) { return l.LogSourceChanged(); },
       f14 + "Source changed, not deleted\r\n", p15 + "Source changed, not deleted\r\n",
       "LogSourceChanged"},
      {[](CopyLog& l) { return l.LogPrinterAbort(); },
       ten + "Printer offline - copy aborted by user\r\n", "", "LogPrinterAbort"},
      {[](CopyLog& l) { return l.LogSummary(12); },
       "\r\nA total of 12 files were copied\r\n\r\n", "\r\nA total of 12 files were copied\r\n",
       "LogSummary"},
      {[](CopyLog& l) { return l.LogSummary(2, 3); },
       "\r\nA total of 2 files were copied\r\n3 entries that are not files were not copied\r\n\r\n",
       "\r\nA total of 2 files were copied\r\n3 entries that are not files were not copied\r\n",
       "LogSummary with entries that are not files"},
      {[](CopyLog& l) { return l.LogChecksumListFailed("Disk is full"); },
       "Checksum list not written - Disk is full\r\n\r\n",
       "\r\nChecksum list not written - Disk is full\r\n", "LogChecksumListFailed"},
  };
  Open("X");
  // Taken before the loop, while the file holds nothing but the header; the rows below make it
  // grow.
  const std::string header = LogFile();
  for (const auto& c : cases) {
    // The file is never emptied between rows, so each row compares only what was added past this
    // size. The printer's record is cleared instead.
    const size_t fileBefore = LogFile().size();
    printers_.taken.clear();
    EXPECT_FALSE(c.event(log_)) << c.text;
    EXPECT_EQ(LogFile().substr(fileBefore), c.file) << c.text;
    EXPECT_EQ(printers_.taken, c.printer) << c.text;
  }
  EXPECT_EQ(header, FileHeader("X"));
  // Starts as true so that the false expected below proves that CloseCopyLog stored its outcome.
  bool abortFlag = true;
  printers_.taken.clear();
  log_.CloseCopyLog(abortFlag);
  EXPECT_FALSE(abortFlag);
  EXPECT_EQ(printers_.taken, "\f\r\n");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(CopyLogTest, ThePrinterIsTestedThenGetsItsHeader) {
  options_.printerLog = true;
  options_.printerNumber = 3;
  Open("A: B: /P3");
  // The first three bytes are the readiness test: a space, a backspace and a carriage return,
  // which bring the head back to the start of the line without a visible mark. The header follows
  // only once they are accepted.
  EXPECT_EQ(printers_.taken, " \b\r" + kPrinterRule + "\r\n" + TitleLine(kMoment) + "\r\n" + kPrinterRule +
                                 "\r\n     Command Line - MERLOX A: B: /P3\r\n");
  EXPECT_EQ(printers_.lastPort, 3);
  EXPECT_FALSE(testing::Exists(dir_.Path("MX.LOG")));  // logEnabled off
}

TEST_F(CopyLogTest, APrinterNotReadyAtTheStartIsAskedForUntilReadyOrGivenUp) {
  options_.printerLog = true;
  options_.printerNumber = 2;
  options_.logEnabled = true;
  // Refused twice (two boxes answered with a key), then ready.
  printers_.Refuse(1);
  printers_.Take(1);
  printers_.Refuse(1);
  // One key for each expected box. A third box would find no key left and be answered with Esc,
  // which would end the run instead of passing unnoticed.
  boxes_.keys = {'a', 'b'};
  Open("X");
  EXPECT_EQ(Boxes(), std::vector<std::string>(2, "Printer LPT2: not ready - Please check"));
  // The first try is refused at once. The second gets its space through before the refusal, and
  // the third sends the whole test again, hence two spaces before the backspace: a retry starts
  // over and does not resume.
  EXPECT_EQ(printers_.taken.substr(0, 4), "  \b\r");

  // A missing printer path and Esc: the run ends; the log file holds the header only.
  testing::TempDir other;
  // A directory of its own, so that the check below sees this run's header and nothing of the log
  // opened above.
  options_.logFileName = DosPath(other.Path("MX.LOG"));
  // Real host printers over three paths that do not exist; port 2 leads to the second. The keys
  // are used up by now, so the box gets Esc.
  host::HostPrinters missing({dir_.Path("no1"), dir_.Path("no2"), dir_.Path("no3")});
  CopyLog log(dialogs_, options_, world_.dos, missing);
  bool abortFlag = false;
  EXPECT_THROW(log.OpenCopyLog("Y", kMoment, abortFlag), EndOfRun);
  EXPECT_TRUE(abortFlag);
  EXPECT_EQ(Boxes().back(), "Printer LPT2: not ready - Please check");
  // The file is written before the printer is tried, so its header is complete even though the run
  // ends at the printer.
  EXPECT_EQ(ReadFile(other.Path("MX.LOG")), FileHeader("Y"));
  // Trying an absent port must not create an ordinary file under its name, which would then
  // swallow the output as if it were a printer.
  EXPECT_FALSE(testing::Exists(dir_.Path("no2")));
}

TEST_F(CopyLogTest, AnAbandonedPrinterSendIsReportedAndTheOpenLineTakesThePrinterAbort) {
  options_.logEnabled = true;
  options_.printerLog = true;
  options_.printerNumber = 1;
  Open("X");
  const size_t before = LogFile().size();
  // Part of the text is accepted before the refusal, so the event is abandoned in the middle of
  // its printing, not before it.
  printers_.Take(4);
  printers_.Refuse(2);  // Esc at the box
  EXPECT_TRUE(log_.LogExistsPrefix());
  // False although the printer has just been given up: this event goes to the log file alone and
  // has no printer output to abandon.
  EXPECT_FALSE(log_.LogPrinterAbort());
  // LogExistsPrefix left its line open, so the abort text, with its own ten spaces of indent,
  // continues that same line. No CR LF stands between the two.
  EXPECT_EQ(LogFile().substr(before), std::string(14, ' ') + "File already exists - " +
                                          std::string(10, ' ') +
                                          "Printer offline - copy aborted by user\r\n");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Printer not ready - Please check"});

  // stopOnError answers every box with abort.
  options_.stopOnError = true;
  printers_.Refuse(2);
  // A key that would ask for another try at an ordinary box; with stopOnError the event is
  // abandoned all the same.
  boxes_.keys = {'a'};
  EXPECT_TRUE(log_.LogVerifyPassed());
}

TEST_F(CopyLogTest, ControlBytesOfOutsidePiecesAreWrittenInCaretNotation) {
  options_.logEnabled = true;
  options_.printerLog = true;
  options_.printerNumber = 1;
  // Escape 1Bh XOR 40h is 5Bh, "[", so it becomes "^[" and the literal "[2J" follows it, giving
  // "^[[2J". Likewise 0Dh becomes "^M" and 7Fh becomes "^?".
  Open("A\x1B[2J\r\x7F");
  printers_.taken.clear();
  log_.LogFileStart("Copying ", "C:\\x\x1B]0;\x07", "D:\\y\rz");
  log_.LogSourceDeleted("C:\\\x01");
  // The CR LF after "^?" is the log's own line end and must stay raw: the notation is applied to
  // the outside piece, not to the finished line.
  EXPECT_NE(LogFile().find("    Command Line - A^[[2J^M^?\r\n"), std::string::npos);
  const std::string entry =
      " \r\n          Copying C:\\x^[]0;^G to D:\\y^Mz\r\n"
      "              C:\\^A has been deleted!\r\n";
  EXPECT_EQ(LogFile().substr(LogFile().size() - entry.size()), entry);
  EXPECT_EQ(printers_.taken,
            " \r\n          Copying C:\\x^[]0;^G to D:\\y^Mz\r\n"
            "               C:\\^A has been deleted!\r\n");
}

// A C1 control (U+009B as UTF-8, 9Bh as a raw byte) is shown in the file as cat -v shows
// it; the printer's code page has letters there, so it keeps the bytes.
TEST_F(CopyLogTest, C1ControlsOfOutsidePiecesAreWrittenVisiblyAndPrintedAsTheyAre) {
  options_.logEnabled = true;
  options_.printerLog = true;
  options_.printerNumber = 1;
  // The literals are split after a hex escape because a following digit, or a letter from A to F,
  // would be read as part of it. In the file 9Bh gives "M-^[": 80h is taken off, leaving 1Bh,
  // shown as "^[". Likewise 85h leaves 05h, "M-^E".
  Open("A:\\\xC2\x9B" "2J B:\\\x85");
  EXPECT_EQ(LogFile(), FileHeader("A:\\M-^[2J B:\\M-^E"));
  EXPECT_EQ(printers_.taken, " \b\r" + kPrinterRule + "\r\n" + TitleLine(kMoment) + "\r\n" +
                                 kPrinterRule + "\r\n     Command Line - MERLOX A:\\\xC2\x9B" +
                                 "2J B:\\\x85\r\n");
  printers_.taken.clear();
  // The escape in the same name still becomes "^[" on both destinations; only the bytes from 80h
  // upward are treated differently by the file and the printer.
  log_.LogFileStart("Copying ", "C:\\x\xC2\x9B" "31m\x1B", "D:\\y\x9B" "31m");
  log_.LogDirectoryUnreadable("Access denied", "C:\\\x9F");
  // 80h alone is a control and becomes "M-^@" in the file. C4h 9Bh is one UTF-8 letter, so its
  // second byte must not be taken for the control 9Bh: characters have to be recognised before
  // bytes are judged.
  log_.LogSourceDeleted("C:\\\x80\xC4\x9B");
  EXPECT_EQ(LogFile().substr(FileHeader("A:\\M-^[2J B:\\M-^E").size()),
            " \r\n          Copying C:\\xM-^[31m^[ to D:\\yM-^[31m\r\n"
            " \r\n          Access denied error reading C:\\M-^_\r\n"
            "              C:\\M-^@\xC4\x9B has been deleted!\r\n");
  EXPECT_EQ(printers_.taken,
            " \r\n          Copying C:\\x\xC2\x9B" "31m^[ to D:\\y\x9B" "31m\r\n"
            " \r\n          Access denied error reading C:\\\x9F\r\n"
            "               C:\\\x80\xC4\x9B has been deleted!\r\n");
}

// On a UTF-8 host a name keeps its bytes in the file and is printed in code page 437, as
// the screen shows it: U diaeresis as 9Ah, a CJK character as "?"; bytes that are not
// UTF-8 go as they are.
TEST_F(CopyLogTest, AUtf8NameKeepsItsBytesInTheFileAndIsPrintedInCodePage437) {
  // This switch makes the difference from the case before: there the printer received the UTF-8
  // bytes unchanged, here they are converted.
  terminal_.SetUtf8(true);
  options_.logEnabled = true;
  options_.printerLog = true;
  options_.printerNumber = 1;
  Open("C:\\\xC3\x9C" "BER\\*.* A:");
  EXPECT_EQ(printers_.taken, " \b\r" + kPrinterRule + "\r\n" + TitleLine(kMoment) + "\r\n" +
                                 kPrinterRule + "\r\n     Command Line - MERLOX C:\\\x9A" +
                                 "BER\\*.* A:\r\n");
  printers_.taken.clear();
  // E6h 97h A5h is one complete character without a code page 437 byte, so it prints as a single
  // "?", not three. E9h would begin another, but the "." after it cannot continue it, so that byte
  // passes through unchanged.
  log_.LogFileStart("Copying ", "C:\\\xC3\x9C" "BER\\\xE6\x97\xA5\xE9.txt",
                    "A:\\\xE6\x97\xA5\xE9.txt");
  EXPECT_EQ(LogFile(), FileHeader("C:\\\xC3\x9C" "BER\\*.* A:") +
                           " \r\n          Copying C:\\\xC3\x9C" "BER\\\xE6\x97\xA5\xE9.txt to "
                           "A:\\\xE6\x97\xA5\xE9.txt\r\n");
  EXPECT_EQ(printers_.taken,
            " \r\n          Copying C:\\\x9A" "BER\\?\xE9.txt to A:\\?\xE9.txt\r\n");
}

TEST_F(CopyLogTest, ALogFileThatFailsEndsTheRunWithItsErrorAndName) {
  options_.logEnabled = true;
  // The directory is missing, so the file cannot be created and the failure comes from the opening
  // itself.
  options_.logFileName = DosPath(dir_.Path("nodir\\MX.LOG"));
  bool abortFlag = false;
  EXPECT_THROW(log_.OpenCopyLog("X", kMoment, abortFlag), EndOfRun);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Path not found - " + options_.logFileName});

  options_.logFileName = DosPath(dir_.Path("MX.LOG"));
  CopyLog log(dialogs_, options_, world_.dos, printers_);
  // Opens normally, so that the failure set below strikes an event in the middle of a run and not
  // the header.
  log.OpenCopyLog("X", kMoment, abortFlag);
  world_.error.SetErrorNumber(61);  // left by the copy run for the user
  world_.fs.Fail(testing::FsCall::kWrite, ENOSPC);
  EXPECT_THROW(log.LogVerifyPassed(), EndOfRun);
  EXPECT_EQ(Boxes().back(), "Disk is full - " + options_.logFileName);
  // The box reported the log's own failure, yet the number set earlier survives: reporting a log
  // failure must not replace the error the run has stored.
  EXPECT_EQ(world_.error.ErrorNumber(), 61);
}

TEST_F(CopyLogTest, EventsLeaveTheRunsErrorStateAlone) {
  options_.logEnabled = true;
  Open("X");
  // Set after the opening, so the check covers the events alone. Here their writes succeed, and
  // success must not reset the stored number either.
  world_.error.SetErrorNumber(83);
  log_.LogFileStart("Copying ", "C:\\A", "D:\\A");
  log_.LogSummary(3);
  EXPECT_EQ(world_.error.ErrorNumber(), 83);
}

}  // namespace
}  // namespace merlox
