#include "host/drives.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace merlox::host {

namespace {

constexpr auto Upper = AsciiUpper;

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Whether host path `path` lies in directory `root` (or is it).
bool IsUnder(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

// File systems stamp directories in clock steps of up to 2 seconds (FAT): a directory
// changed within that time of now may change again without a new stamp.
constexpr int64_t kStampStepSeconds = 2;

bool IsRecent(int64_t mtimeSec) {
  std::timespec now{};
  if (std::timespec_get(&now, TIME_UTC) == 0) return true;
  return static_cast<int64_t>(now.tv_sec) - mtimeSec <= kStampStepSeconds;
}

}  // namespace

uint64_t RoundUp512(uint64_t size) { return (size + 511) / 512 * 512; }

std::optional<uint64_t> ParseCapacity(const std::string& text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    uint64_t next = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (next / 10 != value) return std::nullopt;
    value = next;
  }
  if (i == 0) return std::nullopt;
  uint64_t unit = 1;
  if (i < text.size()) {
    switch (Upper(text[i])) {
      case 'K': unit = 1024ull; break;
      case 'M': unit = 1024ull * 1024; break;
      case 'G': unit = 1024ull * 1024 * 1024; break;
      default: return std::nullopt;
    }
    if (i + 1 != text.size()) return std::nullopt;
  }
  if (value > UINT64_MAX / unit) return std::nullopt;
  return value * unit;
}

std::map<char, DriveSetting> DriveSettingsFromEnvironment() {
  std::map<char, DriveSetting> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = std::string("MERLOX_DRIVE_") + letter;
    const char* root = std::getenv(name.c_str());
    if (root == nullptr || *root == 0) continue;
    DriveSetting setting;
    char resolved[PATH_MAX];
    setting.root = WithoutTrailingSlash(::realpath(root, resolved) ? resolved : root);
    if (const char* size = std::getenv((name + "_SIZE").c_str())) {
      setting.capacity = ParseCapacity(size);
    }
    drives[letter] = setting;
  }
  if (drives.count('C') == 0) drives['C'] = DriveSetting{"/", std::nullopt};
  return drives;
}

std::string Drives::Location::HostPath(const std::string& entry) const {
  return Join(dir, entry);
}

Drives::Drives(FileSystem* fs, std::map<char, DriveSetting> drives,
               const std::string& workingDir)
    : fs_(fs), drives_(std::move(drives)), currentDir_("\\") {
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

std::string Drives::CurrentDir(char letter) const {
  return Upper(letter) == currentDrive_ ? currentDir_ : "\\";
}

struct Drives::Parsed {
  char drive = 0;
  std::vector<std::string> dirParts;  // from the drive's root, "." and ".." applied
  std::string name;
};

DosCode Drives::Parse(const std::string& dosPath, Parsed* out) const {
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

  std::vector<std::string> parts;
  if (rest.empty() || rest[0] != '\\') {
    std::string current = CurrentDir(out->drive);
    size_t start = 1;
    while (start < current.size()) {
      size_t end = current.find('\\', start);
      if (end == std::string::npos) end = current.size();
      parts.push_back(current.substr(start, end - start));
      start = end + 1;
    }
  }
  size_t start = 0;
  std::vector<std::string> pieces;
  while (true) {
    size_t end = rest.find('\\', start);
    if (end == std::string::npos) {
      pieces.push_back(rest.substr(start));
      break;
    }
    pieces.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  out->name = pieces.back();
  pieces.pop_back();
  for (const std::string& piece : pieces) {
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(piece);
  }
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
                       std::string* hostDir) {
  // Every file of a run lies in the same few directories: a directory resolved before
  // costs one stat instead of one per component.
  std::string key(1, drive);
  for (const std::string& part : parts) key += "\\" + part;
  FileStat st;
  auto known = resolvedDirs_.find(key);
  if (known != resolvedDirs_.end()) {
    if (fs_->Stat(known->second, &st) == 0 && st.type == FileStat::Type::kDirectory) {
      *hostDir = known->second;
      return DosCode::None();
    }
    resolvedDirs_.erase(known);
  }
  std::string dir = Setting(drive)->root;
  int err = fs_->Stat(dir, &st);
  if (err != 0 || st.type != FileStat::Type::kDirectory) {
    // The drive's own directory is missing: the medium is not there.
    if (err == ENOENT || err == ENOTDIR || err == 0) return DosCode::Device(kDevNotReady);
    return TranslateErrno(err);
  }
  for (const std::string& part : parts) {
    std::string entry;
    DosCode found = FindEntry(dir, part, &entry, &st);
    if (!found.ok()) {
      if (found == DosCode::Condition(kCondFileNotFound)) {
        return DosCode::Condition(kCondPathNotFound);
      }
      return found;
    }
    if (st.type != FileStat::Type::kDirectory) return DosCode::Condition(kCondPathNotFound);
    dir = Join(dir, entry);
  }
  resolvedDirs_[key] = dir;
  *hostDir = dir;
  return DosCode::None();
}

DosCode Drives::ResolveParent(const std::string& dosPath, Location* out) {
  Parsed parsed;
  DosCode status = Parse(dosPath, &parsed);
  if (!status.ok()) return status;
  out->drive = parsed.drive;
  out->name = parsed.name;
  return WalkTo(parsed.drive, parsed.dirParts, &out->dir);
}

DosCode Drives::FindEntry(const std::string& dir, const std::string& name,
                          std::string* hostName, FileStat* stat) {
  if (name.empty()) return DosCode::Condition(kCondFileNotFound);
  FileStat st;
  int err = fs_->Stat(Join(dir, name), &st);
  if (err == 0) {
    *hostName = name;
    if (stat != nullptr) *stat = st;
    return DosCode::None();
  }
  if (err != ENOENT) {
    // A dangling link of the exact name still counts as the entry itself.
    if (err == ENOTDIR) return DosCode::Condition(kCondPathNotFound);
    return TranslateErrno(err);
  }
  DosCode status;
  CachedDir* cached = Cached(dir, &status);
  if (cached == nullptr) return status;
  auto it = cached->byFoldedName.find(FoldCase(name));
  if (it == cached->byFoldedName.end() || it->second.empty()) {
    return DosCode::Condition(kCondFileNotFound);
  }
  *hostName = it->second.front();
  if (stat != nullptr) {
    err = fs_->Stat(Join(dir, *hostName), stat);
    if (err != 0) return err == ENOENT ? DosCode::Condition(kCondFileNotFound) : TranslateErrno(err);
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

Drives::CachedDir* Drives::Cached(const std::string& dir, DosCode* status) {
  FileStat st;
  int err = fs_->Stat(dir, &st);
  if (err != 0) {
    *status = err == ENOENT ? DosCode::Condition(kCondPathNotFound) : TranslateErrno(err);
    cache_.erase(dir);
    return nullptr;
  }
  auto it = cache_.find(dir);
  if (it != cache_.end() && !it->second.racy && it->second.mtimeSec == st.mtimeSec &&
      it->second.mtimeNsec == st.mtimeNsec && it->second.inode == st.inode &&
      it->second.device == st.device) {
    return &it->second;
  }
  CachedDir fresh;
  std::vector<DirEntry> entries;
  err = fs_->ReadDir(dir, &entries);
  if (err != 0) {
    *status = TranslateErrno(err);
    cache_.erase(dir);
    return nullptr;
  }
  fresh.mtimeSec = st.mtimeSec;
  fresh.mtimeNsec = st.mtimeNsec;
  fresh.device = st.device;
  fresh.inode = st.inode;
  fresh.racy = IsRecent(st.mtimeSec);
  for (DirEntry& entry : entries) {
    if (entry.name.find('\\') != std::string::npos) continue;
    fresh.byFoldedName[FoldCase(entry.name)].push_back(entry.name);
    fresh.entries.push_back(std::move(entry));
  }
  CachedDir& slot = cache_[dir];
  slot = std::move(fresh);
  return &slot;
}

DosCode Drives::List(const std::string& dir, const std::vector<DirEntry>** entries) {
  DosCode status;
  CachedDir* cached = Cached(dir, &status);
  if (cached == nullptr) return status;
  *entries = &cached->entries;
  return DosCode::None();
}

void Drives::Restamp(const std::string& dir, CachedDir* cached) {
  FileStat st;
  if (fs_->Stat(dir, &st) != 0) {
    cache_.erase(dir);
    return;
  }
  cached->mtimeSec = st.mtimeSec;
  cached->mtimeNsec = st.mtimeNsec;
  cached->device = st.device;
  cached->inode = st.inode;
  // The program's own change is in the listing; the listing is as good as a fresh read.
  cached->racy = false;
}

void Drives::NoteCreated(const std::string& dir, const std::string& name) {
  auto it = cache_.find(dir);
  if (it == cache_.end()) return;
  CachedDir& cached = it->second;
  std::vector<std::string>& same = cached.byFoldedName[FoldCase(name)];
  bool known = false;
  for (const std::string& n : same) known = known || n == name;
  if (!known && name.find('\\') == std::string::npos) {
    same.push_back(name);
    cached.entries.push_back(DirEntry{name, DirEntry::Type::kRegular});
  }
  Restamp(dir, &cached);
}

void Drives::NoteRemoved(const std::string& dir, const std::string& name) {
  auto it = cache_.find(dir);
  if (it == cache_.end()) return;
  CachedDir& cached = it->second;
  auto folded = cached.byFoldedName.find(FoldCase(name));
  if (folded != cached.byFoldedName.end()) {
    auto& names = folded->second;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        names.erase(names.begin() + static_cast<long>(i));
        break;
      }
    }
  }
  for (size_t i = 0; i < cached.entries.size(); ++i) {
    if (cached.entries[i].name == name) {
      cached.entries.erase(cached.entries.begin() + static_cast<long>(i));
      break;
    }
  }
  Restamp(dir, &cached);
}

std::string Drives::DeepestExisting(char drive, const std::vector<std::string>& parts) {
  std::string dir;
  if (WalkTo(drive, parts, &dir).ok()) return dir;
  dir = Setting(drive)->root;
  for (const std::string& part : parts) {
    std::string entry;
    FileStat st;
    if (!FindEntry(dir, part, &entry, &st).ok() || st.type != FileStat::Type::kDirectory) break;
    dir = Join(dir, entry);
  }
  return dir;
}

void Drives::NoteSpace(const std::string& dir, int64_t deltaBytes) {
  auto known = usage_.find(dir);
  if (known == usage_.end()) return;
  DirUsage& usage = known->second;
  FileStat st;
  if (fs_->Stat(dir, &st) != 0 || (deltaBytes < 0 && usage.bytes < static_cast<uint64_t>(-deltaBytes))) {
    usage_.erase(known);
    return;
  }
  usage.bytes = static_cast<uint64_t>(static_cast<int64_t>(usage.bytes) + deltaBytes);
  usage.mtimeSec = st.mtimeSec;
  usage.mtimeNsec = st.mtimeNsec;
  usage.inode = st.inode;
}

uint64_t Drives::UsedBytes(const std::string& root) {
  // Each directory's own files are added up again only when its time stamp moved (a file
  // created, removed or renamed in it), so measuring a large volume for every copied file
  // costs a stat per directory, not one per file.
  uint64_t used = 0;
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    std::string dir = pending.back();
    pending.pop_back();
    FileStat dirStat;
    if (fs_->Stat(dir, &dirStat) != 0 || dirStat.type != FileStat::Type::kDirectory) {
      usage_.erase(dir);
      continue;
    }
    auto known = usage_.find(dir);
    if (known == usage_.end() || known->second.racy ||
        known->second.mtimeSec != dirStat.mtimeSec ||
        known->second.mtimeNsec != dirStat.mtimeNsec || known->second.inode != dirStat.inode) {
      DirUsage fresh;
      fresh.mtimeSec = dirStat.mtimeSec;
      fresh.mtimeNsec = dirStat.mtimeNsec;
      fresh.inode = dirStat.inode;
      // Only a file system that stamps in whole seconds can change a directory twice
      // under one stamp.
      fresh.racy = dirStat.mtimeNsec == 0 && IsRecent(dirStat.mtimeSec);
      std::vector<DirEntry> entries;
      if (fs_->ReadDir(dir, &entries) != 0) continue;
      for (const DirEntry& entry : entries) {
        std::string path = Join(dir, entry.name);
        if (entry.type == DirEntry::Type::kDirectory) {
          fresh.subdirs.push_back(path);
          continue;
        }
        if (entry.type == DirEntry::Type::kLink) continue;  // the target is counted where it lies
        FileStat st;
        if (fs_->Stat(path, &st) != 0) continue;
        if (st.type == FileStat::Type::kRegular) fresh.bytes += RoundUp512(st.size);
        if (st.type == FileStat::Type::kDirectory) fresh.subdirs.push_back(path);
      }
      known = usage_.insert_or_assign(dir, std::move(fresh)).first;
    }
    used += known->second.bytes;
    pending.insert(pending.end(), known->second.subdirs.begin(), known->second.subdirs.end());
  }
  return used;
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
    err = fs_->Stat(setting->root, &st);
    if (err != 0 || st.type != FileStat::Type::kDirectory) return DosCode::Device(kDevNotReady);
    uint64_t used = UsedBytes(setting->root);
    *total = *setting->capacity;
    *free = used >= *total ? 0 : *total - used;
    return DosCode::None();
  }
  // The deepest existing directory of the text: a drive can span several file systems.
  // When even the drive's own directory is missing, the medium is not there.
  std::string dir = setting->root;
  Parsed parsed;
  if (driveText.size() >= 2 && driveText[1] == ':' &&
      Parse(driveText.back() == '\\' || driveText.back() == ':' ? driveText : driveText + "\\",
            &parsed).ok()) {
    dir = DeepestExisting(drive, parsed.dirParts);
  }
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
  const DriveSetting* setting = Setting(drive);
  if (!setting->capacity) return std::nullopt;
  uint64_t used = UsedBytes(setting->root);
  return used >= *setting->capacity ? 0 : *setting->capacity - used;
}

std::string Drives::DosPathOf(const std::string& hostPath) const {
  char drive = DriveOf(hostPath);
  if (drive == 0) return "";
  const std::string& root = Setting(drive)->root;
  std::string rest = root == "/" ? hostPath : hostPath.substr(root.size());
  // No DOS path can name an entry whose name holds a backslash.
  if (rest.find('\\') != std::string::npos) return "";
  std::string dos(1, drive);
  dos += ':';
  for (char c : rest) dos += (c == '/') ? '\\' : c;
  if (dos.size() == 2) dos += '\\';
  return dos;
}

}  // namespace merlox::host
