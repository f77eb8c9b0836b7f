#ifndef MERLOX_DOS_FILE_LOAD_H_
#define MERLOX_DOS_FILE_LOAD_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos.h"

namespace merlox {

// Reads the file behind its 7-byte header into `dest`, at most `capacity` bytes (and at
// most 65535). Errors: 64 for a bad name, 53 missing file (anything but a regular file
// or a directory counts as missing), 75 for a directory, 76 missing directory, 77
// unmapped drive.
void LoadFile(Dos& dos, const std::string& name, void* dest, size_t capacity);
// As LoadFile, for a file named by its host path (the program's own files, which are
// found beside the program whatever the drive map holds).
void LoadHostFile(Dos& dos, const std::string& hostPath, void* dest, size_t capacity);

// The first `count` bytes of a file (fewer when it is shorter) and its size, so that a
// caller can tell whether the file is the one it expects before it loads it. Errors as
// for LoadFile.
void ReadFileStart(Dos& dos, const std::string& name, size_t count, std::string* bytes,
                   uint64_t* size);
// As ReadFileStart, for a file named by its host path.
void ReadHostFileStart(Dos& dos, const std::string& hostPath, size_t count, std::string* bytes,
                       uint64_t* size);

}  // namespace merlox

#endif  // MERLOX_DOS_FILE_LOAD_H_
