#include "dos/rename_move.h"

#include <cerrno>
#include <cstdint>
#include <memory>

#include "dos/transfer_steps.h"

namespace merlox {

bool OneMount(Dos& dos, const std::string& sourceDir, const std::string& destinationDir) {
  uint64_t from = 0;
  uint64_t to = 0;
  const int fromErr = dos.fs->MountOf(sourceDir, &from);
  const int toErr = dos.fs->MountOf(destinationDir, &to);
  if (fromErr == ENOSYS || toErr == ENOSYS) {
    return (fromErr == 0 || fromErr == ENOSYS) && (toErr == 0 || toErr == ENOSYS);
  }
  return fromErr == 0 && toErr == 0 && from == to;
}

RenameMove MoveByRename(Dos& dos, const std::string& source, const std::string& destination,
                        size_t treeLevels, bool replace) {
  dos.error->SetErrorNumber(0);
  host::Drives::Scope scope(*dos.drives);
  host::Drives::Location from;
  host::Drives::Location to;
  // Both directories as the file's tests found them: the destination's is asked below
  // whether its path still leads to the directory held for it.
  if (!dos.drives->ResolveParentAsKnown(source, &from).ok() || from.name.empty() ||
      !dos.drives->ResolveParentAsKnown(destination, &to).ok() || to.name.empty()) {
    return RenameMove::kCopyInstead;
  }
  // The name is given only in the very directory held for it, and only while its path
  // still leads there (as the file's requests found it); anything else is the copy's to
  // find and to report.
  const std::shared_ptr<const host::HeldDirectory> held = dos.drives->held().Find(to.dir);
  host::FileStat toDir;
  if (held == nullptr || dos.drives->DirectoryStatus(to.dir, &toDir) != 0 ||
      !toDir.SameFileAs(held->stat())) {
    return RenameMove::kCopyInstead;
  }
  // Only the regular file itself is renamed: a link renamed would carry its target's
  // name, not its data, elsewhere. A read-only source stays under a move.
  const std::string fromPath = from.HostPath(from.name);
  host::FileStat moved;
  if (dos.fs->StatNoFollow(fromPath, &moved) != 0 ||
      moved.type != host::FileStat::Type::kRegular || (moved.mode & host::kOwnerWrite) == 0 ||
      !TreeHasNoLink(dos.fs, from.dir, treeLevels)) {
    return RenameMove::kCopyInstead;
  }
  bool replacing = false;
  host::FileStat existing;
  if (replace && dos.fs->StatAt(held->fd(), to.name, &existing) == 0) {
    // As a copy would be refused over them: anything but a writable file; and the source
    // itself under another name, which a rename would leave in place.
    if (existing.type != host::FileStat::Type::kRegular ||
        (existing.mode & host::kOwnerWrite) == 0 || existing.SameFileAs(moved)) {
      return RenameMove::kCopyInstead;
    }
    replacing = true;
  }
  const int err = dos.fs->RenameInto(fromPath, held->fd(), to.name, replacing);
  if (err == EEXIST) return RenameMove::kNameTaken;
  if (err != 0) return RenameMove::kCopyInstead;
  dos.drives->NoteRemoved(from.dir, from.name);
  if (replacing) {
    dos.drives->NoteReplaced();
  } else {
    dos.drives->NoteCreated(to.dir, to.name);
  }
  dos.memory.NoteWritten(moved);
  dos.memory.NoteWrittenName(to.dir, to.name);
  return RenameMove::kMoved;
}

void FlushRename(Dos& dos, const std::string& source, const std::string& destination) {
  DosOperation op(*dos.error);
  host::Drives::Scope scope(*dos.drives);
  host::Drives::Location from;
  host::Drives::Location to;
  if (!op.Request(dos.drives->ResolveParentAsKnown(source, &from)) ||
      !op.Request(dos.drives->ResolveParent(destination, &to))) {
    return;
  }
  for (const std::string* dir : {&to.dir, &from.dir}) {
    if (dir == &from.dir && from.dir == to.dir) break;
    if (!op.Request(host::TranslateErrno(dos.fs->SyncDirectory(*dir), host::Request::kWrite))) {
      return;
    }
  }
  if (dos.fs->SyncSkipsFiles(to.dir)) {
    op.Request(host::TranslateErrno(dos.fs->SyncFileSystem(to.dir), host::Request::kWrite));
  }
}

}  // namespace merlox
