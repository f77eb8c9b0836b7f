#include "engine/existing_destination.h"

#include <algorithm>
#include <ctime>

#include "dialogs/end_run.h"
#include "dos/file_changes.h"
#include "dos/file_queries.h"
#include "host/ascii.h"
#include "host/dos_path.h"
#include "host/local_time.h"

namespace merlox {
namespace {

constexpr char kFirstBackupExtension[] = "SAV";
constexpr char kNumberedBackupPrefix[] = "SV";
constexpr int kLowestBackupLimit = 1;
constexpr int kHighestBackupLimit = 9;

}  // namespace

std::vector<std::string> BackupNames(const std::string& destinationName, int backupLimit) {
  const size_t dot = destinationName.rfind('.');
  const bool hasDot =
      dot != std::string::npos && dot >= host::DirectoryPartLength(destinationName);
  const std::string base = hasDot ? destinationName.substr(0, dot + 1) : destinationName + ".";
  const int limit = std::clamp(backupLimit, kLowestBackupLimit, kHighestBackupLimit);
  std::vector<std::string> names{base + kFirstBackupExtension};
  for (int k = 1; k <= limit; ++k) {
    names.push_back(base + kNumberedBackupPrefix + static_cast<char>('0' + k));
  }
  return names;
}

std::string MakeBackup(Dos& dos, const std::string& destinationName, int backupLimit) {
  std::string chosen;
  std::string reused;
  for (const std::string& name : BackupNames(destinationName, backupLimit)) {
    // Reusing the destination's own name would delete the very file being kept.
    // DOS names do not tell case apart, and the drives resolve a name without regard to
    // case when its exact form is missing.
    if (host::SameIgnoringCase(name, destinationName)) continue;
    // A failing query counts as a free name, as on DOS; the rename then reports the error.
    if (!NamedFileExists(dos, name)) {
      chosen = name;
      break;
    }
    reused = name;
  }
  if (chosen.empty()) {
    DeleteFile(dos, reused);
    if (dos.error->ErrorFlag()) return "";
    chosen = reused;
  }
  RenameFile(dos, destinationName, chosen);
  if (dos.error->ErrorFlag()) return "";
  return chosen;
}

int64_t MinuteOf(int64_t mtimeSec) {
  std::tm local{};
  if (host::LocalTime(mtimeSec, &local)) return mtimeSec - local.tm_sec;
  const int64_t seconds = ((mtimeSec % 60) + 60) % 60;
  return mtimeSec - seconds;
}

bool ExistingDestination::PassesUpdateTest(const DirectoryRecord& source,
                                           const std::string& destinationName) {
  if (!SkipsForUpdate(source, destinationName)) return true;
  ReportUpdateSkip();
  return false;
}

bool ExistingDestination::SkipsForUpdate(const DirectoryRecord& source,
                                         const std::string& destinationName) {
  Dos& dos = services_.dos;
  if (!services_.options.updateOnly || !NamedFileExists(dos, destinationName)) return false;
  DirectoryRecord destEntry;
  // A destination that vanished since the query has nothing to compare: it is replaced.
  if (!ReadNamedRecord(dos, destinationName, &destEntry)) return false;
  return MinuteOf(destEntry.mtimeSec) >= MinuteOf(source.mtimeSec);
}

void ExistingDestination::ReportUpdateSkip() {
  ShowState(PanelState::kSkipping);
  services_.log.EndFileEventIfAbandoned(services_.log.LogSkipSameOrNewer());
}

bool ExistingDestination::HandleExistingDestination(const std::string& destinationName) {
  Dos& dos = services_.dos;
  const OptionSettings& options = services_.options;
  CopyLog& log = services_.log;
  if (!NamedFileExists(dos, destinationName)) {
    // A directory of the name that is still to be made leaves the name free; a
    // destination that cannot be examined may be a file, which must not be replaced
    // unseen: the file loop ends as after a failed backup.
    const int error = dos.error->ErrorNumber();
    if (error == 0 || error == kErrorPathNotFound) return true;
    bool abortFlag = false;
    MessageBox(services_.dialogs, ErrorText(error) + " - " + destinationName, abortFlag);
    return false;
  }
  ShowState(PanelState::kExists);
  if (options.overwriteExisting) {
    log.EndFileEventIfAbandoned(log.LogExistsNoBackup());
    ShowState(PanelState::kNoSave);
    return true;
  }
  log.EndFileEventIfAbandoned(log.LogExistsPrefix());
  ShowState(PanelState::kSaving);
  const std::string backup = MakeBackup(dos, destinationName, options.backupLimit);
  if (backup.empty()) {
    // Without its backup the existing file must not be replaced: the file loop ends here
    // as after a failed transfer, and the error is left for the run to report.
    const int error = dos.error->ErrorNumber();
    bool abortFlag = false;
    MessageBox(services_.dialogs, ErrorText(error) + " - " + destinationName, abortFlag);
    return false;
  }
  if (onBackup) onBackup(destinationName, backup);
  log.EndRunIfAbandoned(log.LogBackupCreated());
  return true;
}

void ExistingDestination::ShowState(PanelState state) {
  services_.panel.ShowState(state);
  services_.dialogs.console->terminal->Flush(false);
}

}  // namespace merlox
