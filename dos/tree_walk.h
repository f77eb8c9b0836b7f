#ifndef MERLOX_DOS_TREE_WALK_H_
#define MERLOX_DOS_TREE_WALK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos/directory_record.h"
#include "dos/dos.h"

namespace merlox {

// One directory of a tree walk.
struct TreeDirectory {
  static constexpr size_t kTop = static_cast<size_t>(-1);

  // Below the walk's top directory, each name followed by "\" ("SUB\DIR\"), with the
  // host's bytes; "" for the top directory itself.
  std::string relativePath;
  size_t parent = kTop;  // the index of the directory that holds it; kTop for the top
  unsigned mode = 0;     // the directory's permission bits
  int64_t mtimeSec = 0;  // and its modification time
  int64_t mtimeNsec = 0;
  // Not 0: the directory could not be read (or its path passes the host's limits). It
  // then has no files and nothing below it was walked.
  int errorNumber = 0;
  // Its files that match the walk's name, as ReadDirectory lists them, in listing order.
  std::vector<DirectoryRecord> files;
  // Its entries that match the walk's name and are neither files nor directories.
  int64_t notFiles = 0;
};

// Walks the tree below the directory part of `spec`, depth first: each directory comes
// with its files that match the name part of `spec` (the rules of FileCount and
// ReadDirectory), and is followed by its subdirectories in listing order, each taken
// whole before the next. Each directory is listed once.
//  - Hidden directories (the name begins with ".") are entered only with `includeHidden`.
//  - Symbolic links to directories are never followed, so the walk neither loops nor
//    leaves the tree: a subdirectory is entered without following a link (O_NOFOLLOW),
//    so one swapped for a link after its parent was listed is passed over.
//  - The directory `excludedDir` (a DOS path; the run's destination) and everything
//    below it are left out wherever they lie; a path that names nothing excludes nothing.
//  - A subdirectory that cannot be read, or whose path passes the host's limits, is
//    given with its error number, and the walk goes on with the next one.
// The top directory is read as FileCount reads it: its failure is left in the error
// state and nothing is returned. Otherwise the error state is clear and the top
// directory is the first element. `totalBytes` is the sum of the sizes of every file
// listed. `beforeListing`, when given, is told the host path of each directory right
// before it is listed (the run takes back what an earlier run left there).
std::vector<TreeDirectory> ReadTree(
    Dos& dos, const std::string& spec, bool includeHidden, const std::string& excludedDir,
    uint64_t& totalBytes,
    const std::function<void(const std::string& hostDir)>& beforeListing = {});

}  // namespace merlox

#endif  // MERLOX_DOS_TREE_WALK_H_
