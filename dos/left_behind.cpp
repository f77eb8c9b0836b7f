#include "dos/left_behind.h"

#include <fcntl.h>
#include <limits.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <vector>

#include "dos/file_queries.h"
#include "host/dos_path.h"
#include "host/own_names.h"

namespace merlox {
namespace {

constexpr char kKeptHidden[] = "Source kept under a hidden name";

struct Found {
  std::string entry;
  host::OwnName name;
};

// The name kept in record `path`; "" when it cannot be read or names no entry.
std::string ReadNameRecord(Dos& dos, const std::string& path) {
  int fd = -1;
  if (dos.fs->Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, &fd) != 0) return "";
  std::string name(NAME_MAX + 1, '\0');
  size_t got = 0;
  const int err = dos.fs->Read(fd, name.data(), name.size(), &got);
  dos.fs->Close(fd);
  name.resize(err == 0 ? got : 0);
  if (name.size() > NAME_MAX || name == "." || name == ".." ||
      name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
    return "";
  }
  return name;
}

// Gives the set-aside file `found` of `dir` its name back; false, with `*why` told, when
// it stays.
bool GiveNameBack(Dos& dos, const std::string& dir, const Found& found, std::string* why) {
  const std::string record = found.name.stem + ".nam";
  std::string name = found.name.keptName;
  if (name.empty()) name = ReadNameRecord(dos, host::JoinHostPath(dir, record));
  // A name that would hide the file again is no name to give it.
  if (name.empty() || host::IsOwnName(name)) {
    *why = ", its name is lost";
    return false;
  }
  const int err = dos.fs->RenameNoReplace(host::JoinHostPath(dir, found.entry),
                                          host::JoinHostPath(dir, name));
  if (err == EEXIST) {
    *why = ", its name is taken";
    return false;
  }
  if (err != 0) {
    *why = " - " + ErrorText(ErrorNumberOf(host::TranslateErrno(err, host::Request::kRename)));
    return false;
  }
  dos.drives->NoteRemoved(dir, found.entry);
  dos.drives->NoteCreated(dir, name);
  if (found.name.keptName.empty() && dos.fs->Unlink(host::JoinHostPath(dir, record)) == 0) {
    dos.drives->NoteRemoved(dir, record);
  }
  return true;
}

}  // namespace

void ReturnLeftBehind(Dos& dos, const std::string& hostDir,
                      const std::function<void(const std::string& line)>& note,
                      bool keepListing) {
  KeptError kept(*dos.error);
  host::Drives::Scope scope(*dos.drives);
  const std::vector<host::DirEntry>* entries = nullptr;
  std::vector<host::DirEntry> read;
  if (keepListing) {
    if (!dos.drives->List(hostDir, &entries).ok()) return;
  } else {
    if (dos.fs->ReadDir(hostDir, &read) != 0) return;
    entries = &read;
  }
  // Taken out first: the listing changes with every file taken back.
  std::vector<Found> found;
  for (const host::DirEntry& entry : *entries) {
    if (entry.type == host::DirEntry::Type::kDirectory || !host::IsOwnName(entry.name)) continue;
    std::optional<host::OwnName> name = host::ParseOwnName(entry.name);
    if (name && host::MakerGone(*name)) found.push_back({entry.name, *name});
  }
  // In the order of their names, so that what is told does not depend on the directory.
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.entry < b.entry; });
  std::set<std::string> setAside;
  for (const Found& f : found) {
    if (f.name.kind == host::OwnName::Kind::kSetAside) setAside.insert(f.name.stem);
  }
  for (const Found& f : found) {
    const std::string path = host::JoinHostPath(hostDir, f.entry);
    std::string why;
    switch (f.name.kind) {
      case host::OwnName::Kind::kSetAside:
        if (!GiveNameBack(dos, hostDir, f, &why) && note) {
          note(std::string(kKeptHidden) + why + " - " + ShownPath(dos, path));
        }
        break;
      case host::OwnName::Kind::kNameRecord:
        // The record of a file set aside that was given its name back, or never set
        // aside (the run ended in between), or whose name is given back above.
        if (setAside.count(f.name.stem) != 0) break;
        [[fallthrough]];
      case host::OwnName::Kind::kTemporary:
        if (dos.fs->Unlink(path) == 0) dos.drives->NoteRemoved(hostDir, f.entry);
        break;
    }
  }
}

}  // namespace merlox
