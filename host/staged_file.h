#ifndef MERLOX_HOST_STAGED_FILE_H_
#define MERLOX_HOST_STAGED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/file_system.h"
#include "host/held_directory.h"
#include "host/sha256.h"

namespace merlox::host {

// A new file that gets its final name only by Commit, after its last byte and its time
// stamp are written and written out to the device: a medium pulled at any moment holds,
// under the final name, the whole copy or nothing. Where the directory's file system
// allows it and no file of the final name is to be replaced, it is an unnamed file
// (O_TMPFILE) linked to its name at the end, so nothing of a killed copy stays on the
// disk. Otherwise it is written under a hidden temporary name of the program's own
// (TemporaryName) in its directory and renamed over its final name. Until then, and
// after any failure, no file of the final name is touched; the destructor removes a
// temporary file that was not committed. Every name is given relative to the directory's
// descriptor (HeldDirectory): the run's own, or one held here for the file.
class StagedFile {
 public:
  explicit StagedFile(FileSystem* fs) : fs_(fs), ownDir_(fs) {}
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the file in host directory `dir` with permission bits `mode` (under the
  // umask). `held`, when given, is that directory as the run holds it. With `replacing`, a file of the final name exists and is
  // replaced, which only a rename does. With `unnamedOnly` the file is never given a
  // hidden name: EOPNOTSUPP where the file system has no unnamed files (a copy made ahead
  // of its turn must leave nothing behind if the process ends meanwhile). Returns 0 or an
  // errno value.
  int Create(const std::string& dir, std::shared_ptr<const HeldDirectory> held, unsigned mode,
             bool replacing, bool unnamedOnly = false);
  // Limits what the file may hold, for a fixed-size volume: a write that would pass
  // `room` bytes stores only what fits and fails with ENOSPC.
  void LimitTo(std::optional<uint64_t> room) { room_ = room; }
  bool limited() const { return room_.has_value(); }
  // Writes `count` bytes; `*done` is what was stored. Returns 0 or an errno value.
  int Write(const void* buffer, size_t count, size_t* done);
  // Moves up to `count` bytes from open file `in` inside the kernel (FileSystem's
  // CopyRange, whose errors it returns). REQUIRES: not limited.
  int CopyFrom(int in, size_t count, size_t* done);
  // Gives the file its modification time and writes what it holds out to the device, and
  // waits for it (FileSystem::WriteOut; SyncData where the file system's server must be
  // asked, FUSE); then reads its status for identity(). Without `wait` the write-out is
  // only started (StartWriteOut), and Commit waits for the rest of it. Returns 0 or an
  // errno value (EIO, ENOSPC: the device refused). Commit does it first unless it was
  // done. Touches nothing but the file, so a worker may do it before the file's turn.
  int Finish(int64_t mtimeSec, int64_t mtimeNsec, bool wait = true);
  bool finished() const { return finished_; }
  // Starts writing what the file holds so far out to the device, and does not wait: a
  // large copy is written out while the rest of it is copied, so that Finish finds little
  // left to write. Does nothing where the file system's server must be asked (FUSE).
  void StartWriteOut() {
    if (!Dir().serverFlushes()) fs_->StartWriteOut(fd_);
  }
  // After Finish: drops what the cache holds of the file and starts reading it again
  // from the device, so that what the cache holds of it from then on is what the device
  // holds. Returns 0 or an errno value.
  int ReadBack() {
    const int err = fs_->DropCache(fd_);
    return err != 0 ? err : fs_->Prefetch(fd_);
  }
  // After ReadBack: reads the file through from its start, as the device gives it back,
  // and gives the SHA-256 of its bytes in `digest`. False, with nothing in `digest`, when
  // it cannot be read (a read failed, or the file is open for writing only: one with a
  // hidden name). REQUIRES: nothing is written to the file after it.
  bool DigestFromDevice(Sha256Digest* digest);
  // Finishes the file where it is not finished, and puts it in place under `finalName`
  // in its directory. Returns 0 or an errno value; on failure nothing of the final name
  // has changed. After it, identity() is the status of the file put in place: its
  // device, inode, size and modification time (as the medium shows it under its name,
  // where the medium numbers files anew: HeldDirectory::numbersKept).
  //  - Unless it was created `replacing`, it never replaces a file: EEXIST when an entry
  //    of the final name appeared meanwhile (another program wrote it), which stays as
  //    it was.
  //  - Right before the name is given, the directory's path must still lead to the
  //    directory the file was made in (HeldDirectory::CheckPath, given `pathStatus` where
  //    the caller has just read the path's status): ENODEV otherwise (the medium was
  //    pulled or changed, the directory renamed or swapped for a link).
  //  - With `durable` the file and then its name are flushed to the device (fdatasync,
  //    then fsync of the directory) before it returns.
  int Commit(const std::string& finalName, int64_t mtimeSec, int64_t mtimeNsec,
             bool durable = false, const FileStat* pathStatus = nullptr);
  // Closes and removes the temporary file.
  void Abandon();
  // Has an unnamed file named in host directory `dir` (`held`, when given, is it as the
  // run holds it), below the one it was made in and on its file system, instead (a copy
  // made before its directory of a tree was). False, and nothing changed, for a hidden
  // file or a `dir` elsewhere or not examined.
  bool MoveTo(const std::string& dir, std::shared_ptr<const HeldDirectory> held);

  // After a Commit that failed: true when the file system refused the final name itself,
  // not the directory or the medium (the file was made in the directory a moment ago and
  // is still there, or the directory takes a new one). FAT media refuse "what?.txt" as
  // EINVAL, and through FUSE drivers as EPERM (fusefat, which drops the file with it) or
  // ENOENT.
  bool nameRefused() const { return nameRefused_; }
  bool unnamed() const { return unnamed_; }
  uint64_t written() const { return written_; }
  const FileStat& identity() const { return identity_; }
  // Whether the file keeps the inode number of identity() (HeldDirectory::numbersKept).
  bool numberKept() const { return Dir().numbersKept(); }

 private:
  // The directory the file is in, held by the run or here.
  const HeldDirectory& Dir() const { return dir_ != nullptr ? *dir_ : ownDir_; }
  // Holds `dir` here unless `held` is given; 0 or an errno value.
  int TakeDirectory(const std::string& dir, std::shared_ptr<const HeldDirectory> held);
  // Opens a new file of a hidden temporary name in the directory: 0, with its name and
  // descriptor, or an errno value.
  int OpenHidden(unsigned mode, std::string* name, int* fd);
  int CreateHidden(unsigned mode);
  // Whether the directory takes a new entry now: a hidden file made and removed again.
  bool TakesEntries();
  int PutInPlace(const std::string& finalName);
  // Whether `err`, the failure of giving the final name, is the name's own.
  bool NameRefused(int err);
  // Sets the time of the file just renamed to `finalName` once more, through that name.
  void SetTimesAgain(const std::string& finalName, int64_t mtimeSec, int64_t mtimeNsec);

  FileSystem* fs_;
  std::shared_ptr<const HeldDirectory> dir_;
  HeldDirectory ownDir_;
  std::string tempName_;
  int fd_ = -1;
  bool unnamed_ = false;
  bool replacing_ = false;
  bool finished_ = false;
  bool onDevice_ = false;  // its write-out waited for
  bool nameRefused_ = false;
  uint64_t written_ = 0;
  std::optional<uint64_t> room_;
  FileStat identity_;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_STAGED_FILE_H_
