#ifndef MERLOX_DOS_TRANSFER_STEPS_H_
#define MERLOX_DOS_TRANSFER_STEPS_H_

// The steps of a transfer that need nothing of the run, for CopyFile and StageCopy: the
// source opened as the file the listing saw, the bytes moved into a staged file. They call
// the file system alone, so that workers may run them side by side.
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "dos/copy_file.h"
#include "host/dos_code.h"
#include "host/file_system.h"
#include "host/staged_file.h"

namespace merlox {

// The source stays open while the copy runs, and is handed to the caller after it.
class OpenSource {
 public:
  explicit OpenSource(host::FileSystem* fs) : fs_(fs) {}
  ~OpenSource() {
    if (fd_ >= 0) fs_->Close(fd_);
  }
  // Without blocking, so that a FIFO put in the file's place cannot hang the run, and
  // without following a last link. `follow` follows one.
  int Open(const std::string& path, bool follow = false) {
    if (fd_ >= 0) fs_->Close(fd_);
    fd_ = -1;
    const int flags = O_RDONLY | (follow ? 0 : O_NOFOLLOW);
    int err = fs_->Open(path, flags | O_NONBLOCK, 0, &fd_);
    if (err != EWOULDBLOCK) return err;
    // Another program holds a lease on the file (a file server): an open that may wait
    // waits for the kernel to break it, as opening a busy file always did. A name that
    // is a regular file a moment before is opened so.
    host::FileStat st;
    if (fs_->Stat(path, &st) != 0 || st.type != host::FileStat::Type::kRegular) return err;
    return fs_->Open(path, flags, 0, &fd_);
  }
  int fd() const { return fd_; }
  // Takes over open descriptor `fd`; gives its own up.
  void Adopt(int fd) {
    if (fd_ >= 0) fs_->Close(fd_);
    fd_ = fd;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void HandTo(CopiedSource& source, const host::FileStat& stat) {
    source.Keep(fs_, fd_, stat);
    fd_ = -1;
  }

 private:
  host::FileSystem* fs_;
  int fd_ = -1;
};

// Whether host directory `dir` and the `levels` - 1 directories above it are directories
// and no links: each is opened without following a link, as the tree walk entered them.
bool TreeHasNoLink(host::FileSystem* fs, std::string dir, size_t levels);

// Opens the source `path` (host path) and reads its status, through the file system
// alone. Returns 0 when it is a file to copy, else the errno value of the call that failed;
// `*notAFile` is set (and 0 returned) for a source that is no file to copy.
int OpenRegular(host::FileSystem* fs, OpenSource& in, const std::string& path,
                const CopyWatch* watch, host::FileStat* st, bool* notAFile);

// Whether a write was refused for a full medium.
inline bool FullMedium(int err) { return err == ENOSPC || err == EDQUOT; }

// The bytes of a transfer as the file system moved them: 0 or the errno value of the
// first call that failed, with the kind of request it was.
struct Moved {
  int err = 0;
  host::Request request = host::Request::kOther;
  bool tooLarge = false;  // the file system cannot keep a file this large (EFBIG)
  bool stopped = false;   // given up by the caller before its end (`stop`)
};

// Moves the bytes of `in` to `out` (in host directory `dir`) up to the end of the file (a
// step that moves 0 bytes), inside the kernel where it takes the two files, else through
// `buffer` (given `bufferBytes` when it is still empty). A fixed-size volume counts every
// byte it stores, so its copies go through the buffer. A medium that tells no size
// (fusefat) takes what fits of a write it refuses, and a write of a byte refused there is
// a full disk (ENOSPC). A large copy's write-out to the device is started after every
// kTransferStep bytes, so that the device works while the rest is copied. With `stop`,
// the transfer ends after the step in which it was set, as `stopped`. Calls nothing but
// the file system.
Moved MoveBytes(host::FileSystem* fs, int in, host::StagedFile& out, const std::string& dir,
                std::vector<char>& buffer, size_t bufferBytes, uint64_t size,
                const ProgressHook& progress, const std::atomic<bool>* stop = nullptr);

// The copy keeps the source's permission bits, execute bits included, and is never
// read-only; the umask applies as to any new file.
unsigned CopyMode(const host::FileStat& sourceStat);

}  // namespace merlox

#endif  // MERLOX_DOS_TRANSFER_STEPS_H_
