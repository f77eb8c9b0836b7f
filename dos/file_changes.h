#ifndef MERLOX_DOS_FILE_CHANGES_H_
#define MERLOX_DOS_FILE_CHANGES_H_

#include <cstdint>
#include <functional>
#include <string>

#include "dos/dos.h"

namespace merlox {

// Renames an existing file within its drive. Nothing of the new name may exist: that, a
// read-only or missing directory, or a name on another drive refuses it (75 access
// denied, 74 rename across disks); 53 and 76 for a missing file or directory, 64 for a
// bad name. Within a directory the run holds (Drives::held) the names are given
// relative to it, and only while its path still leads to it (71 otherwise).
void RenameFile(Dos& dos, const std::string& from, const std::string& to);
// Deletes a file. A file without owner-write permission is read-only and is not deleted
// (75), as on DOS; 53, 76, 64 as usual. In a directory the run holds (Drives::held) the
// name goes relative to it, and only while its path still leads to it (71 otherwise).
void DeleteFile(Dos& dos, const std::string& name);
// Deletes the source of a move only when it is still the file that was copied: the name
// stands for the file of `copied` (same device and inode), and its size, modification
// time and change time are as `copied` gives them. Returns false with the error state
// clear when the source changed since (or is gone): it stays. Failures as DeleteFile.
// The file is set aside under a hidden name of the program's own that carries its name
// (host/own_names.h) right before it goes, and checked once more there; a file that
// stays gets its name back, unless another program made a new file of the name
// meanwhile: `keptAs`, when given, is then the DOS path of the hidden name it stays
// under (empty otherwise), and the next run over the directory tries again
// (ReturnLeftBehind). `copyHolds`, when given, is asked right before the file set aside
// goes whether its copy is still there; when it says no the source stays (false, the
// error state clear, `*copyChanged` set).
bool DeleteUnchangedFile(Dos& dos, const std::string& name, const host::FileStat& copied,
                         std::string* keptAs = nullptr,
                         const std::function<bool()>& copyHolds = {},
                         bool* copyChanged = nullptr);
// Makes the directory `name` (no final "\") with the permission bits `mode` under the
// umask, unless a directory of that name is there already. Returns true when it made
// one. A file of the name refuses it (75); 76 when the directory above is missing, 64
// for a bad name, and the errors of creating an entry.
bool MakeDirectory(Dos& dos, const std::string& name, unsigned mode);
// Sets the modification time of the directory `name` (no final "\"); 76 when it is
// missing.
void SetDirectoryTime(Dos& dos, const std::string& name, int64_t mtimeSec, int64_t mtimeNsec);
// Flushes a file's data and its directory entry to the device, so that what follows (the
// deletion of the source of a move) cannot outlive the copy in a crash. Where the file
// system's server takes those flushes without writing (FUSE), its whole cache is written
// out too.
void FlushFile(Dos& dos, const std::string& name);

}  // namespace merlox

#endif  // MERLOX_DOS_FILE_CHANGES_H_
