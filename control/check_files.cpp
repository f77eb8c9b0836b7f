#include "control/check_files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "host/dos_path.h"
#include "host/sha256.h"

namespace merlox {

namespace {

// Each worker reads with one buffer of its own; eight of them stay well within the
// memory the copy run's buffers may take together.
constexpr size_t kReadBlock = 1 << 20;

// Reads the open file `fd` from its device into the digest; 0 or an errno value.
int DigestFromDevice(host::FileSystem& fs, int fd, host::Sha256& sha, uint64_t* bytes,
                     std::atomic<uint64_t>* bytesRead) {
  host::FileStat st;
  int err = fs.FileStatOf(fd, &st);
  if (err != 0) return err;
  if (st.type != host::FileStat::Type::kRegular) return EISDIR;
  // Dirty pages cannot be dropped: they go to the device first. Reading a file larger
  // than one block is then started whole at once, so the device is kept busy while the
  // digest catches up; a smaller one is read in one go anyway.
  if ((err = fs.SetBlocking(fd)) != 0 || (err = fs.WriteOut(fd)) != 0 ||
      (err = fs.DropCache(fd)) != 0 || (st.size > kReadBlock && (err = fs.Prefetch(fd)) != 0)) {
    return err;
  }
  thread_local std::unique_ptr<char[]> buffer(new char[kReadBlock]);
  for (;;) {
    size_t done = 0;
    if ((err = fs.Read(fd, buffer.get(), kReadBlock, &done)) != 0) return err;
    if (done == 0) return 0;
    sha.Update(buffer.get(), done);
    *bytes += done;
    if (bytesRead != nullptr) bytesRead->fetch_add(done, std::memory_order_relaxed);
  }
}

}  // namespace

FileCheck CheckFile(host::FileSystem& fs, const std::string& path, const std::string& hex,
                    std::atomic<uint64_t>* bytesRead) {
  FileCheck check;
  int fd = -1;
  const int err = fs.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, &fd);
  if (err != 0) {
    check.outcome = err == ENOENT || err == ENOTDIR ? FileCheck::Outcome::kMissing
                                                    : FileCheck::Outcome::kUnreadable;
    return check;
  }
  thread_local host::Sha256 sha;
  sha.Reset();
  const bool read = DigestFromDevice(fs, fd, sha, &check.bytes, bytesRead) == 0;
  const bool closed = fs.Close(fd) == 0;
  if (!read || !closed) return check;
  check.outcome = host::HexDigits(sha.Finish()) == hex ? FileCheck::Outcome::kOk
                                                      : FileCheck::Outcome::kFailed;
  return check;
}

TreeFiles ListTreeFiles(host::FileSystem& fs, const std::string& top) {
  TreeFiles tree;
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string relative = pending.back();
    pending.pop_back();
    const std::string dir = relative.empty() ? top : host::JoinHostPath(top, relative);
    std::vector<host::DirEntry> entries;
    if (const int err = fs.ReadDir(dir, &entries); err != 0) {
      tree.unreadable.emplace_back(relative, err);
      continue;
    }
    for (const host::DirEntry& entry : entries) {
      const std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
      // An entry that vanished before its type was known (kUnknown) is none of these.
      const host::DirEntry::Type type = entry.type;
      if (type == host::DirEntry::Type::kLink) {
        host::FileStat st;
        if (fs.Stat(host::JoinHostPath(dir, entry.name), &st) == 0 &&
            st.type == host::FileStat::Type::kRegular) {
          tree.paths.push_back(path);
        }
      } else if (type == host::DirEntry::Type::kRegular) {
        tree.paths.push_back(path);
      } else if (type == host::DirEntry::Type::kDirectory) {
        pending.push_back(path);
      }
    }
  }
  std::sort(tree.paths.begin(), tree.paths.end());
  return tree;
}

}  // namespace merlox
