/*
 * Maps DOS paths onto host directories and answers lookups, listings and space questions there.
 * Resolve takes a path's directory part from the recent ones, or else through Parse and WalkTo,
 * which tries resolvedDirs_ before it steps down with FindEntry. FindEntry and List use the
 * listing cache, checked against the directory status that StatDir gives. While a scope is open,
 * statuses are remembered in dirStats_ and entryStats_, so the program's own changes must be
 * reported through NoteCreated, NoteRemoved or NoteReplaced, or later lookups in that scope see
 * the old state.
 */
#include "host/drives.h"

#include <cerrno>
#include <climits>

#include "host/dos_path.h"

namespace merlox::host {

namespace {

constexpr auto Upper = AsciiUpper;

// Whether host path `path` lies in directory `root` (or is it).
bool IsUnder(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, root.size(), root) != 0) return false;
  // The character after the prefix decides: root "/home/me" holds "/home/me/x" but not
  // "/home/men".
  return path.size() == root.size() || path[root.size()] == '/';
}

}  // namespace

std::string Drives::Location::HostPath(const std::string& entry) const {
  return JoinHostPath(dir, entry);
}

Drives::Drives(FileSystem* fs, std::map<char, DriveSetting> drives,
               const std::string& workingDir, int workingDirError)
    : fs_(fs),
      drives_(std::move(drives)),
      currentDir_("\\"),
      currentDirFailure_(TranslateErrno(workingDirError, Request::kDirectory)),
      listings_(fs),
      held_(fs),
      usage_(fs) {
  std::string cwd = WithoutTrailingSlash(workingDir);
  size_t best = 0;
  bool found = false;
  for (const auto& [letter, setting] : drives_) {
    if (!IsUnder(cwd, setting.root)) continue;
    size_t length = setting.root == "/" ? 0 : setting.root.size();
    if (!found || length > best) {
      found = true;
      best = length;
      currentDrive_ = letter;
    }
  }
  if (!found) return;  // outside every drive: C with "\"
  std::string rest = cwd.substr(best);
  currentDir_.clear();
  for (char c : rest) currentDir_ += (c == '/') ? '\\' : c;
  if (currentDir_.empty()) currentDir_ = "\\";
}

bool Drives::IsMapped(char letter) const { return drives_.count(Upper(letter)) != 0; }

const DriveSetting* Drives::Setting(char letter) const {
  auto it = drives_.find(Upper(letter));
  return it == drives_.end() ? nullptr : &it->second;
}

DosCode Drives::CurrentDirFailure(char letter) const {
  return Upper(letter) == currentDrive_ ? currentDirFailure_ : DosCode::None();
}

// Only the current drive has a directory of its own here; another drive's is its root.
std::string Drives::CurrentDir(char letter) const {
  return Upper(letter) == currentDrive_ ? currentDir_ : "\\";
}

struct Drives::Parsed {
  char drive = 0;
  std::vector<std::string> dirParts;  // from the drive's root, "." and ".." applied
  std::string name;
};

DosCode Drives::Parse(const std::string& dosPath, Parsed* out) const {
  // A host path ends at its first NUL, so a name holding one would reach a different entry.
  if (dosPath.empty() || dosPath.find('\0') != std::string::npos) {
    return DosCode::Condition(kCondBadName);
  }
  std::string rest = dosPath;
  out->drive = currentDrive_;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    out->drive = Upper(dosPath[0]);
    rest = dosPath.substr(2);
  }
  if (!IsMapped(out->drive)) return DosCode::Condition(kCondInvalidDrive);

  if (rest.empty() || rest[0] != '\\') {
    // A path that starts from a current directory that cannot be found names nothing:
    // least of all the drive's root.
    DosCode failure = CurrentDirFailure(out->drive);
    if (!failure.ok()) return failure;
  }
  DosPath normal = NormalizeDosPath(CurrentDir(out->drive), rest);
  std::vector<std::string>& parts = normal.dirs;
  out->name = std::move(normal.name);
  // Counts the host form before any request is made: the root, then one "/" with each directory
  // and with the name. Root "/d" with directory A and name F.TXT gives 2 + 2 + 6 = 10, the length
  // of "/d/A/F.TXT".
  size_t hostLength = Setting(out->drive)->root.size() + out->name.size() + 1;
  for (const std::string& part : parts) {
    if (part.size() > NAME_MAX) return DosCode::Condition(kCondBadName);
    hostLength += part.size() + 1;
  }
  if (out->name.size() > NAME_MAX || hostLength > PATH_MAX) {
    return DosCode::Condition(kCondBadName);
  }
  out->dirParts = std::move(parts);
  return DosCode::None();
}

DosCode Drives::WalkTo(char drive, const std::vector<std::string>& parts,
                       std::string* hostDir, bool revalidate) {
  // Every file of a run lies in the same few directories: a directory resolved before
  // costs one stat instead of one per component.
  const std::string key = DirectoryKey(drive, parts);
  if (KnownDir(key, revalidate, hostDir)) return DosCode::None();
  size_t start = 0;
  std::string prefix;
  const DosCode status = WalkStart(drive, parts, key, hostDir, &start, &prefix);
  if (!status.ok()) return status;
  return WalkDown(parts, start, prefix, hostDir);
}

bool Drives::KnownDir(const std::string& key, bool revalidate, std::string* hostDir) {
  auto known = resolvedDirs_.find(key);
  if (known == resolvedDirs_.end()) return false;
  FileStat st;
  if (!revalidate ||
      (StatDir(known->second, &st) == 0 && st.type == FileStat::Type::kDirectory)) {
    *hostDir = known->second;
    return true;
  }
  // The stale entry goes, so that the walk that follows looks the name up afresh, perhaps finding
  // it under another spelling.
  resolvedDirs_.erase(known);
  return false;
}

DosCode Drives::WalkStart(char drive, const std::vector<std::string>& parts,
                          const std::string& key, std::string* dir, size_t* start,
                          std::string* prefix) {
  // A directory met for the first time mostly lies in one resolved before (the next
  // directory of a tree): the walk starts from the deepest of those that still exists.
  FileStat st;
  *start = parts.size();
  *prefix = key;
  // Shortens the key one component at a time: "C\A\B" loses two characters and becomes "C\A", with
  // *start at 1. The full key is not tried, since WalkTo has just asked for it.
  while (*start > 0) {
    prefix->resize(prefix->size() - parts[*start - 1].size() - 1);
    --*start;
    // The key is now the bare drive letter, which resolvedDirs_ never holds; the drive's own
    // directory is checked below instead.
    if (*start == 0) break;
    auto above = resolvedDirs_.find(*prefix);
    if (above != resolvedDirs_.end() && StatDir(above->second, &st) == 0 &&
        st.type == FileStat::Type::kDirectory) {
      *dir = above->second;
      return DosCode::None();
    }
  }
  *dir = Setting(drive)->root;
  int err = fs_->Stat(*dir, &st);
  // A drive whose root is a file is treated like one whose root is missing.
  if (err == 0 && st.type != FileStat::Type::kDirectory) err = ENOTDIR;
  return err == 0 ? DosCode::None() : TranslateErrno(err, Request::kDriveRoot);
}

DosCode Drives::WalkDown(const std::vector<std::string>& parts, size_t start,
                         std::string prefix, std::string* dir) {
  for (size_t i = start; i < parts.size(); ++i) {
    std::string entry;
    FileStat st;
    const DosCode found = FindEntry(*dir, parts[i], &entry, &st);
    // The missing entry is a directory on the way, so "file not found" becomes "path not found".
    if (found == DosCode::Condition(kCondFileNotFound)) {
      return DosCode::Condition(kCondPathNotFound);
    }
    if (!found.ok()) return found;
    if (st.type != FileStat::Type::kDirectory) return DosCode::Condition(kCondPathNotFound);
    // This must come before the join, so that the listed spelling is what goes into *dir and
    // resolvedDirs_.
    TakeListedSpelling(*dir, &entry);
    *dir = JoinHostPath(*dir, entry);
    // The key keeps the component as the caller spelled it, not as the host does, so the same DOS
    // text hits next time. "USR" and "usr" may thus be two keys for one host directory.
    prefix += "\\" + parts[i];
    resolvedDirs_[prefix] = *dir;
  }
  return DosCode::None();
}

// A failure on the way leaves *entry as it was: it has already been found by that spelling, so it
// still works.
void Drives::TakeListedSpelling(const std::string& dir, std::string* entry) {
  // Only a file system that folds case finds the name under another spelling too: one
  // stat tells, and only then is the directory read.
  std::string other = FoldCase(*entry);
  // The second try is for a name that is already in folded form. If the name is the same in upper
  // case too, it has no other spelling and nothing needs asking.
  if (other == *entry) other = AsciiUpperCase(*entry);
  if (other == *entry) return;
  FileStat st;
  if (StatEntry(JoinHostPath(dir, other), &st) != 0) return;
  if (StatDir(dir, &st) != 0) return;
  DosCode status;
  const ListingCache::Listing* listing = listings_.Get(dir, st, &status);
  if (listing == nullptr) return;
  auto spellings = listing->byFoldedName.find(FoldCase(*entry));
  if (spellings == listing->byFoldedName.end() || spellings->second.empty()) return;
  // A case-sensitive host can hold both spellings as separate entries. The exact one is then
  // listed and must be kept, or the walk would go into the wrong directory.
  for (const std::string& same : spellings->second) {
    if (same == *entry) return;
  }
  *entry = spellings->second.front();
}

DosCode Drives::ResolveParent(const std::string& dosPath, Location* out) {
  return Resolve(dosPath, out, /*revalidate=*/true);
}

DosCode Drives::ResolveParentAsKnown(const std::string& dosPath, Location* out) {
  return Resolve(dosPath, out, /*revalidate=*/false);
}

DosCode Drives::Resolve(const std::string& dosPath, Location* out, bool revalidate) {
  // The paths of a run's files name the same few directories one after another: a
  // directory part met a moment ago is not taken apart again.
  const size_t split = DirectoryPartLength(dosPath);
  // Comparing the text alone is enough even for a relative part such as "B\", because the current
  // drive and directory are set in the constructor and do not change afterwards.
  for (const RecentDirectory& recent : recent_) {
    if (recent.dosDir.size() != split || dosPath.compare(0, split, recent.dosDir) != 0) continue;
    const size_t nameLength = dosPath.size() - split;
    // Parse is skipped on this way, so its checks are repeated for the part that is new, the name.
    // The sum is the one Parse makes.
    if (nameLength > NAME_MAX || recent.hostLength + nameLength + 1 > PATH_MAX ||
        dosPath.find('\0', split) != std::string::npos) {
      return DosCode::Condition(kCondBadName);
    }
    // When the directory is gone, the full way below finds the proper failure or a new match.
    // Paths directly in a drive's root also go that way, as the root has no entry in
    // resolvedDirs_.
    if (!KnownDir(recent.key, revalidate, &out->dir)) break;
    out->drive = recent.drive;
    out->name = dosPath.substr(split);
    return DosCode::None();
  }
  Parsed parsed;
  DosCode status = Parse(dosPath, &parsed);
  if (!status.ok()) return status;
  out->drive = parsed.drive;
  out->name = parsed.name;
  status = WalkTo(parsed.drive, parsed.dirParts, &out->dir, revalidate);
  // Only a directory part that was resolved is remembered, so a failed path is taken apart again
  // next time.
  if (status.ok()) Remember(dosPath.substr(0, split), parsed);
  return status;
}

void Drives::Remember(const std::string& dosDir, const Parsed& parsed) {
  RecentDirectory& slot = recent_[nextRecent_];
  nextRecent_ = (nextRecent_ + 1) % kRecentDirectories;
  slot.dosDir = dosDir;
  slot.drive = parsed.drive;
  slot.key = DirectoryKey(parsed.drive, parsed.dirParts);
  slot.hostLength = Setting(parsed.drive)->root.size();
  for (const std::string& part : parsed.dirParts) slot.hostLength += part.size() + 1;
}

// For example "C\A\B". Components come from splitting at "\", so none contains one and two
// different lists cannot share a key.
std::string Drives::DirectoryKey(char drive, const std::vector<std::string>& parts) {
  std::string key(1, drive);
  for (const std::string& part : parts) {
    key += '\\';
    key += part;
  }
  return key;
}

// Outside a scope each call asks the host. Within one only a success is remembered, so a directory
// that failed is asked about again.
int Drives::StatDir(const std::string& dir, FileStat* st) {
  if (scopes_ > 0) {
    auto known = dirStats_.find(dir);
    if (known != dirStats_.end()) {
      *st = known->second;
      return 0;
    }
  }
  int err = fs_->Stat(dir, st);
  if (err == 0 && scopes_ > 0) dirStats_[dir] = *st;
  return err;
}

int Drives::StatEntry(const std::string& path, FileStat* st) {
  if (scopes_ > 0) {
    auto known = entryStats_.find(path);
    if (known != entryStats_.end()) {
      *st = known->second.st;
      return known->second.err;
    }
  }
  const int err = fs_->Stat(path, st);
  // "Not there" is an answer worth keeping, as lookups often ask for names that do not exist;
  // other errors may pass and are asked again.
  if (scopes_ > 0 && (err == 0 || err == ENOENT)) entryStats_[path] = {err, *st};
  return err;
}

const FileStat* Drives::Restat(const std::string& dir, FileStat* st) {
  // Without this, StatDir would return the status remembered from before the change, and the
  // listing would be renewed with an outdated stamp.
  dirStats_.erase(dir);
  ForgetEntries();
  return StatDir(dir, st) == 0 ? st : nullptr;
}

DosCode Drives::FindEntry(const std::string& dir, const std::string& name,
                          std::string* hostName, FileStat* stat) {
  if (name.empty()) return DosCode::Condition(kCondFileNotFound);
  FileStat dirStat;
  int err = StatDir(dir, &dirStat);
  if (err != 0) {
    // A directory that cannot be read now must not be answered from its old listing later.
    listings_.Forget(dir);
    return TranslateErrno(err, Request::kDirectory);
  }
  const ListingCache::Listing* listing = listings_.Current(dir, dirStat);
  if (listing == nullptr || !listing->stamp.Settled()) {
    // No listing to trust: the exact name is asked about first, and the directory is
    // read only when it is not there.
    FileStat st;
    err = StatEntry(JoinHostPath(dir, name), &st);
    if (err == 0) {
      *hostName = name;
      if (stat != nullptr) *stat = st;
      return DosCode::None();
    }
    // Only a missing name leads on to the search without regard to case; another error says
    // nothing about whether the entry exists.
    if (err != ENOENT) return TranslateErrno(err);
    DosCode status;
    listing = listings_.Get(dir, dirStat, &status);
    if (listing == nullptr) return status;
  }
  auto it = listing->byFoldedName.find(FoldCase(name));
  if (it == listing->byFoldedName.end() || it->second.empty()) {
    return DosCode::Condition(kCondFileNotFound);
  }
  *hostName = it->second.front();
  // Several entries may differ only in case. The first listed is the default, but the exact
  // spelling wins: with README and Readme listed, "Readme" gives Readme.
  for (const std::string& same : it->second) {
    if (same == name) *hostName = name;
  }
  if (stat != nullptr) {
    // The entry may have gone since the listing was read, so this can fail although the name was
    // found.
    err = fs_->Stat(JoinHostPath(dir, *hostName), stat);
    if (err != 0) return TranslateErrno(err);
  }
  return DosCode::None();
}

DosCode Drives::ResolveExisting(const std::string& dosPath, std::string* hostPath) {
  Location where;
  DosCode status = ResolveParent(dosPath, &where);
  if (!status.ok()) return status;
  std::string entry;
  status = FindEntry(where.dir, where.name, &entry);
  if (!status.ok()) return status;
  *hostPath = where.HostPath(entry);
  return DosCode::None();
}

DosCode Drives::List(const std::string& dir, const std::vector<DirEntry>** entries,
                     uint64_t* generation) {
  FileStat dirStat;
  int err = StatDir(dir, &dirStat);
  if (err != 0) {
    listings_.Forget(dir);
    return TranslateErrno(err, Request::kDirectory);
  }
  DosCode status;
  const ListingCache::Listing* listing = listings_.Get(dir, dirStat, &status);
  if (listing == nullptr) return status;
  *entries = &listing->entries;
  if (generation != nullptr) *generation = listing->generation;
  return DosCode::None();
}

void Drives::NoteCreated(const std::string& dir, const std::string& name) {
  dirStats_.erase(dir);
  ForgetEntries();
  // With no cached listing there is nothing to bring up to date, and the stat in Restat is saved.
  // The remembered statuses are dropped above in either case.
  if (!listings_.Has(dir)) return;
  FileStat st;
  // Restat gives nullptr when the directory cannot be read, and the cache is told of the change
  // all the same.
  listings_.NoteCreated(dir, name, Restat(dir, &st));
}

void Drives::NoteRemoved(const std::string& dir, const std::string& name) {
  dirStats_.erase(dir);
  ForgetEntries();
  if (!listings_.Has(dir)) return;
  FileStat st;
  listings_.NoteRemoved(dir, name, Restat(dir, &st));
}

void Drives::NoteSpace(const std::string& dir, uint64_t addedBytes, uint64_t removedBytes) {
  usage_.NoteFile(DriveOf(dir), dir, addedBytes, removedBytes);
}

void Drives::NoteDirectoryMade(const std::string& dir) { usage_.NoteDirectoryMade(DriveOf(dir)); }

// REQUIRES: a mapped drive with a capacity, as both are used unchecked; Space and WriteRoom test
// for them first. On false *free is untouched.
bool Drives::FreeOnVolume(char drive, uint64_t* free) {
  const DriveSetting* setting = Setting(drive);
  FileStat st;
  if (fs_->Stat(setting->root, &st) != 0 || st.type != FileStat::Type::kDirectory) return false;
  *free = usage_.Free(drive, setting->root, *setting->capacity, st);
  return true;
}

std::string Drives::DeepestExisting(char drive, const std::vector<std::string>& parts) {
  // A walk that fails leaves the deepest directory it reached.
  std::string dir = Setting(drive)->root;
  WalkTo(drive, parts, &dir);
  return dir;
}

DosCode Drives::Space(const std::string& driveText, uint64_t* total, uint64_t* free) {
  *total = 0;
  *free = 0;
  char drive = driveText.empty() ? currentDrive_ : Upper(driveText[0]);
  const DriveSetting* setting = Setting(drive);
  if (setting == nullptr) return DosCode::Condition(kCondInvalidDrive);
  FileStat st;
  int err = 0;
  if (setting->capacity) {
    if (!FreeOnVolume(drive, free)) return DosCode::Device(kDevNotReady);
    *total = *setting->capacity;
    return DosCode::None();
  }
  // The deepest existing directory of the text: a drive can span several file systems.
  // When even the drive's own directory is missing, the medium is not there.
  std::string dir = setting->root;
  Parsed parsed;
  // A final "\" is added so that the last component counts as a directory: "C:\A" is parsed as
  // "C:\A\". "C:" is left alone and means the current directory, while a bare "C" skips this and
  // stays at the drive's root.
  if (driveText.size() >= 2 && driveText[1] == ':' &&
      Parse(driveText.back() == '\\' || driveText.back() == ':' ? driveText : driveText + "\\",
            &parsed).ok()) {
    dir = DeepestExisting(drive, parsed.dirParts);
  }
  // Reached when the text names the root itself or when the walk got no further, so a missing
  // medium is told apart from a missing subdirectory.
  if (dir == setting->root) {
    err = fs_->Stat(dir, &st);
    if (err != 0 || st.type != FileStat::Type::kDirectory) return DosCode::Device(kDevNotReady);
  }
  err = fs_->Space(dir, total, free);
  return TranslateErrno(err);
}

char Drives::DriveOf(const std::string& hostPath) const {
  char best = 0;
  size_t bestLength = 0;
  for (const auto& [letter, setting] : drives_) {
    if (!IsUnder(hostPath, setting.root)) continue;
    size_t length = setting.root == "/" ? 0 : setting.root.size();
    // The test for 0 lets a root of "/" win at first, although its length of 0 is not greater than
    // bestLength.
    if (best == 0 || length > bestLength) {
      best = letter;
      bestLength = length;
    }
  }
  return best;
}

std::optional<uint64_t> Drives::WriteRoom(const std::string& dir) {
  char drive = DriveOf(dir);
  if (drive == 0) return std::nullopt;
  if (!Setting(drive)->capacity) return std::nullopt;
  // Stays 0 when the volume's directory is missing, so the caller is told there is no room rather
  // than that there is no limit.
  uint64_t free = 0;
  FreeOnVolume(drive, &free);
  return free;
}

std::string Drives::DosPathOf(const std::string& hostPath) const {
  char drive = DriveOf(hostPath);
  if (drive == 0) return "";
  const std::string& root = Setting(drive)->root;
  // Under "/" the whole path is kept, as its own leading "/" becomes the "\" after the colon. With
  // D on "/home/me", "/home/me/x" is cut to "/x" and gives "D:\x".
  std::string rest = root == "/" ? hostPath : hostPath.substr(root.size());
  // No DOS path can name an entry whose name holds a backslash.
  if (rest.find('\\') != std::string::npos) return "";
  std::string dos(1, drive);
  dos += ':';
  for (char c : rest) dos += (c == '/') ? '\\' : c;
  // The path was the drive's own directory, which left nothing after the colon: "D:" alone would
  // mean the current directory, so it becomes "D:\".
  if (dos.size() == 2) dos += '\\';
  return dos;
}

}  // namespace merlox::host
