#ifndef MERLOX_DOS_FILE_CHANGES_H_
#define MERLOX_DOS_FILE_CHANGES_H_

#include <string>

#include "dos/dos.h"

namespace merlox {

// Renames an existing file within its drive. Nothing of the new name may exist: that, a
// read-only or missing directory, or a name on another drive refuses it (75 access
// denied, 74 rename across disks); 53 and 76 for a missing file or directory, 64 for a
// bad name.
void RenameFile(Dos& dos, const std::string& from, const std::string& to);
// Deletes a file. A file without owner-write permission is read-only and is not deleted
// (75), as on DOS; 53, 76, 64 as usual.
void DeleteFile(Dos& dos, const std::string& name);
// Flushes a file's data and its directory entry to the device, so that what follows (the
// deletion of the source of a move) cannot outlive the copy in a crash.
void FlushFile(Dos& dos, const std::string& name);

}  // namespace merlox

#endif  // MERLOX_DOS_FILE_CHANGES_H_
