#include "engine/copy_runner.h"

#include "dialogs/end_run.h"
#include "dos/file_queries.h"

namespace merlox {

ListedSkip SkipByListing(const DirectoryRecord& entry, const AttributeRule& rule,
                         const OptionSettings& options, const std::string& relativeDir) {
  if (options.checksums && NamesChecksumList(relativeDir, entry.hostName)) {
    return ListedSkip::kChecksumList;
  }
  if (entry.nameHoldsBackslash) return ListedSkip::kBackslashInName;
  if (entry.statusError != 0) return ListedSkip::kUnexamined;
  if (rule.excluded && !options.includeAllFiles) return ListedSkip::kAttribute;
  return ListedSkip::kNone;
}

FileDecision CopyRunner::TestFile(const FileAtHand& file, FileRequests& requests) {
  if (!PassesSourceTests(file, requests)) return FileDecision::kSkip;
  if (!PassesDestinationTests(file, requests)) return FileDecision::kSkip;
  if (!NameTestedByRename(file) && !KeepExistingDestination(file, requests)) {
    outcome_.errorPath = file.destination;
    return FileDecision::kEndLoop;
  }
  if (!destinations_.Prepare(dir_)) {
    outcome_.errorPath = destinationDir_ + RelativeDir();
    return FileDecision::kEndLoop;
  }
  return FileDecision::kCopy;
}

bool CopyRunner::PassesSourceTests(const FileAtHand& file, FileRequests& requests) {
  const ListedSkip skip = SkipByListing(file.entry, file.rule, services_.options, RelativeDir());
  if (skip == ListedSkip::kNone) return true;
  LogStart(file);
  switch (skip) {
    case ListedSkip::kNone:
      return true;
    case ListedSkip::kChecksumList:
      // The run writes its own list there (a list brought from another disk is not copied
      // over it): a skip by the rules of the run, no failure.
      panel_.ShowState(PanelState::kSkipping);
      services_.log.EndFileEventIfAbandoned(services_.log.LogSkipReason(kSkipChecksumListText));
      return false;
    case ListedSkip::kBackslashInName:
      // No DOS path names a file whose name holds a "\": it is reported, never copied.
      SkipWithReason(kSkipBackslashText, file.source, requests.End());
      return false;
    case ListedSkip::kUnexamined:
      // A listed file whose status could not be read is reported with its error.
      SkipWithError(file.entry.statusError, &CopyLog::LogSkipUnexamined, file.source,
                    requests.End());
      return false;
    case ListedSkip::kAttribute:
      panel_.ShowState(PanelState::kSkipping);
      services_.log.EndFileEventIfAbandoned(
          services_.log.LogSkipAttribute(file.rule.attrText));
      return false;
  }
  return false;
}

bool CopyRunner::PassesDestinationTests(const FileAtHand& file, FileRequests& requests) {
  // On a destination that folds case, a source that differs from an earlier one only in
  // case names the file the run wrote: it is not copied and its source is kept.
  if (!NameTestedByRename(file) && WrittenByThisRun(dos_, file.destination)) {
    LogStart(file);
    SkipWithError(kErrorFileExists, &CopyLog::LogSkipWrittenThisRun, file.destination,
                  requests.End());
    return false;
  }
  MeasureFreeSpaceFor(file);
  // The start line comes once the space test has decided: a fresh disk's line before it.
  if (existing_.SkipsForUpdate(file.entry, file.destination)) {
    LogStart(file);
    existing_.ReportUpdateSkip();
    return false;
  }
  if (!file.byRename && !PassesSpaceTests(file, requests)) return false;
  LogStart(file);
  disk_.bytesUsed += file.entry.size;
  panel_.ShowDiskFigures(disk_.diskNumber, number_, disk_.bytesUsed, disk_.freeSpace);
  return true;
}

uint64_t CopyRunner::RoomNeeded(const FileAtHand& file) const {
  // With checksums a disk holds its list too: a file fits where it and the list do.
  return file.entry.size + checksums_.RoomWith(RelativeDir(), file.entry.hostName);
}

void CopyRunner::MeasureFreeSpaceFor(const FileAtHand& file) {
  // A rename takes no room: for it the free space is measured only to be shown, once.
  freeMeasuredForFile_ =
      file.byRename ? !disk_.measured : MeasureAgainFor(disk_, RoomNeeded(file));
  if (freeMeasuredForFile_) MeasureFreeSpace();
}

bool CopyRunner::PassesSpaceTests(const FileAtHand& file, FileRequests& requests) {
  if (file.entry.size + checksums_.RoomAlone(RelativeDir(), file.entry.hostName) >
      disk_.capacity) {
    LogStart(file);
    return PassesCapacityTest(file, requests.End());
  }
  if (RoomNeeded(file) > disk_.freeSpace) MakeRoom(file, requests.End());
  return true;
}

void CopyRunner::MeasureFreeSpace() {
  // The copies in flight take room that a run one file at a time would still have: the
  // space is measured with none in flight, and kept from there on as the files take it.
  inFlight_->DiscardAll(number_);
  NoteMeasured(disk_, DiskFree(dos_, destinationDir_));
}

bool CopyRunner::FullOnKeptFigure(const TransferResult& result) const {
  return result.failed && !freeMeasuredForFile_ && result.stage == kStageSourceOpened &&
         dos_.error->ErrorNumber() == kErrorDiskFull;
}

void CopyRunner::DecideAgainAfterFullMedium(const FileAtHand& file, TransferResult& result) {
  // The kept figure is what the files since the last measurement left of it; the medium
  // also holds what others wrote since, and what its file system spends beside the files.
  // The file is decided as one at a time decides it on a figure measured for it, and
  // copied again where that figure still takes it. An ending signal acts at its box as at
  // a box of the file's tests.
  progress_.Clear();
  heldFile_.reset();
  dos_.error->SetErrorNumber(0);
  disk_.bytesUsed -= file.entry.size;
  FileRequests requests(dos_);
  MeasureFreeSpace();
  freeMeasuredForFile_ = true;
  if (RoomNeeded(file) > disk_.freeSpace) MakeRoom(file, requests.End());
  disk_.bytesUsed += file.entry.size;
  panel_.ShowDiskFigures(disk_.diskNumber, number_, disk_.bytesUsed, disk_.freeSpace);
  heldFile_.emplace();
  result = Transfer(file);
}

bool CopyRunner::PassesCapacityTest(const FileAtHand& file, const FileRequests::Ended&) {
  if (services_.options.stopOnError) {
    bool abortFlag = false;
    MessageBox(services_.dialogs,
               file.entry.hostName + " is larger than total space on destination", abortFlag);
    services_.log.LogAbortTooLarge();
    EndRun();
  }
  // No box tells of it: the line at the end of the run does.
  ++outcome_.notCopied;
  ReportNotDone(services_.dialogs, std::string(kSkipTooLargeText) + " - " + file.source);
  panel_.ShowState(PanelState::kSkipping);
  services_.log.EndFileEventIfAbandoned(services_.log.LogSkipTooLarge());
  return false;
}

void CopyRunner::MakeRoom(const FileAtHand& file, const FileRequests::Ended& ended) {
  // The moves before it are done with before the disk is written out or changed.
  moves_.End();
  // The box stands beside the figure that decided: the free space measured for this file.
  panel_.ShowFreeSpace(disk_.freeSpace);
  if (disk_.floppy) {
    AskForFreshDisk(file, ended);
    return;
  }
  LogStart(file);
  bool abortFlag = false;
  MessageBox(services_.dialogs,
             file.entry.hostName + " is larger than available space on destination",
             abortFlag);
  services_.log.LogAbortDiskFull();
  EndRun();
}

void CopyRunner::AskForFreshDisk(const FileAtHand& file, const FileRequests::Ended&) {
  // The directories made on this disk are done with: the next file's are made on the
  // fresh one.
  destinations_.Finish();
  // A failure here ends the run at this file, whose start line comes first.
  if (!writeOut_.BeforeDiskChange([&] { LogStart(file); })) EndRun();
  // The full disk's checksum list goes onto it with its copies.
  if (const int err = checksums_.Write(); err != 0) {
    LogStart(file);
    checksums_.Report(err);
    EndRun();
  }
  checksums_.EndDisk();
  // The full disk may be pulled the moment the box shows; nothing of the run holds it
  // then, so that it can be unmounted.
  dos_.drives->held().LetGoAll();
  diskDir_.clear();
  do {
    bool abortFlag = true;
    MessageBox(services_.dialogs, "Disk full - Please insert new disk", abortFlag,
               destinationDir_);
    if (abortFlag) {
      LogStart(file);
      services_.log.LogAbortDiskFull();
      EndRun();
    }
    BeginDisk(dos_, destinationDir_);
    NoteMeasured(disk_, DiskFree(dos_, destinationDir_));
    panel_.ShowFreeSpace(disk_.freeSpace);
  } while (!FitsFreshDisk(file));
  checksums_.WithdrawAhead(listing_.tree);
  ++disk_.diskNumber;
  // Nothing the run wrote is on the fresh disk, whatever its inode numbers.
  dos_.memory.ForgetWritten();
  // Which disk holds the files from here on, before the first of them.
  services_.log.EndFileEventIfAbandoned(services_.log.LogContinuedOnDisk(disk_.diskNumber));
}

bool CopyRunner::FitsFreshDisk(const FileAtHand& file) {
  if (file.entry.size > disk_.freeSpace || !TakeFreshDisk()) return false;
  // The fresh disk's own list is known once its directory is held.
  if (file.entry.size + checksums_.RoomWith(RelativeDir(), file.entry.hostName) <=
      disk_.freeSpace) {
    return true;
  }
  checksums_.EndDisk();
  dos_.drives->held().LetGoAll();
  diskDir_.clear();
  return false;
}

bool CopyRunner::TakeFreshDisk() {
  const Medium now = MediumOf(dos_, destinationDir_);
  if (medium_.own && !now.own) return false;
  medium_ = now;
  HoldDestination();
  return true;
}

bool CopyRunner::KeepExistingDestination(const FileAtHand& file, FileRequests& requests) {
  // A free name needs nothing. One that is taken, or that cannot be examined, is asked
  // about in a box or backed up.
  if (!NamedFileExists(dos_, file.destination) && !dos_.error->ErrorFlag()) return true;
  requests.End();
  return existing_.HandleExistingDestination(file.destination);
}

FileDecision CopyRunner::TestAppearedName(const FileAtHand& file) {
  dos_.error->SetErrorNumber(0);
  if (!existing_.PassesUpdateTest(file.entry, file.destination)) {
    TakeOutOfBytesUsed(file);
    return FileDecision::kSkip;
  }
  if (!existing_.HandleExistingDestination(file.destination)) {
    outcome_.errorPath = file.destination;
    return FileDecision::kEndLoop;
  }
  return FileDecision::kCopy;
}

}  // namespace merlox
