/*
 * Turns the bytes of a checksum list into entries and back, and moves those bytes between memory
 * and a directory. Parsing splits the input at LF, tries each line as a digest and a path, and
 * keeps the lines that name no file as raw text, to be written again behind the sorted entries.
 * ChecksumList pairs a map with a running byte count; both change together in Put and Erase, so
 * the length of the list is known without building it. The functions that read and write the file
 * treat its content as plain bytes and report errno values.
 */
#include "dos/checksum_list.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include "host/dos_path.h"
#include "host/staged_file.h"

namespace merlox {

namespace {

constexpr size_t kHexDigits = 64;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// sha256sum's escapes of a name: "\\", "\n" and "\r". False for any other.
bool Unescape(const std::string& escaped, std::string* name) {
  name->clear();
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      *name += escaped[i];
      continue;
    }
    // The increment steps onto the letter after the backslash; a backslash that ends the name has
    // none.
    if (++i == escaped.size()) return false;
    switch (escaped[i]) {
      case '\\': *name += '\\'; break;
      case 'n': *name += '\n'; break;
      case 'r': *name += '\r'; break;
      default: return false;
    }
  }
  return true;
}

// The path with "." and empty names dropped; false for a path that leads out of the
// list's directory (from the root, or up through ".."), or that names nothing.
bool NormalPath(const std::string& path, std::string* normal) {
  normal->clear();
  if (path.empty() || path[0] == '/' || path.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    // Refused even where the path would stay inside, as in "a/../b": names are not resolved
    // against each other.
    if (name == "..") return false;
    if (!name.empty() && name != ".") {
      if (!normal->empty()) *normal += '/';
      *normal += name;
    }
    // Steps over the "/". At the last name end is path.size(), so start passes it and the loop
    // ends: "sub/./x/" yields "sub", ".", "x" and "", which gives "sub/x".
    start = end + 1;
  }
  return !normal->empty();
}

// One line without its line end: true with the entry when it names a file.
bool ParseLine(const std::string& line, ChecksumEntry* entry) {
  const bool escaped = !line.empty() && line[0] == '\\';
  size_t at = escaped ? 1 : 0;
  // 64 digits, a space and at least one more byte, 66 in all or 67 with the escape mark. This
  // keeps the unchecked indexing below within the line.
  if (line.size() < at + kHexDigits + 2) return false;
  entry->hex.clear();
  for (size_t i = 0; i < kHexDigits; ++i) {
    const int value = HexValue(line[at + i]);
    if (value < 0) return false;
    entry->hex += "0123456789abcdef"[value];
  }
  at += kHexDigits;
  if (line[at++] != ' ') return false;
  // The mode letter: " " for text, "*" for binary; sha256sum also takes a line without.
  if (line[at] == ' ' || line[at] == '*') ++at;
  std::string name = line.substr(at);
  // Unescape clears its output before it reads its input, so it gets a fresh substring; passing
  // name as both would leave nothing to read.
  if (escaped && !Unescape(line.substr(at), &name)) return false;
  return NormalPath(name, &entry->path);
}

}  // namespace

ParsedChecksumList ParseChecksumList(const std::string& bytes) {
  ParsedChecksumList list;
  int number = 0;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string raw = bytes.substr(start, end - start);
    // After a final LF start equals the size, so no empty extra line is counted.
    start = end + 1;
    ++number;
    std::string line = raw;
    // Only the copy loses its CR; raw keeps it, so an unread line is written back with the line
    // end it had.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') {
      list.unread.push_back(raw);
      continue;
    }
    // Made anew for each line, since a failed ParseLine can leave some digits behind.
    ChecksumEntry entry;
    if (ParseLine(line, &entry)) {
      entry.line = number;
      list.entries.push_back(std::move(entry));
    } else {
      list.malformed.push_back(number);
      list.unread.push_back(raw);
    }
  }
  return list;
}

std::string ChecksumLine(const std::string& hex, const std::string& path) {
  if (path.find_first_of("\\\n\r") == std::string::npos) return hex + "  " + path + "\n";
  std::string escaped;
  for (char c : path) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return "\\" + hex + "  " + escaped + "\n";
}

// Only the backslashes of relativeDir are separators; one in name is a byte of the name and stays.
std::string ChecksumPathOf(const std::string& relativeDir, const std::string& name) {
  std::string path = relativeDir;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path + name;
}

ChecksumList::ChecksumList(const ParsedChecksumList& read) : unread_(read.unread) {
  for (const ChecksumEntry& entry : read.entries) Put(entry.path, entry.hex);
  // The extra byte is the LF that Bytes puts after each of these lines.
  for (const std::string& line : unread_) byteCount_ += line.size() + 1;
}

void ChecksumList::Put(const std::string& path, const std::string& hex) {
  // Every digest has as many digits, so a path's line keeps its length.
  auto [entry, added] = entries_.insert_or_assign(path, hex);
  // For "x.txt" this adds 64 + 2 + 5 + 1 = 72 bytes; an escaped path adds its mark and the doubled
  // bytes too.
  if (added) byteCount_ += ChecksumLine(entry->second, entry->first).size();
}

void ChecksumList::Erase(std::map<std::string, std::string>::iterator entry) {
  // Counted before the erase, which destroys the strings that the iterator refers to.
  byteCount_ -= ChecksumLine(entry->second, entry->first).size();
  entries_.erase(entry);
}

void ChecksumList::Record(const std::string& path, const host::Sha256Digest& digest) {
  Put(path, host::HexDigits(digest));
}

void ChecksumList::Rename(const std::string& from, const std::string& to) {
  if (from == to) return;
  auto old = entries_.find(from);
  if (old == entries_.end()) {
    Forget(to);
    return;
  }
  // A copy, because Erase frees the string in the map.
  const std::string hex = old->second;
  Erase(old);
  Put(to, hex);
}

void ChecksumList::Forget(const std::string& path) {
  auto entry = entries_.find(path);
  if (entry != entries_.end()) Erase(entry);
}

uint64_t ChecksumList::ByteCountWith(const std::string& path) const {
  if (entries_.count(path) > 0) return byteCount_;
  // The zeros only fill the digest's place: the length depends on the path alone.
  return byteCount_ + ChecksumLine(std::string(kHexDigits, '0'), path).size();
}

std::string ChecksumList::HexOf(const std::string& path) const {
  auto entry = entries_.find(path);
  return entry == entries_.end() ? "" : entry->second;
}

std::string ChecksumList::Bytes() const {
  std::string bytes;
  // The map compares strings as unsigned bytes, which gives the promised order: "A" before "a",
  // UTF-8 lead bytes after ASCII.
  for (const auto& [path, hex] : entries_) bytes += ChecksumLine(hex, path);
  for (const std::string& line : unread_) bytes += line + "\n";
  return bytes;
}

int ReadChecksumList(host::FileSystem& fs, const std::string& dir, std::string* bytes) {
  bytes->clear();
  int fd = -1;
  int err = fs.Open(host::JoinHostPath(dir, kChecksumListName),
                    O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0, &fd);
  if (err != 0) return err;
  host::FileStat st;
  err = fs.FileStatOf(fd, &st);
  // The type is asked of the open descriptor, so it belongs to the very file that is read,
  // whatever happens to the name meanwhile.
  if (err == 0 && st.type != host::FileStat::Type::kRegular) err = ENOENT;
  if (err == 0) err = fs.SetBlocking(fd);
  char buffer[1 << 16];
  for (size_t done = 1; err == 0;) {
    err = fs.Read(fd, buffer, sizeof buffer, &done);
    if (err == 0 && done == 0) break;
    bytes->append(buffer, done);
  }
  // Closed after a failure as well; the earlier error wins over one from closing.
  const int closed = fs.Close(fd);
  return err != 0 ? err : closed;
}

int WriteChecksumList(host::FileSystem& fs, const std::string& dir, const std::string& bytes,
                      int64_t nowSeconds, std::shared_ptr<const host::HeldDirectory> held,
                      std::optional<uint64_t> room) {
  host::FileStat there;
  // Must come before Create, which takes held over by move.
  const bool replacing =
      (held != nullptr ? fs.StatAt(held->fd(), kChecksumListName, &there)
                       : fs.Stat(host::JoinHostPath(dir, kChecksumListName), &there)) == 0;
  host::StagedFile list(&fs);
  int err = list.Create(dir, std::move(held), 0666, replacing);
  list.LimitTo(room);
  for (size_t at = 0; err == 0 && at < bytes.size();) {
    size_t done = 0;
    err = list.Write(bytes.data() + at, bytes.size() - at, &done);
    // A write that takes nothing and reports no error would repeat forever.
    if (err == 0 && done == 0) err = EIO;
    at += done;
  }
  if (err == 0) err = list.Commit(kChecksumListName, nowSeconds, 0, true);
  return err;
}

}  // namespace merlox
