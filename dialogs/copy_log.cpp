#include "dialogs/copy_log.h"

namespace merlox {

// Until the log file and printer writers are in place, every event is written nowhere
// and no printer output can be abandoned.

bool CopyLog::LogFileStart(const std::string&, const std::string&, const std::string&) {
  return false;
}
bool CopyLog::LogSkipAttribute(const std::string&) { return false; }
bool CopyLog::LogSkipSameOrNewer() { return false; }
bool CopyLog::LogSkipTooLarge() { return false; }
bool CopyLog::LogAbortTooLarge() { return false; }
bool CopyLog::LogAbortDiskFull() { return false; }
bool CopyLog::LogExistsPrefix() { return false; }
bool CopyLog::LogBackupCreated() { return false; }
bool CopyLog::LogExistsNoBackup() { return false; }
bool CopyLog::LogVerifyPassed() { return false; }
bool CopyLog::LogVerifyFailed() { return false; }
bool CopyLog::LogProcessAborted() { return false; }
bool CopyLog::LogSourceDeleted(const std::string&) { return false; }
bool CopyLog::LogPrinterAbort() { return false; }
bool CopyLog::LogSummary(int64_t) { return false; }

}  // namespace merlox
