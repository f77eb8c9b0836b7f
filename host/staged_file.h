#ifndef MERLOX_HOST_STAGED_FILE_H_
#define MERLOX_HOST_STAGED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/file_system.h"

namespace merlox::host {

// A new file written under a hidden temporary name in its directory and put in place
// under its final name by Commit, after its last byte and its time stamp are written.
// Until then, and after any failure, no file of the final name is touched; the
// destructor removes a temporary file that was not committed.
class StagedFile {
 public:
  explicit StagedFile(FileSystem* fs) : fs_(fs) {}
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary file in host directory `dir` with permission bits `mode`
  // (under the umask). Returns 0 or an errno value.
  int Create(const std::string& dir, unsigned mode);
  // Limits what the file may hold, for a fixed-size volume: a write that would pass
  // `room` bytes stores only what fits and fails with ENOSPC.
  void LimitTo(std::optional<uint64_t> room) { room_ = room; }
  // Writes `count` bytes; `*done` is what was stored. Returns 0 or an errno value.
  int Write(const void* buffer, size_t count, size_t* done);
  // Gives the file its modification time, flushes it to the device
  // when `durable`, and renames it over `finalName` in its directory (fsync of the
  // directory too when `durable`). Returns 0 or an errno value; on failure nothing of
  // the final name has changed.
  int Commit(const std::string& finalName, int64_t mtimeSec, int64_t mtimeNsec, bool durable);
  // Closes and removes the temporary file.
  void Abandon();

  const std::string& tempPath() const { return tempPath_; }
  uint64_t written() const { return written_; }

 private:
  FileSystem* fs_;
  std::string dir_;
  std::string tempPath_;
  int fd_ = -1;
  uint64_t written_ = 0;
  std::optional<uint64_t> room_;
};

// The process's file creation mask (read once: the program never changes it).
unsigned CurrentUmask();

}  // namespace merlox::host

#endif  // MERLOX_HOST_STAGED_FILE_H_
