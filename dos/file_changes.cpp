#include "dos/file_changes.h"

#include <fcntl.h>

#include <cerrno>

#include "host/staged_file.h"

namespace merlox {
namespace {

// The existing file a name stands for: its directory, its host name and its host path.
bool Existing(Dos& dos, DosOperation& op, const std::string& name,
              host::Drives::Location* where, std::string* entry, host::FileStat* stat) {
  if (!op.Request(dos.drives->ResolveParent(name, where))) return false;
  if (!op.Request(dos.drives->FindEntry(where->dir, where->name, entry, stat))) return false;
  if (stat->type != host::FileStat::Type::kRegular) {
    op.SetErrorFromCondition(host::kCondAccessDenied);
    return false;
  }
  return true;
}

}  // namespace

void RenameFile(Dos& dos, const std::string& from, const std::string& to) {
  DosOperation op(*dos.error);
  host::Drives::Scope scope(*dos.drives);
  host::Drives::Location source;
  std::string entry;
  host::FileStat stat;
  if (!Existing(dos, op, from, &source, &entry, &stat)) return;
  host::Drives::Location target;
  if (!op.Request(dos.drives->ResolveParent(to, &target))) return;
  if (target.name.empty()) {
    op.SetErrorFromCondition(host::kCondBadName);
    return;
  }
  if (target.drive != source.drive) {
    op.SetErrorFromCondition(host::kCondNotSameDevice);
    return;
  }
  // The new name comes from the host (a backup name): it is asked about as it stands.
  host::FileStat taken;
  if (dos.fs->Stat(target.HostPath(target.name), &taken) == 0) {
    op.SetErrorFromCondition(host::kCondAccessDenied);
    return;
  }
  int err = dos.fs->RenameNoReplace(source.HostPath(entry), target.HostPath(target.name));
  if (!op.Request(host::TranslateErrno(err, host::Request::kRename))) return;
  dos.drives->NoteRemoved(source.dir, entry);
  dos.drives->NoteCreated(target.dir, target.name);
  dos.drives->NoteSpace(source.dir, 0, stat.size);
  dos.drives->NoteSpace(target.dir, stat.size, 0);
}

namespace {

// How often a hidden name is drawn again when one is taken.
constexpr unsigned kAsideAttempts = 8;

// Whether the file set aside is still the unchanged source: its size and modification
// time as when its copy began. The inode number is not asked, as the rename that set it
// aside was of the very name just checked, and a FUSE medium may number the new name
// anew; the change time moved with that rename.
bool StillAsCopied(Dos& dos, const std::string& aside, const host::FileStat& copied) {
  host::FileStat now;
  return dos.fs->Stat(aside, &now) == 0 && now.size == copied.size &&
         now.mtimeSec == copied.mtimeSec && now.mtimeNsec == copied.mtimeNsec;
}

// Removes the unchanged source `path` in two steps: the name is first renamed to a hidden
// name of its directory, and what was set aside is checked once more before it goes. A
// writer that opens the source by name between the last check and the removal (a log
// appended to line by line) then writes into a new file of the name, which stays,
// instead of into the file that goes. Returns an errno value; with `*changed` set and 0
// when the file set aside had changed and was given its name back.
int RemoveUnchanged(Dos& dos, const host::Drives::Location& where, const std::string& entry,
                    const host::FileStat& copied, bool* changed) {
  const std::string path = where.HostPath(entry);
  std::string aside;
  int err = EEXIST;
  for (unsigned attempt = 0; err == EEXIST && attempt < kAsideAttempts; ++attempt) {
    aside = where.HostPath(host::HiddenTemporaryName(attempt));
    err = dos.fs->RenameNoReplace(path, aside);
  }
  if (err != 0) return err;
  if (StillAsCopied(dos, aside, copied)) {
    err = dos.fs->Unlink(aside);
    if (err == 0) return 0;
  } else {
    *changed = true;
  }
  // The name comes back unless a writer has made a new file of it meanwhile; then the
  // older file stays under the hidden name beside it, and nothing of either is lost.
  dos.fs->RenameNoReplace(aside, path);
  return err;
}

// Deletes the file `name` stands for; with `copied`, only when it is still that file
// unchanged (`*changed` tells when it is not).
void Delete(Dos& dos, const std::string& name, const host::FileStat* copied, bool* changed) {
  DosOperation op(*dos.error);
  host::Drives::Scope scope(*dos.drives);
  host::Drives::Location where;
  std::string entry;
  host::FileStat stat;
  if (!Existing(dos, op, name, &where, &entry, &stat)) return;
  if (copied != nullptr) {
    // Read now, not from what the drive map learnt: another program may have written or
    // replaced the file since it was copied.
    host::FileStat now;
    if (dos.fs->Stat(where.HostPath(entry), &now) != 0 || !now.UnchangedFrom(*copied)) {
      *changed = true;
      return;
    }
  }
  if ((stat.mode & host::kOwnerWrite) == 0) {
    op.SetErrorFromCondition(host::kCondAccessDenied);
    return;
  }
  const int err = copied != nullptr
                      ? RemoveUnchanged(dos, where, entry, *copied, changed)
                      : dos.fs->Unlink(where.HostPath(entry));
  if (!op.Request(host::TranslateErrno(err, host::Request::kWrite))) return;
  if (changed != nullptr && *changed) return;
  dos.drives->NoteRemoved(where.dir, entry);
  dos.drives->NoteSpace(where.dir, 0, stat.size);
}

}  // namespace

void DeleteFile(Dos& dos, const std::string& name) { Delete(dos, name, nullptr, nullptr); }

bool DeleteUnchangedFile(Dos& dos, const std::string& name, const host::FileStat& copied) {
  bool changed = false;
  Delete(dos, name, &copied, &changed);
  if (changed || dos.error->ErrorNumber() == kErrorFileNotFound) {
    // A source gone since its copy is one that changed: nothing of it is deleted.
    dos.error->SetErrorNumber(0);
    return false;
  }
  return !dos.error->ErrorFlag();
}

bool MakeDirectory(Dos& dos, const std::string& name, unsigned mode) {
  DosOperation op(*dos.error);
  host::Drives::Location where;
  if (!op.Request(dos.drives->ResolveParent(name, &where))) return false;
  if (where.name.empty()) {
    op.SetErrorFromCondition(host::kCondBadName);
    return false;
  }
  std::string entry;
  host::FileStat stat;
  if (dos.drives->FindEntry(where.dir, where.name, &entry, &stat).ok()) {
    if (stat.type == host::FileStat::Type::kDirectory) return false;
    op.SetErrorFromCondition(host::kCondAccessDenied);
    return false;
  }
  const int err = dos.fs->MakeDirectory(where.HostPath(where.name), mode);
  if (!op.Request(host::TranslateErrno(err, host::Request::kCreate))) return false;
  dos.drives->NoteCreated(where.dir, where.name);
  dos.drives->NoteDirectoryMade(where.dir);
  return true;
}

void SetDirectoryTime(Dos& dos, const std::string& name, int64_t mtimeSec, int64_t mtimeNsec) {
  DosOperation op(*dos.error);
  std::string hostPath;
  host::DosCode status = dos.drives->ResolveExisting(name, &hostPath);
  if (status == host::DosCode::Condition(host::kCondFileNotFound)) {
    status = host::DosCode::Condition(host::kCondPathNotFound);
  }
  if (!op.Request(status)) return;
  int fd = -1;
  const int err = dos.fs->Open(hostPath, O_RDONLY | O_DIRECTORY, 0, &fd);
  if (err == ENOTDIR || err == ENOENT) {
    op.SetErrorFromCondition(host::kCondPathNotFound);
    return;
  }
  if (!op.Request(host::TranslateErrno(err))) return;
  const int setErr = dos.fs->SetTimes(fd, mtimeSec, mtimeNsec);
  dos.fs->Close(fd);
  op.Request(host::TranslateErrno(setErr, host::Request::kWrite));
}

void FlushFile(Dos& dos, const std::string& name) {
  DosOperation op(*dos.error);
  host::Drives::Scope scope(*dos.drives);
  host::Drives::Location where;
  std::string entry;
  host::FileStat stat;
  if (!Existing(dos, op, name, &where, &entry, &stat)) return;
  int fd = -1;
  if (!op.Request(host::TranslateErrno(dos.fs->Open(where.HostPath(entry), O_RDONLY, 0, &fd)))) {
    return;
  }
  int err = dos.fs->SyncData(fd);
  dos.fs->Close(fd);
  if (!op.Request(host::TranslateErrno(err, host::Request::kWrite))) return;
  if (!op.Request(
          host::TranslateErrno(dos.fs->SyncDirectory(where.dir), host::Request::kWrite))) {
    return;
  }
  if (dos.fs->SyncSkipsFiles(where.dir)) {
    op.Request(host::TranslateErrno(dos.fs->SyncFileSystem(where.dir), host::Request::kWrite));
  }
}

}  // namespace merlox
