#ifndef MERLOX_HOST_STAGED_FILE_H_
#define MERLOX_HOST_STAGED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/file_system.h"

namespace merlox::host {

// A new file that gets its final name only by Commit, after its last byte and its time
// stamp are written. Where the directory's file system allows it and no file of the
// final name is to be replaced, it is an unnamed file (O_TMPFILE) linked to its name at
// the end, so nothing of a killed copy stays on the disk. Otherwise it is written under
// a hidden temporary name in its directory and renamed over its final name. Until then,
// and after any failure, no file of the final name is touched; the destructor removes a
// temporary file that was not committed.
class StagedFile {
 public:
  explicit StagedFile(FileSystem* fs) : fs_(fs) {}
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the file in host directory `dir` with permission bits `mode` (under the
  // umask). With `replacing`, a file of the final name exists and is replaced, which
  // only a rename does. With `unnamedOnly` the file is never given a hidden name:
  // EOPNOTSUPP where the file system has no unnamed files (a copy made ahead of its turn
  // must leave nothing behind if the process ends meanwhile). Returns 0 or an errno value.
  int Create(const std::string& dir, unsigned mode, bool replacing, bool unnamedOnly = false);
  // Limits what the file may hold, for a fixed-size volume: a write that would pass
  // `room` bytes stores only what fits and fails with ENOSPC.
  void LimitTo(std::optional<uint64_t> room) { room_ = room; }
  bool limited() const { return room_.has_value(); }
  // Writes `count` bytes; `*done` is what was stored. Returns 0 or an errno value.
  int Write(const void* buffer, size_t count, size_t* done);
  // Moves up to `count` bytes from open file `in` inside the kernel (FileSystem's
  // CopyRange, whose errors it returns). REQUIRES: not limited.
  int CopyFrom(int in, size_t count, size_t* done);
  // Writes what the file holds to the device and waits for it (FileSystem::WriteOut).
  // Returns 0 or an errno value.
  int WriteOut() { return fs_->WriteOut(fd_); }
  // After WriteOut: drops what the cache holds of the file and starts reading it again
  // from the device, so that what the cache holds of it from then on is what the device
  // holds. Returns 0 or an errno value.
  int ReadBack() {
    const int err = fs_->DropCache(fd_);
    return err != 0 ? err : fs_->Prefetch(fd_);
  }
  // Gives the file its modification time, flushes it to the device when `durable`, and
  // puts it in place under `finalName` in its directory (fsync of the directory too when
  // `durable`). Returns 0 or an errno value; on failure nothing of the final name has
  // changed. After it, identity() is the status of the file put in place.
  //  - Unless it was created `replacing`, it never replaces a file: EEXIST when an entry
  //    of the final name appeared meanwhile (another program wrote it), which stays as
  //    it was.
  //  - Right before the name is given, the directory must still be on the medium the file
  //    is on and, when `mediumDevice` is not 0, on that device: ENODEV otherwise (the
  //    medium was pulled or changed under the directory).
  int Commit(const std::string& finalName, int64_t mtimeSec, int64_t mtimeNsec, bool durable,
             uint64_t mediumDevice = 0);
  // Closes and removes the temporary file.
  void Abandon();
  // Has an unnamed file named in host directory `dir`, below the one it was made in and
  // on its file system, instead (a copy made before its directory of a tree was). False,
  // and nothing changed, for a hidden file or a `dir` elsewhere or not examined.
  bool MoveTo(const std::string& dir);

  // After a Commit that failed: true when the file system refused the final name itself,
  // not the directory or the medium (the file was made in the directory a moment ago and
  // is still there). FAT media refuse "what?.txt" as EINVAL, and through FUSE drivers as
  // EPERM or ENOENT.
  bool nameRefused() const { return nameRefused_; }
  // The hidden temporary name's path; empty for an unnamed file.
  const std::string& tempPath() const { return tempPath_; }
  bool unnamed() const { return unnamed_; }
  uint64_t written() const { return written_; }
  const FileStat& identity() const { return identity_; }

 private:
  int CreateHidden(unsigned mode);
  int PutInPlace(const std::string& finalPath);
  // Whether `err`, the failure of giving the final name, is the name's own.
  bool NameRefused(int err);
  // ENODEV when the directory is no longer on the file's medium (or on `mediumDevice`).
  int CheckMedium(uint64_t mediumDevice);
  // Sets the time of the file just renamed to `finalPath` once more, through that name.
  void SetTimesAgain(const std::string& finalPath, int64_t mtimeSec, int64_t mtimeNsec);

  FileSystem* fs_;
  std::string dir_;
  std::string tempPath_;
  int fd_ = -1;
  bool unnamed_ = false;
  bool replacing_ = false;
  bool nameRefused_ = false;
  uint64_t written_ = 0;
  std::optional<uint64_t> room_;
  FileStat identity_;
};

// A hidden name for a file of the program's own in a directory, unlike any name a user
// picks, so that no wildcard of a run lists it: ".~mx" and eight letters or digits drawn
// afresh on every call (`serial` mixed in), then ".tmp". Safe to call from any thread.
std::string HiddenTemporaryName(unsigned serial);

}  // namespace merlox::host

#endif  // MERLOX_HOST_STAGED_FILE_H_
