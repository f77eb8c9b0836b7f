#ifndef MERLOX_DOS_RENAME_MOVE_H_
#define MERLOX_DOS_RENAME_MOVE_H_

#include <cstddef>
#include <string>

#include "dos/dos.h"

namespace merlox {

// A move within one file system by a rename: the file keeps its inode and its data, and
// only its name changes, so no byte moves, no room is needed, and at every instant the
// file stands under its old name or its new one.

// Whether a file of host directory `sourceDir` can be renamed into host directory
// `destinationDir`: both are reached through one mount. Two mounts of one file system (a
// bind mount) refuse a rename between them (EXDEV) although their device numbers are the
// same. True where the host does not tell mounts apart (the rename then says it);
// false when either directory cannot be examined.
bool OneMount(Dos& dos, const std::string& sourceDir, const std::string& destinationDir);

// What became of a move by a rename.
enum class RenameMove {
  kMoved,      // the source stands under the destination name
  kNameTaken,  // a file of the destination name appeared after the file's tests
  // Nothing was changed, and the file is to be copied instead, which meets what stood in
  // the way in its own terms (as the copy of a move always did): the source is no
  // regular file now (a link, a FIFO put in its place), a directory of its tree is a link
  // now (`treeLevels` as CopyWatch::treeLevels), it is read-only (a move keeps a
  // read-only source), the destination directory is not held or its path leads elsewhere,
  // the file to replace is no writable file or is the source itself, or the rename was
  // refused (EXDEV: a bind mount; a directory without write permission; ...).
  kCopyInstead,
};

// Moves the file `source` (a DOS path) to the name `destination` (a DOS path in a
// directory the run holds, Drives::held) by renaming it, relative to the held directory.
// Without `replace` nothing of the destination name may exist (renameat2 with
// RENAME_NOREPLACE, or the host's way where the file system has no such rename); with it
// an existing file is replaced (overwriteExisting). A moved file is noted as written by
// the run (RunMemory) and in the drive map's listings. Leaves the error state clear.
RenameMove MoveByRename(Dos& dos, const std::string& source, const std::string& destination,
                        size_t treeLevels, bool replace);

// Brings a rename to the device on its own (outside a flush of the whole file system):
// the directories of both names are flushed, and where the file system's server takes
// such flushes without writing (FUSE) its whole cache too. The error state says whether
// the device took it (a device fault otherwise).
void FlushRename(Dos& dos, const std::string& source, const std::string& destination);

}  // namespace merlox

#endif  // MERLOX_DOS_RENAME_MOVE_H_
