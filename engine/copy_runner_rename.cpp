#include "engine/copy_runner.h"

#include "dos/file_queries.h"
#include "dos/rename_move.h"
#include "dos/tree_removal.h"
#include "engine/verify_move.h"
#include "screen/long_step.h"

namespace merlox {

FileDecision CopyRunner::MoveByRenaming(FileAtHand& file, FileRequests& requests) {
  panel_.ShowActionState(actionWord_);
  UpdateScreen();
  bool nameTested = !NameTestedByRename(file);
  const size_t treeLevels = TreeLevels(RelativeDir());
  const auto rename = [&] {
    // The caller holds back an ending signal from here on: it ends the run after this file.
    NoteStop(number_, previousSource_);
    return MoveByRename(dos_, file.source, file.destination, treeLevels,
                        services_.options.overwriteExisting);
  };
  RenameMove moved = rename();
  for (int again = 0; moved == RenameMove::kNameTaken && again < kAppearedNameRetries;
       ++again) {
    heldFile_.reset();
    if (!nameTested && WrittenByThisRun(dos_, file.destination)) {
      return SkipWrittenThisRun(file, requests);
    }
    nameTested = true;
    requests.End();
    const FileDecision decision = TestAppearedName(file);
    if (decision != FileDecision::kCopy) return decision;
    heldFile_.emplace();
    moved = rename();
  }
  if (moved == RenameMove::kMoved) {
    FinishRenamed(file);
    return FileDecision::kDone;
  }
  return CopyInstead(file, requests, nameTested);
}

FileDecision CopyRunner::CopyInstead(FileAtHand& file, FileRequests& requests, bool nameTested) {
  // What a copy is tested for and a rename is not, in a copy's order: a file this run wrote
  // under the name, the room the copy needs, and an existing destination with its backup.
  // A box may come meanwhile: an ending signal need not wait for its key.
  file.byRename = false;
  heldFile_.reset();
  if (!nameTested && WrittenByThisRun(dos_, file.destination)) {
    return SkipWrittenThisRun(file, requests);
  }
  disk_.bytesUsed -= file.entry.size;
  MeasureFreeSpaceFor(file);
  if (!PassesSpaceTests(file, requests)) return FileDecision::kSkip;
  disk_.bytesUsed += file.entry.size;
  panel_.ShowDiskFigures(disk_.diskNumber, number_, disk_.bytesUsed, disk_.freeSpace);
  if (!nameTested && !KeepExistingDestination(file, requests)) {
    outcome_.errorPath = file.destination;
    return FileDecision::kEndLoop;
  }
  heldFile_.emplace();
  return FileDecision::kCopy;
}

FileDecision CopyRunner::SkipWrittenThisRun(const FileAtHand& file, FileRequests& requests) {
  TakeOutOfBytesUsed(file);
  SkipWithError(kErrorFileExists, &CopyLog::LogSkipWrittenThisRun, file.destination,
                requests.End());
  return FileDecision::kSkip;
}

void CopyRunner::FinishRenamed(const FileAtHand& file) {
  // Whatever the name held before, no digest stands for it but the one of this file.
  checksums_.Replaced(RelativeDir(), file.entry.hostName);
  if (checksums_.on()) RecordRenamedDigest(file);
  if (moves_.Takes()) {
    moves_.TakeRename();
  } else {
    FlushRename(dos_, file.source, file.destination);
    if (dos_.error->ErrorFlag()) {
      // The file stands under its new name all the same; the log claims no more than the
      // device holds.
      dos_.error->SetErrorNumber(0);
      ReportNotDone(services_.dialogs, "Device fault - " + file.destination);
      services_.log.EndRunIfAbandoned(services_.log.LogGroupWriteOutFailed());
      ++outcome_.filesCopied;
      return;
    }
  }
  services_.log.EndRunIfAbandoned(services_.log.LogMovedByRename());
  ++outcome_.filesCopied;
}

void CopyRunner::RecordRenamedDigest(const FileAtHand& file) {
  // A file that took its new name was never copied: its bytes are read back from the
  // device as a copy's are, and their digest goes into the list.
  ShowBeforeLongStep(*services_.dialogs.console);
  host::Sha256Digest digest{};
  const bool read = DigestFromDevice(dos_, file.destination, progress_.Pass(), &digest);
  progress_.Clear();
  if (read) {
    checksums_.Record(RelativeDir(), file.entry.hostName, digest);
    return;
  }
  // The file stands under its new name all the same; the list vouches for nothing of it.
  const std::string line =
      ErrorText(dos_.error->ErrorNumber()) + " error reading " + file.destination;
  dos_.error->SetErrorNumber(0);
  ReportNotDone(services_.dialogs, line);
}

void CopyRunner::RemoveEmptiedDirectories() {
  if (!Moving() || !services_.options.includeSubdirectories) return;
  merlox::RemoveEmptiedDirectories(dos_, listing_.sourceDir, listing_.tree);
}

}  // namespace merlox
