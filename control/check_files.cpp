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

// A file of a batch, open from its first pass to its turn.
struct OpenFile {
  int fd = -1;
  int err = 0;  // of its open, or of the first pass
  host::FileStat st;
};

// The first pass over a file: opened, its cache written out and dropped, and, when it
// takes at most one read, asked from the device.
OpenFile Prepare(host::FileSystem& fs, const FileToCheck& file) {
  OpenFile open;
  open.err = fs.Open(file.path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, &open.fd);
  if (open.err != 0) {
    open.fd = -1;
    return open;
  }
  int& err = open.err;
  if ((err = fs.FileStatOf(open.fd, &open.st)) != 0) return open;
  if (open.st.type != host::FileStat::Type::kRegular) {
    err = EISDIR;
    return open;
  }
  // Dirty pages cannot be dropped: they go to the device first.
  if ((err = fs.SetBlocking(open.fd)) != 0 || (err = fs.WriteOut(open.fd)) != 0 ||
      (err = fs.DropCache(open.fd)) != 0) {
    return open;
  }
  if (open.st.size <= kReadBlock) err = fs.Prefetch(open.fd);
  return open;
}

// Reads the prepared file from its device into the digest; 0 or an errno value. A file
// larger than one read is asked for whole first, so the device is kept busy while the
// digest catches up.
int DigestFromDevice(host::FileSystem& fs, const OpenFile& open, host::Sha256& sha,
                     uint64_t* bytes, std::atomic<uint64_t>* bytesRead) {
  if (open.err != 0) return open.err;
  int err = 0;
  if (open.st.size > kReadBlock && (err = fs.Prefetch(open.fd)) != 0) return err;
  thread_local std::unique_ptr<char[]> buffer(new char[kReadBlock]);
  for (;;) {
    size_t done = 0;
    if ((err = fs.Read(open.fd, buffer.get(), kReadBlock, &done)) != 0) return err;
    if (done == 0) return 0;
    sha.Update(buffer.get(), done);
    *bytes += done;
    if (bytesRead != nullptr) bytesRead->fetch_add(done, std::memory_order_relaxed);
  }
}

}  // namespace

std::vector<FileCheck> CheckFiles(host::FileSystem& fs, const std::vector<FileToCheck>& files,
                                  std::atomic<uint64_t>* bytesRead) {
  std::vector<OpenFile> opened;
  opened.reserve(files.size());
  for (const FileToCheck& file : files) opened.push_back(Prepare(fs, file));
  thread_local host::Sha256 sha;
  std::vector<FileCheck> checks(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const OpenFile& open = opened[i];
    FileCheck& check = checks[i];
    if (open.fd < 0) {
      check.outcome = open.err == ENOENT || open.err == ENOTDIR
                          ? FileCheck::Outcome::kMissing
                          : FileCheck::Outcome::kUnreadable;
      continue;
    }
    sha.Reset();
    const bool read = DigestFromDevice(fs, open, sha, &check.bytes, bytesRead) == 0;
    const bool closed = fs.Close(open.fd) == 0;
    if (!read || !closed) continue;
    check.outcome = host::HexDigits(sha.Finish()) == files[i].hex ? FileCheck::Outcome::kOk
                                                                  : FileCheck::Outcome::kFailed;
  }
  return checks;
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
