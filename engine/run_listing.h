#ifndef MERLOX_ENGINE_RUN_LISTING_H_
#define MERLOX_ENGINE_RUN_LISTING_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/settings.h"
#include "dos/directory_record.h"
#include "dos/dos.h"
#include "dos/tree_walk.h"
#include "engine/copy_services.h"

namespace merlox {

// The files of one copy run, listed before its first file is taken: the directories in
// their order with the records the listing filled, the figures the panel starts from,
// and the number of every file in the run (1 for the first).
struct RunListing {
  std::string sourceDir;  // SourceDirectory of the run's file pattern
  // The source directory alone, or the whole tree below it (includeSubdirectories).
  std::vector<TreeDirectory> tree;
  int64_t filesFound = 0;
  uint64_t totalBytes = 0;
  // The records in `tree`: fewer than filesFound where files went between the count and
  // the listing.
  int64_t filesListed = 0;
  // The number of the first file of each directory of `tree`.
  std::vector<int64_t> firstNumber;

  // The number of file `index` of directory `dir`.
  int64_t FileNumber(size_t dir, size_t index) const {
    return firstNumber[dir] + static_cast<int64_t>(index);
  }
  // The directory of file `number`. REQUIRES: 1 <= number <= filesFound.
  size_t DirectoryOf(int64_t number) const;
  // The record of file `number` of directory `dir`.
  const DirectoryRecord& File(size_t dir, int64_t number) const {
    return tree[dir].files[static_cast<size_t>(number - firstNumber[dir])];
  }
};

// How many directories below the run's source directory a relative path ("SUB\DIR\")
// passes through.
size_t TreeLevels(const std::string& relativePath);

// Lists what the file pattern `sourceSpec` matches into `listing`: its directory's files,
// or with includeSubdirectories the whole tree below it (ReadTree: hidden directories only
// with includeAllFiles, no link followed, `destinationDir` and everything below it left
// out), and the matching entries that are not files into outcome.notFiles. Returns false
// when the run takes no file, its error left in the error state and outcome.errorPath
// naming what it is about: 53 ("File not found") with the pattern when nothing matched
// (unless a directory of the tree could not be read: that run goes on, to report it), the
// failure of counting or listing with the source directory. Right before each directory
// is listed, what an ended run left in it is taken back (ReturnLeftBehind), each file
// that stays under a hidden name told to `note`.
bool ListRun(Dos& dos, const OptionSettings& options, const std::string& sourceSpec,
             const std::string& destinationDir, RunListing& listing, CopyOutcome& outcome,
             const std::function<void(const std::string& line)>& note);

}  // namespace merlox

#endif  // MERLOX_ENGINE_RUN_LISTING_H_
