#ifndef MERLOX_CONTROL_CHECK_FILES_H_
#define MERLOX_CONTROL_CHECK_FILES_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/file_system.h"

namespace merlox {

// What reading one listed file of a checksum list from its device gave.
struct FileCheck {
  enum class Outcome {
    kOk,          // its SHA-256 is the one listed
    kFailed,      // it was read whole and its SHA-256 differs
    kUnreadable,  // it could not be opened or read, or is no regular file
    kMissing,     // there is no entry of its name (or a directory on its path is missing)
  };
  Outcome outcome = Outcome::kUnreadable;
  uint64_t bytes = 0;  // read
};

// One file to check: its host path and the SHA-256 its list gives (64 lowercase hex
// digits).
struct FileToCheck {
  std::string path;
  std::string hex;
};

// Reads each file as its device holds it and compares the SHA-256 of its bytes with the
// one listed; the checks, in the order of `files`. What the cache holds of a file is
// written out and dropped first, so a block that no longer reads back as it was written
// cannot hide behind the cache. Every file of at most one read (1 MiB) is then asked
// from the device at once, before the first is read, so that their reads wait on the
// device together; a larger one is asked for whole at its turn. Opening never blocks (a
// FIFO put in a file's place is unreadable, not waited on). `bytesRead`, when given,
// counts the bytes as they are read, for the progress line of the thread that waits for
// the result.
// A job of the check run's workers: it calls only the file system, and is safe to run on
// several threads at once (each thread keeps its own buffer and digest).
std::vector<FileCheck> CheckFiles(host::FileSystem& fs, const std::vector<FileToCheck>& files,
                                  std::atomic<uint64_t>* bytesRead = nullptr);

// The files of the tree below host directory `top`.
struct TreeFiles {
  // Regular files and links to regular files, relative to `top` with "/" between names,
  // sorted by their bytes. Links to directories are not followed.
  std::vector<std::string> paths;
  // The directories that could not be read (relative as above, "" for `top` itself),
  // with the errno value of the failure, in the order they were met.
  std::vector<std::pair<std::string, int>> unreadable;
};
TreeFiles ListTreeFiles(host::FileSystem& fs, const std::string& top);

}  // namespace merlox

#endif  // MERLOX_CONTROL_CHECK_FILES_H_
