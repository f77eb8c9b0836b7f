#include "dos/file_load.h"

#include <fcntl.h>

#include <cstdio>

namespace merlox {

namespace {

constexpr int64_t kHeaderBytes = 7;
constexpr size_t kMostBytes = 65535;

// Opens the regular file at host path `hostPath` for reading, hands its descriptor and
// status to `read`, and closes it; a failed close is the error the operation leaves.
template <typename Read>
void WithOpenHostFile(Dos& dos, DosOperation& op, const std::string& hostPath, Read read) {
  // Not blocking on open: a FIFO of that name must not hang the program.
  int fd = -1;
  if (!op.Request(host::TranslateErrno(
          dos.fs->Open(hostPath, O_RDONLY | O_NONBLOCK, 0, &fd), host::Request::kRead))) {
    return;
  }
  host::FileStat st;
  int err = dos.fs->FileStatOf(fd, &st);
  if (!op.Request(host::TranslateErrno(err))) {
  } else if (st.type == host::FileStat::Type::kDirectory) {
    op.SetErrorFromCondition(host::kCondAccessDenied);
  } else if (st.type != host::FileStat::Type::kRegular) {
    // Only regular files are files to the program; the search never lists anything else.
    op.SetErrorFromCondition(host::kCondFileNotFound);
  } else {
    read(fd, st);
  }
  err = dos.fs->Close(fd);
  if (err != 0) op.Request(host::TranslateErrno(err));
}

// As WithOpenHostFile, for the file a DOS name stands for.
template <typename Read>
void WithOpenFile(Dos& dos, DosOperation& op, const std::string& name, Read read) {
  std::string hostPath;
  if (!op.Request(dos.drives->ResolveExisting(name, &hostPath))) return;
  WithOpenHostFile(dos, op, hostPath, read);
}

void LoadOpen(Dos& dos, DosOperation& op, int fd, void* dest, size_t capacity) {
  int64_t position = 0;
  if (!op.Request(host::TranslateErrno(dos.fs->Seek(fd, kHeaderBytes, SEEK_SET, &position)))) {
    return;
  }
  size_t done = 0;
  size_t count = capacity < kMostBytes ? capacity : kMostBytes;
  op.Request(host::TranslateErrno(dos.fs->Read(fd, dest, count, &done), host::Request::kRead));
}

void ReadOpenStart(Dos& dos, DosOperation& op, int fd, const host::FileStat& st, size_t count,
                   std::string* bytes, uint64_t* size) {
  *size = st.size;
  bytes->resize(count);
  size_t done = 0;
  op.Request(host::TranslateErrno(dos.fs->Read(fd, bytes->data(), count, &done),
                                  host::Request::kRead));
  bytes->resize(done);
}

}  // namespace

void LoadFile(Dos& dos, const std::string& name, void* dest, size_t capacity) {
  DosOperation op(*dos.error);
  WithOpenFile(dos, op, name,
               [&](int fd, const host::FileStat&) { LoadOpen(dos, op, fd, dest, capacity); });
}

void LoadHostFile(Dos& dos, const std::string& hostPath, void* dest, size_t capacity) {
  DosOperation op(*dos.error);
  WithOpenHostFile(dos, op, hostPath,
                   [&](int fd, const host::FileStat&) { LoadOpen(dos, op, fd, dest, capacity); });
}

void ReadFileStart(Dos& dos, const std::string& name, size_t count, std::string* bytes,
                   uint64_t* size) {
  DosOperation op(*dos.error);
  bytes->clear();
  *size = 0;
  WithOpenFile(dos, op, name, [&](int fd, const host::FileStat& st) {
    ReadOpenStart(dos, op, fd, st, count, bytes, size);
  });
}

void ReadHostFileStart(Dos& dos, const std::string& hostPath, size_t count, std::string* bytes,
                       uint64_t* size) {
  DosOperation op(*dos.error);
  bytes->clear();
  *size = 0;
  WithOpenHostFile(dos, op, hostPath, [&](int fd, const host::FileStat& st) {
    ReadOpenStart(dos, op, fd, st, count, bytes, size);
  });
}

}  // namespace merlox
