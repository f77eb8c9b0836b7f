#include "engine/verify_move.h"

#include <cerrno>
#include <functional>
#include <utility>

#include "dialogs/end_run.h"
#include "dos/file_changes.h"
#include "dos/file_queries.h"
#include "screen/long_step.h"

namespace merlox {
namespace {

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
  // As before a transfer: a small copy's flush and its source's deletion are no long step.
  ShowBeforeTransfer(*services.dialogs.console,
                     pending.checked ? pending.copied.size : kLongTransferBytes);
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

}  // namespace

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
// until the group's flush. With `digest`, the comparison hashes the copy as it reads it
// back.
Verdict Verify(CopyServices& services, const std::string& source, const std::string& destination,
               const ProgressHook& progress, const CopyWatch* copy, bool inGroup,
               host::Sha256Digest* digest = nullptr) {
  Dos& dos = services.dos;
  int failedSide = kNoSide;
  // The comparison of a small copy is no long step: like a small transfer, it leaves a
  // change held back for the next flush, and the display is not written once per file.
  const bool sourceKnown = copy != nullptr && copy->source.open();
  ShowBeforeTransfer(*services.dialogs.console,
                     sourceKnown ? copy->source.stat().size : kLongTransferBytes);
  // A copy that its worker hashed as it read it back is compared as those same bytes: the
  // comparison need not hash it again.
  const bool hashed = sourceKnown && copy->hashed;
  const bool same = sourceKnown
                        ? CompareWithSource(dos, copy->source, destination, failedSide, progress,
                                            copy->readBack, hashed ? nullptr : digest)
                        : CompareFiles(dos, source, destination, failedSide, progress, digest);
  if (same && hashed && digest != nullptr) *digest = copy->digest;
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
                    const CopyWatch* copy, MoveGroup* group, host::Sha256Digest* digest) {
  Show(services, PanelState::kVerifying);
  const bool inGroup = TakeIntoGroup(group, copy);
  const Verdict verdict =
      Verify(services, source, destination, progress, copy, inGroup, digest);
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
