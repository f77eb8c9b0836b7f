/*
 * Writes the events of a copy run to a log file, a printer or both, as the options ask.
 * OpenCopyLog has to come first: it opens the file and gives each device its header. After that
 * the event methods build one text per device and hand both to Write, which also queues file lines
 * while output is held back. A failing log file ends the run from inside, through FileFailed. A
 * printer the user gives up on comes back as true instead, and the caller passes that to one of
 * the two EndIfAbandoned-style methods at the end.
 */
#include "dialogs/copy_log.h"

#include <cstdio>
#include <ctime>

#include "dialogs/end_run.h"
#include "dialogs/printer_output.h"
#include "dos/error_state.h"
#include "dos/file_changes.h"
#include "dos/file_queries.h"
#include "dos/printer_port.h"
#include "host/caret_notation.h"
#include "host/local_time.h"
#include "host/utf8_cells.h"

namespace merlox {

// The values are indexes into kLines, so a new one needs its row at the same position there;
// otherwise events are logged with another event's text. For example, kExistsPrefix is 4 and picks
// the fifth row.
enum class CopyLog::Line {
  kSkipSameOrNewer,
  kSkipTooLarge,
  kAbortTooLarge,
  kAbortDiskFull,
  kExistsPrefix,
  kExistsNoBackup,
  kVerifyPassed,
  kVerifyFailed,
  kProcessAborted,
  kMovedByRename,
};

namespace {

const char kCrLf[] = "\r\n";
constexpr int kRuleLength = 80;
const char kFileRuleCharacter[] = "\xE2\x94\x80";  // U+2500 in UTF-8
// The file indents an event line by 14 spaces, the printer by 15.
const std::string kFileIndent(14, ' ');
const std::string kPrinterIndent(15, ' ');
const std::string kFileStartIndent(10, ' ');
const char kWriteOutFailedText[] = "Writing to the device failed - Device fault";

// The indented one-line events, in the order of CopyLog::Line. The file form ends its
// line except where it is left open; the printer form has its own line-end flag (off for
// the skip lines, which the next file's " " + CR LF ends, and for the last text of a run).
const struct {
  const char* text;
  // False only for kExistsPrefix, whose line LogBackupCreated completes.
  bool fileLineEnd;
  bool printerLineEnd;
} kLines[] = {
    {"File skipped, existing destination file is same/newer", true, false},
    {kSkipTooLargeText, true, false},
    {"Copy aborted, file size greater than available space", true, false},
    {"Copy aborted, disk full", true, false},
    {"File already exists - ", false, false},
    {"File already exists - .SAV file NOT created", true, true},
    {"Verification passed.", true, true},
    {"Verification failed!", true, true},
    {"Copy process aborted", true, true},
    {"Moved by rename.", true, true},
};

// A piece of text that came from outside (a file name, the command text), as the file
// gets it and as the printer does: the printer's code page has letters where the file
// shows C1 controls.
std::string Outside(const std::string& text) { return host::CaretNotation(text); }
std::string OutsideForPrinter(const std::string& text) { return host::PrinterCaretNotation(text); }
using Notation = std::string (*)(const std::string&);

// A failed conversion gives an all-zero time, whatever it left in tm: LogDate then shows
// "01-00-1900" and LogTime "00:00:00".
std::tm LocalOrZero(int64_t seconds) {
  std::tm tm{};
  if (!host::LocalTime(seconds, &tm)) tm = std::tm{};
  return tm;
}

}  // namespace

// tm_mon counts from 0 and tm_year from 1900, so 4 March 2024 is held as 2 and 124 and comes out
// as "03-04-2024".
std::string LogDate(int64_t seconds) {
  const std::tm tm = LocalOrZero(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday,
                tm.tm_year + 1900);
  return text;
}

std::string LogTime(int64_t seconds) {
  const std::tm tm = LocalOrZero(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// Only pointers are kept, so all four objects must outlive the log. No file is opened until
// OpenCopyLog.
CopyLog::CopyLog(Dialogs& dialogs, const OptionSettings& options, Dos& dos,
                 host::Printers& printers)
    : dialogs_(&dialogs), options_(&options), dos_(&dos), printers_(&printers) {}

// Does not return, since EndRun unwinds; callers therefore go on as if the request had succeeded.
// The file is dropped before the box is shown, and WriteFile ignores whatever is still sent to it
// afterwards.
void CopyLog::FileFailed(int errorNumber) {
  file_.reset();
  bool abortFlag = false;
  MessageBox(*dialogs_, ErrorText(errorNumber) + " - " + Outside(options_->logFileName),
             abortFlag);
  EndRun();
}

void CopyLog::OpenFile() {
  const std::string& name = options_->logFileName;
  // The log's own requests leave the run's error state alone: it holds what the copy run
  // left for the user.
  host::Drives& drives = *dos_->drives;
  host::Drives::Location where;
  const host::DosCode resolved = drives.ResolveParent(name, &where);
  if (!resolved.ok()) FileFailed(ErrorNumberOf(resolved));
  // The directory resolved but no file name is left to open in it, which counts as a bad name.
  if (where.name.empty()) FileFailed(ConditionErrorNumber(host::kCondBadName));
  std::string entry;
  // An existing file is opened under the name FindEntry hands back; only a new one takes the name
  // given in the options.
  const bool existed = drives.FindEntry(where.dir, where.name, &entry).ok();
  if (!existed) entry = where.name;
  file_ = std::make_unique<host::AppendFile>(*dos_->fs);
  const host::DosCode opened =
      host::TranslateErrno(file_->Open(where.HostPath(entry)), host::Request::kWrite);
  if (!opened.ok()) FileFailed(ErrorNumberOf(opened));
  // Noted only after the open succeeded, and only for a file that was not there before.
  if (!existed) drives.NoteCreated(where.dir, entry);
}

// Without an open file the bytes are dropped silently. A failed append ends the run, so no caller
// has a result to check.
void CopyLog::WriteFile(const std::string& bytes) {
  if (!file_ || !file_->isOpen()) return;
  const int err = file_->Append(bytes);
  if (err == 0) return;
  FileFailed(ErrorNumberOf(host::TranslateErrno(err, host::Request::kWrite)));
}

std::string CopyLog::ForPrinter(const std::string& text) const {
  // The printer's code page is the screen's: a UTF-8 name is printed as the screen shows
  // it. The program's own texts are ASCII and the rules' C4h bytes are no UTF-8, so the
  // whole text can be taken as it comes.
  return dialogs_->console->terminal->Utf8() ? host::Cp437Bytes(text) : text;
}

// Returns true only when the user gave up on the printer; a run that logs to the file alone gets
// false. fileText carries its own line ends, while the printer's last one is asked for with
// printerLineEnd.
bool CopyLog::Write(const std::string& fileText, const std::string& printerText,
                    bool printerLineEnd) {
  // Held output never goes to a printer: a run that prints holds nothing back, since the
  // user may give up on the printer at any line.
  if (dialogs_ != nullptr && dialogs_->held != nullptr && dialogs_->held->holding() &&
      !printing()) {
    // The text is captured by value because the line is written later, when the caller's string is
    // gone. An error of the file then shows up at that later time, not here.
    if (logging()) dialogs_->held->Add([this, fileText] { WriteFile(fileText); });
    return false;
  }
  // The file comes first, so it has the event even when the printing is abandoned.
  if (logging()) WriteFile(fileText);
  if (!printing()) return false;
  bool abortFlag = false;
  PrintWithRetry(*dialogs_, *printers_, options_->printerNumber, ForPrinter(printerText),
                 abortFlag, printerLineEnd);
  return abortFlag;
}

void CopyLog::OpenCopyLog(const std::string& commandText, int64_t nowSeconds, bool& abortFlag) {
  if (dialogs_ == nullptr) return;
  const OptionSettings& options = *options_;
  // The file is a text of the host, in UTF-8: its rules are of U+2500, the box line that
  // the printer's code page 437 has as C4h.
  std::string fileRule;
  // U+2500 takes three bytes, so the rule is built by appending: 80 characters, 240 bytes. The
  // printer's rule is 80 single bytes.
  for (int i = 0; i < kRuleLength; ++i) fileRule += kFileRuleCharacter;
  const std::string printerRule(kRuleLength, '\xC4');
  std::string title = std::string(kProductTitle) + " Copy Log";
  // Padded to 61 columns so that the date (10), a space and the time (8) end at column 80, flush
  // with the rules.
  title.resize(61, ' ');
  title += LogDate(nowSeconds) + " " + LogTime(nowSeconds);

  if (options.logEnabled) {
    // Without newLog an existing file is kept and added to. DeleteFile reports through the run's
    // error state, so that is what is read here, unlike in OpenFile.
    if (options.newLog && FileExists(*dos_, options.logFileName)) {
      DeleteFile(*dos_, options.logFileName);
      if (dos_->error->ErrorFlag()) FileFailed(dos_->error->ErrorNumber());
    }
    OpenFile();
    WriteFile(fileRule + kCrLf + title + kCrLf + fileRule + kCrLf + "    Command Line - " +
              Outside(commandText) + kCrLf);
  }
  if (!options.printerLog) return;

  const std::string device = "LPT" + std::to_string(options.printerNumber) + ":";
  while (!PrinterReady(*printers_, options.printerNumber)) {
    // The flag goes into the box as true and comes back as the user's answer: true ends the run,
    // false tests the printer again.
    abortFlag = true;
    MessageBox(*dialogs_, "Printer " + device + " not ready - Please check", abortFlag);
    if (abortFlag) EndRun();
  }
  // Control characters in the command text are made visible first, and only then is the result
  // converted to the printer's code page.
  PrintWithRetry(*dialogs_, *printers_, options.printerNumber,
                 "\r" + printerRule + kCrLf + title + kCrLf + printerRule + kCrLf +
                     "     Command Line - MERLOX " + ForPrinter(OutsideForPrinter(commandText)),
                 abortFlag, true);
  if (abortFlag) EndRun();
}

// Only the printer needs a closing step, a form feed. The log file stays open until its owner is
// destroyed.
void CopyLog::CloseCopyLog(bool& abortFlag) {
  if (!printing()) return;
  PrintWithRetry(*dialogs_, *printers_, options_->printerNumber, "\f", abortFlag, true);
}

// For kSkipTooLarge, for instance, the file gets 14 spaces, the text and CR LF, the printer 15
// spaces and the text with its line left open.
bool CopyLog::WriteLine(Line line) {
  const auto& entry = kLines[static_cast<int>(line)];
  return Write(kFileIndent + entry.text + (entry.fileLineEnd ? kCrLf : ""),
               kPrinterIndent + entry.text, entry.printerLineEnd);
}

// The leading blank and CR LF end a printer line that a skip event left open. In the file, where
// skip lines are already ended, they make a separating line.
bool CopyLog::LogFileStart(const std::string& actionWord, const std::string& sourcePath,
                           const std::string& destinationPath) {
  if (!logging() && !printing()) return false;  // once per file: nothing to build
  // Built once for each device, because the two show the characters of a path differently.
  const auto line = [&](Notation shown) {
    return std::string(" ") + kCrLf + kFileStartIndent + actionWord + shown(sourcePath) +
           " to " + shown(destinationPath);
  };
  return Write(line(Outside) + kCrLf, line(OutsideForPrinter), true);
}

bool CopyLog::LogDirectoryUnreadable(const std::string& errorText, const std::string& path) {
  const auto line = [&](Notation shown) {
    return std::string(" ") + kCrLf + kFileStartIndent + errorText + " error reading " +
           shown(path);
  };
  return Write(line(Outside) + kCrLf, line(OutsideForPrinter), true);
}

bool CopyLog::LogContinuedOnDisk(int64_t diskNumber) {
  const std::string line = std::string(" ") + kCrLf + kFileStartIndent + "Continued on disk " +
                           std::to_string(diskNumber);
  return Write(line + kCrLf, line, true);
}

bool CopyLog::LogSkipAttribute(const std::string& attrText) {
  const std::string text = "File skipped due to file attribute - " + attrText;
  return Write(kFileIndent + text + kCrLf, kPrinterIndent + text, false);
}

bool CopyLog::LogSkipUnexamined(const std::string& errorText) {
  const std::string text = "File skipped, cannot be examined - " + errorText;
  return Write(kFileIndent + text + kCrLf, kPrinterIndent + text, false);
}

// Like the other skip events, this leaves the printer's line open for the next file's start or the
// summary to end.
bool CopyLog::LogSkipReason(const std::string& reason) {
  return Write(kFileIndent + reason + kCrLf, kPrinterIndent + reason, false);
}

bool CopyLog::LogSkipFailed(const std::string& errorText) {
  return LogSkipReason("File skipped, cannot be copied - " + errorText);
}

// Unlike a skip event, this ends its printer line itself.
bool CopyLog::LogCopyFailed(const std::string& errorText) {
  const std::string text = "Copy failed - " + errorText;
  return Write(kFileIndent + text + kCrLf, kPrinterIndent + text, true);
}

bool CopyLog::LogSkipWrittenThisRun(const std::string& errorText) {
  const std::string text = "File skipped, same destination as an earlier file - " + errorText;
  return Write(kFileIndent + text + kCrLf, kPrinterIndent + text, false);
}

bool CopyLog::LogSkipSameOrNewer() { return WriteLine(Line::kSkipSameOrNewer); }
bool CopyLog::LogSkipTooLarge() { return WriteLine(Line::kSkipTooLarge); }
bool CopyLog::LogAbortTooLarge() { return WriteLine(Line::kAbortTooLarge); }
bool CopyLog::LogAbortDiskFull() { return WriteLine(Line::kAbortDiskFull); }
bool CopyLog::LogExistsPrefix() { return WriteLine(Line::kExistsPrefix); }
bool CopyLog::LogExistsNoBackup() { return WriteLine(Line::kExistsNoBackup); }
bool CopyLog::LogVerifyPassed() { return WriteLine(Line::kVerifyPassed); }
bool CopyLog::LogMovedByRename() { return WriteLine(Line::kMovedByRename); }
bool CopyLog::LogVerifyFailed() { return WriteLine(Line::kVerifyFailed); }
bool CopyLog::LogProcessAborted() { return WriteLine(Line::kProcessAborted); }

// Has no indent because it continues the line LogExistsPrefix left open, giving "File already
// exists - .SAV file created". An event logged between the two would land on that open line.
// LogExistsNoBackup is a complete line and needs no prefix.
bool CopyLog::LogBackupCreated() {
  return Write(std::string(".SAV file created") + kCrLf, ".SAV file created", true);
}

bool CopyLog::LogSourceDeleted(const std::string& path) {
  if (!logging() && !printing()) return false;
  const std::string text = " has been deleted!";
  return Write(kFileIndent + Outside(path) + text + kCrLf,
               kPrinterIndent + OutsideForPrinter(path) + text, true);
}

bool CopyLog::LogSourceChanged() {
  const std::string text = "Source changed, not deleted";
  return Write(kFileIndent + text + kCrLf, kPrinterIndent + text, true);
}

bool CopyLog::LogCopyChanged(const std::string& path) {
  const std::string text = "Copy changed, source kept - " + Outside(path);
  return Write(kFileIndent + text + kCrLf, kPrinterIndent + text, true);
}

bool CopyLog::LogGroupWriteOutFailed() {
  const std::string text = kWriteOutFailedText;
  return Write(kFileIndent + text + kCrLf, kPrinterIndent + text, true);
}

// Goes to the file only, since the printer is what was given up. It can bypass Write because a
// printing run holds no lines back, so the order is kept.
bool CopyLog::LogPrinterAbort() {
  if (logging()) WriteFile(kFileStartIndent + "Printer offline - copy aborted by user" + kCrLf);
  return false;
}

// With 12 and 3 this gives "A total of 12 files were copied" and a second line for the 3 entries;
// with notFiles at 0 the second line is left out. The printer's leading CR LF ends a line that a
// last skip event left open.
bool CopyLog::LogSummary(int64_t filesCopied, int64_t notFiles) {
  std::string total = "A total of " + std::to_string(filesCopied) + " files were copied";
  if (notFiles > 0) total += kCrLf + NotFilesLine(notFiles);
  return Write(kCrLf + total + kCrLf + kCrLf, kCrLf + total, true);
}

// Returned without a line end, so the caller decides what surrounds it.
std::string NotFilesLine(int64_t notFiles) {
  return std::to_string(notFiles) + " entries that are not files were not copied";
}

// Not indented, as it is about the whole run; LogGroupWriteOutFailed logs the same text as an
// indented event.
bool CopyLog::LogWriteOutFailed() {
  const std::string text = kWriteOutFailedText;
  return Write(text + kCrLf + kCrLf, kCrLf + text, true);
}

bool CopyLog::LogChecksumListFailed(const std::string& errorText) {
  const std::string text = "Checksum list not written - " + errorText;
  return Write(text + kCrLf + kCrLf, kCrLf + text, true);
}

// Takes the result of a logging method; true means the printer was given up.
void CopyLog::EndRunIfAbandoned(bool abandoned) {
  if (abandoned) EndRun();
}

// The file is told before EndRun, which does not return.
void CopyLog::EndFileEventIfAbandoned(bool abandoned) {
  if (!abandoned) return;
  LogPrinterAbort();
  EndRun();
}

}  // namespace merlox
