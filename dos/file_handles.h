#ifndef MERLOX_DOS_FILE_HANDLES_H_
#define MERLOX_DOS_FILE_HANDLES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos.h"

namespace merlox {

// The handle that stands for open host descriptor `fd` (handles 0 to 4 are the standard
// devices).
int HandleForDescriptor(int fd);

// Opens an existing file for reading and writing; `handle` is -1 after a failure
// (75 access denied, 86 sharing, 85 locking, 53, 76, 64).
void OpenFile(Dos& dos, const std::string& name, int& handle);
// Opens an existing file for reading only, as a comparison reads: a file without write
// permission (a read-only medium, another user's file) opens as well as any other.
// `handle` is -1 after a failure (75 when reading is not allowed, 86, 85, 53, 76, 64).
void OpenFileForReading(Dos& dos, const std::string& name, int& handle);
// The file's length, the position left as it was; -1 after a failure.
int64_t FileLength(Dos& dos, int handle);
// Puts the position of the file back at its start; false after a failure (52 for a bad
// handle).
bool RewindFile(Dos& dos, int handle);
// Reads exactly `count` bytes: 83 for a count of 0, 62 when fewer arrive (those are in
// `dest`), 52 for a bad handle.
void ReadBytes(Dos& dos, int handle, void* dest, size_t count);
// Writes the file's data out to its device and waits for it (sync_file_range: all that
// dropping the pages needs, not a flush of its metadata), then drops its cached pages, so
// that what is read from the handle next comes from the device and not from memory (the
// read-back of a verification). The device's error when the data cannot be written; 52
// for a bad handle.
void DropCachedPages(Dos& dos, int handle);
// Closes a handle; 0 to 4 give 52 without closing anything.
void CloseFile(Dos& dos, int handle);
// True when the first `count` bytes of the two blocks are equal. No error state.
bool CompareBytes(const void* a, const void* b, size_t count);

}  // namespace merlox

#endif  // MERLOX_DOS_FILE_HANDLES_H_
