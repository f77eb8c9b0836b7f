#include "dos/transfer_steps.h"

#include <algorithm>

#include "host/dos_path.h"

namespace merlox {

bool TreeHasNoLink(host::FileSystem* fs, std::string dir, size_t levels) {
  for (size_t level = 0; level < levels; ++level) {
    int fd = -1;
    if (fs->Open(dir, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, &fd) != 0) return false;
    fs->Close(fd);
    dir = host::DirectoryOfHostPath(dir);
  }
  return true;
}

namespace {

// Whether the kernel declined to copy between these two files: the buffer takes over.
bool KernelDeclines(int err) {
  return err == EXDEV || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS;
}

// Writes `count` bytes to `out`, in host directory `dir`. A medium that tells no size
// (fusefat) refuses a write it has no room for as not permitted, also when part of it
// would fit: what fits is written in ever smaller pieces, and a refusal that stands for a
// single byte on such a medium is a full disk (ENOSPC). Returns 0 or an errno value.
int WriteWhatFits(host::FileSystem* fs, host::StagedFile& out, const char* data, size_t count,
                  const std::string& dir) {
  size_t piece = count;
  size_t done = 0;
  while (done < count) {
    piece = std::min(piece, count - done);
    size_t put = 0;
    const int err = out.Write(data + done, piece, &put);
    done += put;
    if (err == 0) continue;
    if (err != EPERM && err != EACCES) return err;
    if (piece > 1) {
      piece /= 2;
      continue;
    }
    uint64_t total = 0;
    uint64_t free = 0;
    const bool untold = fs->Space(dir, &total, &free) == 0 && total == host::kUntoldSpace;
    return untold ? ENOSPC : err;
  }
  return 0;
}

}  // namespace

int OpenRegular(host::FileSystem* fs, OpenSource& in, const std::string& path,
                const CopyWatch* watch, host::FileStat* st, bool* notAFile) {
  *notAFile = false;
  const bool listed = watch != nullptr && watch->listedFile.known();
  int err = in.Open(path);
  // A link where the listing found one is followed, to the very file listed. One the
  // caller named without a listing is followed as any open follows it.
  bool followed = false;
  if (err == ELOOP) {
    err = in.Open(path, /*follow=*/true);
    followed = true;
  }
  // A socket, or a device without its driver, refuses an open that does not block.
  if (err == ENXIO) {
    *notAFile = true;
    return 0;
  }
  if (err != 0) return err;
  if ((err = fs->FileStatOf(in.fd(), st)) != 0) return err;
  *notAFile = st->type != host::FileStat::Type::kRegular ||
              (followed && listed && !watch->listedFile.Is(*st)) ||
              (watch != nullptr &&
               !TreeHasNoLink(fs, host::DirectoryOfHostPath(path), watch->treeLevels));
  if (*notAFile) return 0;
  return fs->SetBlocking(in.fd());
}


Moved MoveBytes(host::FileSystem* fs, int in, host::StagedFile& out, const std::string& dir,
                std::vector<char>& buffer, size_t bufferBytes, uint64_t size,
                const ProgressHook& progress, const std::atomic<bool>* stop) {
  Moved result;
  uint64_t done = 0;
  uint64_t startedAt = 0;  // what was written when its write-out was last started
  auto failed = [&result](int err, host::Request request) {
    result.err = err;
    result.request = request;
    result.tooLarge = err == EFBIG && request == host::Request::kWrite;
    return err != 0;
  };
  // After each step: the progress told, the write-out of a large copy started, and a copy
  // given up ended.
  auto stepped = [&](uint64_t moved) {
    done += moved;
    if (progress) progress(done, size);
    if (done - startedAt >= kTransferStep) {
      out.StartWriteOut();
      startedAt = done;
    }
    result.stopped = stop != nullptr && stop->load(std::memory_order_relaxed);
    return !result.stopped;
  };
  while (!out.limited()) {
    size_t moved = 0;
    const int err = out.CopyFrom(in, kTransferStep, &moved);
    // The positions of both files stand after what moved, so the buffer goes on there.
    if (err != 0 && KernelDeclines(err)) break;
    if (err == EIO) {
      // The kernel cannot tell a failed read from a failed write: a read of the source
      // where the copy stopped tells whether the source is the file that failed.
      if (buffer.empty()) buffer.assign(bufferBytes, 0);
      size_t got = 0;
      const int readErr = fs->Read(in, buffer.data(), buffer.size(), &got);
      if (readErr != 0) failed(readErr, host::Request::kRead);
      else failed(err, host::Request::kWrite);
      return result;
    }
    if (failed(err, host::Request::kWrite)) return result;
    if (moved == 0 || !stepped(moved)) return result;
  }
  if (buffer.empty()) buffer.assign(bufferBytes, 0);
  while (true) {
    size_t got = 0;
    if (failed(fs->Read(in, buffer.data(), buffer.size(), &got), host::Request::kRead)) {
      return result;
    }
    if (got == 0) return result;
    if (failed(WriteWhatFits(fs, out, buffer.data(), got, dir), host::Request::kWrite) ||
        !stepped(got)) {
      return result;
    }
  }
}

unsigned CopyMode(const host::FileStat& sourceStat) {
  return (sourceStat.mode & 0777) | host::kOwnerWrite;
}

}  // namespace merlox
