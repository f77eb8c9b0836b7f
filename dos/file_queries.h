#ifndef MERLOX_DOS_FILE_QUERIES_H_
#define MERLOX_DOS_FILE_QUERIES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/directory_record.h"
#include "dos/dos.h"

namespace merlox {

// DOS wildcard matching on host names, split at the last dot: "*" matches the rest of
// its part, "?" one character or none at the end of a part, ASCII case ignored, "*.*"
// matches every name. A pattern without a dot has an empty extension part.
bool MatchesWildcard(const std::string& pattern, const std::string& name);

// The search lists regular files and links to them, never directories, devices, FIFOs or
// dangling links, nor the program's own hidden files (host::IsOwnName). A name without "*" or "?" stands for the one entry a path of that name
// resolves to (its exact case first, else the first entry equal to it without regard to
// case), so the search agrees with what opening that name finds.
//
// True when at least one regular file (or link to one) matches the file pattern.
// Errors: 64 for an empty or over-long pattern, 76 when a directory of it is
// missing, 77 for an unmapped drive. No match in an existing directory: false, no error.
bool FileExists(Dos& dos, const std::string& spec);
// FileExists and the record of one named file, for names that come from the host (a
// copy's destination, a backup name): "*" and "?" in the name are characters of it, never
// wildcards. Errors as FileExists. An entry of the name whose status cannot be read (an
// I/O error, access denied) exists for NamedFileExists: the name is not free.
bool NamedFileExists(Dos& dos, const std::string& name);
bool ReadNamedRecord(Dos& dos, const std::string& name, DirectoryRecord* record);
// True when `name`, a name that comes from the host, stands for a file that this run's
// copies wrote: on a destination that folds case, two sources that differ only in case
// name one file. Decided by the file's device and inode, and where they do not tell (FUSE
// numbers each spelling apart) by the names written: a written spelling that equals
// `name` without regard to case is that file when the directory lists one entry for
// both. Leaves the error state alone.
bool WrittenByThisRun(Dos& dos, const std::string& name);
// Whether host directories `a` and `b`, of status `aStat` and `bStat`, are one directory:
// the same device and inode, or, where FUSE numbers each spelling of a name apart (FAT and
// exFAT sticks), the same device and the same path as the directories list their names
// (a component that its parent does not list as it stands taken as the one entry equal
// to it without regard to case).
bool OneHostDirectory(Dos& dos, const std::string& a, const host::FileStat& aStat,
                      const std::string& b, const host::FileStat& bStat);
// The number of matching files (errors as FileExists; 0 after an error). A matching entry
// whose status cannot be read (an I/O error, access denied: anything but that no file is
// behind the name) counts as a file, so that it can be reported.
int64_t FileCount(Dos& dos, const std::string& spec);
// Writes one record per match, in directory order, into records[0 .. capacity - 1] and
// never past it; sets `total` to the sum of the sizes written. Returns the records written.
// An entry that FileCount counts although its status cannot be read gets a record with
// its name and `statusError`, the error number of the failed read (5 for access denied).
// A matching entry whose name holds a "\" (no DOS path can name it) is counted by
// FileCount and gets a record with its name and `nameHoldsBackslash`, so that the run
// can report it. `notFiles`, when given, is set to the number of matching entries that
// are neither files nor directories (devices, FIFOs, sockets, links that lead nowhere):
// never listed, they are only counted.
// Errors as FileExists; a refused pattern leaves `total` as it was.
size_t ReadDirectory(Dos& dos, const std::string& spec, uint64_t& total,
                     DirectoryRecord* records, size_t capacity, int64_t* notFiles = nullptr);
// "\" and the current directory of the drive named by the first character ("" for the
// current drive); "" with error 77 for a drive that is not mapped, and "" with the error
// of the working directory (76 when it was removed, 75 when it cannot be read) for the
// current drive when its current directory cannot be found.
std::string CurrentDir(Dos& dos, const std::string& drive);
// A host path as the program names it to the user: its DOS path under the drive map, or
// the host path itself where no drive holds it.
std::string ShownPath(Dos& dos, const std::string& hostPath);

}  // namespace merlox

#endif  // MERLOX_DOS_FILE_QUERIES_H_
