#include "engine/copy_runner.h"

#include "dos/rename_move.h"
#include "dos/tree_removal.h"

namespace merlox {

FileDecision CopyRunner::MoveByRenaming(FileAtHand& file, FileRequests& requests) {
  panel_.ShowActionState(actionWord_);
  UpdateScreen();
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
    requests.End();
    heldFile_.reset();
    const FileDecision decision = TestAppearedName(file);
    if (decision != FileDecision::kCopy) return decision;
    heldFile_.emplace();
    moved = rename();
  }
  if (moved == RenameMove::kMoved) {
    FinishRenamed(file);
    return FileDecision::kDone;
  }
  // The copy takes the file after all, with the room it needs tested first.
  file.byRename = false;
  disk_.bytesUsed -= file.entry.size;
  MeasureFreeSpaceFor(file);
  if (!PassesSpaceTests(file, requests)) return FileDecision::kSkip;
  disk_.bytesUsed += file.entry.size;
  panel_.ShowDiskFigures(disk_.diskNumber, number_, disk_.bytesUsed, disk_.freeSpace);
  return FileDecision::kCopy;
}

void CopyRunner::FinishRenamed(const FileAtHand& file) {
  if (moves_.Takes()) {
    moves_.Take(0);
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

void CopyRunner::RemoveEmptiedDirectories() {
  if (!Moving() || !services_.options.includeSubdirectories) return;
  merlox::RemoveEmptiedDirectories(dos_, listing_.sourceDir, listing_.tree);
}

}  // namespace merlox
