/*
 * Answers for each file whether a move may rename it, with cheap tests of options and listed entry
 * first and the mount question, which asks the host, last. BeginDisk must come before Takes on
 * each disk, because it clears the cached mount answers.
 */
#include "engine/rename_rule.h"

#include "dos/disk_queries.h"
#include "dos/rename_move.h"

namespace merlox {

void RenameRule::BeginDisk(const std::string& heldDir, uint64_t device, bool driveTakesRenames) {
  heldDir_ = heldDir;
  device_ = device;
  driveTakes_ = driveTakesRenames && !heldDir.empty();
  oneMount_.assign(listing_.tree.size(), 0);
}

bool RenameRule::Takes(size_t dir, const DirectoryRecord& entry) {
  if (!(options_.moveFiles || options_.quickMove) || !driveTakes_) return false;
  if (entry.statusError != 0 || entry.nameHoldsBackslash ||
      (entry.Attribute() & kAttrReadOnly) != 0) {
    return false;
  }
  // Equal devices are not enough: a bind mount shares the device yet refuses the rename.
  return entry.device != 0 && entry.device == device_ && OneMountWith(dir);
}

bool RenameRule::OneMountWith(size_t dir) {
  if (dir >= oneMount_.size()) oneMount_.resize(listing_.tree.size(), 0);
  signed char& known = oneMount_[dir];
  if (known == 0) {
    std::string sourceDir;
    const bool one =
        HostDirectoryOf(dos_, listing_.sourceDir + listing_.tree[dir].relativePath, &sourceDir) &&
        OneMount(dos_, sourceDir, heldDir_);
    known = one ? 1 : -1;
  }
  return known > 0;
}

}  // namespace merlox
