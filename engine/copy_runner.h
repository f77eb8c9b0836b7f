#ifndef MERLOX_ENGINE_COPY_RUNNER_H_
#define MERLOX_ENGINE_COPY_RUNNER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/copy_log.h"
#include "dos/copy_file.h"
#include "dos/disk_queries.h"
#include "engine/attribute_rule.h"
#include "engine/copy_run.h"
#include "engine/copy_services.h"
#include "engine/destination_tree.h"
#include "engine/disk_space.h"
#include "engine/existing_destination.h"
#include "engine/file_progress.h"
#include "engine/files_in_flight.h"
#include "engine/move_group.h"
#include "engine/progress_panel.h"
#include "engine/rename_rule.h"
#include "engine/run_checksums.h"
#include "engine/run_listing.h"
#include "engine/run_place.h"
#include "engine/run_write_out.h"
#include "host/held_signals.h"

namespace merlox {

// The file at hand: its record, what its attributes mean, its two paths, and whether it is
// moved by a rename (RenameRule) rather than copied.
struct FileAtHand {
  const DirectoryRecord& entry;
  AttributeRule rule;
  std::string source;
  std::string destination;
  bool byRename = false;
};

// What the tests of a file decided.
enum class FileDecision {
  kCopy,     // every test passed: the file is transferred
  kSkip,     // shown and logged as skipped; the run goes on with the next file
  kEndLoop,  // the file loop ends, its error left in the error state
  kDone,     // the file was moved by a rename: nothing is left to do for it
};

// What the listing alone decides against a file, before anything is asked of the disks.
enum class ListedSkip {
  kNone,
  kChecksumList,     // with checksums, the name of the run's own list at the top
  kBackslashInName,  // no DOS path names it
  kUnexamined,       // its status could not be read
  kAttribute,        // hidden (or system) without includeAllFiles
};
// The one place that decides it, for the file's tests at its turn and for a copy ahead
// of its turn alike; `relativeDir` is the file's directory below the source ("" or
// "SUB\DIR\").
ListedSkip SkipByListing(const DirectoryRecord& entry, const AttributeRule& rule,
                         const OptionSettings& options, const std::string& relativeDir);

// What a file's transfer came to, for the step that finishes the file.
struct TransferResult {
  bool failed = false;  // its error is in the error state
  int stage = 0;        // where a failed transfer stopped (kStageSourceRefused, ...)
};

// One run of RunCopy: the file lists, the transfer buffer and the run's figures live
// here for the run and go with it, also when EndRun unwinds through it. Its steps stand
// in one file each: the run and the flow of one file (copy_runner.cpp), the file's tests
// (copy_runner_checks.cpp), the copies in flight (copy_runner_flight.cpp), the moves by a
// rename (copy_runner_rename.cpp) and the ends of a file and of the run
// (copy_runner_end.cpp).
class CopyRunner {
 public:
  CopyRunner(const CopyContext& context, const std::string& sourceSpec,
             const std::string& destinationPath);
  // The members go in reverse order, the copies in flight first: a signal that acts
  // after that must not reach for them. The directories held for the run are let go.
  ~CopyRunner();
  CopyRunner(const CopyRunner&) = delete;
  CopyRunner& operator=(const CopyRunner&) = delete;

  CopyOutcome Run();
  // What an early end does before the run unwinds: the moves of the group ended, the
  // copies in flight discarded, the write-out to the device.
  void EndEarly();

 private:
  // How often a copy (or a rename) is made again after the tests of a name that appeared
  // while it was made (another program writing the same destination); after that its
  // error stands (a rename is then left to the copy).
  static constexpr int kAppearedNameRetries = 3;

  // Makes directory `index` of the listing the current one; false when it has no file to
  // take or could not be read, which is then reported.
  bool EnterDirectory(size_t index);
  void ReportUnreadable(const TreeDirectory& dir);
  // False when the destination's capacity cannot be measured: its error is then left for
  // the caller and no file is taken.
  bool SetUp();
  // Takes one file through its steps; false when the file loop ends.
  bool ProcessFile(const DirectoryRecord& entry);
  void Complete(bool wentThroughEveryFile);

  // The copies in flight: set up once the files are listed.
  void StartFlight();
  // What a worker needs to stage the copy of file `number` (FilesInFlight::OrderFor).
  std::optional<StagedOrder> OrderFor(int64_t number, bool atTurn, uint64_t bytesAhead);
  // Where the copy of `entry` of directory `dir` of the listing is made ahead of its turn:
  // its destination directory, or the destination's own while that one is not made yet.
  bool StagingDirectory(size_t dir, const DirectoryRecord& entry, host::Drives::Location* where);

  // The steps of one file, in their order. The tests and the transfer share the file's
  // requests; every test that waits for the user takes their end first. The file's start
  // line waits for its tests (LogStart): a fresh disk that a file brings is told before it.
  FileAtHand TakeUp(const DirectoryRecord& entry);
  // Writes the start line of the file at hand unless it has been written.
  void LogStart(const FileAtHand& file);
  FileDecision TestFile(const FileAtHand& file, FileRequests& requests);
  TransferResult Transfer(const FileAtHand& file);
  // The verification and the move of a transferred file, and its count; false when the
  // transfer failed and the file loop ends.
  bool FinishFile(const FileAtHand& file, const TransferResult& result);

  // The tests that may skip the file or end the loop. A file moved by a rename needs no
  // room: the space tests are made only for a copy, on the free space just measured.
  bool PassesSourceTests(const FileAtHand& file, FileRequests& requests);
  bool PassesDestinationTests(const FileAtHand& file, FileRequests& requests);
  bool PassesSpaceTests(const FileAtHand& file, FileRequests& requests);
  // Measures the free space for the file when the kept figure is not enough to decide it
  // (MeasureAgainFor); for a rename only once, to show it.
  void MeasureFreeSpaceFor(const FileAtHand& file);
  // The room a copy of the file needs: its size, and what the checksum list grows by.
  uint64_t RoomNeeded(const FileAtHand& file) const;
  bool PassesCapacityTest(const FileAtHand& file, const FileRequests::Ended& ended);
  // Measures the free space with nothing in flight, for the file at hand and those after.
  void MeasureFreeSpace();
  // Whether a transfer failed on a full medium that the free space kept since the last
  // measurement, not one made for this file, said had room for it.
  bool FullOnKeptFigure(const TransferResult& result) const;
  // Such a file is no failure of the medium yet: the space is measured afresh and the
  // file decided again (MakeRoom where it does not fit), then copied again at its turn.
  void DecideAgainAfterFullMedium(const FileAtHand& file, TransferResult& result);
  void MakeRoom(const FileAtHand& file, const FileRequests::Ended& ended);
  void AskForFreshDisk(const FileAtHand& file, const FileRequests::Ended& ended);
  // Whether the fresh disk takes the file, its checksum list included; false lets go of it.
  bool FitsFreshDisk(const FileAtHand& file);
  // False when the existing file could not be backed up or examined: the loop ends.
  bool KeepExistingDestination(const FileAtHand& file, FileRequests& requests);
  // The medium in the drive once the user has changed the disk: false when it is none (a
  // mount point whose medium was pulled and not replaced), and the box comes again.
  bool TakeFreshDisk();
  // At the start of each disk: the destination directory held for the names the run
  // gives in it (a copy goes to no other directory, whatever its path leads to later,
  // and the path is checked to lead to it before each name: "Drive not ready"
  // otherwise), and what an ended run left there taken back.
  void HoldDestination();
  // Leaves `line` for standard error at the end of the run, without a change of status.
  void Note(const std::string& line);
  // A copy met a file of its name that appeared after the file's tests (another program
  // wrote it): the tests of an existing destination run again for it, as if it had been
  // there from the start (a backup, or the file skipped under updateOnly).
  FileDecision TestAppearedName(const FileAtHand& file);

  // The move of a file that passed its tests, by a rename (FileAtHand::byRename): kDone
  // once it stands under its new name (FinishRenamed). A name the rename finds taken runs
  // the tests of an existing destination (TestAppearedName; before it, where the rename
  // asks about the name, whether the run wrote that file), whose kSkip and kEndLoop are
  // given back. Where the rename cannot be made (MoveByRename's kCopyInstead: a bind
  // mount, a source that is a link now, ...) the file is copied after all (CopyInstead).
  FileDecision MoveByRenaming(FileAtHand& file, FileRequests& requests);
  // A file that the rename left to the copy: the tests a copy has and a rename did not
  // make (the space tests; with `nameTested` false also a file this run wrote under the
  // name and the existing destination's backup), then kCopy with byRename cleared, or
  // what a test decided.
  FileDecision CopyInstead(FileAtHand& file, FileRequests& requests, bool nameTested);
  // The destination name finds a file this run wrote (a case twin on a destination that
  // folds case): the file is skipped, its source kept.
  FileDecision SkipWrittenThisRun(const FileAtHand& file, FileRequests& requests);
  // Whether the rename of the file is what asks about its destination name: without
  // updateOnly or overwriteExisting nothing of an existing destination is needed before
  // the rename, which refuses to replace one (RENAME_NOREPLACE) and so finds it itself.
  // Then the tests of an existing destination (a file this run wrote, the backup) are made
  // when the rename finds one, in the order and with the outcome they have before a copy.
  bool NameTestedByRename(const FileAtHand& file) const {
    return file.byRename && !services_.options.updateOnly &&
           !services_.options.overwriteExisting;
  }
  // The one place where a file moved by a rename is recorded: "Moved by rename." where a
  // copy's "Verification passed." would stand (the file is the same inode: there is
  // nothing to compare), and its count among the files copied. The line waits for the
  // flush of the move group that brings the rename to the device; without a group the
  // rename is flushed on its own first. With checksums its digest goes into the disk's
  // list here too (RecordRenamedDigest).
  void FinishRenamed(const FileAtHand& file);
  // With checksums: the renamed file read back from its device, its digest recorded in
  // the disk's list; a file that cannot be read gets no entry, and the line
  // "<error text> error reading <destination>" is left for the end of the run.
  void RecordRenamedDigest(const FileAtHand& file);
  // After a move over a whole tree: the source directories below the top that the move
  // emptied are removed, deepest first, once their files' deletions are on the device.
  void RemoveEmptiedDirectories();

  // A skipped file with an error: '{ Skipping }', the log's skip line with the error's
  // text, the run marked as not done, the file counted among those not copied and the
  // line "<error text> - <path>" told (TellLine); the run goes on. In stop mode the line
  // is a box, and the run ends after it.
  using LogSkipEvent = bool (CopyLog::*)(const std::string& errorText);
  void SkipWithError(int errorNumber, LogSkipEvent logSkip, const std::string& path,
                     const FileRequests::Ended& ended);
  // A skipped file with its reason as it stands: the skip line `reason`, the line
  // reason + " - " + path; otherwise as SkipWithError.
  void SkipWithReason(const std::string& reason, const std::string& path,
                      const FileRequests::Ended& ended);
  // What both have in common, once the file's requests have ended; `abandoned` is whether
  // the skip line's printer output was abandoned.
  void ReportSkip(bool abandoned, const std::string& boxText);
  // A transfer that failed for the file's own sake (FileOwnFailure): the file is
  // reported as skipped, its error cleared, and the run goes on.
  void SkipOwnFailure(const FileAtHand& file, const TransferResult& result);
  // A file that passed the space tests and was then not copied: its size leaves "Bytes
  // Used", which counts only the files copied, and the disk figures show it.
  void TakeOutOfBytesUsed(const FileAtHand& file);
  // Names what the error of a failed transfer is about.
  void NameTransferFailure(const FileAtHand& file, const TransferResult& result);
  // What the line on standard error says when a signal ends the run from here on: file
  // number `filesDone`, `source`, was the last one dealt with (none for 0).
  void NoteStop(int64_t filesDone, const std::string& source);

  // Below the source directory and the destination alike: "" or "SUB\DIR\".
  const std::string& RelativeDir() const { return listing_.tree[dir_].relativePath; }
  // Brings what the panel drew to the terminal.
  void UpdateScreen() { services_.dialogs.console->terminal->Flush(false); }
  bool Moving() const { return services_.options.moveFiles || services_.options.quickMove; }

  // The order of these members matters where one holds another: `services_` holds
  // `panel_` and `outcome_`; `existing_`, `writeOut_` and `moves_` hold `services_` and
  // `progress_`, which holds `runPlace_`; `destinations_` holds the listing. They go in reverse order, so that a
  // signal held by `moves_` and released as it goes (an early end unwinding) still finds
  // the write-out, the panel and the progress line it draws on.
  const std::string sourceSpec_;
  const std::string destinationDir_;
  CopyOutcome outcome_;
  RunListing listing_;
  ProgressPanel panel_;
  CopyServices services_;
  Dos& dos_;
  ExistingDestination existing_;
  RunPlace runPlace_;      // the run's files and bytes done, and its time left
  FileProgress progress_;  // the line below the panel during a long transfer or comparison
  RunWriteOut writeOut_;
  MoveGroup moves_;  // the moved sources that wait for one flush of their copies
  DestinationTree destinations_;
  RunChecksums checksums_;
  RenameRule renames_;

  size_t dir_ = 0;       // the directory of the file at hand
  size_t shownDir_ = 0;  // the directory whose paths the panel shows
  std::vector<char> transferBuffer_;
  std::string actionWord_;
  DiskFigures disk_;
  // The free space was measured for the file at hand, not kept from an earlier file.
  bool freeMeasuredForFile_ = false;
  Medium medium_;    // what the destination's directory was on when its disk began
  std::string diskDir_;  // the host directory of the destination, held for this disk
  CopyWatch watch_;  // the copy of the file at hand: what the listing saw, its source
  // The number in the run of the file at hand (1 for the first); 0 before the first.
  int64_t number_ = 0;
  std::string previousSource_;  // the source path of the last file taken up
  bool startPending_ = false;   // the start line of the file at hand is still to be written
  std::unique_ptr<FilesInFlight> inFlight_;
  // The hold of the ending signals while the file at hand is transferred and finished.
  std::optional<host::HeldSignals> heldFile_;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_COPY_RUNNER_H_
