#ifndef MERLOX_DOS_TREE_REMOVAL_H_
#define MERLOX_DOS_TREE_REMOVAL_H_

#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/tree_walk.h"

namespace merlox {

// Removes the directories of a tree walk (ReadTree) below its top directory `topDir` (a
// DOS directory path) that a move emptied: deepest first, each only while it holds
// nothing (an rmdir, which a directory that holds anything refuses), never the top
// itself. A directory is tried when the walk listed files in it (the move took them out)
// or a directory in it was removed; one that was empty before the run, or that could not
// be read, is left alone. Each is reached from the top without following a link, as the
// walk entered it. Before the first removal, what the run deleted is brought to the
// device (a flush of the top's file system, or of each directory where the file system
// has no such flush), so a directory goes only once its files' deletions are there; a
// flush that the device refuses removes nothing. Returns how many directories were
// removed. Leaves the error state alone.
int RemoveEmptiedDirectories(Dos& dos, const std::string& topDir,
                             const std::vector<TreeDirectory>& tree);

}  // namespace merlox

#endif  // MERLOX_DOS_TREE_REMOVAL_H_
