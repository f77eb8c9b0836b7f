#include "engine/copy_run.h"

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
#include "engine/progress_panel.h"
#include "engine/verify_move.h"
#include "screen/long_step.h"
#include "screen/sound.h"

namespace merlox {
namespace {

constexpr int kErrorFileNotFound = 53;
constexpr int kErrorPathNotFound = 76;
constexpr int kErrorFileExists = 58;
constexpr int kCompletionTune = 9;
// The date and time texts of a directory record.
constexpr size_t kDateTextLength = 8;
constexpr size_t kTimeTextLength = 6;

// One run of RunCopy: the file lists, the transfer buffer and the run's figures live
// here for the run and go with it, also when EndRun unwinds through it.
class CopyRunner {
 public:
  CopyRunner(CopyContext& context, const std::string& sourceSpec,
             const std::string& destinationPath)
      : dos_(*context.dos),
        dialogs_(*context.dialogs),
        options_(*context.options),
        log_(*context.log),
        freeMemory_(context.freeMemory),
        sourceSpec_(sourceSpec),
        destinationDir_(DestinationDirectory(destinationPath)),
        panel_(*context.dialogs->console, *context.dialogs->colors),
        services_{dos_, dialogs_, options_, log_, panel_},
        existing_(services_),
        progress_(*context.dialogs->console, context.dialogs->colors->windowColor),
        errorPath_(context.errorPath),
        destinations_(dos_, tree_, destinationDir_) {}

  int64_t Run();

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
  // Takes one file through its steps; false when the transfer failed and the loop ends.
  bool ProcessFile(const DirectoryRecord& entry);
  void Complete(bool wentThroughEveryFile);

  // A listed file whose status could not be read: shown as skipped, logged and reported
  // with its error, and the run goes on.
  void SkipUnexamined(const DirectoryRecord& entry);
  // A file whose destination is one this run wrote (a case twin on a destination that
  // folds case): not copied, its source kept, shown, logged and reported.
  void SkipWrittenThisRun(const DirectoryRecord& entry);
  // What both have in common: '{ Skipping }', the log's skip line with the error's text,
  // the run marked as not done, and the box "<error text> - <path>"; the run goes on.
  using LogSkipEvent = bool (CopyLog::*)(const std::string& errorText);
  void SkipWithError(int errorNumber, LogSkipEvent logSkip, const std::string& path);
  // The steps of one file that may skip it return false for a skipped file.
  bool PassesUpdateTest(const DirectoryRecord& entry);
  bool PassesCapacityTest(const DirectoryRecord& entry);
  void PassFreeSpaceTest(const DirectoryRecord& entry);
  void AskForFreshDisk(const DirectoryRecord& entry);
  // False when the existing file could not be backed up: the file loop ends.
  bool HandleExistingDestination(const DirectoryRecord& entry);
  void VerifyTransfer(const DirectoryRecord& entry);
  void FinishMove(const DirectoryRecord& entry);


  // Below the source directory and the destination alike: "" or "SUB\DIR\".
  const std::string& RelativeDir() const { return tree_[dir_].relativePath; }
  std::string SourcePath(const DirectoryRecord& entry) const {
    return sourceDir_ + RelativeDir() + entry.hostName;
  }
  std::string DestinationPath(const DirectoryRecord& entry) const {
    return destinationDir_ + RelativeDir() + entry.hostName;
  }
  void Flush() { dialogs_.console->terminal->Flush(false); }
  // What the line on standard error says when a signal ends the run from here on: file
  // number `filesDone`, `source`, was the last one dealt with (none for 0).
  void NoteStop(int64_t filesDone, const std::string& source);

  Dos& dos_;
  Dialogs& dialogs_;
  const OptionSettings& options_;
  CopyLog& log_;
  const int64_t freeMemory_;
  const std::string sourceSpec_;
  const std::string destinationDir_;
  ProgressPanel panel_;
  CopyServices services_;
  ExistingDestination existing_;
  FileProgress progress_;  // the line below the panel during a long transfer or comparison
  std::string& errorPath_;  // the context's: what a left error is about

  std::string sourceDir_;
  int64_t filesFound_ = 0;
  // The directories of the run with the records the listing filled, in its order: the
  // source directory alone, or the whole tree below it.
  std::vector<TreeDirectory> tree_;
  size_t dir_ = 0;        // the directory of the file at hand
  size_t shownDir_ = 0;   // the directory whose paths the panel shows
  DestinationTree destinations_;
  uint64_t totalBytes_ = 0;
  std::vector<char> transferBuffer_;
  std::string actionWord_;
  bool floppy_ = false;
  uint64_t diskCapacity_ = 0;
  uint64_t freeSpace_ = 0;
  int64_t estimatedDisks_ = 1;
  int64_t diskNumber_ = 1;
  uint64_t bytesUsed_ = 0;
  int64_t fileIndex_ = 0;
  std::string previousSource_;  // the source path of the last file taken up
  bool verifyResult_ = true;
  int64_t filesCopied_ = 0;
};

int64_t CopyRunner::Run() {
  if (!ListFiles()) return 0;
  bool wentThroughEveryFile = SetUp();
  fileIndex_ = 0;
  for (size_t d = 0; wentThroughEveryFile && d < tree_.size(); ++d) {
    if (!EnterDirectory(d)) continue;
    for (const DirectoryRecord& entry : tree_[d].files) {
      ++fileIndex_;
      if (!ProcessFile(entry)) {
        wentThroughEveryFile = false;
        break;
      }
    }
  }
  destinations_.Finish();
  Complete(wentThroughEveryFile);
  return filesCopied_;
}

bool CopyRunner::ListFiles() {
  sourceDir_ = SourceDirectory(dos_, sourceSpec_);
  if (options_.includeSubdirectories) return ListTree();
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
  const size_t listed =
      ReadDirectory(dos_, sourceSpec_, totalBytes_, entries.data(), entries.size());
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
  const size_t split = sourceSpec_.find_last_of("\\:");
  const std::string name = sourceSpec_.substr(split == std::string::npos ? 0 : split + 1);
  tree_ = ReadTree(dos_, sourceDir_ + name, options_.includeAllFiles, destinationDir_,
                   totalBytes_);
  if (dos_.error->ErrorFlag()) {
    errorPath_ = sourceDir_;
    return false;
  }
  filesFound_ = 0;
  bool unreadable = false;
  for (const TreeDirectory& dir : tree_) {
    filesFound_ += static_cast<int64_t>(dir.files.size());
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
  MarkNotDone(dialogs_);
  const std::string path = sourceDir_ + dir.relativePath;
  const std::string errorText = ErrorText(dir.errorNumber);
  log_.EndFileEventIfAbandoned(log_.LogDirectoryUnreadable(errorText, path));
  // The run goes on with the next directory whatever the key; only stop mode, which
  // stops at every error, ends it.
  bool abortFlag = false;
  MessageBox(dialogs_, errorText + " error reading " + path, abortFlag);
  if (dialogs_.stopOnError) EndRun();
}

bool CopyRunner::SetUp() {
  transferBuffer_.assign(static_cast<size_t>(BufferSize(freeMemory_)), 0);
  filesCopied_ = 0;
  actionWord_ = (options_.moveFiles || options_.quickMove) ? " Moving " : "Copying ";
  panel_.DrawMainPanel(sourceDir_, destinationDir_);
  // Space is asked of the destination path, not just its drive letter, so that it is
  // measured on the file system the directory is on.
  floppy_ = IsFloppyDestination(destinationDir_);
  diskCapacity_ = DiskTotal(dos_, destinationDir_);
  // A destination that cannot be measured (a drive that is not mapped or not ready)
  // would take no file at all, every one "larger than the disk": the run reports why.
  const bool measured = !dos_.error->ErrorFlag();
  if (!measured) errorPath_ = destinationDir_;
  estimatedDisks_ = EstimateDisks(totalBytes_, diskCapacity_, floppy_);
  diskNumber_ = 1;
  bytesUsed_ = 0;
  panel_.DrawDiskPanel();
  Flush();
  NoteStop(0, "");
  return measured;
}

bool CopyRunner::ProcessFile(const DirectoryRecord& entry) {
  NoteStop(fileIndex_ - 1, previousSource_);
  previousSource_ = SourcePath(entry);
  const AttributeRule rule = LookUpAttribute(entry.Attribute());
  const bool skipFile = rule.excluded && !options_.includeAllFiles;

  const bool examined = entry.statusError == 0;
  // A file whose status could not be read has no date or time to show.
  panel_.ShowFile({entry.hostName, entry.size,
                   examined ? entry.DateText() : std::string(kDateTextLength, ' '),
                   examined ? entry.TimeText() : std::string(kTimeTextLength, ' '),
                   rule.attrText},
                  {estimatedDisks_, filesFound_, totalBytes_});
  Flush();
  log_.EndFileEventIfAbandoned(
      log_.LogFileStart(actionWord_, SourcePath(entry), DestinationPath(entry)));
  if (!examined) {
    SkipUnexamined(entry);
    return true;
  }
  if (skipFile) {
    panel_.ShowState(PanelState::kSkipping);
    log_.EndFileEventIfAbandoned(log_.LogSkipAttribute(rule.attrText));
    return true;
  }

  // The questions about this file and its copy share their lookups up to the first
  // message box.
  FileRequests requests(dos_);
  if (WrittenByThisRun(dos_, DestinationPath(entry))) {
    requests.End();
    SkipWrittenThisRun(entry);
    return true;
  }
  freeSpace_ = DiskFree(dos_, destinationDir_);
  if (!PassesUpdateTest(entry)) return true;
  if (entry.size > diskCapacity_ || entry.size > freeSpace_) requests.End();
  if (!PassesCapacityTest(entry)) return true;
  PassFreeSpaceTest(entry);
  bytesUsed_ += entry.size;
  panel_.ShowDiskFigures(diskNumber_, fileIndex_, bytesUsed_, freeSpace_);

  // An existing destination (or one that cannot be examined) is asked about in a box.
  if (NamedFileExists(dos_, DestinationPath(entry)) || dos_.error->ErrorFlag()) {
    requests.End();
  }
  if (!HandleExistingDestination(entry)) {
    errorPath_ = DestinationPath(entry);
    return false;
  }
  if (!destinations_.Prepare(dir_)) {
    errorPath_ = destinationDir_ + RelativeDir();
    return false;
  }

  panel_.ShowActionState(actionWord_);
  Flush();
  // An ending signal is held back until the transfer is done: it then ends the run after
  // this file.
  NoteStop(fileIndex_, previousSource_);
  int stage = 0;
  ShowBeforeTransfer(*dialogs_.console, entry.size);
  CopyFile(dos_, SourcePath(entry), DestinationPath(entry), transferBuffer_, stage,
           progress_.Pass());
  requests.End();
  progress_.Clear();
  if (dos_.error->ErrorFlag()) {
    // A missing directory is named as the directory, anything else as the file.
    const bool sourceSide = stage == kStageSourceRefused;
    if (dos_.error->ErrorNumber() == kErrorPathNotFound) {
      errorPath_ = (sourceSide ? sourceDir_ : destinationDir_) + RelativeDir();
    } else {
      errorPath_ = sourceSide ? SourcePath(entry) : DestinationPath(entry);
    }
    return false;
  }

  verifyResult_ = true;
  if (options_.verifyCopies) VerifyTransfer(entry);
  if (options_.moveFiles || options_.quickMove) FinishMove(entry);
  ++filesCopied_;
  return true;
}

void CopyRunner::NoteStop(int64_t filesDone, const std::string& source) {
  std::string line = "Run stopped before the first file";
  if (filesDone > 0) {
    line = "Run stopped after file " + std::to_string(filesDone) + " of " +
           std::to_string(filesFound_) + ", " + source;
  }
  dialogs_.console->terminal->SetStopLine(line);
}

void CopyRunner::SkipUnexamined(const DirectoryRecord& entry) {
  SkipWithError(entry.statusError, &CopyLog::LogSkipUnexamined, SourcePath(entry));
}

void CopyRunner::SkipWrittenThisRun(const DirectoryRecord& entry) {
  SkipWithError(kErrorFileExists, &CopyLog::LogSkipWrittenThisRun, DestinationPath(entry));
}

void CopyRunner::SkipWithError(int errorNumber, LogSkipEvent logSkip,
                               const std::string& path) {
  panel_.ShowState(PanelState::kSkipping);
  const std::string errorText = ErrorText(errorNumber);
  log_.EndFileEventIfAbandoned((log_.*logSkip)(errorText));
  MarkNotDone(dialogs_);
  // As for a directory that cannot be read: the run goes on with the next file whatever
  // the key; only stop mode, which stops at every error, ends it.
  bool abortFlag = false;
  MessageBox(dialogs_, errorText + " - " + path, abortFlag);
  if (dialogs_.stopOnError) EndRun();
}

bool CopyRunner::PassesUpdateTest(const DirectoryRecord& entry) {
  return existing_.PassesUpdateTest(entry, DestinationPath(entry));
}

bool CopyRunner::PassesCapacityTest(const DirectoryRecord& entry) {
  if (entry.size <= diskCapacity_) return true;
  if (options_.stopOnError) {
    bool abortFlag = false;
    MessageBox(dialogs_, entry.hostName + " is larger than total space on destination",
               abortFlag);
    log_.LogAbortTooLarge();
    EndRun();
  }
  MarkNotDone(dialogs_);
  panel_.ShowState(PanelState::kSkipping);
  log_.EndFileEventIfAbandoned(log_.LogSkipTooLarge());
  return false;
}

void CopyRunner::PassFreeSpaceTest(const DirectoryRecord& entry) {
  // A file exactly as large as the free space fits.
  if (entry.size <= freeSpace_) return;
  if (floppy_) {
    AskForFreshDisk(entry);
    return;
  }
  bool abortFlag = false;
  MessageBox(dialogs_, entry.hostName + " is larger than available space on destination",
             abortFlag);
  log_.LogAbortDiskFull();
  EndRun();
}

void CopyRunner::AskForFreshDisk(const DirectoryRecord& entry) {
  // The directories made on this disk are done with: the next file's are made on the
  // fresh one.
  destinations_.Finish();
  do {
    bool abortFlag = true;
    MessageBox(dialogs_, "Disk full - Please insert new disk", abortFlag, destinationDir_);
    if (abortFlag) {
      log_.LogAbortDiskFull();
      EndRun();
    }
    freeSpace_ = DiskFree(dos_, destinationDir_);
  } while (entry.size > freeSpace_);
  ++diskNumber_;
}

bool CopyRunner::HandleExistingDestination(const DirectoryRecord& entry) {
  return existing_.HandleExistingDestination(DestinationPath(entry));
}

void CopyRunner::VerifyTransfer(const DirectoryRecord& entry) {
  merlox::VerifyTransfer(services_, entry.hostName, SourcePath(entry), DestinationPath(entry),
                         verifyResult_, progress_.Pass());
  progress_.Clear();
}

void CopyRunner::FinishMove(const DirectoryRecord& entry) {
  merlox::FinishMove(services_, SourcePath(entry), DestinationPath(entry), verifyResult_,
                     progress_.Pass());
  progress_.Clear();
}

void CopyRunner::Complete(bool wentThroughEveryFile) {
  // Steps that ran after the last transfer (a failed space query, say) leave nothing
  // behind: only a transfer that ended the loop reaches the caller.
  if (wentThroughEveryFile) dos_.error->SetErrorNumber(0);
  panel_.ShowCompleted();
  PlayTune(*dialogs_.console, kCompletionTune);
  const int pendingError = dos_.error->ErrorNumber();
  const bool abandoned = log_.LogSummary(filesCopied_);
  dos_.error->SetErrorNumber(pendingError);
  log_.EndRunIfAbandoned(abandoned);
}

}  // namespace

std::string SourceDirectory(Dos& dos, const std::string& sourceSpec) {
  const size_t last = sourceSpec.find_last_of("\\:");
  if (last != std::string::npos) return sourceSpec.substr(0, last + 1);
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
  return runner.Run();
}

}  // namespace merlox
