#include "engine/copy_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "dialogs/end_run.h"
#include "dos/copy_file.h"
#include "dos/directory_record.h"
#include "dos/disk_queries.h"
#include "dos/file_queries.h"
#include "dos/tree_walk.h"
#include "engine/attribute_rule.h"
#include "engine/copy_services.h"
#include "engine/destination_tree.h"
#include "engine/existing_destination.h"
#include "engine/file_progress.h"
#include "engine/files_in_flight.h"
#include "engine/move_group.h"
#include "engine/progress_panel.h"
#include "engine/verify_move.h"
#include "engine/write_out.h"
#include "host/dos_path.h"
#include "host/held_signals.h"
#include "screen/long_step.h"
#include "screen/sound.h"

namespace merlox {
namespace {

constexpr int kCompletionTune = 9;
// How often a copy is made again after the tests of a name that appeared while it was
// written (another program writing the same destination); after that its error stands.
constexpr int kAppearedNameRetries = 3;
// The date and time texts of a directory record.
constexpr size_t kDateTextLength = 8;
constexpr size_t kTimeTextLength = 6;

// The file at hand: its record, what its attributes mean, and its two paths.
struct FileAtHand {
  const DirectoryRecord& entry;
  AttributeRule rule;
  std::string source;
  std::string destination;
};

// What the tests of a file decided.
enum class FileDecision {
  kCopy,     // every test passed: the file is transferred
  kSkip,     // shown and logged as skipped; the run goes on with the next file
  kEndLoop,  // the file loop ends, its error left in the error state
};

// How many directories below the run's source directory a relative path ("SUB\DIR\")
// passes through.
size_t TreeLevels(const std::string& relativePath) {
  return static_cast<size_t>(std::count(relativePath.begin(), relativePath.end(), '\\'));
}

// What a file's transfer came to, for the step that takes it back.
struct TransferResult {
  bool failed = false;  // its error is in the error state
  int stage = 0;        // where a failed transfer stopped (kStageSourceRefused, ...)
};

// One run of RunCopy: the file lists, the transfer buffer and the run's figures live
// here for the run and go with it, also when EndRun unwinds through it.
class CopyRunner {
 public:
  CopyRunner(CopyContext& context, const std::string& sourceSpec,
             const std::string& destinationPath)
      : freeMemory_(context.freeMemory),
        jobs_(std::max(1, context.jobs)),
        sourceSpec_(sourceSpec),
        destinationDir_(DestinationDirectory(destinationPath)),
        panel_(*context.dialogs->console, *context.dialogs->colors),
        services_{*context.dos, *context.dialogs, *context.options, *context.log, panel_,
                  &filesCopied_, &notFiles_},
        dos_(services_.dos),
        existing_(services_),
        progress_(*context.dialogs->console, context.dialogs->colors->windowColor),
        writeOut_(services_, progress_, destinationDir_),
        moves_(services_, progress_, destinationDir_),
        errorPath_(context.errorPath),
        errorShown_(context.errorShown),
        destinations_(dos_, tree_, destinationDir_) {}

  // The members go in reverse order, the copies in flight first: a signal that acts
  // after that must not reach for them.
  ~CopyRunner() { writeOut_.BeforeSignalWriteOut(nullptr); }

  int64_t Run();
  // What an early end does before the run unwinds: the moves of the group ended, the
  // copies in flight discarded, the write-out to the device.
  void EndEarly() {
    try {
      moves_.End();
    } catch (const EndOfRun&) {
      // The log failed while the group ended: the sources not yet deleted stay.
    }
    if (inFlight_) inFlight_->DiscardAll(0);
    writeOut_.AtEarlyEnd();
  }

 private:
  bool ListFiles();
  // The listing of a run over the whole tree (includeSubdirectories).
  bool ListTree();
  // Makes directory `index` of the listing the current one; false when it could not be
  // read, which is then reported.
  bool EnterDirectory(size_t index);
  void ReportUnreadable(const TreeDirectory& dir);
  // False when the destination's capacity cannot be measured: its error is then left for
  // the caller and no file is taken.
  bool SetUp();
  // Takes one file through its steps; false when the file loop ends.
  bool ProcessFile(const DirectoryRecord& entry);
  // The copies in flight: set up once the files are listed.
  void StartFlight();
  // The number in the run of file `index` of directory `dir` (1 for the first).
  int64_t FileNumber(size_t dir, size_t index) const {
    return firstNumber_[dir] + static_cast<int64_t>(index);
  }
  // What a worker needs to stage the copy of file `number` (FilesInFlight::OrderFor).
  std::optional<StagedOrder> OrderFor(int64_t number, bool atTurn, uint64_t bytesAhead);
  // Where the copy of `entry` of directory `dir` of the listing is made ahead of its turn:
  // its destination directory, or the destination's own while that one is not made yet.
  bool StagingDirectory(size_t dir, const DirectoryRecord& entry, host::Drives::Location* where);
  void Complete(bool wentThroughEveryFile);

  // The steps of one file, in their order. The tests and the transfer share the file's
  // requests; every test that waits for the user takes their end first.
  FileAtHand TakeUp(const DirectoryRecord& entry);
  FileDecision TestFile(const FileAtHand& file, FileRequests& requests);
  TransferResult Transfer(const FileAtHand& file);
  // False when the transfer failed and the file loop ends.
  bool TakeBack(const FileAtHand& file, const TransferResult& result);

  // The tests that may skip the file or end the loop.
  bool PassesSourceTests(const FileAtHand& file, FileRequests& requests);
  bool PassesDestinationTests(const FileAtHand& file, FileRequests& requests);
  bool PassesCapacityTest(const FileAtHand& file, const FileRequests::Ended& ended);
  void MakeRoom(const FileAtHand& file, const FileRequests::Ended& ended);
  void AskForFreshDisk(const FileAtHand& file, const FileRequests::Ended& ended);
  // False when the existing file could not be backed up or examined: the loop ends.
  bool KeepExistingDestination(const FileAtHand& file, FileRequests& requests);
  // False, with "Drive not ready" left, when the destination directory is no longer on
  // the medium its disk began on (the medium pulled or changed): the loop ends.
  bool StillOnDisk();
  // The medium in the drive once the user has changed the disk: false when it is none (a
  // mount point whose medium was pulled and not replaced), and the box comes again.
  bool TakeFreshDisk();
  // A copy met a file of its name that appeared after the file's tests (another program
  // wrote it): the tests of an existing destination run again for it, as if it had been
  // there from the start (a backup, or the file skipped under updateOnly).
  FileDecision TestAppearedName(const FileAtHand& file);
  // A skipped file with an error: '{ Skipping }', the log's skip line with the error's
  // text, the run marked as not done, and the box "<error text> - <path>"; the run goes
  // on unless stopOnError ends it.
  using LogSkipEvent = bool (CopyLog::*)(const std::string& errorText);
  void SkipWithError(int errorNumber, LogSkipEvent logSkip, const std::string& path,
                     const FileRequests::Ended& ended);
  // A skipped file with its reason as it stands: the skip line `reason`, the box
  // reason + " - " + path; otherwise as SkipWithError.
  void SkipWithReason(const std::string& reason, const std::string& path,
                      const FileRequests::Ended& ended);
  // What both have in common, once the file's requests have ended; `logged` is whether
  // the skip line's printer output was abandoned.
  void ReportSkip(bool abandoned, const std::string& boxText);
  // A transfer that failed for the file's own sake (FileOwnFailure): the file is
  // reported as skipped, its error cleared, and the run goes on.
  void SkipOwnFailure(const FileAtHand& file, const TransferResult& result);
  // Names what the error of a failed transfer is about.
  void NameTransferFailure(const FileAtHand& file, const TransferResult& result);

  // Below the source directory and the destination alike: "" or "SUB\DIR\".
  const std::string& RelativeDir() const { return tree_[dir_].relativePath; }
  void Flush() { services_.dialogs.console->terminal->Flush(false); }
  bool Moving() const { return services_.options.moveFiles || services_.options.quickMove; }
  // What the line on standard error says when a signal ends the run from here on: file
  // number `filesDone`, `source`, was the last one dealt with (none for 0).
  void NoteStop(int64_t filesDone, const std::string& source);

  const int64_t freeMemory_;
  const int jobs_;
  const std::string sourceSpec_;
  const std::string destinationDir_;
  ProgressPanel panel_;
  CopyServices services_;
  Dos& dos_;
  ExistingDestination existing_;
  FileProgress progress_;  // the line below the panel during a long transfer or comparison
  DeviceWriteOut writeOut_;
  MoveGroup moves_;  // the moved sources that wait for one flush of their copies
  std::string& errorPath_;  // the context's: what a left error is about
  bool& errorShown_;        // the context's: whether a box has shown it

  std::string sourceDir_;
  int64_t filesFound_ = 0;
  // The matching entries that are not files (devices, FIFOs, sockets, dangling links).
  int64_t notFiles_ = 0;
  // The directories of the run with the records the listing filled, in its order: the
  // source directory alone, or the whole tree below it.
  std::vector<TreeDirectory> tree_;
  size_t dir_ = 0;        // the directory of the file at hand
  size_t shownDir_ = 0;   // the directory whose paths the panel shows
  DestinationTree destinations_;
  uint64_t totalBytes_ = 0;
  std::vector<char> transferBuffer_;
  std::string actionWord_;
  DiskFigures disk_;
  Medium medium_;    // what the destination's directory was on when its disk began
  CopyWatch watch_;  // the copy of the file at hand: what the listing saw, its source
  int64_t fileIndex_ = 0;
  std::string previousSource_;  // the source path of the last file taken up
  int64_t filesCopied_ = 0;
  // The number of the first file of each directory of tree_, and of the file at hand.
  std::vector<int64_t> firstNumber_;
  int64_t number_ = 0;
  std::unique_ptr<FilesInFlight> inFlight_;
};

int64_t CopyRunner::Run() {
  if (!ListFiles()) return 0;
  bool wentThroughEveryFile = SetUp();
  StartFlight();
  fileIndex_ = 0;
  for (size_t d = 0; wentThroughEveryFile && d < tree_.size(); ++d) {
    if (!EnterDirectory(d)) continue;
    for (size_t i = 0; i < tree_[d].files.size(); ++i) {
      ++fileIndex_;
      number_ = FileNumber(d, i);
      if (!ProcessFile(tree_[d].files[i])) {
        wentThroughEveryFile = false;
        break;
      }
    }
  }
  moves_.End();
  // The copies in flight after a failure that ended the loop are never named.
  inFlight_->DiscardAll(0);
  destinations_.Finish();
  Complete(wentThroughEveryFile);
  return filesCopied_;
}

bool CopyRunner::ListFiles() {
  sourceDir_ = SourceDirectory(dos_, sourceSpec_);
  if (services_.options.includeSubdirectories) return ListTree();
  filesFound_ = FileCount(dos_, sourceSpec_);
  if (dos_.error->ErrorFlag()) {
    errorPath_ = sourceDir_;
    return false;
  }
  if (filesFound_ <= 0) {
    dos_.error->SetErrorNumber(kErrorFileNotFound);
    errorPath_ = sourceSpec_;
    return false;
  }
  // Room for the counted files only. Files deleted between the count and the listing
  // leave no record and are not processed; files added in between are not listed.
  tree_.resize(1);
  std::vector<DirectoryRecord>& entries = tree_[0].files;
  entries.resize(static_cast<size_t>(filesFound_));
  const size_t listed = ReadDirectory(dos_, sourceSpec_, totalBytes_, entries.data(),
                                      entries.size(), &notFiles_);
  if (dos_.error->ErrorFlag()) {
    // The directory could be counted but not listed: the run fails as a failed count
    // does, rather than go through no file and call that complete.
    errorPath_ = sourceDir_;
    return false;
  }
  entries.resize(listed);
  return true;
}

bool CopyRunner::ListTree() {
  // The walk starts from the source directory in full, so that no directory name below
  // it (one holding a ":") can be read as a drive.
  const std::string name = sourceSpec_.substr(host::DirectoryPartLength(sourceSpec_));
  tree_ = ReadTree(dos_, sourceDir_ + name, services_.options.includeAllFiles,
                   destinationDir_, totalBytes_);
  if (dos_.error->ErrorFlag()) {
    errorPath_ = sourceDir_;
    return false;
  }
  filesFound_ = 0;
  bool unreadable = false;
  for (const TreeDirectory& dir : tree_) {
    filesFound_ += static_cast<int64_t>(dir.files.size());
    notFiles_ += dir.notFiles;
    unreadable = unreadable || dir.errorNumber != 0;
  }
  // A directory that could not be read is reported in the run, even when nothing else
  // was found.
  if (filesFound_ == 0 && !unreadable) {
    dos_.error->SetErrorNumber(kErrorFileNotFound);
    errorPath_ = sourceSpec_;
    return false;
  }
  return true;
}

bool CopyRunner::EnterDirectory(size_t index) {
  const TreeDirectory& dir = tree_[index];
  if (dir.files.empty() && dir.errorNumber == 0) return false;
  dir_ = index;
  if (index != shownDir_) {
    panel_.ShowPaths(sourceDir_ + dir.relativePath, destinationDir_ + dir.relativePath);
    shownDir_ = index;
  }
  if (dir.errorNumber == 0) return true;
  ReportUnreadable(dir);
  return false;
}

void CopyRunner::ReportUnreadable(const TreeDirectory& dir) {
  MarkNotDone(services_.dialogs);
  const std::string path = sourceDir_ + dir.relativePath;
  const std::string errorText = ErrorText(dir.errorNumber);
  services_.log.EndFileEventIfAbandoned(services_.log.LogDirectoryUnreadable(errorText, path));
  // The run goes on with the next directory whatever the key; only stop mode, which
  // stops at every error, ends it.
  bool abortFlag = false;
  MessageBox(services_.dialogs, errorText + " error reading " + path, abortFlag);
  if (!services_.options.stopOnError) return;
  // The log still ends with its total, so that it tells how far the run got.
  services_.log.LogSummary(filesCopied_, notFiles_);
  EndRun();
}

bool CopyRunner::SetUp() {
  transferBuffer_.assign(static_cast<size_t>(BufferSize(freeMemory_)), 0);
  filesCopied_ = 0;
  actionWord_ = Moving() ? " Moving " : "Copying ";
  panel_.DrawMainPanel(sourceDir_, destinationDir_);
  // Space is asked of the destination path, not just its drive letter, so that it is
  // measured on the file system the directory is on.
  disk_ = DiskFigures{};
  disk_.floppy = IsFloppyDestination(destinationDir_);
  disk_.capacity = DiskTotal(dos_, destinationDir_);
  // A destination that cannot be measured (a drive that is not mapped or not ready)
  // would take no file at all, every one "larger than the disk": the run reports why.
  const bool measured = !dos_.error->ErrorFlag();
  medium_ = MediumOf(dos_, destinationDir_);
  if (!measured) errorPath_ = destinationDir_;
  disk_.estimatedDisks = EstimateDisks(totalBytes_, disk_.capacity, disk_.floppy);
  panel_.DrawDiskPanel();
  Flush();
  NoteStop(0, "");
  writeOut_.ArmForSignals();
  return measured;
}

void CopyRunner::StartFlight() {
  firstNumber_.clear();
  int64_t number = 1;
  for (const TreeDirectory& dir : tree_) {
    firstNumber_.push_back(number);
    number += static_cast<int64_t>(dir.files.size());
  }
  inFlight_ = std::make_unique<FilesInFlight>(
      dos_.fs, jobs_, number - 1,
      [this](int64_t n, bool atTurn, uint64_t bytesAhead) {
        return OrderFor(n, atTurn, bytesAhead);
      });
  // An ending signal takes no further file: the copies in flight are finished and taken
  // back (never named) before the run ends.
  writeOut_.BeforeSignalWriteOut([this] { inFlight_->DiscardAll(0); });
}

std::optional<StagedOrder> CopyRunner::OrderFor(int64_t number, bool atTurn,
                                                uint64_t bytesAhead) {
  const size_t d = static_cast<size_t>(
      std::upper_bound(firstNumber_.begin(), firstNumber_.end(), number) - firstNumber_.begin() -
      1);
  const DirectoryRecord& entry = tree_[d].files[static_cast<size_t>(number - firstNumber_[d])];
  // Ahead of its turn only a file that its tests will most likely pass, that fits the free
  // space left by the copies before it, and not onto a disk that may be changed.
  if (!atTurn && (entry.statusError != 0 || entry.nameHoldsBackslash || disk_.floppy ||
                  (LookUpAttribute(entry.Attribute()).excluded &&
                   !services_.options.includeAllFiles) ||
                  entry.size + bytesAhead > disk_.freeSpace)) {
    return std::nullopt;
  }
  const std::string base = tree_[d].relativePath + entry.hostName;
  host::Drives::Scope scope(*dos_.drives);
  host::Drives::Location source;
  host::Drives::Location destination;
  if (!dos_.drives->ResolveParentAsKnown(sourceDir_ + base, &source).ok() ||
      source.name.empty() || !StagingDirectory(d, entry, &destination)) {
    return std::nullopt;
  }
  StagedOrder order;
  order.sourcePath = source.HostPath(source.name);
  order.destinationDir = destination.dir;
  order.listedFile = {entry.device, entry.inode};
  order.treeLevels = TreeLevels(tree_[d].relativePath);
  order.bufferBytes = transferBuffer_.size();
  order.listedSize = entry.size;
  order.readBack = services_.options.verifyCopies || services_.options.moveFiles;
  return order;
}

bool CopyRunner::StagingDirectory(size_t dir, const DirectoryRecord& entry,
                                  host::Drives::Location* where) {
  // A directory of the tree that the run has not made yet: the copy is made in the
  // destination's own directory and named in its own at its turn.
  if (!dos_.drives->ResolveParent(destinationDir_ + tree_[dir].relativePath + entry.hostName,
                                  where)
           .ok() &&
      (tree_[dir].relativePath.empty() ||
       !dos_.drives->ResolveParent(destinationDir_ + entry.hostName, where).ok())) {
    return false;
  }
  return !where->name.empty() && !dos_.drives->WriteRoom(where->dir).has_value();
}

bool CopyRunner::ProcessFile(const DirectoryRecord& entry) {
  const FileAtHand file = TakeUp(entry);
  TransferResult result;
  {
    // The file's tests and its transfer share their requests; they end with this block,
    // before anything that follows the transfer.
    FileRequests requests(dos_);
    const FileDecision decision = TestFile(file, requests);
    if (decision != FileDecision::kCopy) return decision == FileDecision::kSkip;
    result = Transfer(file);
    if (watch_.notAFile) {
      // Not a regular file when it was opened (a FIFO or a link put in its place): it is
      // reported as a file that cannot be examined, and the run goes on. A skipped file's
      // size is not among the bytes used.
      progress_.Clear();
      disk_.bytesUsed -= file.entry.size;
      SkipWithError(kErrorFileNotFound, &CopyLog::LogSkipUnexamined, file.source,
                    requests.End());
      return true;
    }
  }
  for (int again = 0; watch_.nameTaken && again < kAppearedNameRetries; ++again) {
    progress_.Clear();
    const FileDecision decision = TestAppearedName(file);
    if (decision != FileDecision::kCopy) return decision == FileDecision::kSkip;
    FileRequests requests(dos_);
    result = Transfer(file);
  }
  return TakeBack(file, result);
}

FileAtHand CopyRunner::TakeUp(const DirectoryRecord& entry) {
  moves_.EndIfDue();
  NoteStop(fileIndex_ - 1, previousSource_);
  const std::string base = RelativeDir() + entry.hostName;
  const FileAtHand file{entry, LookUpAttribute(entry.Attribute()), sourceDir_ + base,
                        destinationDir_ + base};
  previousSource_ = file.source;
  const bool examined = entry.statusError == 0;
  // A file whose status could not be read has no date or time to show.
  panel_.ShowFile({entry.hostName, entry.size,
                   examined ? entry.DateText() : std::string(kDateTextLength, ' '),
                   examined ? entry.TimeText() : std::string(kTimeTextLength, ' '),
                   file.rule.attrText},
                  {disk_.estimatedDisks, filesFound_, totalBytes_});
  Flush();
  services_.log.EndFileEventIfAbandoned(
      services_.log.LogFileStart(actionWord_, file.source, file.destination));
  return file;
}

FileDecision CopyRunner::TestFile(const FileAtHand& file, FileRequests& requests) {
  if (!PassesSourceTests(file, requests)) return FileDecision::kSkip;
  if (!PassesDestinationTests(file, requests)) return FileDecision::kSkip;
  if (!StillOnDisk()) {
    errorPath_ = destinationDir_;
    return FileDecision::kEndLoop;
  }
  if (!KeepExistingDestination(file, requests)) {
    // Its box has told the failure.
    errorPath_ = file.destination;
    errorShown_ = true;
    return FileDecision::kEndLoop;
  }
  if (!destinations_.Prepare(dir_)) {
    errorPath_ = destinationDir_ + RelativeDir();
    return FileDecision::kEndLoop;
  }
  return FileDecision::kCopy;
}

bool CopyRunner::PassesSourceTests(const FileAtHand& file, FileRequests& requests) {
  const DirectoryRecord& entry = file.entry;
  // No DOS path names a file whose name holds a "\": it is reported, never copied.
  if (entry.nameHoldsBackslash) {
    SkipWithReason(kSkipBackslashText, file.source, requests.End());
    return false;
  }
  // A listed file whose status could not be read is reported with its error.
  if (entry.statusError != 0) {
    SkipWithError(entry.statusError, &CopyLog::LogSkipUnexamined, file.source,
                  requests.End());
    return false;
  }
  if (file.rule.excluded && !services_.options.includeAllFiles) {
    panel_.ShowState(PanelState::kSkipping);
    services_.log.EndFileEventIfAbandoned(services_.log.LogSkipAttribute(file.rule.attrText));
    return false;
  }
  return true;
}

bool CopyRunner::PassesDestinationTests(const FileAtHand& file, FileRequests& requests) {
  // On a destination that folds case, a source that differs from an earlier one only in
  // case names the file the run wrote: it is not copied and its source is kept.
  if (WrittenByThisRun(dos_, file.destination)) {
    SkipWithError(kErrorFileExists, &CopyLog::LogSkipWrittenThisRun, file.destination,
                  requests.End());
    return false;
  }
  disk_.freeSpace = DiskFree(dos_, destinationDir_);
  if (!existing_.PassesUpdateTest(file.entry, file.destination)) return false;
  const uint64_t size = file.entry.size;
  if (size > disk_.capacity) return PassesCapacityTest(file, requests.End());
  // The copies in flight take room that a run one file at a time would still have: the
  // file is decided on the space measured with none in flight.
  if (size > disk_.freeSpace && inFlight_->DiscardAll(number_)) {
    disk_.freeSpace = DiskFree(dos_, destinationDir_);
  }
  if (size > disk_.freeSpace) MakeRoom(file, requests.End());
  disk_.bytesUsed += size;
  panel_.ShowDiskFigures(disk_.diskNumber, fileIndex_, disk_.bytesUsed, disk_.freeSpace);
  return true;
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
  // The full disk may be pulled the moment the box shows.
  if (!writeOut_.BeforeDiskChange()) EndRun();
  do {
    bool abortFlag = true;
    MessageBox(services_.dialogs, "Disk full - Please insert new disk", abortFlag,
               destinationDir_);
    if (abortFlag) {
      services_.log.LogAbortDiskFull();
      EndRun();
    }
    BeginDisk(dos_, destinationDir_);
    disk_.freeSpace = DiskFree(dos_, destinationDir_);
    panel_.ShowFreeSpace(disk_.freeSpace);
  } while (file.entry.size > disk_.freeSpace || !TakeFreshDisk());
  ++disk_.diskNumber;
  // Nothing the run wrote is on the fresh disk, whatever its inode numbers.
  dos_.memory.ForgetWritten();
}

bool CopyRunner::TakeFreshDisk() {
  const Medium now = MediumOf(dos_, destinationDir_);
  if (medium_.own && !now.own) return false;
  medium_ = now;
  return true;
}

bool CopyRunner::StillOnDisk() {
  if (medium_.device == 0 || OnDevice(dos_, destinationDir_, medium_.device)) return true;
  dos_.error->SetErrorNumber(kErrorDriveNotReady);
  return false;
}

FileDecision CopyRunner::TestAppearedName(const FileAtHand& file) {
  dos_.error->SetErrorNumber(0);
  if (!existing_.PassesUpdateTest(file.entry, file.destination)) {
    disk_.bytesUsed -= file.entry.size;
    return FileDecision::kSkip;
  }
  if (!existing_.HandleExistingDestination(file.destination)) {
    errorPath_ = file.destination;
    return FileDecision::kEndLoop;
  }
  return FileDecision::kCopy;
}

bool CopyRunner::KeepExistingDestination(const FileAtHand& file, FileRequests& requests) {
  // A free name needs nothing. One that is taken, or that cannot be examined, is asked
  // about in a box or backed up.
  if (!NamedFileExists(dos_, file.destination) && !dos_.error->ErrorFlag()) return true;
  requests.End();
  return existing_.HandleExistingDestination(file.destination);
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
  // As for a directory that cannot be read: the run goes on with the next file whatever
  // the key; only stop mode, which stops at every error, ends it.
  bool abortFlag = false;
  MessageBox(services_.dialogs, boxText, abortFlag);
  if (services_.options.stopOnError) EndRun();
}

TransferResult CopyRunner::Transfer(const FileAtHand& file) {
  panel_.ShowActionState(actionWord_);
  Flush();
  // An ending signal is held back until the transfer is done, the wait for its worker
  // included: it then ends the run after this file.
  host::HeldSignals held;
  NoteStop(fileIndex_, previousSource_);
  TransferResult result;
  ShowBeforeTransfer(*services_.dialogs.console, file.entry.size);
  watch_.listedFile = {file.entry.device, file.entry.inode};
  watch_.treeLevels = TreeLevels(RelativeDir());
  watch_.mediumDevice = medium_.device;
  const ProgressHook progress = progress_.Pass();
  StagedCopy staged = inFlight_->TakeBack(number_, progress);
  CopyStagedFile(dos_, staged, file.source, file.destination, transferBuffer_, result.stage,
                 progress, &watch_);
  result.failed = dos_.error->ErrorFlag();
  return result;
}

bool CopyRunner::TakeBack(const FileAtHand& file, const TransferResult& result) {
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
  bool verified = true;
  if (services_.options.verifyCopies) {
    VerifyTransfer(services_, file.entry.hostName, file.source, file.destination, verified,
                   progress_.Pass(), &watch_);
    progress_.Clear();
  }
  if (Moving()) {
    FinishMove(services_, file.source, file.destination, verified, progress_.Pass(),
               &watch_, &moves_);
    progress_.Clear();
  }
  watch_.source.Close();
  ++filesCopied_;
  return true;
}

void CopyRunner::SkipOwnFailure(const FileAtHand& file, const TransferResult& result) {
  const int errorNumber = dos_.error->ErrorNumber();
  dos_.error->SetErrorNumber(0);
  panel_.ShowState(PanelState::kSkipping);
  if (result.stage == kStageTooLarge) {
    ReportSkip(services_.log.LogSkipReason(kSkipFileSystemLimitText),
               std::string(kSkipFileSystemLimitText) + " - " + file.destination);
    return;
  }
  const std::string errorText = ErrorText(errorNumber);
  const std::string& path = result.stage == kStageSourceRefused ? file.source : file.destination;
  ReportSkip(services_.log.LogSkipFailed(errorText), errorText + " - " + path);
}

void CopyRunner::NameTransferFailure(const FileAtHand& file, const TransferResult& result) {
  // A missing directory is named as the directory, anything else as the file.
  const bool sourceSide = result.stage == kStageSourceRefused;
  if (dos_.error->ErrorNumber() == kErrorPathNotFound) {
    errorPath_ = (sourceSide ? sourceDir_ : destinationDir_) + RelativeDir();
  } else {
    errorPath_ = sourceSide ? file.source : file.destination;
  }
}

void CopyRunner::NoteStop(int64_t filesDone, const std::string& source) {
  std::string line = "Run stopped before the first file";
  if (filesDone > 0) {
    line = "Run stopped after file " + std::to_string(filesDone) + " of " +
           std::to_string(filesFound_) + ", " + source;
  }
  services_.dialogs.console->terminal->SetStopLine(line);
}

void CopyRunner::Complete(bool wentThroughEveryFile) {
  // Steps that ran after the last transfer (a failed space query, say) leave nothing
  // behind: only a transfer that ended the loop reaches the caller.
  if (wentThroughEveryFile) dos_.error->SetErrorNumber(0);
  writeOut_.AtCompletion();
  panel_.ShowCompleted();
  PlayTune(*services_.dialogs.console, kCompletionTune);
  const bool abandoned = services_.log.LogSummary(filesCopied_, notFiles_);
  writeOut_.ReportAfterSummary();
  services_.log.EndRunIfAbandoned(abandoned);
  // Not files to the program, so the status stays; still, the user hears of them.
  if (notFiles_ > 0) services_.dialogs.console->terminal->ReportAtEnd(NotFilesLine(notFiles_));
}

}  // namespace

std::string SourceDirectory(Dos& dos, const std::string& sourceSpec) {
  const size_t split = host::DirectoryPartLength(sourceSpec);
  if (split > 0) return sourceSpec.substr(0, split);
  std::string dir = std::string(1, static_cast<char>(CurrentDrive(dos))) + ":" +
                    CurrentDir(dos, "");
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

std::string DestinationDirectory(const std::string& destinationPath) {
  if (destinationPath.empty()) return destinationPath;
  const char last = destinationPath.back();
  if (last == '\\' || last == ':') return destinationPath;
  return destinationPath + "\\";
}

int64_t RunCopy(CopyContext& context, const std::string& sourceSpec,
                const std::string& destinationPath) {
  CopyRunner runner(context, sourceSpec, destinationPath);
  try {
    return runner.Run();
  } catch (const EndOfRun&) {
    runner.EndEarly();
    throw;
  }
}

}  // namespace merlox
