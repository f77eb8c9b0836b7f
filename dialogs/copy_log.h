#ifndef MERLOX_DIALOGS_COPY_LOG_H_
#define MERLOX_DIALOGS_COPY_LOG_H_

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/settings.h"
#include "dialogs/windows.h"
#include "dos/dos.h"
#include "host/log_file.h"
#include "host/printer.h"

namespace merlox {

// The skip line of a file larger than the whole destination disk.
constexpr char kSkipTooLargeText[] = "File skipped, file size greater than total disk space";
// The skip lines of a file whose name holds a "\" (no DOS path can name it) and of one
// larger than the destination's file system can keep (over 4 GiB onto FAT).
constexpr char kSkipBackslashText[] = "File skipped, name holds a \\";
constexpr char kSkipFileSystemLimitText[] = "File skipped, larger than the file system allows";

// The run's record for the user: a header, the per-file events and the closing total,
// written to the log file (logEnabled: logFileName, appended to, CR LF line ends) and
// to the printer (printerLog: port printerNumber, through PrintWithRetry), the file
// first. The log file is a UTF-8 text of the host (its rules are U+2500, names keep their
// bytes), so that the host's viewers and editors read it; the printer gets code page 437
// (rules of C4h, and names as the screen shows them). File names and the command text
// come from outside: their control bytes are written in caret notation ("^" + the byte
// XOR 40h); the log's own line ends, rules and form feed are not touched.
//
// Every event returns true when the user abandoned its printer output (Esc at "Printer
// not ready - Please check", or stopOnError); the copy run then ends the run as the event
// requires. The events never end the run for the printer.
//
// The log file's own failures (it cannot be deleted, opened or written) end the run: the
// message box shows ErrorText + " - " + logFileName, then EndRun. The run's error state
// is left as it was by every event.
class CopyLog {
 public:
  // A log that writes nowhere: both destinations off.
  CopyLog() = default;
  // A log over the run's dialogs, its option settings (which choose the destinations),
  // its DOS services and its printers. Nothing is opened until OpenCopyLog.
  CopyLog(Dialogs& dialogs, const OptionSettings& options, Dos& dos, host::Printers& printers);
  CopyLog(const CopyLog&) = delete;
  CopyLog& operator=(const CopyLog&) = delete;
  // Closes the log file when it is open: on the normal end and while an early end unwinds.
  ~CopyLog() = default;

  // Opens the outputs and writes the header. With logEnabled: an existing log file is
  // deleted first when newLog; the file is opened for appending (created when missing)
  // and gets the header with the date and time of `nowSeconds` (local time). With
  // printerLog: waits for the printer, "Printer LPTn: not ready - Please check" with Esc
  // offered (`abortFlag` set first) as often as it is not ready, then prints the header.
  // Ends the run (EndRun) when the user gives up on the printer or the file fails.
  void OpenCopyLog(const std::string& commandText, int64_t nowSeconds, bool& abortFlag);
  // With printerLog: a form feed and CR LF to the printer; `abortFlag` has the outcome,
  // which nobody looks at. The log file stays open until the log goes.
  void CloseCopyLog(bool& abortFlag);

  // " " line, then 10 spaces + actionWord + sourcePath + " to " + destinationPath.
  bool LogFileStart(const std::string& actionWord, const std::string& sourcePath,
                    const std::string& destinationPath);
  // A directory of the tree that could not be read, an entry of its own: " " line, then
  // 10 spaces + errorText + " error reading " + path.
  bool LogDirectoryUnreadable(const std::string& errorText, const std::string& path);
  // Which disk holds the files after it: at a fresh disk of a run that spans disks, before
  // that disk's first file, an entry of its own: " " line, then 10 spaces +
  // "Continued on disk " + diskNumber.
  bool LogContinuedOnDisk(int64_t diskNumber);
  // "File skipped due to file attribute - " + attrText.
  bool LogSkipAttribute(const std::string& attrText);
  // "File skipped, cannot be examined - " + errorText: the file's status could not be read.
  bool LogSkipUnexamined(const std::string& errorText);
  // A skip line with its reason as it stands ("File skipped, name holds a \").
  bool LogSkipReason(const std::string& reason);
  // "File skipped, cannot be copied - " + errorText: the file's own failure (a source the
  // user may not read, a name the destination refuses).
  bool LogSkipFailed(const std::string& errorText);
  // "Copy failed - " + errorText: the transfer that ended the file loop.
  bool LogCopyFailed(const std::string& errorText);
  // "File skipped, same destination as an earlier file - " + errorText: the destination
  // is a file this run wrote (two sources that differ only in case, on a destination
  // that folds case).
  bool LogSkipWrittenThisRun(const std::string& errorText);
  // "File skipped, existing destination file is same/newer".
  bool LogSkipSameOrNewer();
  // The skip line of a file larger than the whole destination disk (kSkipTooLargeText).
  bool LogSkipTooLarge();
  // "Copy aborted, file size greater than available space".
  bool LogAbortTooLarge();
  // "Copy aborted, disk full".
  bool LogAbortDiskFull();
  // "File already exists - ", the line left open.
  bool LogExistsPrefix();
  // ".SAV file created", completing the open line.
  bool LogBackupCreated();
  // "File already exists - .SAV file NOT created".
  bool LogExistsNoBackup();
  // "Verification passed.".
  bool LogVerifyPassed();
  // "Moved by rename.": a moved file that took its new name on its own file system, where
  // a copy's "Verification passed." would stand (there is nothing to compare).
  bool LogMovedByRename();
  // "Verification failed!".
  bool LogVerifyFailed();
  // "Copy process aborted".
  bool LogProcessAborted();
  // path + " has been deleted!".
  bool LogSourceDeleted(const std::string& path);
  // "Source changed, not deleted": a move's source that another program changed or
  // replaced after its copy began stays.
  bool LogSourceChanged();
  // "Copy changed, source kept - " + path: a move's source stays, as its copy's name no
  // longer stands for the copy the run named (another program wrote it).
  bool LogCopyChanged(const std::string& path);
  // "Writing to the device failed - Device fault" among the lines of the files: the
  // device refused the flush of a group of copies.
  bool LogGroupWriteOutFailed();
  // "Printer offline - copy aborted by user", to the log file only. Returns false.
  bool LogPrinterAbort();
  // "A total of" + " " + filesCopied + " files were copied", between empty lines; with
  // `notFiles`, NotFilesLine follows it.
  bool LogSummary(int64_t filesCopied, int64_t notFiles = 0);
  // What the run wrote could not be brought to the device (after the summary, or before a
  // disk change): "Writing to the device failed - Device fault" and a blank line.
  bool LogWriteOutFailed();
  // The checksum list of the disk could not be put in place (after the summary, or before
  // a disk change): "Checksum list not written - " + errorText and a blank line.
  bool LogChecksumListFailed(const std::string& errorText);

  // What an abandoned printer send of an event means: the run ends at once. After the
  // events that begin, skip or announce a file, the log file first gets LogPrinterAbort.
  void EndRunIfAbandoned(bool abandoned);
  void EndFileEventIfAbandoned(bool abandoned);

 private:
  // The fixed-text events that are one indented line.
  enum class Line;
  bool WriteLine(Line line);
  // Writes the file form (when logEnabled) and then the printer form (when printerLog,
  // with its line end); true when the printer output was abandoned.
  bool Write(const std::string& fileText, const std::string& printerText, bool printerLineEnd);
  void WriteFile(const std::string& bytes);
  // A printer text in code page 437: on a UTF-8 host each UTF-8 character of a name
  // becomes its code page 437 byte, or "?" (host::Cp437Bytes).
  std::string ForPrinter(const std::string& text) const;
  // The general error report of the log file, then the end of the run.
  [[noreturn]] void FileFailed(int errorNumber);
  void OpenFile();
  bool logging() const { return options_ != nullptr && options_->logEnabled; }
  bool printing() const { return options_ != nullptr && options_->printerLog; }

  Dialogs* dialogs_ = nullptr;
  const OptionSettings* options_ = nullptr;
  Dos* dos_ = nullptr;
  host::Printers* printers_ = nullptr;
  std::unique_ptr<host::AppendFile> file_;
};

// The header's date "mm-dd-yyyy" and time "hh:mm:ss" (24-hour) of a moment, local time.
std::string LogDate(int64_t seconds);
std::string LogTime(int64_t seconds);

// "N entries that are not files were not copied": the run's word on the matching
// entries it could not take (devices, FIFOs, sockets, links that lead nowhere).
std::string NotFilesLine(int64_t notFiles);

}  // namespace merlox

#endif  // MERLOX_DIALOGS_COPY_LOG_H_
