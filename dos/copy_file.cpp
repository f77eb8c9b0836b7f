#include "dos/copy_file.h"

#include <fcntl.h>

#include <cerrno>

#include "dos/file_handles.h"
#include "host/held_signals.h"
#include "host/staged_file.h"

namespace merlox {
namespace {

constexpr size_t kSmallestBuffer = 65;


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
  void HandTo(CopiedSource& source, const host::FileStat& stat) {
    source.Keep(fs_, fd_, stat);
    fd_ = -1;
  }

 private:
  host::FileSystem* fs_;
  int fd_ = -1;
};

std::string DirectoryOf(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// Whether host directory `dir` and the `levels` - 1 directories above it are directories
// and no links: each is opened without following a link, as the tree walk entered them.
bool TreeHasNoLink(Dos& dos, std::string dir, size_t levels) {
  for (size_t level = 0; level < levels; ++level) {
    int fd = -1;
    if (dos.fs->Open(dir, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, &fd) != 0) return false;
    dos.fs->Close(fd);
    dir = DirectoryOf(dir);
  }
  return true;
}

// Opens the source `path` (host path) and reads its status. True when it is a file to
// copy; otherwise the error is set (and `watch->notAFile` for a source that is no file).
bool OpenAsFile(Dos& dos, DosOperation& op, OpenSource& in, const std::string& path,
                CopyWatch* watch, host::FileStat* st) {
  auto notAFile = [&] {
    if (watch != nullptr) watch->notAFile = true;
    op.SetErrorFromCondition(host::kCondFileNotFound);
    return false;
  };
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
  if (err == ENXIO) return notAFile();
  if (!op.Request(host::TranslateErrno(err))) return false;
  if (!op.Request(host::TranslateErrno(dos.fs->FileStatOf(in.fd(), st)))) return false;
  if (st->type != host::FileStat::Type::kRegular) return notAFile();
  if (followed && listed && !watch->listedFile.Is(*st)) return notAFile();
  if (watch != nullptr && !TreeHasNoLink(dos, DirectoryOf(path), watch->treeLevels)) {
    return notAFile();
  }
  return op.Request(host::TranslateErrno(dos.fs->SetBlocking(in.fd())));
}

// Whether the kernel declined to copy between these two files: the buffer takes over.
bool KernelDeclines(int err) {
  return err == EXDEV || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS;
}

// Moves the bytes of `in` to `out` up to the end of the file (a step that moves 0
// bytes), inside the kernel where it takes the two files, else through `buffer`. A
// fixed-size volume counts every byte it stores, so its copies go through the buffer.
bool Transfer(Dos& dos, DosOperation& op, int in, host::StagedFile& out,
              std::vector<char>& buffer, uint64_t size, int& stage,
              const ProgressHook& progress) {
  uint64_t done = 0;
  while (!out.limited()) {
    size_t moved = 0;
    int err = out.CopyFrom(in, kTransferStep, &moved);
    if (err != 0 && KernelDeclines(err)) {
      // The positions of both files stand after what moved, so the buffer goes on there.
      break;
    }
    if (err == EFBIG) stage = kStageTooLarge;
    // The kernel cannot tell a failed read from a failed write.
    if (!op.Request(host::TranslateErrno(err, host::Request::kWrite))) return false;
    if (moved == 0) return true;
    done += moved;
    if (progress) progress(done, size);
  }
  while (true) {
    size_t got = 0;
    int err = dos.fs->Read(in, buffer.data(), buffer.size(), &got);
    if (!op.Request(host::TranslateErrno(err, host::Request::kRead))) return false;
    if (got == 0) return true;
    size_t put = 0;
    err = out.Write(buffer.data(), got, &put);
    if (err == EFBIG) stage = kStageTooLarge;
    if (!op.Request(host::TranslateErrno(err, host::Request::kWrite))) return false;
    done += got;
    if (progress) progress(done, size);
  }
}

void Copy(Dos& dos, DosOperation& op, const std::string& source,
          const std::string& destination, std::vector<char>& buffer, int& stage,
          const ProgressHook& progress, CopyWatch* watch) {
  if (buffer.size() < kSmallestBuffer) {
    op.SetErrorFromCondition(host::kCondBufferTooSmall);
    return;
  }
  stage = kStageSourceRefused;
  OpenSource in(dos.fs);
  // The exact name in a directory resolved before is the entry the full lookup finds
  // first, so it is opened at once. When that fails, the full lookup (which also says why
  // a file cannot be reached) and the open run as for a file met for the first time.
  host::Drives::Location known;
  host::FileStat sourceStat;
  const bool atOnce = dos.drives->ResolveParentAsKnown(source, &known).ok() &&
                      !known.name.empty();
  if (!atOnce || !OpenAsFile(dos, op, in, known.HostPath(known.name), watch, &sourceStat)) {
    if (watch != nullptr && watch->notAFile) return;
    op.state().SetErrorNumber(0);
    std::string sourcePath;
    if (!op.Request(dos.drives->ResolveExisting(source, &sourcePath))) return;
    if (!OpenAsFile(dos, op, in, sourcePath, watch, &sourceStat)) return;
  }
  stage = kStageSourceOpened;

  host::Drives::Location where;
  if (!op.Request(dos.drives->ResolveParent(destination, &where))) return;
  if (where.name.empty()) {
    op.SetErrorFromCondition(host::kCondBadName);
    return;
  }
  // An existing file of the final name is replaced; the one without owner-write
  // permission refuses the copy, as creating over it would.
  // The destination's name comes from the host: it is asked about as it stands.
  std::string finalName = where.name;
  std::string existing;
  host::FileStat st;
  if (dos.drives->StatEntry(where.HostPath(where.name), &st) == 0) {
    existing = where.name;
    if (st.type == host::FileStat::Type::kDirectory) {
      op.SetErrorFromCondition(host::kCondAccessDenied);
      return;
    }
    if (st.type == host::FileStat::Type::kRegular && (st.mode & host::kOwnerWrite) == 0) {
      op.SetErrorFromCondition(host::kCondReadOnly);
      return;
    }
  }

  const uint64_t medium = watch != nullptr ? watch->mediumDevice : 0;

  // A file larger than the file system can keep (over 4 GiB onto FAT) is refused before
  // a byte of it is written, not after minutes of writing.
  uint64_t largest = 0;
  if (dos.fs->LargestFile(where.dir, &largest) == 0 && sourceStat.size > largest) {
    stage = kStageTooLarge;
    op.SetErrorFromCondition(host::kCondShortWrite);
    return;
  }

  // The copy keeps the source's permission bits, execute bits included, and is never
  // read-only; the umask applies as to any new file.
  unsigned mode = (sourceStat.mode & 0777) | host::kOwnerWrite;
  host::StagedFile out(dos.fs);
  const bool replacing = !existing.empty();
  if (!op.Request(host::TranslateErrno(out.Create(where.dir, mode, replacing),
                                       host::Request::kCreate))) {
    return;
  }
  out.LimitTo(dos.drives->WriteRoom(where.dir));
  if (!Transfer(dos, op, in.fd(), out, buffer, sourceStat.size, stage, progress)) return;
  int err = out.Commit(finalName, sourceStat.mtimeSec, sourceStat.mtimeNsec, /*durable=*/false,
                       medium);
  if (err == EEXIST) {
    if (watch != nullptr) watch->nameTaken = true;
    op.state().SetErrorNumber(kErrorFileExists);
    return;
  }
  if (err != 0 && out.nameRefused()) {
    op.SetErrorFromCondition(host::kCondBadName);
    return;
  }
  if (!op.Request(host::TranslateErrno(err, host::Request::kWrite))) return;
  dos.memory.NoteWritten(out.identity());
  dos.memory.NoteWrittenName(where.dir, finalName);
  if (finalName != existing) {
    dos.drives->NoteCreated(where.dir, finalName);
  } else {
    dos.drives->NoteReplaced();
  }
  const uint64_t replaced = finalName == existing ? host::RoundUp512(st.size) : 0;
  dos.drives->NoteSpace(where.dir, static_cast<int64_t>(host::RoundUp512(out.written())) -
                                       static_cast<int64_t>(replaced));
  if (watch != nullptr) in.HandTo(watch->source, sourceStat);
}

}  // namespace

int CopiedSource::handle() const { return HandleForDescriptor(fd_); }

void CopiedSource::Close() {
  if (fd_ >= 0) fs_->Close(fd_);
  fd_ = -1;
}

void CopiedSource::Keep(host::FileSystem* fs, int fd, const host::FileStat& stat) {
  Close();
  fs_ = fs;
  fd_ = fd;
  stat_ = stat;
}

void CopyFile(Dos& dos, const std::string& source, const std::string& destination,
              std::vector<char>& buffer, int& stage, const ProgressHook& progress,
              CopyWatch* watch) {
  DosOperation op(*dos.error);
  host::HeldSignals held;
  host::Drives::Scope scope(*dos.drives);
  stage = kStageNothingOpened;
  if (watch != nullptr) {
    watch->notAFile = false;
    watch->nameTaken = false;
    watch->source.Close();
  }
  Copy(dos, op, source, destination, buffer, stage, progress, watch);
}

}  // namespace merlox
