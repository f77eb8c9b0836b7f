#include "engine/copy_runner.h"

#include <algorithm>
#include <optional>

#include "dialogs/end_run.h"
#include "dos/left_behind.h"
#include "engine/verify_move.h"
#include "host/dos_path.h"
#include "host/held_signals.h"
#include "screen/long_step.h"

namespace merlox {
namespace {

// The date and time texts of a directory record.
constexpr size_t kDateTextLength = 8;
constexpr size_t kTimeTextLength = 6;

}  // namespace

CopyRunner::CopyRunner(const CopyContext& context, const std::string& sourceSpec,
                       const std::string& destinationPath)
    : sourceSpec_(sourceSpec),
      destinationDir_(DestinationDirectory(destinationPath)),
      panel_(*context.dialogs.console, *context.dialogs.colors),
      services_{context, panel_, &outcome_},
      dos_(services_.dos),
      existing_(services_),
      runPlace_(*context.dialogs.console, context.dialogs.colors->windowColor),
      progress_(*context.dialogs.console, context.dialogs.colors->windowColor, &runPlace_),
      writeOut_(services_, progress_, destinationDir_),
      moves_(services_, progress_, destinationDir_),
      destinations_(dos_, listing_.tree, destinationDir_,
                    [this](const std::string& line) { Note(line); }),
      checksums_(services_, destinationDir_),
      renames_(dos_, services_.options, listing_) {
  // A backup takes its file's entry in the checksum list along.
  existing_.onBackup = [this](const std::string& destinationName, const std::string& backup) {
    checksums_.Renamed(RelativeDir(),
                       destinationName.substr(host::DirectoryPartLength(destinationName)),
                       backup.substr(host::DirectoryPartLength(backup)));
  };
}

CopyRunner::~CopyRunner() {
  writeOut_.BeforeSignalWriteOut(nullptr);
  // No copy in flight may outlive the directory it is made in.
  if (inFlight_) inFlight_->DiscardAll(0);
  dos_.drives->held().LetGoAll();
}

CopyOutcome CopyRunner::Run() {
  if (!ListRun(dos_, services_.options, sourceSpec_, destinationDir_, listing_, outcome_,
               [this](const std::string& line) { Note(line); })) {
    return outcome_;
  }
  bool wentThroughEveryFile = SetUp();
  StartFlight();
  runPlace_.Begin(listing_.filesFound, listing_.totalBytes);
  for (size_t d = 0; wentThroughEveryFile && d < listing_.tree.size(); ++d) {
    if (!EnterDirectory(d)) continue;
    for (size_t i = 0; i < listing_.tree[d].files.size(); ++i) {
      number_ = listing_.FileNumber(d, i);
      const DirectoryRecord& entry = listing_.tree[d].files[i];
      if (!ProcessFile(entry)) {
        wentThroughEveryFile = false;
        break;
      }
      runPlace_.FileDone(entry.size);
    }
  }
  moves_.End();
  // The copies in flight after a failure that ended the loop are never named.
  inFlight_->DiscardAll(0);
  destinations_.Finish();
  RemoveEmptiedDirectories();
  Complete(wentThroughEveryFile);
  return outcome_;
}

bool CopyRunner::EnterDirectory(size_t index) {
  const TreeDirectory& dir = listing_.tree[index];
  if (dir.files.empty() && dir.errorNumber == 0) return false;
  dir_ = index;
  if (index != shownDir_) {
    panel_.ShowPaths(listing_.sourceDir + dir.relativePath, destinationDir_ + dir.relativePath);
    shownDir_ = index;
  }
  if (dir.errorNumber == 0) return true;
  ReportUnreadable(dir);
  return false;
}

void CopyRunner::ReportUnreadable(const TreeDirectory& dir) {
  MarkNotDone(services_.dialogs);
  const std::string path = listing_.sourceDir + dir.relativePath;
  const std::string errorText = ErrorText(dir.errorNumber);
  services_.log.EndFileEventIfAbandoned(services_.log.LogDirectoryUnreadable(errorText, path));
  // The run goes on with the next directory whatever the key; only stop mode, which
  // stops at every error, ends it.
  bool abortFlag = false;
  MessageBox(services_.dialogs, errorText + " error reading " + path, abortFlag);
  if (!services_.options.stopOnError) return;
  // The log still ends with its total, so that it tells how far the run got.
  services_.log.LogSummary(outcome_.filesCopied, outcome_.notFiles);
  EndRun();
}

bool CopyRunner::SetUp() {
  transferBuffer_.assign(static_cast<size_t>(BufferSize(services_.freeMemory)), 0);
  actionWord_ = Moving() ? " Moving " : "Copying ";
  panel_.DrawMainPanel(listing_.sourceDir, destinationDir_);
  // Space is asked of the destination path, not just its drive letter, so that it is
  // measured on the file system the directory is on.
  disk_ = DiskFigures{};
  disk_.floppy = IsFloppyDestination(destinationDir_);
  disk_.measuredPerFile = disk_.floppy || FixedSizeDrive(dos_, destinationDir_);
  disk_.capacity = DiskTotal(dos_, destinationDir_);
  // A destination that cannot be measured (a drive that is not mapped or not ready)
  // would take no file at all, every one "larger than the disk": the run reports why.
  const bool measured = !dos_.error->ErrorFlag();
  medium_ = MediumOf(dos_, destinationDir_);
  HoldDestination();
  checksums_.WithdrawAhead(listing_.tree);
  if (!measured) outcome_.errorPath = destinationDir_;
  disk_.estimatedDisks = EstimateDisks(listing_.totalBytes, disk_.capacity, disk_.floppy);
  panel_.DrawDiskPanel();
  UpdateScreen();
  NoteStop(0, "");
  writeOut_.ArmForSignals();
  return measured;
}

void CopyRunner::HoldDestination() {
  host::HeldDirectories& held = dos_.drives->held();
  held.LetGoAll();
  diskDir_.clear();
  // A destination that cannot be reached is held by nothing: its copies fail as they
  // always did ("Path not found"), and nothing is renamed into it.
  if (!HostDirectoryOf(dos_, destinationDir_, &diskDir_) || held.Hold(diskDir_) != 0) {
    diskDir_.clear();
    renames_.BeginDisk("", 0, false);
    checksums_.BeginDisk(diskDir_);
    return;
  }
  // A floppy's full disk is changed and a fixed-size volume counts what the run writes:
  // onto either every moved file is copied.
  renames_.BeginDisk(diskDir_, held.Find(diskDir_)->stat().device, !disk_.measuredPerFile);
  ReturnLeftBehind(dos_, diskDir_, [this](const std::string& line) { Note(line); });
  checksums_.BeginDisk(diskDir_);
}

void CopyRunner::Note(const std::string& line) {
  services_.dialogs.console->terminal->ReportAtEnd(line);
}

bool CopyRunner::ProcessFile(const DirectoryRecord& entry) {
  FileAtHand file = TakeUp(entry);
  TransferResult result;
  // An ending signal is held back from the transfer until the file is finished, its
  // verification and its log lines included (the wait for its worker too): it then ends
  // the run after this file, as a run one file at a time does. Stop mode's box for a
  // skipped file lets it act first (ReportSkip).
  struct ReleaseAtEnd {
    std::optional<host::HeldSignals>& held;
    ~ReleaseAtEnd() { held.reset(); }
  } releaseAtEnd{heldFile_};
  {
    // The file's tests and its transfer share their requests; they end with this block,
    // before anything that follows the transfer.
    FileRequests requests(dos_);
    FileDecision decision = TestFile(file, requests);
    if (decision == FileDecision::kCopy) heldFile_.emplace();
    if (decision == FileDecision::kCopy && file.byRename) {
      decision = MoveByRenaming(file, requests);
    }
    if (decision != FileDecision::kCopy) return decision != FileDecision::kEndLoop;
    result = Transfer(file);
    if (watch_.notAFile) {
      // Not a regular file when it was opened (a FIFO or a link put in its place): it is
      // reported as a file that cannot be examined, and the run goes on.
      progress_.Clear();
      TakeOutOfBytesUsed(file);
      SkipWithError(kErrorFileNotFound, &CopyLog::LogSkipUnexamined, file.source,
                    requests.End());
      return true;
    }
  }
  if (FullOnKeptFigure(result)) DecideAgainAfterFullMedium(file, result);
  for (int again = 0; watch_.nameTaken && again < kAppearedNameRetries; ++again) {
    progress_.Clear();
    heldFile_.reset();
    const FileDecision decision = TestAppearedName(file);
    if (decision != FileDecision::kCopy) return decision != FileDecision::kEndLoop;
    FileRequests requests(dos_);
    heldFile_.emplace();
    result = Transfer(file);
  }
  return FinishFile(file, result);
}

FileAtHand CopyRunner::TakeUp(const DirectoryRecord& entry) {
  moves_.EndIfDue();
  NoteStop(number_ - 1, previousSource_);
  const std::string base = RelativeDir() + entry.hostName;
  const FileAtHand file{entry, LookUpAttribute(entry.Attribute()), listing_.sourceDir + base,
                        destinationDir_ + base, renames_.Takes(dir_, entry)};
  previousSource_ = file.source;
  const bool examined = entry.statusError == 0;
  // A file whose status could not be read has no date or time to show.
  panel_.ShowFile({entry.hostName, entry.size,
                   examined ? entry.DateText() : std::string(kDateTextLength, ' '),
                   examined ? entry.TimeText() : std::string(kTimeTextLength, ' '),
                   file.rule.attrText},
                  {disk_.estimatedDisks, listing_.filesFound, listing_.totalBytes});
  UpdateScreen();
  startPending_ = true;
  return file;
}

void CopyRunner::LogStart(const FileAtHand& file) {
  if (!startPending_) return;
  startPending_ = false;
  services_.log.EndFileEventIfAbandoned(
      services_.log.LogFileStart(actionWord_, file.source, file.destination));
}

TransferResult CopyRunner::Transfer(const FileAtHand& file) {
  // The pass begins before its state word is shown: nothing that the screen shows of the
  // transfer comes before the moment its progress line counts from.
  const ProgressHook progress = progress_.Pass();
  panel_.ShowActionState(actionWord_);
  UpdateScreen();
  // The caller holds back an ending signal from here on: it ends the run after this file.
  NoteStop(number_, previousSource_);
  TransferResult result;
  ShowBeforeTransfer(*services_.dialogs.console, file.entry.size);
  watch_.listedFile = {file.entry.device, file.entry.inode};
  watch_.treeLevels = TreeLevels(RelativeDir());
  watch_.spaceTaken = 0;
  StagedCopy staged = inFlight_->CopyAtTurn(number_, progress);
  CopyFile(dos_, file.source, file.destination, transferBuffer_, result.stage, progress,
           &watch_, &staged);
  result.failed = dos_.error->ErrorFlag();
  // Whatever the name held before, no digest stands for the copy until it passes; this
  // is noted before an ending signal held meanwhile can put the list in place.
  if (!result.failed) checksums_.Replaced(RelativeDir(), file.entry.hostName);
  return result;
}

bool CopyRunner::FinishFile(const FileAtHand& file, const TransferResult& result) {
  progress_.Clear();
  if (result.failed && FileOwnFailure(result.stage, dos_.error->ErrorNumber())) {
    SkipOwnFailure(file, result);
    return true;
  }
  if (result.failed) {
    // The medium's failure ends the loop; the log tells why the file has no copy.
    services_.log.EndRunIfAbandoned(
        services_.log.LogCopyFailed(ErrorText(dos_.error->ErrorNumber())));
    NameTransferFailure(file, result);
    return false;
  }
  NoteSpaceTaken(disk_, watch_.spaceTaken);
  bool verified = true;
  if (services_.options.verifyCopies) {
    host::Sha256Digest digest{};
    VerifyTransfer(services_, file.entry.hostName, file.source, file.destination, verified,
                   progress_.Pass(), &watch_, &moves_, checksums_.on() ? &digest : nullptr);
    progress_.Clear();
    if (verified) checksums_.Record(RelativeDir(), file.entry.hostName, digest);
  }
  if (Moving()) {
    FinishMove(services_, file.source, file.destination, verified, progress_.Pass(),
               &watch_, &moves_);
    progress_.Clear();
  }
  watch_.source.Close();
  ++outcome_.filesCopied;
  return true;
}

}  // namespace merlox
