/*
 * Opens directories as O_PATH descriptors and keeps them, so that later calls can name files
 * relative to a descriptor instead of a path. Both ways of opening drop the old descriptor first
 * and end in Opened, which fills in the object only once the new descriptor's status could be
 * read. HeldDirectories maps host paths to shared holders, and a holder closes its descriptor when
 * its last owner goes.
 */
#include "host/held_directory.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace merlox::host {
namespace {

constexpr int kHoldFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW;

}  // namespace

int HeldDirectory::Hold(const std::string& path) {
  LetGo();
  int fd = -1;
  int err = fs_->Open(path, kHoldFlags, 0, &fd);
  FileStat st;
  // With O_NOFOLLOW a link as the last component fails the first open. The open is tried again
  // without that flag only when Stat finds a directory; otherwise the first error stands.
  if ((err == ENOTDIR || err == ELOOP) && fs_->Stat(path, &st) == 0 &&
      st.type == FileStat::Type::kDirectory) {
    err = fs_->Open(path, kHoldFlags & ~O_NOFOLLOW, 0, &fd);
  }
  return Opened(err, fd, path);
}

int HeldDirectory::HoldWithin(const HeldDirectory& parent, const std::string& name,
                              const std::string& path) {
  LetGo();
  int fd = -1;
  const int err = fs_->OpenAt(parent.fd(), name, kHoldFlags, 0, &fd);
  return Opened(err, fd, path);
}

int HeldDirectory::Opened(int err, int fd, const std::string& path) {
  if (err != 0) return err;
  // Until fd_ is set the descriptor belongs to this call alone, so a failure here has to close it.
  if ((err = fs_->FileStatOf(fd, &stat_)) != 0) {
    fs_->Close(fd);
    return err;
  }
  fd_ = fd;
  path_ = path;
  serverFlushes_ = fs_->SyncSkipsFiles(path);
  uint64_t largest = 0;
  // A failed size query counts as numbers not kept.
  numbersKept_ = !serverFlushes_ && fs_->LargestFile(path, &largest) == 0 &&
                 largest != kFatLargestFile;
  return 0;
}

void HeldDirectory::TakeOver(HeldDirectory& other) {
  LetGo();
  fd_ = other.fd_;
  path_ = std::move(other.path_);
  stat_ = other.stat_;
  serverFlushes_ = other.serverFlushes_;
  numbersKept_ = other.numbersKept_;
  // Without this both destructors would close the same descriptor.
  other.fd_ = -1;
  other.path_.clear();
}

void HeldDirectory::LetGo() {
  if (fd_ >= 0) fs_->Close(fd_);
  fd_ = -1;
  path_.clear();
}

int HeldDirectory::CheckPath(const FileStat* now) const {
  if (now != nullptr) return now->SameFileAs(stat_) ? 0 : ENODEV;
  FileStat read;
  const int err = fs_->Stat(path_, &read);
  if (err == ENOENT || err == ENOTDIR) return ENODEV;
  if (err != 0) return err;
  return read.SameFileAs(stat_) ? 0 : ENODEV;
}

int HeldDirectories::Hold(const std::string& dir) {
  auto held = std::make_shared<HeldDirectory>(fs_);
  held_.erase(dir);
  const int err = held->Hold(dir);
  if (err == 0) held_[dir] = std::move(held);
  return err;
}

int HeldDirectories::HoldWithin(const std::string& parent, const std::string& name,
                                const std::string& dir) {
  const std::shared_ptr<const HeldDirectory> above = Find(parent);
  if (above == nullptr) return EBADF;
  auto held = std::make_shared<HeldDirectory>(fs_);
  const int err = held->HoldWithin(*above, name, dir);
  // The old hold goes even when the open failed, so Find never gives it for a directory that could
  // not be held afresh.
  held_.erase(dir);
  if (err == 0) held_[dir] = std::move(held);
  return err;
}

std::shared_ptr<const HeldDirectory> HeldDirectories::Find(const std::string& dir) const {
  const auto held = held_.find(dir);
  return held != held_.end() ? held->second : nullptr;
}

void HeldDirectories::LetGo(const std::string& dir) { held_.erase(dir); }

}  // namespace merlox::host
