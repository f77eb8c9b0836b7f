#ifndef MERLOX_ENGINE_DESTINATION_TREE_H_
#define MERLOX_ENGINE_DESTINATION_TREE_H_

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/tree_walk.h"

namespace merlox {

// The destination's subdirectories in a run over a whole tree. A directory is made when
// the first file that needs it is about to be copied, with its source directory's
// permission bits plus owner-write (under the umask), so that a directory in which
// nothing is copied is never made; it gets its source directory's time stamp once the
// run has left it and everything below it, since every entry made in it moves its stamp.
// Directories that were there already are left as they are, but for what an ended run
// left in them (ReturnLeftBehind). The directory prepared is held for the names given in
// it (Drives::held) until the next is prepared.
class DestinationTree {
 public:
  // `tree` is the walk of the run, which outlives this; `destinationPath` ends in "\" or
  // ":" (or is empty). `note` is told each line ReturnLeftBehind leaves.
  DestinationTree(Dos& dos, const std::vector<TreeDirectory>& tree,
                  const std::string& destinationPath,
                  std::function<void(const std::string& line)> note = {});

  // Makes what directory `index` of the walk needs at the destination: itself and every
  // directory above it that is missing. The walk's directories are prepared in walk
  // order; the directories the run has left are stamped first. The top directory (the
  // destination itself) needs nothing. False when a directory cannot be made: its error
  // is then left in the error state.
  bool Prepare(size_t index);

  // Stamps every directory made and not yet stamped, lets go of the one held, and forgets
  // what has been prepared: after it (a fresh disk) the next Prepare makes again whatever
  // is missing. The error state is left as it was.
  void Finish();

 private:
  // True when directory `index` is `ancestor` or lies below it.
  bool Within(size_t index, size_t ancestor) const;
  std::string PathOf(size_t index) const;
  void Stamp(size_t index);
  // Holds directory `index`, letting go of the one held before.
  void Hold(size_t index);

  Dos& dos_;
  const std::vector<TreeDirectory>& tree_;
  const std::string destinationPath_;
  size_t ready_ = 0;  // the directory last prepared; the top needs nothing
  // Made and not yet stamped: a chain of directories, each inside the one before it.
  std::vector<size_t> made_;
  // The directories that were there and have had what was left in them taken back.
  std::set<size_t> takenBack_;
  std::string held_;  // the host path of the directory held, or ""
  std::function<void(const std::string& line)> note_;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_DESTINATION_TREE_H_
