#include "host/staged_file.h"

#include "host/dos_path.h"
#include "host/exit_hooks.h"
#include "host/own_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

namespace merlox::host {

StagedFile::~StagedFile() { Abandon(); }

int StagedFile::TakeDirectory(const std::string& dir,
                              std::shared_ptr<const HeldDirectory> held) {
  dir_ = std::move(held);
  if (dir_ != nullptr) {
    ownDir_.LetGo();
    return 0;
  }
  return ownDir_.Hold(dir);
}

int StagedFile::Create(const std::string& dir, std::shared_ptr<const HeldDirectory> held,
                       unsigned mode, bool replacing, bool unnamedOnly) {
  replacing_ = replacing;
  if (const int err = TakeDirectory(dir, std::move(held)); err != 0) return err;
  if (!replacing) {
    int err = fs_->OpenUnnamed(Dir().fd(), mode, &fd_);
    if (err == 0) {
      unnamed_ = true;
      return 0;
    }
    fd_ = -1;
    // Only a file system without unnamed files goes on to the hidden name; any other
    // refusal (no permission, a full disk) is the creation's own.
    if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL) return err;
  }
  if (unnamedOnly) return EOPNOTSUPP;
  return CreateHidden(mode);
}

int StagedFile::OpenHidden(unsigned mode, std::string* name, int* fd) {
  for (unsigned attempt = 0;; ++attempt) {
    *name = TemporaryName(attempt);
    const int err = fs_->OpenAt(Dir().fd(), *name, O_WRONLY | O_CREAT | O_EXCL, mode, fd);
    if (err == 0) return 0;
    *fd = -1;
    if (err != EEXIST || attempt >= 100) return err;
  }
}

int StagedFile::CreateHidden(unsigned mode) {
  std::string name;
  if (const int err = OpenHidden(mode, &name, &fd_); err != 0) return err;
  tempName_ = name;
  // A crash while the copy is written must not leave the temporary file behind.
  SetCrashCleanupPath(JoinHostPath(Dir().path(), tempName_).c_str());
  return 0;
}

bool StagedFile::TakesEntries() {
  std::string name;
  int fd = -1;
  if (OpenHidden(0600, &name, &fd) != 0) return false;
  fs_->Close(fd);
  fs_->UnlinkAt(Dir().fd(), name);
  return true;
}

int StagedFile::Write(const void* buffer, size_t count, size_t* done) {
  *done = 0;
  size_t allowed = count;
  if (room_) {
    uint64_t left = written_ >= *room_ ? 0 : *room_ - written_;
    if (left < allowed) allowed = static_cast<size_t>(left);
  }
  int err = 0;
  if (allowed > 0) err = fs_->Write(fd_, buffer, allowed, done);
  written_ += *done;
  if (err == 0 && *done < count) err = ENOSPC;
  return err;
}

int StagedFile::CopyFrom(int in, size_t count, size_t* done) {
  int err = fs_->CopyRange(in, fd_, count, done);
  written_ += *done;
  return err;
}

int StagedFile::Finish(int64_t mtimeSec, int64_t mtimeNsec, bool wait) {
  // The time stamp first: the journal must not record a name, a size and a time whose
  // data it does not hold, so all three wait for the data on the device.
  int err = fs_->SetTimes(fd_, mtimeSec, mtimeNsec);
  onDevice_ = wait || Dir().serverFlushes();
  if (err == 0) {
    err = Dir().serverFlushes() ? fs_->SyncData(fd_)
          : wait                ? fs_->WriteOut(fd_)
                                : fs_->StartWriteOut(fd_);
  }
  if (err == 0) err = fs_->FileStatOf(fd_, &identity_);
  finished_ = err == 0;
  return err;
}

bool StagedFile::DigestFromDevice(Sha256Digest* digest) {
  int64_t at = 0;
  if (fs_->Seek(fd_, 0, SEEK_SET, &at) != 0) return false;
  // Blocks of up to a mebibyte: as many system calls as a comparison makes.
  constexpr size_t kBlock = size_t{1} << 20;
  const size_t block = written_ < kBlock ? static_cast<size_t>(written_) + 1 : kBlock;
  std::unique_ptr<char[]> bytes(new char[block]);
  Sha256 sha;
  for (;;) {
    size_t done = 0;
    if (fs_->Read(fd_, bytes.get(), block, &done) != 0) return false;
    if (done == 0) break;
    sha.Update(bytes.get(), done);
  }
  *digest = sha.Finish();
  return true;
}

bool StagedFile::NameRefused(int err) {
  // A file of the final name would be replaced: the name is one the file system holds.
  if (replacing_) return false;
  if (err == EINVAL || err == EILSEQ || err == ENAMETOOLONG) return true;
  if (unnamed_ || (err != EPERM && err != EACCES && err != ENOENT)) return false;
  // Drivers that say "not permitted" or "no such file" for a name they cannot hold: the
  // temporary file beside it still there tells that the directory takes entries.
  FileStat st;
  if (fs_->StatAt(Dir().fd(), tempName_, &st) == 0) return true;
  // fusefat drops the file whose new name it refuses as not permitted. A look at it may
  // still find it in the kernel's cache, but not once that has expired (a second later,
  // soon on a busy machine): a new entry that the directory takes now tells the same.
  // "No such file" with the temporary file gone is that file's loss, not the name's.
  return err != ENOENT && TakesEntries();
}

int StagedFile::PutInPlace(const std::string& finalName) {
  // A file of the final name that appeared while the copy was written (a second run into
  // the same directory) is another program's: it is never replaced unseen.
  int err;
  if (unnamed_) {
    err = fs_->LinkUnnamed(fd_, Dir().fd(), finalName);
  } else if (replacing_) {
    err = fs_->RenameAt(Dir().fd(), tempName_, finalName);
  } else {
    err = fs_->RenameNoReplaceAt(Dir().fd(), tempName_, finalName);
  }
  nameRefused_ = err != 0 && NameRefused(err);
  return err;
}

int StagedFile::Commit(const std::string& finalName, int64_t mtimeSec, int64_t mtimeNsec,
                       bool durable, const FileStat* pathStatus) {
  int err = !finished_ ? Finish(mtimeSec, mtimeNsec) : onDevice_ ? 0 : fs_->WriteOut(fd_);
  if (err == 0 && durable) err = fs_->SyncData(fd_);
  if (err == 0) err = Dir().CheckPath(pathStatus);
  if (unnamed_) {
    // The unnamed file is named through its descriptor, so it is closed after.
    if (err == 0) err = PutInPlace(finalName);
    if (err != 0) return err;
    err = fs_->Close(fd_);
    fd_ = -1;
    if (err != 0) {
      // A delayed write error (a full disk on a network file system) shows at close: the
      // name given a moment ago goes again.
      fs_->UnlinkAt(Dir().fd(), finalName);
      return err;
    }
  } else {
    if (err == 0) {
      // A delayed write error (a full disk on a network file system) shows at close.
      err = fs_->Close(fd_);
      fd_ = -1;
    }
    if (err == 0) err = PutInPlace(finalName);
    if (err != 0) return err;
    SetCrashCleanupPath(nullptr);
    tempName_.clear();
    SetTimesAgain(finalName, mtimeSec, mtimeNsec);
  }
  // A medium that numbers files anew may also keep its own time for a file named (fusefat
  // sets the time of the rename): the copy is what the medium shows under its name.
  FileStat named;
  if (!Dir().numbersKept() && fs_->StatAt(Dir().fd(), finalName, &named) == 0) identity_ = named;
  if (durable) fs_->SyncDirectory(Dir().path());
  return 0;
}

void StagedFile::SetTimesAgain(const std::string& finalName, int64_t mtimeSec,
                               int64_t mtimeNsec) {
  // FAT through fusefat writes a renamed file's entry with the time of the rename: the
  // time set before it is kept only when it is set again under the final name.
  int fd = -1;
  if (fs_->OpenAt(Dir().fd(), finalName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, &fd) != 0) {
    return;
  }
  // FUSE may number the file anew under its new name: it is known by its device and size.
  FileStat st;
  if (fs_->FileStatOf(fd, &st) == 0 && st.type == FileStat::Type::kRegular &&
      st.device == identity_.device && st.size == identity_.size &&
      fs_->SetTimes(fd, mtimeSec, mtimeNsec) == 0 && fs_->FileStatOf(fd, &st) == 0 &&
      st.SameFileAs(identity_)) {
    identity_ = st;
  }
  fs_->Close(fd);
}

bool StagedFile::MoveTo(const std::string& dir, std::shared_ptr<const HeldDirectory> held) {
  if (!unnamed_ || fd_ < 0) return false;
  const std::string& from = Dir().path();
  const std::string below = from == "/" ? from : from + "/";
  if (dir.size() <= below.size() || dir.compare(0, below.size(), below) != 0) return false;
  HeldDirectory there(fs_);
  if (held == nullptr && there.Hold(dir) != 0) return false;
  const HeldDirectory& target = held != nullptr ? *held : there;
  FileStat file;
  if (fs_->FileStatOf(fd_, &file) != 0 || target.stat().device != file.device) return false;
  dir_ = std::move(held);
  ownDir_.TakeOver(there);
  return true;
}

void StagedFile::Abandon() {
  if (fd_ >= 0) {
    fs_->Close(fd_);
    fd_ = -1;
  }
  if (!tempName_.empty()) {
    fs_->UnlinkAt(Dir().fd(), tempName_);
    SetCrashCleanupPath(nullptr);
    tempName_.clear();
  }
}

}  // namespace merlox::host
