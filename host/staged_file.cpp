#include "host/staged_file.h"

#include "host/dos_path.h"
#include "host/exit_hooks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <random>

namespace merlox::host {

// Copies are staged on several threads at once: the generator is shared under a lock.
std::string HiddenTemporaryName(unsigned serial) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static std::mutex randomLock;
  static std::mt19937 random(static_cast<unsigned>(::getpid()) * 2654435761u ^
                             static_cast<unsigned>(::time(nullptr)));
  std::lock_guard<std::mutex> lock(randomLock);
  std::string name = ".~mx";
  unsigned value = random() ^ serial;
  for (int i = 0; i < 8; ++i) {
    name += kDigits[value % 36];
    value /= 36;
    if (value == 0) value = random();
  }
  return name + ".tmp";
}

StagedFile::~StagedFile() { Abandon(); }

int StagedFile::Create(const std::string& dir, unsigned mode, bool replacing,
                       bool unnamedOnly) {
  dir_ = dir;
  replacing_ = replacing;
  if (!replacing) {
    int err = fs_->OpenUnnamed(dir, mode, &fd_);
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

int StagedFile::CreateHidden(unsigned mode) {
  for (unsigned attempt = 0;; ++attempt) {
    std::string path = JoinHostPath(dir_, HiddenTemporaryName(attempt));
    int err = fs_->Open(path, O_WRONLY | O_CREAT | O_EXCL, mode, &fd_);
    if (err == 0) {
      tempPath_ = path;
      // A crash while the copy is written must not leave the temporary file behind.
      SetCrashCleanupPath(tempPath_.c_str());
      return 0;
    }
    fd_ = -1;
    if (err != EEXIST || attempt >= 100) return err;
  }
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

bool StagedFile::NameRefused(int err) {
  // A file of the final name would be replaced: the name is one the file system holds.
  if (replacing_) return false;
  if (err == EINVAL || err == EILSEQ || err == ENAMETOOLONG) return true;
  if (unnamed_ || (err != EPERM && err != EACCES && err != ENOENT)) return false;
  // Drivers that say "not permitted" or "no such file" for a name they cannot hold: the
  // temporary file beside it still there tells that the directory takes entries.
  FileStat st;
  return fs_->Stat(tempPath_, &st) == 0;
}

int StagedFile::PutInPlace(const std::string& finalPath) {
  // A file of the final name that appeared while the copy was written (a second run into
  // the same directory) is another program's: it is never replaced unseen.
  int err;
  if (unnamed_) {
    err = fs_->LinkUnnamed(fd_, finalPath);
  } else if (replacing_) {
    err = fs_->Rename(tempPath_, finalPath);
  } else {
    err = fs_->RenameNoReplace(tempPath_, finalPath);
  }
  nameRefused_ = err != 0 && NameRefused(err);
  return err;
}

int StagedFile::CheckMedium(uint64_t mediumDevice) {
  FileStat dir;
  int err = fs_->Stat(dir_, &dir);
  if (err == ENOENT || err == ENOTDIR) return ENODEV;
  if (err != 0) return err;
  if (dir.device != identity_.device) return ENODEV;
  if (mediumDevice != 0 && dir.device != mediumDevice) return ENODEV;
  return 0;
}

int StagedFile::Commit(const std::string& finalName, int64_t mtimeSec, int64_t mtimeNsec,
                       bool durable, uint64_t mediumDevice) {
  int err = fs_->SetTimes(fd_, mtimeSec, mtimeNsec);
  if (err == 0 && durable) err = fs_->SyncData(fd_);
  if (err == 0) err = fs_->FileStatOf(fd_, &identity_);
  if (err == 0) err = CheckMedium(mediumDevice);
  const std::string finalPath = JoinHostPath(dir_, finalName);
  if (unnamed_) {
    // The unnamed file is named through its descriptor, so it is closed after.
    if (err == 0) err = PutInPlace(finalPath);
    if (err != 0) return err;
    err = fs_->Close(fd_);
    fd_ = -1;
    if (err != 0) {
      // A delayed write error (a full disk on a network file system) shows at close: the
      // name given a moment ago goes again.
      fs_->Unlink(finalPath);
      return err;
    }
  } else {
    if (err == 0) {
      // A delayed write error (a full disk on a network file system) shows at close.
      err = fs_->Close(fd_);
      fd_ = -1;
    }
    if (err == 0) err = PutInPlace(finalPath);
    if (err != 0) return err;
    SetCrashCleanupPath(nullptr);
    tempPath_.clear();
    SetTimesAgain(finalPath, mtimeSec, mtimeNsec);
  }
  if (durable) fs_->SyncDirectory(dir_);
  return 0;
}

void StagedFile::SetTimesAgain(const std::string& finalPath, int64_t mtimeSec,
                               int64_t mtimeNsec) {
  // FAT through fusefat writes a renamed file's entry with the time of the rename: the
  // time set before it is kept only when it is set again under the final name.
  int fd = -1;
  if (fs_->Open(finalPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, &fd) != 0) return;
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

bool StagedFile::MoveTo(const std::string& dir) {
  if (!unnamed_ || fd_ < 0) return false;
  const std::string below = dir_ == "/" ? dir_ : dir_ + "/";
  if (dir.size() <= below.size() || dir.compare(0, below.size(), below) != 0) return false;
  FileStat there;
  FileStat file;
  if (fs_->Stat(dir, &there) != 0 || there.type != FileStat::Type::kDirectory ||
      fs_->FileStatOf(fd_, &file) != 0 || there.device != file.device) {
    return false;
  }
  dir_ = dir;
  return true;
}

void StagedFile::Abandon() {
  if (fd_ >= 0) {
    fs_->Close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    fs_->Unlink(tempPath_);
    SetCrashCleanupPath(nullptr);
    tempPath_.clear();
  }
}

}  // namespace merlox::host
