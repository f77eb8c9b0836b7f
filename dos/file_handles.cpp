/*
 * Opens, measures, reads and closes files through handles, each a host descriptor moved past the
 * standard ones. The open functions turn a DOS name into a handle, and the other calls turn it
 * back into the descriptor. Each call given a Dos puts its host results through a DosOperation on
 * the shared error state, where the caller finds a failure. No table of open handles is kept, so a
 * handle already closed is noticed only when the host refuses its descriptor.
 */
#include "dos/file_handles.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

namespace merlox {
namespace {

// Handles 0 to 4 stand for the standard devices, so a file's handle is its host
// descriptor moved past them.
constexpr int kLastStandardHandle = 4;
constexpr int kHandleOffset = kLastStandardHandle + 1;

int HandleOf(int fd) { return fd + kHandleOffset; }
// Handles 0 to 4 give -5 to -1, which no open descriptor has; handle 8 gives descriptor 3.
int DescriptorOf(int handle) { return handle - kHandleOffset; }

}  // namespace

int HandleForDescriptor(int fd) { return HandleOf(fd); }

void OpenFile(Dos& dos, const std::string& name, int& handle) {
  DosOperation op(*dos.error);
  host::Drives::Scope scope(*dos.drives);
  // Set before the first step that can fail, so that an early return never leaves the caller's old
  // value.
  handle = -1;
  host::Drives::Location where;
  if (!op.Request(dos.drives->ResolveParent(name, &where))) return;
  std::string entry;
  host::FileStat stat;
  if (!op.Request(dos.drives->FindEntry(where.dir, where.name, &entry, &stat))) return;
  // A read-only file is not opened for writing, whoever runs the program (root ignores
  // the permission bits that would refuse it).
  if ((stat.mode & host::kOwnerWrite) == 0) {
    op.SetErrorFromCondition(host::kCondAccessDenied);
    return;
  }
  int fd = -1;
  if (!op.Request(host::TranslateErrno(dos.fs->Open(where.HostPath(entry), O_RDWR, 0, &fd)))) {
    return;
  }
  handle = HandleOf(fd);
}

void OpenFileForReading(Dos& dos, const std::string& name, int& handle) {
  DosOperation op(*dos.error);
  host::Drives::Scope scope(*dos.drives);
  handle = -1;
  std::string path;
  if (!op.Request(dos.drives->ResolveExisting(name, &path))) return;
  int fd = -1;
  if (!op.Request(host::TranslateErrno(dos.fs->Open(path, O_RDONLY, 0, &fd)))) return;
  handle = HandleOf(fd);
}

int64_t FileLength(Dos& dos, int handle) {
  DosOperation op(*dos.error);
  int64_t here = 0;
  int64_t end = 0;
  int64_t back = 0;
  // At position 3 of a ten-byte file, here becomes 3 and end 10, and the last seek goes back to 3.
  if (!op.Request(host::TranslateErrno(dos.fs->Seek(DescriptorOf(handle), 0, SEEK_CUR, &here))) ||
      !op.Request(host::TranslateErrno(dos.fs->Seek(DescriptorOf(handle), 0, SEEK_END, &end))) ||
      !op.Request(host::TranslateErrno(dos.fs->Seek(DescriptorOf(handle), here, SEEK_SET, &back)))) {
    return -1;
  }
  return end;
}

bool RewindFile(Dos& dos, int handle) {
  DosOperation op(*dos.error);
  int64_t position = 0;
  return op.Request(
      host::TranslateErrno(dos.fs->Seek(DescriptorOf(handle), 0, SEEK_SET, &position)));
}

void ReadBytes(Dos& dos, int handle, void* dest, size_t count) {
  DosOperation op(*dos.error);
  // Refused before the handle is looked at, so a count of 0 gives 83 even for a bad handle.
  if (count == 0) {
    op.SetErrorFromCondition(host::kCondBufferTooSmall);
    return;
  }
  size_t got = 0;
  int err = dos.fs->Read(DescriptorOf(handle), dest, count, &got);
  if (!op.Request(host::TranslateErrno(err, host::Request::kRead))) return;
  // With five bytes left and 16 asked for, got is 5; at the end of the file it is 0, which is 62
  // as well.
  if (got < count) op.SetErrorFromCondition(host::kCondShortRead);
}

void DropCachedPages(Dos& dos, int handle) {
  DosOperation op(*dos.error);
  // Dirty pages cannot be dropped: the data goes to the device first.
  if (!op.Request(host::TranslateErrno(dos.fs->WriteOut(DescriptorOf(handle)),
                                       host::Request::kWrite))) {
    return;
  }
  op.Request(host::TranslateErrno(dos.fs->DropCache(DescriptorOf(handle))));
}

void CloseFile(Dos& dos, int handle) {
  DosOperation op(*dos.error);
  if (handle >= 0 && handle <= kLastStandardHandle) {
    op.SetErrorFromCondition(host::kCondBadHandle);
    return;
  }
  op.Request(host::TranslateErrno(dos.fs->Close(DescriptorOf(handle))));
}

bool CompareBytes(const void* a, const void* b, size_t count) {
  // A count of 0 compares nothing and gives true.
  return std::memcmp(a, b, count) == 0;
}

}  // namespace merlox
