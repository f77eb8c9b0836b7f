#ifndef MERLOX_ENGINE_EXISTING_DESTINATION_H_
#define MERLOX_ENGINE_EXISTING_DESTINATION_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos/directory_record.h"
#include "dos/dos.h"
#include "engine/copy_services.h"

namespace merlox {

// The backup names of a destination file D, in the order they are tried: the base (D up
// to and including the last "." of its file name, or D + "." when the file name holds
// none) + "SAV", then base + "SV1" up to base + "SV" + backupLimit. Files that differ
// only in their extension share them. backupLimit is taken as 1 to 9.
std::vector<std::string> BackupNames(const std::string& destinationName, int backupLimit);

// Renames the existing destination file to the first backup name that no file bears;
// when all are taken, the last one is deleted and reused (the earlier ones stay). A
// backup name that is the destination's own name (copying DATA.SAV over an existing
// DATA.SAV) is passed over and never deleted, so the existing file is never lost.
// Returns the name given to the file. Returns "" with the error of the failed delete or
// rename left in the error state (75 for a reused backup that is read-only, or for a
// backup name held by a directory); the destination file is then still in place.
std::string MakeBackup(Dos& dos, const std::string& destinationName, int backupLimit);

// A modification time truncated to its minute in local time (the seconds that the local
// clock shows are dropped), as a moment in seconds.
int64_t MinuteOf(int64_t mtimeSec);

// The two steps of the copy run that look at the file already under the destination
// name: the update test and the backup (or the note that it is overwritten). They show
// their state words on the panel and write their copy log events. A log event whose
// printer output the user abandoned ends the run (EndRun): the events that precede the
// backup after LogPrinterAbort, LogBackupCreated without it.
class ExistingDestination {
 public:
  explicit ExistingDestination(CopyServices& services) : services_(services) {}

  // With updateOnly: false when the destination exists and its modification time, to the
  // minute, is the same as or later than the source's; '{ Skipping }' is shown and
  // LogSkipSameOrNewer written. True otherwise (also without updateOnly).
  bool PassesUpdateTest(const DirectoryRecord& source, const std::string& destinationName);
  // The two halves of PassesUpdateTest, for a caller that writes something between the
  // decision and its report: whether the update test skips the file (nothing shown or
  // written), and the skip shown and logged.
  bool SkipsForUpdate(const DirectoryRecord& source, const std::string& destinationName);
  void ReportUpdateSkip();

  // An existing destination is backed up ('{  Exists  }', LogExistsPrefix, '{  Saving  }',
  // MakeBackup, LogBackupCreated), or with overwriteExisting only noted ('{  Exists  }',
  // LogExistsNoBackup, '{ No Save  }'). No existing file: nothing shown or written.
  // Returns false when the backup could not be made: the error's text and the
  // destination name are shown in a message box and the error stays set; the existing
  // file must not be copied over.
  bool HandleExistingDestination(const std::string& destinationName);

  // Told of every backup made, right after its rename and before its log line: the
  // destination name and the name the existing file was given (MakeBackup).
  std::function<void(const std::string& destinationName, const std::string& backupName)>
      onBackup;

 private:
  void ShowState(PanelState state);

  CopyServices& services_;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_EXISTING_DESTINATION_H_
