#include "dos/copy_file.h"

#include <fcntl.h>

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

void Copy(Dos& dos, DosOperation& op, const std::string& source,
          const std::string& destination, std::vector<char>& buffer, int& stage) {
  if (buffer.size() < kSmallestBuffer) {
    op.SetErrorFromCondition(host::kCondBufferTooSmall);
    return;
  }
  stage = kStageSourceRefused;
  std::string sourcePath;
  if (!op.Request(dos.drives->ResolveExisting(source, &sourcePath))) return;
  OpenSource in(dos.fs);
  if (!op.Request(host::TranslateErrno(in.Open(sourcePath)))) return;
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
  std::string finalName = where.name;
  std::string existing;
  host::FileStat st;
  if (dos.drives->FindEntry(where.dir, where.name, &existing, &st).ok()) {
    finalName = existing;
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
  if (!op.Request(host::TranslateErrno(out.Create(where.dir, mode), host::Request::kCreate))) {
    return;
  }
  out.LimitTo(dos.drives->WriteRoom(where.dir));
  while (true) {
    size_t got = 0;
    int err = dos.fs->Read(in.fd(), buffer.data(), buffer.size(), &got);
    if (!op.Request(host::TranslateErrno(err, host::Request::kRead))) return;
    if (got == 0) break;
    size_t put = 0;
    err = out.Write(buffer.data(), got, &put);
    if (!op.Request(host::TranslateErrno(err, host::Request::kWrite))) return;
    // Reads come back short only at the end of the file.
    if (got < buffer.size()) break;
  }
  int err = out.Commit(finalName, sourceStat.mtimeSec, sourceStat.mtimeNsec, /*durable=*/false);
  if (!op.Request(host::TranslateErrno(err, host::Request::kWrite))) return;
  if (finalName != existing) dos.drives->NoteCreated(where.dir, finalName);
  const uint64_t replaced = finalName == existing ? host::RoundUp512(st.size) : 0;
  dos.drives->NoteSpace(where.dir, static_cast<int64_t>(host::RoundUp512(out.written())) -
                                       static_cast<int64_t>(replaced));
}

}  // namespace

void CopyFile(Dos& dos, const std::string& source, const std::string& destination,
              std::vector<char>& buffer, int& stage) {
  DosOperation op(*dos.error);
  host::HeldSignals held;
  stage = kStageNothingOpened;
  Copy(dos, op, source, destination, buffer, stage);
}

}  // namespace merlox
