#include "dos/copy_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "dos/file_handles.h"
#include "host/dos_path.h"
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
bool TreeHasNoLink(host::FileSystem* fs, std::string dir, size_t levels) {
  for (size_t level = 0; level < levels; ++level) {
    int fd = -1;
    if (fs->Open(dir, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, &fd) != 0) return false;
    fs->Close(fd);
    dir = host::DirectoryOfHostPath(dir);
  }
  return true;
}

// Opens the source `path` (host path) and reads its status, through the file system
// alone. Returns 0 when it is a file to copy, else the errno value of the call that failed;
// `*notAFile` is set (and 0 returned) for a source that is no file to copy.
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

// OpenRegular with its failure left as the error; true when the source is a file to copy
// (otherwise also `watch->notAFile` for a source that is no file).
bool OpenAsFile(Dos& dos, DosOperation& op, OpenSource& in, const std::string& path,
                CopyWatch* watch, host::FileStat* st) {
  bool notAFile = false;
  const int err = OpenRegular(dos.fs, in, path, watch, st, &notAFile);
  if (notAFile) {
    if (watch != nullptr) watch->notAFile = true;
    op.SetErrorFromCondition(host::kCondFileNotFound);
    return false;
  }
  return op.Request(host::TranslateErrno(err));
}

// Whether the kernel declined to copy between these two files: the buffer takes over.
bool KernelDeclines(int err) {
  return err == EXDEV || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS;
}

// The bytes of a transfer as the file system moved them: 0 or the errno value of the
// first call that failed, with the kind of request it was.
struct Moved {
  int err = 0;
  host::Request request = host::Request::kOther;
  bool tooLarge = false;  // the file system cannot keep a file this large (EFBIG)
};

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

// Moves the bytes of `in` to `out` (in host directory `dir`) up to the end of the file (a
// step that moves 0 bytes), inside the kernel where it takes the two files, else through
// `buffer` (given `bufferBytes` when it is still empty). A fixed-size volume counts every
// byte it stores, so its copies go through the buffer. Calls nothing but the file system.
Moved MoveBytes(host::FileSystem* fs, int in, host::StagedFile& out, const std::string& dir,
                std::vector<char>& buffer, size_t bufferBytes, uint64_t size,
                const ProgressHook& progress) {
  Moved result;
  uint64_t done = 0;
  auto failed = [&result](int err, host::Request request) {
    result.err = err;
    result.request = request;
    result.tooLarge = err == EFBIG && request == host::Request::kWrite;
    return err != 0;
  };
  while (!out.limited()) {
    size_t moved = 0;
    const int err = out.CopyFrom(in, kTransferStep, &moved);
    // The positions of both files stand after what moved, so the buffer goes on there.
    if (err != 0 && KernelDeclines(err)) break;
    // The kernel cannot tell a failed read from a failed write.
    if (failed(err, host::Request::kWrite)) return result;
    if (moved == 0) return result;
    done += moved;
    if (progress) progress(done, size);
  }
  if (buffer.empty()) buffer.assign(bufferBytes, 0);
  while (true) {
    size_t got = 0;
    if (failed(fs->Read(in, buffer.data(), buffer.size(), &got), host::Request::kRead)) {
      return result;
    }
    if (got == 0) return result;
    if (failed(WriteWhatFits(fs, out, buffer.data(), got, dir), host::Request::kWrite)) {
      return result;
    }
    done += got;
    if (progress) progress(done, size);
  }
}

// Leaves the error of a transfer that failed; false then.
bool TookBytes(DosOperation& op, const Moved& moved, int& stage) {
  if (moved.tooLarge) stage = kStageTooLarge;
  return op.Request(host::TranslateErrno(moved.err, moved.request));
}

// The destination of a copy, as its checks found it.
struct Destination {
  host::Drives::Location where;
  std::string existing;  // the name of a file it replaces; empty when the name is free
  host::FileStat existingStat;
};

// Resolves the destination and checks that a copy of a file of `sourceSize` may go there:
// false with the error left otherwise.
bool CheckDestination(Dos& dos, DosOperation& op, const std::string& destination,
                      uint64_t sourceSize, Destination& to, int& stage) {
  host::Drives::Location& where = to.where;
  if (!op.Request(dos.drives->ResolveParent(destination, &where))) return false;
  if (where.name.empty()) {
    op.SetErrorFromCondition(host::kCondBadName);
    return false;
  }
  // An existing file of the final name is replaced; the one without owner-write
  // permission refuses the copy, as creating over it would.
  // The destination's name comes from the host: it is asked about as it stands.
  host::FileStat& st = to.existingStat;
  if (dos.drives->StatEntry(where.HostPath(where.name), &st) == 0) {
    to.existing = where.name;
    if (st.type == host::FileStat::Type::kDirectory) {
      op.SetErrorFromCondition(host::kCondAccessDenied);
      return false;
    }
    if (st.type == host::FileStat::Type::kRegular && (st.mode & host::kOwnerWrite) == 0) {
      op.SetErrorFromCondition(host::kCondReadOnly);
      return false;
    }
  }
  // A file larger than the file system can keep (over 4 GiB onto FAT) is refused before
  // a byte of it is written, not after minutes of writing. Every file system keeps one of
  // up to kFatLargestFile bytes: only a larger one is asked about.
  uint64_t largest = 0;
  if (sourceSize > host::kFatLargestFile && dos.fs->LargestFile(where.dir, &largest) == 0 &&
      sourceSize > largest) {
    stage = kStageTooLarge;
    op.SetErrorFromCondition(host::kCondShortWrite);
    return false;
  }
  return true;
}

// The copy keeps the source's permission bits, execute bits included, and is never
// read-only; the umask applies as to any new file.
unsigned CopyMode(const host::FileStat& sourceStat) {
  return (sourceStat.mode & 0777) | host::kOwnerWrite;
}

// Gives a complete copy its final name and notes what the run wrote; hands the source,
// still open, to `watch`.
void NameCopy(Dos& dos, DosOperation& op, host::StagedFile& out, const Destination& to,
              const host::FileStat& sourceStat, OpenSource& in, CopyWatch* watch) {
  const host::Drives::Location& where = to.where;
  const std::string& finalName = where.name;
  const uint64_t medium = watch != nullptr ? watch->mediumDevice : 0;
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
  if (finalName != to.existing) {
    dos.drives->NoteCreated(where.dir, finalName);
  } else {
    dos.drives->NoteReplaced();
  }
  const bool replaced = finalName == to.existing;
  dos.drives->NoteSpace(where.dir, out.written(), replaced ? to.existingStat.size : 0);
  if (watch == nullptr) return;
  watch->spaceTaken = static_cast<int64_t>(out.identity().allocated) -
                      (replaced ? static_cast<int64_t>(to.existingStat.allocated) : 0);
  in.HandTo(watch->source, sourceStat);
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

  Destination to;
  if (!CheckDestination(dos, op, destination, sourceStat.size, to, stage)) return;
  host::StagedFile out(dos.fs);
  const bool replacing = !to.existing.empty();
  if (!op.Request(host::TranslateErrno(out.Create(to.where.dir, CopyMode(sourceStat), replacing),
                                       host::Request::kCreate))) {
    return;
  }
  out.LimitTo(dos.drives->WriteRoom(to.where.dir));
  const Moved moved =
      MoveBytes(dos.fs, in.fd(), out, to.where.dir, buffer, buffer.size(), sourceStat.size,
                progress);
  if (!TookBytes(op, moved, stage)) return;
  NameCopy(dos, op, out, to, sourceStat, in, watch);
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

StagedCopy::~StagedCopy() { Release(); }

StagedCopy& StagedCopy::operator=(StagedCopy&& other) noexcept {
  if (this == &other) return *this;
  Release();
  fs_ = other.fs_;
  out_ = std::move(other.out_);
  dir_ = std::move(other.dir_);
  sourceFd_ = other.sourceFd_;
  other.sourceFd_ = -1;
  sourceStat_ = other.sourceStat_;
  err_ = other.err_;
  request_ = other.request_;
  tooLarge_ = other.tooLarge_;
  readBack_ = other.readBack_;
  return *this;
}

void StagedCopy::Release() {
  out_.reset();
  if (sourceFd_ >= 0) fs_->Close(sourceFd_);
  sourceFd_ = -1;
}

StagedCopy StageCopy(host::FileSystem* fs, const StagedOrder& order) {
  StagedCopy staged;
  staged.fs_ = fs;
  OpenSource in(fs);
  CopyWatch watch;
  watch.listedFile = order.listedFile;
  watch.treeLevels = order.treeLevels;
  bool notAFile = false;
  if (OpenRegular(fs, in, order.sourcePath, &watch, &staged.sourceStat_, &notAFile) != 0 ||
      notAFile) {
    return staged;
  }
  // As at the turn: only a file over kFatLargestFile may be more than its file system keeps.
  uint64_t largest = 0;
  if (staged.sourceStat_.size > host::kFatLargestFile &&
      fs->LargestFile(order.destinationDir, &largest) == 0 && staged.sourceStat_.size > largest) {
    return staged;
  }
  auto out = std::make_unique<host::StagedFile>(fs);
  if (out->Create(order.destinationDir, CopyMode(staged.sourceStat_), /*replacing=*/false,
                  order.unnamedOnly) != 0) {
    return staged;
  }
  std::vector<char> buffer;
  ProgressHook progress;
  if (order.done != nullptr) {
    progress = [done = order.done](uint64_t bytes, uint64_t) { done->store(bytes); };
  }
  const Moved moved = MoveBytes(fs, in.fd(), *out, order.destinationDir, buffer,
                                order.bufferBytes, staged.sourceStat_.size, progress);
  if (moved.err == 0 && order.readBack) {
    if (out->WriteOut() != 0) return staged;
    staged.readBack_ = out->ReadBack() == 0;
  }
  staged.err_ = moved.err;
  staged.request_ = moved.request;
  staged.tooLarge_ = moved.tooLarge;
  staged.out_ = std::move(out);
  staged.dir_ = order.destinationDir;
  staged.sourceFd_ = in.Release();
  return staged;
}

void CopyFile(Dos& dos, const std::string& source, const std::string& destination,
              std::vector<char>& buffer, int& stage, const ProgressHook& progress,
              CopyWatch* watch, StagedCopy* ahead) {
  DosOperation op(*dos.error);
  host::HeldSignals held;
  host::Drives::Scope scope(*dos.drives);
  stage = kStageNothingOpened;
  if (watch != nullptr) {
    watch->notAFile = false;
    watch->nameTaken = false;
    watch->readBack = false;
    watch->source.Close();
  }
  if (ahead == nullptr || !ahead->taken()) {
    Copy(dos, op, source, destination, buffer, stage, progress, watch);
    return;
  }
  StagedCopy& staged = *ahead;
  if (buffer.size() < kSmallestBuffer) {
    op.SetErrorFromCondition(host::kCondBufferTooSmall);
    return;
  }
  stage = kStageSourceOpened;
  Destination to;
  if (!CheckDestination(dos, op, destination, staged.size(), to, stage)) return;
  // A copy made before its directory of the tree was is named there when it can be.
  if (!to.existing.empty() || dos.drives->WriteRoom(to.where.dir).has_value() ||
      (to.where.dir != staged.dir_ && !staged.out_->MoveTo(to.where.dir))) {
    staged.Release();
    Copy(dos, op, source, destination, buffer, stage, progress, watch);
    return;
  }
  if (!TookBytes(op, Moved{staged.err_, staged.request_, staged.tooLarge_}, stage)) return;
  if (progress) progress(staged.out_->written(), staged.size());
  OpenSource in(dos.fs);
  in.Adopt(staged.sourceFd_);
  staged.sourceFd_ = -1;
  NameCopy(dos, op, *staged.out_, to, staged.sourceStat_, in, watch);
  if (watch != nullptr && !dos.error->ErrorFlag()) watch->readBack = staged.readBack_;
}

}  // namespace merlox
