#include "engine/copy_runner.h"

#include "dialogs/end_run.h"
#include "screen/sound.h"

namespace merlox {
namespace {

constexpr int kCompletionTune = 9;

}  // namespace

std::string NotCopiedText(int64_t files) {
  return std::to_string(files) + " files could not be copied - listed after the run";
}

void CopyRunner::SkipWithError(int errorNumber, LogSkipEvent logSkip, const std::string& path,
                               const FileRequests::Ended&) {
  panel_.ShowState(PanelState::kSkipping);
  const std::string errorText = ErrorText(errorNumber);
  ReportSkip((services_.log.*logSkip)(errorText), errorText + " - " + path);
}

void CopyRunner::SkipWithReason(const std::string& reason, const std::string& path,
                                const FileRequests::Ended&) {
  panel_.ShowState(PanelState::kSkipping);
  ReportSkip(services_.log.LogSkipReason(reason), reason + " - " + path);
}

void CopyRunner::ReportSkip(bool abandoned, const std::string& boxText) {
  services_.log.EndFileEventIfAbandoned(abandoned);
  MarkNotDone(services_.dialogs);
  // Stop mode stops at the first error, with its box. The skipped file is done with: an
  // ending signal held meanwhile need not wait for the box's key.
  if (services_.options.stopOnError) {
    heldFile_.reset();
    bool abortFlag = false;
    MessageBox(services_.dialogs, boxText, abortFlag);
    EndRun();
  }
  // Otherwise the file costs no key: a run of many names that the medium refuses, or an
  // unattended one, goes on; the file is counted and told in the list after the run.
  ++outcome_.notCopied;
  ++outcome_.failedWithoutBox;
  TellLine(services_.dialogs, boxText);
}

void CopyRunner::TakeOutOfBytesUsed(const FileAtHand& file) {
  disk_.bytesUsed -= file.entry.size;
  panel_.ShowDiskFigures(disk_.diskNumber, number_, disk_.bytesUsed, disk_.freeSpace);
}

void CopyRunner::SkipOwnFailure(const FileAtHand& file, const TransferResult& result) {
  const int errorNumber = dos_.error->ErrorNumber();
  dos_.error->SetErrorNumber(0);
  TakeOutOfBytesUsed(file);
  panel_.ShowState(PanelState::kSkipping);
  if (result.stage == kStageTooLarge) {
    ReportSkip(services_.log.LogSkipReason(kSkipFileSystemLimitText),
               std::string(kSkipFileSystemLimitText) + " - " + file.destination);
    return;
  }
  const std::string errorText = ErrorText(errorNumber);
  const std::string& path = SourceFailure(result.stage) ? file.source : file.destination;
  ReportSkip(services_.log.LogSkipFailed(errorText), errorText + " - " + path);
}

void CopyRunner::NameTransferFailure(const FileAtHand& file, const TransferResult& result) {
  // A missing directory is named as the directory, as is a destination directory whose
  // path no longer leads to the one held for its disk; anything else as the file.
  const bool sourceSide = SourceFailure(result.stage);
  const int error = dos_.error->ErrorNumber();
  if (error == kErrorPathNotFound || (error == kErrorDriveNotReady && !sourceSide)) {
    outcome_.errorPath = (sourceSide ? listing_.sourceDir : destinationDir_) + RelativeDir();
  } else {
    outcome_.errorPath = sourceSide ? file.source : file.destination;
  }
}

void CopyRunner::NoteStop(int64_t filesDone, const std::string& source) {
  std::string line = "Run stopped before the first file";
  if (filesDone > 0) {
    line = "Run stopped after file " + std::to_string(filesDone) + " of " +
           std::to_string(listing_.filesFound) + ", " + source;
  }
  services_.dialogs.console->terminal->SetStopLine(line);
}

void CopyRunner::Complete(bool wentThroughEveryFile) {
  // Steps that ran after the last transfer (a failed space query, say) leave nothing
  // behind: only a transfer that ended the loop reaches the caller.
  if (wentThroughEveryFile) dos_.error->SetErrorNumber(0);
  // The run's place says nothing more: what follows is the end's box and flush.
  runPlace_.End();
  // The failures that had no box of their own have been told line by line; at a terminal
  // one key for them, before the completion, with every file not copied counted. A file
  // larger than the disk alone is a skip by the rules, told by its line as ever.
  if (outcome_.failedWithoutBox > 0) {
    DisplayBox(services_.dialogs, NotCopiedText(outcome_.notCopied));
  }
  // The checksum list claims only copies that are on the device.
  const int listError = writeOut_.AtCompletion() ? checksums_.Write() : 0;
  panel_.ShowCompleted();
  PlayTune(*services_.dialogs.console, kCompletionTune);
  const bool abandoned = services_.log.LogSummary(outcome_.filesCopied, outcome_.notFiles);
  writeOut_.ReportAfterSummary();
  if (listError != 0) checksums_.Report(listError);
  services_.log.EndRunIfAbandoned(abandoned);
  // Not files to the program, so the status stays; still, the user hears of them.
  if (outcome_.notFiles > 0) {
    services_.dialogs.console->terminal->ReportAtEnd(NotFilesLine(outcome_.notFiles));
  }
}

void CopyRunner::EndEarly() {
  try {
    moves_.End();
  } catch (const EndOfRun&) {
    // The log failed while the group ended: the sources not yet deleted stay.
  }
  if (inFlight_) inFlight_->DiscardAll(0);
  if (!writeOut_.AtEarlyEnd()) return;
  try {
    checksums_.WriteOrReport();
  } catch (const EndOfRun&) {
    // The log failed while the list was reported: the run ends as it does anyway.
  }
}

}  // namespace merlox
