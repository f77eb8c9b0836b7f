#ifndef MERLOX_ENGINE_MOVE_GROUP_H_
#define MERLOX_ENGINE_MOVE_GROUP_H_

#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/held_output.h"
#include "engine/copy_services.h"
#include "engine/file_progress.h"
#include "host/file_system.h"
#include "host/held_signals.h"

namespace merlox {

// A moved file whose copy was named (and verified, where the run verifies) and whose
// source waits to be deleted.
struct PendingDeletion {
  std::string source;
  bool quick = false;    // a quick move: nothing is logged of a deleted source
  bool checked = false;  // `copied` holds the source's status when its copy began
  host::FileStat copied;
  // The copy's final name, and the copy as it was named there (CopyWatch::copy; a device
  // of 0 when it is not known).
  std::string destination;
  host::FileStat copy;
};

// The copies of a group whose record waits for one flush of the group to the device,
// instead of one flush per copy: the log claims only what is on the device. Each file is
// still taken through its steps in its turn; once its copy is named, what the run records
// of it ("Verification passed." and every line after it, the lines for the end of the run)
// and of the files after it waits (HeldOutput), and so does a moved source's deletion, so
// that the record reads as a run one file at a time. The group ends, with the flush (a
// write-out of the destination) and then the record and the deletions in their order,
// before any message box, before a disk change, before the end of the run, and once it
// holds kMostFiles files, kMostBytes bytes or is kLongestMs old by the console's clock,
// or an ending signal came. Ending signals are held while a group waits: one that comes
// ends the group first, then the run; a second one ends the program at once (the group's
// sources then stay). A flush that the device refuses is logged where the group's record
// begins ("Writing to the device failed - Device fault"), keeps every source of the group,
// and leaves the line "Device fault - <destination>" for the end of the run.
class MoveGroup {
 public:
  static constexpr int kMostFiles = 512;
  static constexpr uint64_t kMostBytes = 256u << 20;
  static constexpr double kLongestMs = 500;

  // Over the run's services (whose dialogs then hold their output here), for the copies in
  // `destinationDir`.
  MoveGroup(CopyServices& services, FileProgress& progress, std::string destinationDir);
  // Drops what still waits: those sources stay.
  ~MoveGroup();
  MoveGroup(const MoveGroup&) = delete;
  MoveGroup& operator=(const MoveGroup&) = delete;

  // Whether copies may wait in a group: a verification or a move, with a flush of the
  // run's own, with no printer log (whose user may give up at any line) and without stop
  // on a failed verification (whose box must come at its file).
  bool Takes() const;
  // Takes the file whose copy of `bytes` bytes was just named into the group: from now on
  // the run's record waits for the group's flush. Once per file. REQUIRES: Takes().
  void Take(uint64_t bytes);
  // Takes a file just moved by a rename into the group: its record waits for the group's
  // flush, which brings the rename to the device, as a copy's does. It adds nothing to the
  // group's files or bytes, as nothing of it waits but its lines: a group of renames
  // alone ends by its age, or where every group ends. REQUIRES: Takes().
  void TakeRename();
  // Leaves the deletion of `pending` to the group. REQUIRES: its file was taken.
  void Defer(PendingDeletion pending);
  // Ends the group when it is due (full, old, or an ending signal noted).
  void EndIfDue();
  // Ends the group now: the flush, then the record and every deletion held behind it.
  void End() {
    held_.Release();
    Reset();
  }

 private:
  // Opens the group for its first file: the flush comes first of all that waits.
  void Open();
  void Flush();
  void Finish(const PendingDeletion& pending);
  void Reset();

  CopyServices& services_;
  FileProgress& progress_;
  const std::string destinationDir_;
  HeldOutput held_;
  bool open_ = false;  // a file was taken since the group last ended
  int files_ = 0;
  uint64_t bytes_ = 0;
  double began_ = 0;  // the console clock's time of its first file
  // The outcome of the group's flush, once made: whether the copies are on the device.
  std::optional<bool> onDevice_;
  std::optional<host::HeldSignals> signals_;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_MOVE_GROUP_H_
