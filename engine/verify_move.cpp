#include "engine/verify_move.h"

#include <cerrno>
#include <memory>
#include <utility>

#include "dialogs/end_run.h"
#include "dos/file_changes.h"
#include "dos/file_handles.h"
#include "dos/file_queries.h"
#include "screen/long_step.h"

namespace merlox {
namespace {

bool ReadChunk(Dos& dos, int handle, char* block, size_t chunk) {
  ReadBytes(dos, handle, block, chunk);
  return !dos.error->ErrorFlag();
}

void Show(CopyServices& services, PanelState state) {
  services.panel.ShowState(state);
  services.dialogs.console->terminal->Flush(false);
}

// The box of a failed verification with stopOnVerifyFail, then the end of the run. `about`
// is the copy's path where `name` is not (a line on standard error without a terminal).
[[noreturn]] void EndWithFailsVerify(CopyServices& services, const std::string& name,
                                     const std::string& about = "") {
  bool abortFlag = false;
  MessageBox(services.dialogs, name + " fails verify!", abortFlag, about);
  EndRun();
}

// The line a copy that failed its comparison leaves at the end of the run (no box tells
// it, and the panel's "{  Failed! }" goes with the next file). With stopOnVerifyFail the
// box that ends the run tells it instead.
void ReportVerifyFailed(CopyServices& services, const std::string& destination) {
  if (services.options.stopOnVerifyFail) return;
  ReportNotDone(services.dialogs, "Verification failed! - " + destination);
}

// A move's source that stays for the error now in the error state.
void ReportSourceKept(CopyServices& services, const std::string& source) {
  ReportNotDone(services.dialogs, "Source kept, not deleted - " +
                                      ErrorText(services.dos.error->ErrorNumber()) + " - " +
                                      source);
}

// A move's copy that did not pass: the source stays.
void MoveNotVerified(CopyServices& services, const std::string& destination,
                     bool& verifyResult) {
  verifyResult = false;
  MarkNotDone(services.dialogs);
  if (services.options.stopOnVerifyFail) EndWithFailsVerify(services, destination);
  Show(services, PanelState::kFailed);
}

// What became of a move's source.
enum class SourceFate { kDeleted, kKept, kChanged, kNotFlushed };

// Deletes the source whose copy is on the device; with `copied` (its status when its copy
// began), only while it is that file, unchanged.
SourceFate Delete(Dos& dos, const std::string& source, const host::FileStat* copied) {
  if (copied == nullptr) {
    DeleteFile(dos, source);
    return dos.error->ErrorFlag() ? SourceFate::kKept : SourceFate::kDeleted;
  }
  if (DeleteUnchangedFile(dos, source, *copied)) return SourceFate::kDeleted;
  return dos.error->ErrorFlag() ? SourceFate::kKept : SourceFate::kChanged;
}

// Deletes the source once its copy is on the device; with `copied`, only while it is the
// file that was copied, unchanged.
SourceFate FlushAndDelete(Dos& dos, const std::string& source, const std::string& destination,
                          const CopiedSource* copied) {
  FlushFile(dos, destination);
  if (dos.error->ErrorFlag()) return SourceFate::kNotFlushed;
  return Delete(dos, source, copied != nullptr && copied->open() ? &copied->stat() : nullptr);
}

// The line a source kept leaves at the end of the run; the error state is clear after it.
void ReportFate(CopyServices& services, const std::string& source, SourceFate fate) {
  if (fate == SourceFate::kKept || fate == SourceFate::kNotFlushed) {
    ReportSourceKept(services, source);
  }
  services.dos.error->SetErrorNumber(0);
}

// FlushAndDelete for the move, with ReportFate.
SourceFate DeleteSource(CopyServices& services, const std::string& source,
                        const std::string& destination, const CopiedSource* copied) {
  ShowBeforeLongStep(*services.dialogs.console);
  const SourceFate fate = FlushAndDelete(services.dos, source, destination, copied);
  ReportFate(services, source, fate);
  return fate;
}

// A source that changed after its copy began stays, and the log and the end of the run
// say so.
void SourceChanged(CopyServices& services, const std::string& source) {
  ReportNotDone(services.dialogs, "Source changed, not deleted - " + source);
  services.log.EndRunIfAbandoned(services.log.LogSourceChanged());
}

// What the log says of a source gone or changed.
void LogFate(CopyServices& services, const std::string& source, SourceFate fate, bool quick) {
  if (fate == SourceFate::kDeleted && !quick) {
    services.log.EndRunIfAbandoned(services.log.LogSourceDeleted(source));
  } else if (fate == SourceFate::kChanged) {
    SourceChanged(services, source);
  }
}

// The deletion of a move whose copy is there and passed, now or in its group.
void DeleteMoved(CopyServices& services, MoveGroup* group, const std::string& source,
                 const std::string& destination, const CopiedSource* copied, bool quick,
                 bool& verifyResult) {
  if (group != nullptr && group->Takes()) {
    PendingDeletion pending{source, quick, false, {}};
    if (copied != nullptr && copied->open()) {
      pending.checked = true;
      pending.copied = copied->stat();
    }
    group->Defer(std::move(pending), copied != nullptr ? copied->stat().size : 0);
    return;
  }
  const SourceFate fate = DeleteSource(services, source, destination, copied);
  if (fate == SourceFate::kNotFlushed && !quick) {
    MoveNotVerified(services, destination, verifyResult);
    return;
  }
  LogFate(services, source, fate, quick);
}

// Compares the open `first` file, from its start up to `firstLength` bytes (-1: its
// length now), with the copy `second`, which is opened here and closed after. The first
// file stays open: it is its caller's.
bool CompareWithOpen(Dos& dos, int firstHandle, int64_t firstLength, const std::string& second,
                     int& failedSide, const ProgressHook& progress, bool readBack) {
  failedSide = kNoSide;
  int secondHandle = -1;
  OpenFileForReading(dos, second, secondHandle);
  if (dos.error->ErrorFlag()) {
    failedSide = kSecondSide;
    return false;
  }
  auto fail = [&](int side) {
    failedSide = side;
    KeptError kept(*dos.error);
    CloseFile(dos, secondHandle);
    return false;
  };
  // The copy is read as the device holds it: what the cache kept of the transfer would
  // hide a write that never reached the medium.
  if (!readBack) {
    DropCachedPages(dos, secondHandle);
    if (dos.error->ErrorFlag()) return fail(kSecondSide);
  }

  if (firstLength < 0) firstLength = FileLength(dos, firstHandle);
  else if (!RewindFile(dos, firstHandle)) firstLength = -1;
  const int64_t secondLength = FileLength(dos, secondHandle);
  // Neither could be measured: a failure of the second query, as in a failed read.
  if (firstLength < 0 && secondLength < 0) return fail(kSecondSide);
  if (firstLength != secondLength || firstLength == 0) {
    CloseFile(dos, secondHandle);
    dos.error->SetErrorNumber(0);
    return firstLength == secondLength;
  }

  const uint64_t length = static_cast<uint64_t>(firstLength);
  const size_t block = length < kCompareBlock ? static_cast<size_t>(length) : kCompareBlock;
  // Left uninitialised: every byte compared was read first, and a small file's blocks
  // cost nothing to set up.
  std::unique_ptr<char[]> firstBlock(new char[block]);
  std::unique_ptr<char[]> secondBlock(new char[block]);
  bool same = true;
  for (uint64_t remaining = length; remaining > 0;) {
    const size_t chunk = remaining <= block ? static_cast<size_t>(remaining) : block;
    if (!ReadChunk(dos, firstHandle, firstBlock.get(), chunk)) return fail(kFirstSide);
    if (!ReadChunk(dos, secondHandle, secondBlock.get(), chunk)) return fail(kSecondSide);
    if (!CompareBytes(firstBlock.get(), secondBlock.get(), chunk)) {
      same = false;
      break;
    }
    remaining -= chunk;
    if (progress) progress(length - remaining, length);
  }
  CloseFile(dos, secondHandle);
  dos.error->SetErrorNumber(0);
  return same;
}

}  // namespace

bool CompareFiles(Dos& dos, const std::string& first, const std::string& second,
                  int& failedSide, const ProgressHook& progress) {
  failedSide = kNoSide;
  int firstHandle = -1;
  OpenFileForReading(dos, first, firstHandle);
  if (dos.error->ErrorFlag()) {
    failedSide = kFirstSide;
    return false;
  }
  const bool same = CompareWithOpen(dos, firstHandle, -1, second, failedSide, progress, false);
  KeptError kept(*dos.error);
  CloseFile(dos, firstHandle);
  return same;
}

bool CompareWithSource(Dos& dos, const CopiedSource& source, const std::string& copy,
                       int& failedSide, const ProgressHook& progress, bool readBack) {
  return CompareWithOpen(dos, source.handle(), static_cast<int64_t>(source.stat().size), copy,
                         failedSide, progress, readBack);
}

bool VerifyCopy(CopyServices& services, const std::string& source,
                const std::string& destination, const ProgressHook& progress,
                const CopyWatch* copy) {
  Dos& dos = services.dos;
  int failedSide = kNoSide;
  ShowBeforeLongStep(*services.dialogs.console);
  const bool same = copy != nullptr && copy->source.open()
                        ? CompareWithSource(dos, copy->source, destination, failedSide, progress,
                                            copy->readBack)
                        : CompareFiles(dos, source, destination, failedSide, progress);
  if (same) {
    services.log.EndRunIfAbandoned(services.log.LogVerifyPassed());
    return true;
  }
  if (dos.error->ErrorFlag()) {
    // The box shows no Esc offer, yet Esc still ends the run.
    bool abortFlag = false;
    const std::string& path = failedSide == kFirstSide ? source : destination;
    MessageBox(services.dialogs, ErrorText(dos.error->ErrorNumber()) + " error reading " + path,
               abortFlag);
    if (abortFlag) {
      // The log still ends with its total, so that it tells how far the run got.
      if (services.outcome != nullptr) {
        services.log.LogSummary(services.outcome->filesCopied, services.outcome->notFiles);
      }
      EndRun();
    }
    return false;
  }
  services.log.EndRunIfAbandoned(services.log.LogVerifyFailed());
  if (services.options.stopOnVerifyFail) {
    services.log.EndRunIfAbandoned(services.log.LogProcessAborted());
  }
  return false;
}

void VerifyTransfer(CopyServices& services, const std::string& displayName,
                    const std::string& source, const std::string& destination,
                    bool& verifyResult, const ProgressHook& progress,
                    const CopyWatch* copy) {
  Show(services, PanelState::kVerifying);
  verifyResult = VerifyCopy(services, source, destination, progress, copy);
  if (verifyResult) return;
  // A file that could not be read had its box; copies that differ have none.
  if (services.dos.error->ErrorFlag()) {
    MarkNotDone(services.dialogs);
  } else {
    ReportVerifyFailed(services, destination);
  }
  if (services.options.stopOnVerifyFail) {
    EndWithFailsVerify(services, displayName, destination);
  }
  Show(services, PanelState::kFailed);
}

void FinishMove(CopyServices& services, const std::string& source,
                const std::string& destination, bool& verifyResult,
                const ProgressHook& progress, const CopyWatch* copy, MoveGroup* group) {
  const CopiedSource* copied = copy != nullptr ? &copy->source : nullptr;
  Dos& dos = services.dos;
  const OptionSettings& options = services.options;
  // A failed verification of the run keeps the source whichever move was asked for.
  if (!verifyResult) return;
  const bool moving = options.moveFiles || options.quickMove;
  const bool copyThere = moving && NamedFileExists(dos, destination);
  if (moving && !copyThere && dos.error->ErrorFlag()) {
    // The copy cannot be examined: its source stays, and the run says it was not done.
    ReportSourceKept(services, source);
    dos.error->SetErrorNumber(0);
    return;
  }
  if (options.moveFiles && copyThere) {
    if (!options.verifyCopies) {
      Show(services, PanelState::kVerifying);
      verifyResult = VerifyCopy(services, source, destination, progress, copy);
      if (!verifyResult) {
        if (!dos.error->ErrorFlag()) ReportVerifyFailed(services, destination);
        MoveNotVerified(services, destination, verifyResult);
        dos.error->SetErrorNumber(0);
        return;
      }
    }
    DeleteMoved(services, group, source, destination, copied, false, verifyResult);
  } else if (options.quickMove && copyThere) {
    DeleteMoved(services, group, source, destination, copied, true, verifyResult);
  }
  dos.error->SetErrorNumber(0);
}

void FinishPendingDeletion(CopyServices& services, const PendingDeletion& pending,
                           bool onDevice) {
  Dos& dos = services.dos;
  SourceFate fate = SourceFate::kNotFlushed;
  if (onDevice) {
    fate = Delete(dos, pending.source, pending.checked ? &pending.copied : nullptr);
  } else {
    // The group's flush was refused: the error a flush of the copy alone would give.
    dos.error->SetErrorNumber(ErrorNumberOf(host::TranslateErrno(EIO, host::Request::kWrite)));
  }
  ReportFate(services, pending.source, fate);
  LogFate(services, pending.source, fate, pending.quick);
}

}  // namespace merlox
