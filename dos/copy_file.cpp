#include "dos/copy_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "dos/file_handles.h"
#include "dos/transfer_steps.h"
#include "host/dos_path.h"
#include "host/held_signals.h"
#include "host/staged_file.h"

namespace merlox {
namespace {

constexpr size_t kSmallestBuffer = 65;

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

// Leaves the error of a transfer that failed; false then.
bool TookBytes(DosOperation& op, const Moved& moved, int& stage) {
  if (moved.tooLarge) stage = kStageTooLarge;
  if (moved.err != 0 && moved.request == host::Request::kRead) stage = kStageSourceRead;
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

// Gives a complete copy its final name and notes what the run wrote; hands the source,
// still open, to `watch`. With `pathJustRead` the copy was made before the checks of its
// destination, and the directory's status as they read it a moment ago stands for the
// check that its path still leads to the directory held; otherwise the path is asked
// again right before the name.
void NameCopy(Dos& dos, DosOperation& op, host::StagedFile& out, const Destination& to,
              const host::FileStat& sourceStat, OpenSource& in, CopyWatch* watch,
              bool pathJustRead = false) {
  const host::Drives::Location& where = to.where;
  const std::string& finalName = where.name;
  host::FileStat dirNow;
  const bool dirKnown =
      pathJustRead && dos.drives->DirectoryStatus(where.dir, &dirNow) == 0;
  int err = out.Commit(finalName, sourceStat.mtimeSec, sourceStat.mtimeNsec, /*durable=*/false,
                       dirKnown ? &dirNow : nullptr);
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
  if (watch != nullptr) {
    in.HandTo(watch->source, sourceStat);
    watch->copy = out.identity();
    // An inode number that the medium may change later tells nothing of the copy.
    if (!out.numberKept()) watch->copy.inode = 0;
    watch->spaceTaken = static_cast<int64_t>(out.identity().allocated) -
                        (replaced ? static_cast<int64_t>(to.existingStat.allocated) : 0);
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

  Destination to;
  if (!CheckDestination(dos, op, destination, sourceStat.size, to, stage)) return;
  host::StagedFile out(dos.fs);
  const bool replacing = !to.existing.empty();
  const int created = out.Create(to.where.dir, dos.drives->held().Find(to.where.dir),
                                 CopyMode(sourceStat), replacing);
  if (!op.Request(host::TranslateErrno(created, host::Request::kCreate))) return;
  out.LimitTo(dos.drives->WriteRoom(to.where.dir));
  const Moved moved =
      MoveBytes(dos.fs, in.fd(), out, to.where.dir, buffer, buffer.size(), sourceStat.size,
                progress);
  if (!TookBytes(op, moved, stage)) return;
  NameCopy(dos, op, out, to, sourceStat, in, watch);
}

}  // namespace

bool StillTheCopy(Dos& dos, const std::string& destination, const host::FileStat& copy) {
  host::Drives::Scope scope(*dos.drives);
  host::Drives::Location where;
  if (!dos.drives->ResolveParentAsKnown(destination, &where).ok() || where.name.empty()) {
    return false;
  }
  // Read now, not from what the drive map learnt: another program may have written or
  // replaced the copy since it was named.
  host::FileStat now;
  if (dos.fs->Stat(where.HostPath(where.name), &now) != 0) return false;
  return now.type == host::FileStat::Type::kRegular && now.device == copy.device &&
         (copy.inode == 0 || now.inode == copy.inode) && now.size == copy.size &&
         now.mtimeSec == copy.mtimeSec && now.mtimeNsec == copy.mtimeNsec;
}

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
  hashed_ = other.hashed_;
  digest_ = other.digest_;
  fullMedium_ = other.fullMedium_;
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
  if (const int err = out->Create(order.destinationDir, order.held, CopyMode(staged.sourceStat_),
                                  /*replacing=*/false, order.unnamedOnly);
      err != 0) {
    staged.fullMedium_ = FullMedium(err);
    return staged;
  }
  std::vector<char> buffer;
  ProgressHook progress;
  const std::atomic<bool>* stop = nullptr;
  if (order.track != nullptr) {
    progress = [track = order.track](uint64_t bytes, uint64_t) {
      track->done.store(bytes, std::memory_order_relaxed);
    };
    stop = &order.track->stop;
  }
  const Moved moved = MoveBytes(fs, in.fd(), *out, order.destinationDir, buffer,
                                order.bufferBytes, staged.sourceStat_.size, progress, stop);
  // Given up by the run: nothing is staged, and what was written vanishes with it.
  if (moved.stopped) return staged;
  if (moved.err == 0) {
    // Its data starts for the device here, on the worker, so that its name, given at its
    // turn once the data is there, means its data; by then its write-out has mostly ended,
    // and one file after another is not kept waiting for it. A copy read back from the
    // device waits for it here. A copy that the device refuses is not staged: its turn
    // copies it and meets the refusal itself.
    const int err = out->Finish(staged.sourceStat_.mtimeSec, staged.sourceStat_.mtimeNsec,
                                /*wait=*/order.readBack);
    if (err != 0) {
      staged.fullMedium_ = FullMedium(err);
      return staged;
    }
    if (order.readBack) staged.readBack_ = out->ReadBack() == 0;
    // The copy's bytes as the device gives them back: its turn compares the same pages.
    if (staged.readBack_ && order.digest) {
      staged.hashed_ = out->DigestFromDevice(&staged.digest_);
    }
  }
  staged.fullMedium_ = moved.request == host::Request::kWrite && FullMedium(moved.err);
  staged.err_ = moved.err;
  staged.request_ = moved.request;
  staged.tooLarge_ = moved.tooLarge;
  staged.out_ = std::move(out);
  staged.dir_ = order.destinationDir;
  if (order.keepSource) staged.sourceFd_ = in.Release();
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
    watch->hashed = false;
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
      (to.where.dir != staged.dir_ &&
       !staged.out_->MoveTo(to.where.dir, dos.drives->held().Find(to.where.dir)))) {
    staged.Release();
    Copy(dos, op, source, destination, buffer, stage, progress, watch);
    return;
  }
  if (!TookBytes(op, Moved{staged.err_, staged.request_, staged.tooLarge_}, stage)) return;
  if (progress) progress(staged.out_->written(), staged.size());
  OpenSource in(dos.fs);
  in.Adopt(staged.sourceFd_);
  staged.sourceFd_ = -1;
  NameCopy(dos, op, *staged.out_, to, staged.sourceStat_, in, watch, /*pathJustRead=*/true);
  if (watch != nullptr && !dos.error->ErrorFlag()) {
    watch->readBack = staged.readBack_;
    watch->hashed = staged.hashed_;
    watch->digest = staged.digest_;
  }
}

}  // namespace merlox
