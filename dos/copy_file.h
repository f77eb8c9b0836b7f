#ifndef MERLOX_DOS_COPY_FILE_H_
#define MERLOX_DOS_COPY_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos.h"

namespace merlox {

// Copy stages reported by CopyFile.
constexpr int kStageNothingOpened = 0;  // buffer of 64 bytes or less (error 83)
constexpr int kStageSourceRefused = 1;  // source name refused or source not opened
constexpr int kStageSourceOpened = 2;   // copied, or failed later with the error set

// Copies one file through `buffer`, in chunks of its length, keeping the source's
// modification time. The copy is written under a hidden temporary name in the
// destination directory and put in place only when complete, so a failed copy leaves any
// existing file of the destination name as it was, and no partial file. Errors: 83 for a
// buffer of 64 bytes or less; 64 bad name; 53, 76, 75, 78 opening the source; 87 when the
// destination exists without owner-write permission; 67 when the directory takes no new
// entry; 61 when the disk (or fixed-size volume) fills up; 70 on a write-protected
// medium. SIGINT and SIGTERM are held back while it runs.
void CopyFile(Dos& dos, const std::string& source, const std::string& destination,
              std::vector<char>& buffer, int& stage);

}  // namespace merlox

#endif  // MERLOX_DOS_COPY_FILE_H_
