#include "dos/file_changes.h"

#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "dos/file_queries.h"
#include "host/own_names.h"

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
  // Within a held directory (a backup in the destination) both names are given relative
  // to it, and only while its path still leads there.
  const std::shared_ptr<const host::HeldDirectory> held =
      source.dir == target.dir ? dos.drives->held().Find(source.dir) : nullptr;
  if (held != nullptr && !op.Request(host::TranslateErrno(held->CheckPath()))) return;
  // The new name comes from the host (a backup name): it is asked about as it stands.
  host::FileStat taken;
  const int free = held != nullptr ? dos.fs->StatAt(held->fd(), target.name, &taken)
                                   : dos.fs->Stat(target.HostPath(target.name), &taken);
  if (free == 0) {
    op.SetErrorFromCondition(host::kCondAccessDenied);
    return;
  }
  const int err =
      held != nullptr
          ? dos.fs->RenameNoReplaceAt(held->fd(), entry, target.name)
          : dos.fs->RenameNoReplace(source.HostPath(entry), target.HostPath(target.name));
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

// Writes `name` into a new file `path` and onto the device, so that no rename that
// follows it can be on the device without it.
int WriteNameRecord(Dos& dos, const std::string& path, const std::string& name) {
  int fd = -1;
  int err = dos.fs->Open(path, O_WRONLY | O_CREAT | O_EXCL, 0600, &fd);
  if (err != 0) return err;
  size_t done = 0;
  err = dos.fs->Write(fd, name.data(), name.size(), &done);
  if (err == 0) err = dos.fs->SyncData(fd);
  const int closed = dos.fs->Close(fd);
  if (err == 0) err = closed;
  if (err != 0) dos.fs->Unlink(path);
  return err;
}

// Renames `entry` of `where` to a hidden name of the program's own that carries its name
// (or, where the name does not fit, beside a record of it), so that a run ended before
// the file goes or gets its name back leaves it where the next run finds it
// (ReturnLeftBehind). Returns an errno value.
int SetAside(Dos& dos, const host::Drives::Location& where, const std::string& entry,
             host::SetAsideNames* names) {
  int err = EEXIST;
  bool record = false;
  for (unsigned attempt = 0; (err == EEXIST || err == ENAMETOOLONG) && attempt < kAsideAttempts;
       ++attempt) {
    // A file system that keeps shorter names than the host's own takes the short form.
    if (err == ENAMETOOLONG) record = true;
    *names = host::SetAsideNamesFor(attempt, entry, record);
    if (!names->record.empty()) {
      err = WriteNameRecord(dos, where.HostPath(names->record), entry);
      if (err != 0) continue;
    }
    err = dos.fs->RenameNoReplace(where.HostPath(entry), where.HostPath(names->aside));
    if (err != 0 && !names->record.empty()) dos.fs->Unlink(where.HostPath(names->record));
  }
  return err;
}

// What must hold for a source to go, and what kept it.
struct Unchanged {
  const host::FileStat* copied = nullptr;  // the source's status when its copy began
  const std::function<bool()>* copyHolds = nullptr;
  bool changed = false;      // the source changed or went since its copy began
  bool copyChanged = false;  // its copy no longer holds (copyHolds)
};

// Removes the unchanged source `entry` of `where` in two steps: the name is first
// renamed to a hidden name of its directory (SetAside), and what was set aside is checked
// once more before it goes, as is its copy, right before the removal. A writer that opens
// the source by name between the last check and the removal (a log appended to line by
// line) then writes into a new file of the name, which stays, instead of into the file
// that goes. Returns an errno value; with `check->changed` or `check->copyChanged` set
// and 0 when the file set aside had changed or its copy no longer holds. Either way a
// file that stays gets its name back unless a writer has made a new file of it
// meanwhile: then it stays under the hidden name beside it, which `*keptAs` tells
// (nothing of either is lost).
int RemoveUnchanged(Dos& dos, const host::Drives::Location& where, const std::string& entry,
                    Unchanged* check, std::string* keptAs) {
  const std::string path = where.HostPath(entry);
  host::SetAsideNames names;
  int err = SetAside(dos, where, entry, &names);
  if (err != 0) return err;
  const std::string aside = where.HostPath(names.aside);
  if (!StillAsCopied(dos, aside, *check->copied)) {
    check->changed = true;
  } else if (check->copyHolds != nullptr && *check->copyHolds && !(*check->copyHolds)()) {
    check->copyChanged = true;
  } else {
    err = dos.fs->Unlink(aside);
    if (err == 0) {
      if (!names.record.empty()) dos.fs->Unlink(where.HostPath(names.record));
      return 0;
    }
  }
  if (dos.fs->RenameNoReplace(aside, path) == 0) {
    if (!names.record.empty()) dos.fs->Unlink(where.HostPath(names.record));
  } else {
    *keptAs = aside;
  }
  return err;
}

// Deletes the file `name` stands for; with `check`, only when it is still the file
// copied, unchanged, and its copy holds (`check` tells what kept it, `*keptAs` where a
// file that stays is when it could not get its name back).
void Delete(Dos& dos, const std::string& name, Unchanged* check, std::string* keptAs) {
  DosOperation op(*dos.error);
  host::Drives::Scope scope(*dos.drives);
  host::Drives::Location where;
  std::string entry;
  host::FileStat stat;
  if (!Existing(dos, op, name, &where, &entry, &stat)) return;
  if (check != nullptr) {
    // Read now, not from what the drive map learnt: another program may have written or
    // replaced the file since it was copied.
    host::FileStat now;
    if (dos.fs->Stat(where.HostPath(entry), &now) != 0 || !now.UnchangedFrom(*check->copied)) {
      check->changed = true;
      return;
    }
  }
  if ((stat.mode & host::kOwnerWrite) == 0) {
    op.SetErrorFromCondition(host::kCondAccessDenied);
    return;
  }
  const std::shared_ptr<const host::HeldDirectory> held = dos.drives->held().Find(where.dir);
  if (held != nullptr && !op.Request(host::TranslateErrno(held->CheckPath()))) return;
  std::string hostKeptAs;
  int err;
  if (check != nullptr) {
    err = RemoveUnchanged(dos, where, entry, check, &hostKeptAs);
  } else {
    err = held != nullptr ? dos.fs->UnlinkAt(held->fd(), entry)
                          : dos.fs->Unlink(where.HostPath(entry));
  }
  if (!hostKeptAs.empty()) {
    dos.drives->NoteRemoved(where.dir, entry);
    dos.drives->NoteCreated(where.dir, hostKeptAs.substr(hostKeptAs.rfind('/') + 1));
    if (keptAs != nullptr) *keptAs = ShownPath(dos, hostKeptAs);
  }
  if (!op.Request(host::TranslateErrno(err, host::Request::kWrite))) return;
  if (check != nullptr && (check->changed || check->copyChanged)) return;
  dos.drives->NoteRemoved(where.dir, entry);
  dos.drives->NoteSpace(where.dir, 0, stat.size);
}

}  // namespace

void DeleteFile(Dos& dos, const std::string& name) { Delete(dos, name, nullptr, nullptr); }

bool DeleteUnchangedFile(Dos& dos, const std::string& name, const host::FileStat& copied,
                         std::string* keptAs, const std::function<bool()>& copyHolds,
                         bool* copyChanged) {
  Unchanged check;
  check.copied = &copied;
  check.copyHolds = &copyHolds;
  if (keptAs != nullptr) keptAs->clear();
  Delete(dos, name, &check, keptAs);
  if (copyChanged != nullptr) *copyChanged = check.copyChanged;
  if (check.changed || check.copyChanged || dos.error->ErrorNumber() == kErrorFileNotFound) {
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
