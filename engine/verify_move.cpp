#include "engine/verify_move.h"

#include <cerrno>
#include <functional>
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
enum class SourceFate { kDeleted, kKept, kChanged, kNotFlushed, kCopyChanged };

// Deletes the source of `pending` whose copy is on the device: only while the copy's
// name still stands for the copy the run named (where that is known), and, where the
// source's status when its copy began is known, only while the source is that file,
// unchanged. `*keptAs` tells where a source that stays under a hidden name is.
SourceFate Delete(Dos& dos, const PendingDeletion& pending, std::string* keptAs) {
  const bool copyKnown = pending.copy.device != 0;
  const auto copyHolds = [&] { return StillTheCopy(dos, pending.destination, pending.copy); };
  if (copyKnown && !copyHolds()) return SourceFate::kCopyChanged;
  if (!pending.checked) {
    DeleteFile(dos, pending.source);
    return dos.error->ErrorFlag() ? SourceFate::kKept : SourceFate::kDeleted;
  }
  // The copy is asked once more right before the source goes, set aside by then.
  bool copyChanged = false;
  if (DeleteUnchangedFile(dos, pending.source, pending.copied, keptAs,
                          copyKnown ? std::function<bool()>(copyHolds) : nullptr,
                          &copyChanged)) {
    return SourceFate::kDeleted;
  }
  if (copyChanged) return SourceFate::kCopyChanged;
  return dos.error->ErrorFlag() ? SourceFate::kKept : SourceFate::kChanged;
}

// The line a source kept leaves at the end of the run (naming it where it stays); the
// error state is clear after it.
void ReportFate(CopyServices& services, const std::string& source, const std::string& keptAs,
                SourceFate fate) {
  if (fate == SourceFate::kKept || fate == SourceFate::kNotFlushed) {
    ReportSourceKept(services, keptAs.empty() ? source : keptAs);
  }
  services.dos.error->SetErrorNumber(0);
}

// Flushes the copy, unless its verification has just done so (`flushed`), and deletes
// the source, with ReportFate.
SourceFate DeleteSource(CopyServices& services, const PendingDeletion& pending, bool flushed,
                        std::string* keptAs) {
  ShowBeforeLongStep(*services.dialogs.console);
  Dos& dos = services.dos;
  if (!flushed) FlushFile(dos, pending.destination);
  const SourceFate fate =
      dos.error->ErrorFlag() ? SourceFate::kNotFlushed : Delete(dos, pending, keptAs);
  ReportFate(services, pending.source, *keptAs, fate);
  return fate;
}

// What the log and the end of the run say of a source gone, changed or kept for its
// copy.
void LogFate(CopyServices& services, const PendingDeletion& pending, const std::string& keptAs,
             SourceFate fate) {
  const std::string& where = keptAs.empty() ? pending.source : keptAs;
  if (fate == SourceFate::kDeleted && !pending.quick) {
    services.log.EndRunIfAbandoned(services.log.LogSourceDeleted(pending.source));
  } else if (fate == SourceFate::kChanged) {
    ReportNotDone(services.dialogs, "Source changed, not deleted - " + where);
    services.log.EndRunIfAbandoned(services.log.LogSourceChanged());
  } else if (fate == SourceFate::kCopyChanged) {
    // Another program wrote the copy's name since it was named: what the run copied may
    // exist nowhere else now.
    ReportNotDone(services.dialogs, "Copy changed, source kept - " + pending.destination);
    services.log.EndRunIfAbandoned(services.log.LogCopyChanged(pending.destination));
  }
}

// The deletion of a move whose copy is there and passed, now or in its group;
// `flushed` when its verification has just flushed it.
void DeleteMoved(CopyServices& services, MoveGroup* group, const std::string& source,
                 const std::string& destination, const CopyWatch* copy, bool quick,
                 bool flushed, bool& verifyResult) {
  PendingDeletion pending{source, quick, false, {}, destination, {}};
  if (copy != nullptr) {
    if (copy->source.open()) {
      pending.checked = true;
      pending.copied = copy->source.stat();
    }
    pending.copy = copy->copy;
  }
  if (group != nullptr && group->Takes()) {
    group->Defer(std::move(pending));
    return;
  }
  std::string keptAs;
  const SourceFate fate = DeleteSource(services, pending, flushed, &keptAs);
  if (fate == SourceFate::kNotFlushed && !quick) {
    MoveNotVerified(services, destination, verifyResult);
    return;
  }
  LogFate(services, pending, keptAs, fate);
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

namespace {

// What a verification found.
enum class Verdict {
  kPassed,
  kDiffers,     // "Verification failed!" logged
  kUnreadable,  // its box shown
  kNotOnDevice  // the copy passed, but could not be flushed to the device
};

// VerifyCopy, telling why a copy did not pass. A copy that passed is flushed to the device
// before "Verification passed." is logged, unless its group (`inGroup`) holds the line
// until the group's flush.
Verdict Verify(CopyServices& services, const std::string& source, const std::string& destination,
               const ProgressHook& progress, const CopyWatch* copy, bool inGroup) {
  Dos& dos = services.dos;
  int failedSide = kNoSide;
  ShowBeforeLongStep(*services.dialogs.console);
  const bool same = copy != nullptr && copy->source.open()
                        ? CompareWithSource(dos, copy->source, destination, failedSide, progress,
                                            copy->readBack)
                        : CompareFiles(dos, source, destination, failedSide, progress);
  if (same) {
    if (!inGroup) {
      FlushFile(dos, destination);
      if (dos.error->ErrorFlag()) {
        dos.error->SetErrorNumber(0);
        ReportNotDone(services.dialogs, "Device fault - " + destination);
        services.log.EndRunIfAbandoned(services.log.LogGroupWriteOutFailed());
        return Verdict::kNotOnDevice;
      }
    }
    services.log.EndRunIfAbandoned(services.log.LogVerifyPassed());
    return Verdict::kPassed;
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
    return Verdict::kUnreadable;
  }
  services.log.EndRunIfAbandoned(services.log.LogVerifyFailed());
  if (services.options.stopOnVerifyFail) {
    services.log.EndRunIfAbandoned(services.log.LogProcessAborted());
  }
  return Verdict::kDiffers;
}

// Takes the file whose copy `copy` was just named into `group`, where it takes files:
// true then.
bool TakeIntoGroup(MoveGroup* group, const CopyWatch* copy) {
  if (group == nullptr || !group->Takes()) return false;
  group->Take(copy != nullptr ? copy->copy.size : 0);
  return true;
}

}  // namespace

bool VerifyCopy(CopyServices& services, const std::string& source,
                const std::string& destination, const ProgressHook& progress,
                const CopyWatch* copy) {
  return Verify(services, source, destination, progress, copy, false) == Verdict::kPassed;
}

void VerifyTransfer(CopyServices& services, const std::string& displayName,
                    const std::string& source, const std::string& destination,
                    bool& verifyResult, const ProgressHook& progress,
                    const CopyWatch* copy, MoveGroup* group) {
  Show(services, PanelState::kVerifying);
  const bool inGroup = TakeIntoGroup(group, copy);
  const Verdict verdict = Verify(services, source, destination, progress, copy, inGroup);
  verifyResult = verdict == Verdict::kPassed;
  if (verifyResult) return;
  // A file that could not be read had its box, and one not on the device its line;
  // copies that differ have none.
  if (verdict == Verdict::kUnreadable) {
    MarkNotDone(services.dialogs);
  } else if (verdict == Verdict::kDiffers) {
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
  // A verification of the run has taken its file into the group already.
  const bool inGroup =
      copyThere && (options.verifyCopies ? group != nullptr && group->Takes()
                                         : TakeIntoGroup(group, copy));
  if (options.moveFiles && copyThere) {
    if (!options.verifyCopies) {
      Show(services, PanelState::kVerifying);
      const Verdict verdict = Verify(services, source, destination, progress, copy, inGroup);
      verifyResult = verdict == Verdict::kPassed;
      if (!verifyResult) {
        if (verdict == Verdict::kDiffers) ReportVerifyFailed(services, destination);
        MoveNotVerified(services, destination, verifyResult);
        dos.error->SetErrorNumber(0);
        return;
      }
    }
    DeleteMoved(services, group, source, destination, copy, false, !inGroup, verifyResult);
  } else if (options.quickMove && copyThere) {
    DeleteMoved(services, group, source, destination, copy, true,
                options.verifyCopies && !inGroup, verifyResult);
  }
  dos.error->SetErrorNumber(0);
}

void FinishPendingDeletion(CopyServices& services, const PendingDeletion& pending,
                           bool onDevice) {
  Dos& dos = services.dos;
  SourceFate fate = SourceFate::kNotFlushed;
  std::string keptAs;
  if (onDevice) {
    fate = Delete(dos, pending, &keptAs);
  } else {
    // The group's flush was refused: the error a flush of the copy alone would give.
    dos.error->SetErrorNumber(ErrorNumberOf(host::TranslateErrno(EIO, host::Request::kWrite)));
  }
  ReportFate(services, pending.source, keptAs, fate);
  LogFate(services, pending, keptAs, fate);
}

}  // namespace merlox
