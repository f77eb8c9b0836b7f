#ifndef MERLOX_DOS_DISK_QUERIES_H_
#define MERLOX_DOS_DISK_QUERIES_H_

#include <cstdint>
#include <string>

#include "dos/dos.h"

namespace merlox {

// Free bytes of the drive named by the text's first character ("" for the current
// drive), measured on the file system of the deepest existing directory of the text;
// 0 with error 77 for an unmapped drive, 71 when its directory is missing.
uint64_t DiskFree(Dos& dos, const std::string& drive);
// Total bytes, likewise.
uint64_t DiskTotal(Dos& dos, const std::string& drive);
// The current drive's letter as a character code (67 for C); clears the error.
int CurrentDrive(Dos& dos);

}  // namespace merlox

#endif  // MERLOX_DOS_DISK_QUERIES_H_
