#ifndef MERLOX_ENGINE_RENAME_RULE_H_
#define MERLOX_ENGINE_RENAME_RULE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/settings.h"
#include "dos/directory_record.h"
#include "dos/dos.h"
#include "engine/run_listing.h"

namespace merlox {

// Which files of a move (moveFiles, quickMove) go to their new name by a rename instead
// of a copy and the deletion of their source: a file on the file system of the
// destination directory, reached through the same mount, onto a drive that has neither a
// fixed size (which counts what the run writes) nor a floppy's spanning (whose full disk
// is changed for a fresh one). A read-only file is copied, as a move keeps its source;
// so is a file that the listing could not examine or that no DOS path names. The rule
// is asked at every file's turn and for the copies made ahead of their turn alike, so
// that no copy is made of a file that is to be renamed.
//
// Only the run's thread calls it.
class RenameRule {
 public:
  // `listing` is the run's, which outlives this and is filled before the first question.
  RenameRule(Dos& dos, const OptionSettings& options, const RunListing& listing)
      : dos_(dos), options_(options), listing_(listing) {}

  // At the start of each disk: the host directory held for the destination (empty when
  // none is held: nothing is renamed) with its device, and whether the destination drive
  // takes renames at all.
  void BeginDisk(const std::string& heldDir, uint64_t device, bool driveTakesRenames);

  // Whether file `entry` of directory `dir` of the listing is moved by a rename.
  bool Takes(size_t dir, const DirectoryRecord& entry);

 private:
  // Whether files of directory `dir` of the listing can be renamed into the destination:
  // asked once per directory and disk.
  bool OneMountWith(size_t dir);

  Dos& dos_;
  const OptionSettings& options_;
  const RunListing& listing_;
  std::string heldDir_;
  uint64_t device_ = 0;
  bool driveTakes_ = false;
  // Per directory of the listing: 0 not asked yet, 1 one mount, -1 not.
  std::vector<signed char> oneMount_;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_RENAME_RULE_H_
