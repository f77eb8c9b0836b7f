#include "engine/verify_move.h"

#include <memory>

#include "dialogs/end_run.h"
#include "dos/file_changes.h"
#include "dos/file_handles.h"
#include "dos/file_queries.h"
#include "screen/long_step.h"

namespace merlox {
namespace {

// Closes both files, the error that ended the comparison surviving the closes.
void CloseBoth(Dos& dos, int first, int second) {
  KeptError kept(*dos.error);
  CloseFile(dos, first);
  CloseFile(dos, second);
}

bool ReadChunk(Dos& dos, int handle, char* block, size_t chunk) {
  ReadBytes(dos, handle, block, chunk);
  return !dos.error->ErrorFlag();
}

void Show(CopyServices& services, PanelState state) {
  services.panel.ShowState(state);
  services.dialogs.console->terminal->Flush(false);
}

// The box of a failed verification with stopOnVerifyFail, then the end of the run.
[[noreturn]] void EndWithFailsVerify(CopyServices& services, const std::string& name) {
  bool abortFlag = false;
  MessageBox(services.dialogs, name + " fails verify!", abortFlag);
  EndRun();
}

// A move's copy that did not pass: the source stays.
void MoveNotVerified(CopyServices& services, const std::string& destination,
                     bool& verifyResult) {
  verifyResult = false;
  MarkNotDone(services.dialogs);
  if (services.options.stopOnVerifyFail) EndWithFailsVerify(services, destination);
  Show(services, PanelState::kFailed);
}

// Deletes the source once its copy is on the device. False when the source stays: the
// copy could not be flushed, or the source could not be deleted.
bool FlushAndDelete(Dos& dos, const std::string& source, const std::string& destination,
                    bool& flushed) {
  FlushFile(dos, destination);
  flushed = !dos.error->ErrorFlag();
  if (!flushed) return false;
  DeleteFile(dos, source);
  return !dos.error->ErrorFlag();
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
  int secondHandle = -1;
  OpenFileForReading(dos, second, secondHandle);
  if (dos.error->ErrorFlag()) {
    failedSide = kSecondSide;
    KeptError kept(*dos.error);
    CloseFile(dos, firstHandle);
    return false;
  }
  // The copy is read as the device holds it: what the cache kept of the transfer would
  // hide a write that never reached the medium.
  DropCachedPages(dos, secondHandle);
  if (dos.error->ErrorFlag()) {
    failedSide = kSecondSide;
    CloseBoth(dos, firstHandle, secondHandle);
    return false;
  }

  const int64_t firstLength = FileLength(dos, firstHandle);
  const int64_t secondLength = FileLength(dos, secondHandle);
  if (firstLength < 0 && secondLength < 0) {
    // Neither could be measured: a failure of the second query, as in a failed read.
    failedSide = kSecondSide;
    CloseBoth(dos, firstHandle, secondHandle);
    return false;
  }
  if (firstLength != secondLength || firstLength == 0) {
    CloseBoth(dos, firstHandle, secondHandle);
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
    if (!ReadChunk(dos, firstHandle, firstBlock.get(), chunk)) {
      failedSide = kFirstSide;
      break;
    }
    if (!ReadChunk(dos, secondHandle, secondBlock.get(), chunk)) {
      failedSide = kSecondSide;
      break;
    }
    if (!CompareBytes(firstBlock.get(), secondBlock.get(), chunk)) {
      same = false;
      break;
    }
    remaining -= chunk;
    if (progress) progress(length - remaining, length);
  }
  if (failedSide != kNoSide) {
    CloseBoth(dos, firstHandle, secondHandle);
    return false;
  }
  CloseBoth(dos, firstHandle, secondHandle);
  dos.error->SetErrorNumber(0);
  return same;
}

bool VerifyCopy(CopyServices& services, const std::string& source,
                const std::string& destination, const ProgressHook& progress) {
  Dos& dos = services.dos;
  int failedSide = kNoSide;
  ShowBeforeLongStep(*services.dialogs.console);
  if (CompareFiles(dos, source, destination, failedSide, progress)) {
    services.log.EndRunIfAbandoned(services.log.LogVerifyPassed());
    return true;
  }
  if (dos.error->ErrorFlag()) {
    // The box shows no Esc offer, yet Esc still ends the run.
    bool abortFlag = false;
    const std::string& path = failedSide == kFirstSide ? source : destination;
    MessageBox(services.dialogs, ErrorText(dos.error->ErrorNumber()) + " error reading " + path,
               abortFlag);
    if (abortFlag) EndRun();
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
                    bool& verifyResult, const ProgressHook& progress) {
  Show(services, PanelState::kVerifying);
  verifyResult = VerifyCopy(services, source, destination, progress);
  if (verifyResult) return;
  MarkNotDone(services.dialogs);
  if (services.options.stopOnVerifyFail) EndWithFailsVerify(services, displayName);
  Show(services, PanelState::kFailed);
}

void FinishMove(CopyServices& services, const std::string& source,
                const std::string& destination, bool& verifyResult,
                const ProgressHook& progress) {
  Dos& dos = services.dos;
  const OptionSettings& options = services.options;
  // A failed verification of the run keeps the source whichever move was asked for.
  if (!verifyResult) return;
  const bool moving = options.moveFiles || options.quickMove;
  const bool copyThere = moving && NamedFileExists(dos, destination);
  if (moving && !copyThere && dos.error->ErrorFlag()) {
    // The copy cannot be examined: its source stays, and the run says it was not done.
    MarkNotDone(services.dialogs);
    dos.error->SetErrorNumber(0);
    return;
  }
  if (options.moveFiles && copyThere) {
    if (!options.verifyCopies) {
      Show(services, PanelState::kVerifying);
      verifyResult = VerifyCopy(services, source, destination, progress);
      if (!verifyResult) {
        MoveNotVerified(services, destination, verifyResult);
        dos.error->SetErrorNumber(0);
        return;
      }
    }
    bool flushed = false;
    ShowBeforeLongStep(*services.dialogs.console);
    const bool deleted = FlushAndDelete(dos, source, destination, flushed);
    dos.error->SetErrorNumber(0);
    if (!flushed) {
      MoveNotVerified(services, destination, verifyResult);
      return;
    }
    if (deleted) services.log.EndRunIfAbandoned(services.log.LogSourceDeleted(source));
    else MarkNotDone(services.dialogs);
  } else if (options.quickMove && copyThere) {
    bool flushed = false;
    ShowBeforeLongStep(*services.dialogs.console);
    if (!FlushAndDelete(dos, source, destination, flushed)) MarkNotDone(services.dialogs);
  }
  dos.error->SetErrorNumber(0);
}

}  // namespace merlox
