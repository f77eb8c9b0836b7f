#ifndef MERLOX_DIALOGS_COPY_LOG_H_
#define MERLOX_DIALOGS_COPY_LOG_H_

#include <cstdint>
#include <string>

namespace merlox {

// The copy run's record for the user: the per-file events and the closing total, each
// written to the log file and to the printer as the option settings ask.
//
// Every event returns true when the user abandoned its printer output (Esc at "Printer
// not ready - Please check", or stopOnError); the copy run then ends the run as the event
// requires. It never ends the run itself.
//
// The events do not write anything yet: the writers of the log file and of the printer
// take their place behind this interface, which the copy run already calls at every
// point where an event belongs.
class CopyLog {
 public:
  // " " line, then 10 spaces + actionWord + sourcePath + " to " + destinationPath.
  bool LogFileStart(const std::string& actionWord, const std::string& sourcePath,
                    const std::string& destinationPath);
  // "File skipped due to file attribute - " + attrText.
  bool LogSkipAttribute(const std::string& attrText);
  // "File skipped, existing destination file is same/newer".
  bool LogSkipSameOrNewer();
  // The skip line of a file larger than the whole destination disk.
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
  // "Verification failed!".
  bool LogVerifyFailed();
  // "Copy process aborted".
  bool LogProcessAborted();
  // path + " has been deleted!".
  bool LogSourceDeleted(const std::string& path);
  // "Printer offline - copy aborted by user", to the log file only.
  bool LogPrinterAbort();
  // "A total of" + " " + filesCopied + " files were copied", between empty lines.
  bool LogSummary(int64_t filesCopied);
};

}  // namespace merlox

#endif  // MERLOX_DIALOGS_COPY_LOG_H_
