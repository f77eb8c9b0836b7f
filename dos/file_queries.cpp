#include "dos/file_queries.h"

#include <cerrno>
#include <vector>

#include "host/ascii.h"
#include "host/dos_path.h"
#include "host/own_names.h"

namespace merlox {

namespace {

using host::DosCode;
using host::FileStat;

// Read-only when the owner may not write; hidden when the name begins with a dot. The
// host has no system or archive attribute.
int AttributeOf(const std::string& name, const FileStat& st) {
  int attribute = 0;
  if ((st.mode & host::kOwnerWrite) == 0) attribute |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.') attribute |= kAttrHidden;
  return attribute;
}

// True when a failed status read says there is no file behind the name: the entry went
// since the listing, or it is a link that leads nowhere (a missing target, a path through
// a file, a loop of links).
bool NoFileBehind(int err) { return err == ENOENT || err == ENOTDIR || err == ELOOP; }

// Where a search leaves the matching entries whose status cannot be read.
struct PassOverUnexamined {
  bool operator()(const std::string&, int) const { return true; }
};

// What a search hands to `unexamined` instead of an errno value (the host's are
// positive) for a matching entry whose name holds a "\": no DOS path can name it.
constexpr int kNameHoldsBackslash = -1;
// Kept in a search's results for a matching entry that is not a file (a FIFO, a socket,
// a device, a link that leads nowhere), so that a second search counts it again.
constexpr int kNotAFile = -2;

// Whether the entry that a listing gives, or its status, is something that is not a
// file and not a directory: a device, a FIFO, a socket.
bool IsOther(host::DirEntry::Type type) { return type == host::DirEntry::Type::kOther; }

// A name that comes from the host, asked about exactly as it stands: where the file
// system tells names apart by case, another entry that differs from it only in case is
// another file; where it folds case, it finds that entry itself.
template <typename Visit, typename Unexamined>
void SearchExactName(Dos& dos, const host::Drives::Location& where, Visit& visit,
                     Unexamined& unexamined) {
  std::string entry = where.name;
  FileStat st;
  int err = dos.drives->StatEntry(where.HostPath(entry), &st);
  if (NoFileBehind(err) && entry.size() > 1 && entry.back() == '.') {
    entry.pop_back();  // "README." names README, as on DOS
    err = dos.drives->StatEntry(where.HostPath(entry), &st);
  }
  if (err == 0 && st.type == FileStat::Type::kRegular) visit(entry, st);
  if (err != 0 && !NoFileBehind(err)) unexamined(entry, err);
}

// A plain name stands for the entry it resolves to, exactly as every other operation
// finds it (exact case first, then the listing cache): one lookup, however large the
// directory is.
template <typename Visit, typename Unexamined>
DosCode SearchPlainName(Dos& dos, const host::Drives::Location& where, Visit& visit,
                        Unexamined& unexamined, int64_t& notFiles) {
  std::string entry;
  DosCode status = dos.drives->FindEntry(where.dir, where.name, &entry);
  if (status == DosCode::Condition(host::kCondFileNotFound) && where.name.size() > 1 &&
      where.name.back() == '.') {
    // "README." names README, as on DOS.
    status =
        dos.drives->FindEntry(where.dir, where.name.substr(0, where.name.size() - 1), &entry);
  }
  if (status == DosCode::Condition(host::kCondFileNotFound)) return DosCode::None();
  if (!status.ok()) return status;
  if (host::IsOwnName(entry)) return DosCode::None();
  FileStat st;
  const int err = dos.drives->StatEntry(where.HostPath(entry), &st);
  if (err == 0 && st.type == FileStat::Type::kRegular) visit(entry, st);
  // The name is listed, but no file is behind it: a device, a FIFO, a socket, or a link
  // that leads nowhere.
  if ((err == 0 && st.type == FileStat::Type::kOther) || NoFileBehind(err)) ++notFiles;
  if (err != 0 && !NoFileBehind(err)) unexamined(entry, err);
  return DosCode::None();
}

// Hands on what an earlier search of the same unchanged listing found, in its order.
template <typename Visit, typename Unexamined>
void ReplayScan(const RunMemory::Scan& last, Visit& visit, Unexamined& unexamined,
                int64_t& notFiles) {
  for (const RunMemory::ScanResult& found : last.results) {
    if (found.err == kNotAFile) {
      ++notFiles;
    } else if (found.err != 0) {
      if (!unexamined(found.name, found.err)) return;
    } else if (!visit(found.name, found.stat)) {
      return;
    }
  }
}

// Goes through the listing `entries` of `where.dir`, reading the status of every entry
// that matches, and keeps what it found for the next search of the same listing when it
// went through to its end.
template <typename Visit, typename Unexamined>
void ScanListing(Dos& dos, const host::Drives::Location& where,
                 const std::vector<host::DirEntry>& entries, uint64_t generation, Visit& visit,
                 Unexamined& unexamined, int64_t& notFiles) {
  RunMemory::Scan scan{where.dir, where.name, generation, {}};
  // A matching entry that is not a file: counted, so that the run can say it left it.
  auto notAFile = [&](const std::string& name) {
    ++notFiles;
    scan.results.push_back({name, kNotAFile, FileStat()});
  };
  for (const host::DirEntry& entry : entries) {
    // The listing already tells directories and special files apart; anything else
    // (files, links, unknown types) is looked at, following links.
    if (entry.type == host::DirEntry::Type::kDirectory) continue;
    // The program's own hidden files (a copy being written, a source set aside for its
    // deletion) are never anyone's source.
    if (host::IsOwnName(entry.name)) continue;
    if (!MatchesWildcard(where.name, entry.name)) continue;
    if (IsOther(entry.type)) {
      notAFile(entry.name);
      continue;
    }
    FileStat st;
    if (entry.name.find('\\') != std::string::npos) {
      // Not looked at: whatever it is, no DOS path reaches it.
      scan.results.push_back({entry.name, kNameHoldsBackslash, st});
      if (!unexamined(entry.name, kNameHoldsBackslash)) return;
      continue;
    }
    // A dangling link, or an entry gone since the listing, is not a file.
    if (const int err = dos.fs->Stat(where.HostPath(entry.name), &st); err != 0) {
      if (NoFileBehind(err)) {
        if (entry.type == host::DirEntry::Type::kLink) notAFile(entry.name);
        continue;
      }
      scan.results.push_back({entry.name, err, st});
      if (!unexamined(entry.name, err)) return;
      continue;
    }
    if (st.type == FileStat::Type::kOther) notAFile(entry.name);
    if (st.type != FileStat::Type::kRegular) continue;
    scan.results.push_back({entry.name, 0, st});
    if (!visit(entry.name, st)) return;
  }
  dos.memory.KeepScan(std::move(scan));
}

// Hands every regular file (or link to one) that the file pattern matches to
// `visit(hostName, stat)`, in directory order, until `visit` returns false. A matching
// entry whose status cannot be read for any other reason than that no file is behind it
// goes, in its place in that order, to `unexamined(hostName, errno)`, which also returns
// false to stop. Returns the failure of reaching the directory; no match is no failure.
// With `pattern` false the final name is taken as it stands, "*" and "?" included.
// A matching entry whose name holds a "\" goes to `unexamined` with kNameHoldsBackslash.
// `notFiles`, when given, counts the matching entries that are neither files nor
// directories (devices, FIFOs, sockets, links that lead nowhere).
template <typename Visit, typename Unexamined = PassOverUnexamined>
DosCode Search(Dos& dos, const std::string& spec, Visit visit, bool pattern = true,
               Unexamined unexamined = Unexamined(), int64_t* notFiles = nullptr) {
  int64_t uncounted = 0;
  if (notFiles == nullptr) notFiles = &uncounted;
  host::Drives::Scope scope(*dos.drives);
  host::Drives::Location where;
  DosCode status = dos.drives->ResolveParent(spec, &where);
  if (!status.ok()) return status;
  if (!pattern) {
    SearchExactName(dos, where, visit, unexamined);
    return DosCode::None();
  }
  if (!host::HasWildcard(where.name)) {
    return SearchPlainName(dos, where, visit, unexamined, *notFiles);
  }
  const std::vector<host::DirEntry>* entries = nullptr;
  uint64_t generation = 0;
  status = dos.drives->List(where.dir, &entries, &generation);
  if (!status.ok()) return status;
  // The count of a run and its listing search one directory one after the other: where
  // its listing did not change in between, the statuses read for the first serve both.
  if (RunMemory::Scan last; dos.memory.TakeScan(where.dir, where.name, generation, &last)) {
    ReplayScan(last, visit, unexamined, *notFiles);
  } else {
    ScanListing(dos, where, *entries, generation, visit, unexamined, *notFiles);
  }
  return DosCode::None();
}

}  // namespace

bool FileExists(Dos& dos, const std::string& spec) {
  DosOperation op(*dos.error);
  bool found = false;
  DosCode status = Search(dos, spec, [&](const std::string&, const FileStat&) {
    found = true;
    return false;
  });
  op.Request(status);
  return found;
}

bool NamedFileExists(Dos& dos, const std::string& name) {
  DosOperation op(*dos.error);
  bool found = false;
  DosCode status = Search(
      dos, name,
      [&](const std::string&, const FileStat&) {
        found = true;
        return false;
      },
      /*pattern=*/false,
      // An entry of the name whose status cannot be read still holds the name: taken for
      // free, a copy would replace the file without its backup.
      [&](const std::string&, int) {
        found = true;
        return false;
      });
  op.Request(status);
  return found;
}

bool ReadNamedRecord(Dos& dos, const std::string& name, DirectoryRecord* record) {
  DosOperation op(*dos.error);
  bool found = false;
  DosCode status = Search(
      dos, name,
      [&](const std::string& entry, const FileStat& st) {
        *record = MakeDirectoryRecord(entry, st.size, st.mtimeSec, st.mtimeNsec,
                                      AttributeOf(entry, st));
        found = true;
        return false;
      },
      /*pattern=*/false);
  op.Request(status);
  return found;
}

bool WrittenByThisRun(Dos& dos, const std::string& name) {
  host::Drives::Scope scope(*dos.drives);
  host::Drives::Location where;
  // A directory gone since it was resolved holds nothing the run wrote.
  if (!dos.drives->ResolveParentAsKnown(name, &where).ok() || where.name.empty()) return false;
  FileStat st;
  if (dos.drives->StatEntry(where.HostPath(where.name), &st) != 0) return false;
  if (dos.memory.WrittenThisRun(st)) return true;
  // The name finds a file, yet not by the number of one written. Where the run wrote a
  // spelling of it that differs only in case, and the directory shows one entry for both
  // (that spelling, and none of this name's own), the name found that very file: on FAT
  // and exFAT through FUSE each spelling has a number of its own.
  const std::vector<std::string> spellings = dos.memory.WrittenSpellings(where.dir, where.name);
  if (spellings.empty()) return false;
  const std::vector<host::DirEntry>* entries = nullptr;
  if (!dos.drives->List(where.dir, &entries).ok()) return false;
  std::vector<std::string> shown;
  for (const host::DirEntry& entry : *entries) {
    if (host::SameIgnoringCase(entry.name, where.name)) shown.push_back(entry.name);
  }
  if (shown.size() != 1) return false;
  for (const std::string& spelling : spellings) {
    if (shown[0] == spelling) return true;
  }
  return false;
}

namespace {

// A host path as its directories list its names: each component that its parent does not
// list as it stands is replaced by the one entry that equals it without regard to case.
std::string ListedSpelling(Dos& dos, const std::string& path) {
  std::string listed;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const std::vector<host::DirEntry>* entries = nullptr;
    if (dos.drives->List(listed.empty() ? "/" : listed, &entries).ok()) {
      std::vector<const std::string*> folded;
      bool exact = false;
      for (const host::DirEntry& entry : *entries) {
        exact = exact || entry.name == part;
        if (host::SameIgnoringCase(entry.name, part)) folded.push_back(&entry.name);
      }
      if (!exact && folded.size() == 1) part = *folded[0];
    }
    listed += "/" + part;
  }
  return listed.empty() ? "/" : listed;
}

}  // namespace

bool OneHostDirectory(Dos& dos, const std::string& a, const FileStat& aStat,
                      const std::string& b, const FileStat& bStat) {
  if (aStat.device != bStat.device) return false;
  if (aStat.inode == bStat.inode) return true;
  return host::SameIgnoringCase(a, b) && ListedSpelling(dos, a) == ListedSpelling(dos, b);
}

int64_t FileCount(Dos& dos, const std::string& spec) {
  DosOperation op(*dos.error);
  int64_t count = 0;
  auto counted = [&](const std::string&, auto) {
    ++count;
    return true;
  };
  DosCode status = Search(dos, spec, counted, true, counted);
  if (!op.Request(status)) return 0;
  return count;
}

size_t ReadDirectory(Dos& dos, const std::string& spec, uint64_t& total,
                     DirectoryRecord* records, size_t capacity, int64_t* notFiles) {
  DosOperation op(*dos.error);
  size_t written = 0;
  uint64_t sum = 0;
  auto examined = [&](const std::string& name, const FileStat& st) {
    // Files that appeared since the caller counted find no room and are left out.
    if (written >= capacity) return false;
    DirectoryRecord& record = records[written++];
    record = MakeDirectoryRecord(name, st.size, st.mtimeSec, st.mtimeNsec, AttributeOf(name, st));
    record.device = st.device;
    record.inode = st.inode;
    sum += st.size;
    return written < capacity;
  };
  auto unexamined = [&](const std::string& name, int err) {
    if (written >= capacity) return false;
    DirectoryRecord& record = records[written++];
    record = MakeDirectoryRecord(name, 0, 0, 0, 0);
    if (err == kNameHoldsBackslash) {
      record.nameHoldsBackslash = true;
      return written < capacity;
    }
    record.statusError = ErrorNumberOf(host::TranslateErrno(err));
    return written < capacity;
  };
  if (notFiles != nullptr) *notFiles = 0;
  DosCode status = Search(dos, spec, examined, true, unexamined, notFiles);
  // A refused pattern leaves the total as it was.
  if (!(status == DosCode::Condition(host::kCondBadName))) total = sum;
  op.Request(status);
  return written;
}

std::string CurrentDir(Dos& dos, const std::string& drive) {
  DosOperation op(*dos.error);
  char letter = drive.empty() ? dos.drives->CurrentDrive() : drive[0];
  if (!dos.drives->IsMapped(letter)) {
    op.SetErrorFromCondition(host::kCondInvalidDrive);
    return "";
  }
  if (!op.Request(dos.drives->CurrentDirFailure(letter))) return "";
  return dos.drives->CurrentDir(letter);
}

std::string ShownPath(Dos& dos, const std::string& hostPath) {
  const std::string dosPath = dos.drives->DosPathOf(hostPath);
  return dosPath.empty() ? hostPath : dosPath;
}

}  // namespace merlox
