#include "dos/copy_file.h"

#include <fcntl.h>

#include <cerrno>

#include "host/held_signals.h"
#include "host/staged_file.h"

namespace merlox {
namespace {

constexpr size_t kSmallestBuffer = 65;
constexpr unsigned kOwnerWrite = 0200;

// The source stays open only while the copy runs.
class OpenSource {
 public:
  explicit OpenSource(host::FileSystem* fs) : fs_(fs) {}
  ~OpenSource() {
    if (fd_ >= 0) fs_->Close(fd_);
  }
  int Open(const std::string& path) { return fs_->Open(path, O_RDONLY, 0, &fd_); }
  int fd() const { return fd_; }

 private:
  host::FileSystem* fs_;
  int fd_ = -1;
};

// Whether the kernel declined to copy between these two files: the buffer takes over.
bool KernelDeclines(int err) {
  return err == EXDEV || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS;
}

// Moves the bytes of `in` to `out` up to the end of the file (a step that moves 0
// bytes), inside the kernel where it takes the two files, else through `buffer`. A
// fixed-size volume counts every byte it stores, so its copies go through the buffer.
bool Transfer(Dos& dos, DosOperation& op, int in, host::StagedFile& out,
              std::vector<char>& buffer, uint64_t size, const ProgressHook& progress) {
  uint64_t done = 0;
  bool kernel = !out.limited();
  while (kernel) {
    size_t moved = 0;
    int err = out.CopyFrom(in, kTransferStep, &moved);
    if (err != 0 && KernelDeclines(err)) {
      // The positions of both files stand after what moved, so the buffer goes on there.
      kernel = false;
      break;
    }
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
    if (!op.Request(host::TranslateErrno(err, host::Request::kWrite))) return false;
    done += got;
    if (progress) progress(done, size);
  }
}

void Copy(Dos& dos, DosOperation& op, const std::string& source,
          const std::string& destination, std::vector<char>& buffer, int& stage,
          const ProgressHook& progress) {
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
  if (!dos.drives->ResolveParentAsKnown(source, &known).ok() || known.name.empty() ||
      in.Open(known.HostPath(known.name)) != 0) {
    std::string sourcePath;
    if (!op.Request(dos.drives->ResolveExisting(source, &sourcePath))) return;
    if (!op.Request(host::TranslateErrno(in.Open(sourcePath)))) return;
  }
  host::FileStat sourceStat;
  if (!op.Request(host::TranslateErrno(dos.fs->FileStatOf(in.fd(), &sourceStat)))) return;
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
    if (st.type == host::FileStat::Type::kRegular && (st.mode & kOwnerWrite) == 0) {
      op.SetErrorFromCondition(host::kCondReadOnly);
      return;
    }
  }

  // The copy keeps the source's permission bits, execute bits included, and is never
  // read-only; the umask applies as to any new file.
  unsigned mode = (sourceStat.mode & 0777) | kOwnerWrite;
  host::StagedFile out(dos.fs);
  const bool replacing = !existing.empty();
  if (!op.Request(host::TranslateErrno(out.Create(where.dir, mode, replacing),
                                       host::Request::kCreate))) {
    return;
  }
  out.LimitTo(dos.drives->WriteRoom(where.dir));
  if (!Transfer(dos, op, in.fd(), out, buffer, sourceStat.size, progress)) return;
  int err = out.Commit(finalName, sourceStat.mtimeSec, sourceStat.mtimeNsec, /*durable=*/false);
  if (!op.Request(host::TranslateErrno(err, host::Request::kWrite))) return;
  dos.memory.NoteWritten(out.identity());
  if (finalName != existing) {
    dos.drives->NoteCreated(where.dir, finalName);
  } else {
    dos.drives->NoteReplaced();
  }
  const uint64_t replaced = finalName == existing ? host::RoundUp512(st.size) : 0;
  dos.drives->NoteSpace(where.dir, static_cast<int64_t>(host::RoundUp512(out.written())) -
                                       static_cast<int64_t>(replaced));
}

}  // namespace

void CopyFile(Dos& dos, const std::string& source, const std::string& destination,
              std::vector<char>& buffer, int& stage, const ProgressHook& progress) {
  DosOperation op(*dos.error);
  host::HeldSignals held;
  host::Drives::Scope scope(*dos.drives);
  stage = kStageNothingOpened;
  Copy(dos, op, source, destination, buffer, stage, progress);
}

}  // namespace merlox
