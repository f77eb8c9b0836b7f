#ifndef MERLOX_DOS_CHECKSUM_LIST_H_
#define MERLOX_DOS_CHECKSUM_LIST_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/file_system.h"
#include "host/held_directory.h"
#include "host/sha256.h"

namespace merlox {

// The checksum list of a directory: the SHA-256 of each file copied there, one line per
// file in the format of coreutils' sha256sum, so that `cd DIR && sha256sum -c MX.SHA256`
// checks the copies on any machine:
//   64 lowercase hex digits, two spaces, the file's path, LF.
// The path is relative to the list's directory, "/" between its names, each name with
// its bytes as on the medium. A path that holds a backslash, a newline or a carriage
// return is written as sha256sum writes it: the line begins with "\" and those bytes
// are "\\", "\n" and "\r".
//
// The lines are sorted by the bytes of their paths (the order of `LC_ALL=C sort`): the
// same files give the same list, whatever order they were copied in, however many at
// once, and across runs that each changed a few of them.
constexpr char kChecksumListName[] = "MX.SHA256";

// One line of a list that names a file.
struct ChecksumEntry {
  std::string path;  // "." and empty names dropped ("./a//b" is "a/b")
  std::string hex;   // 64 lowercase hex digits
  int line = 0;      // its number in the list it was read from, from 1
};

// A list as read.
struct ParsedChecksumList {
  std::vector<ChecksumEntry> entries;  // in the list's order
  // The numbers of the lines that are not a file's line: not 64 hex digits, a space and
  // a path (the second space, or "*", is sha256sum's mode letter), a bad escape, an empty
  // line, or a path that leads out of the list's directory (it begins with "/" or has a
  // ".." name). Comment lines (beginning with "#") are none of them.
  std::vector<int> malformed;
  // Those lines and the comments, as they stood (without their LF), in order.
  std::vector<std::string> unread;
};

// Reads the bytes of a list. A line may end with LF or CR LF; the last one needs neither.
ParsedChecksumList ParseChecksumList(const std::string& bytes);

// The line of one file: `hex` (64 lowercase hex digits), two spaces, `path` escaped as
// sha256sum escapes it, LF.
std::string ChecksumLine(const std::string& hex, const std::string& path);

// The list's path of a file `name` in directory `relativeDir` of a tree, given as the
// copy run gives it (each name followed by "\", "" for the tree's top): "SUB\DIR\" and
// "a.txt" give "SUB/DIR/a.txt".
std::string ChecksumPathOf(const std::string& relativeDir, const std::string& name);

// The list of one directory as a run keeps it: the entries read from the list that was
// there, changed by what the run did, one entry per path.
class ChecksumList {
 public:
  ChecksumList() = default;
  // Starts from a list read: its entries (a path listed twice keeps its last line) and
  // the lines that name no file, which are kept as they stood.
  explicit ChecksumList(const ParsedChecksumList& read);

  // A file was written (or replaced) with these bytes: its entry is this digest.
  void Record(const std::string& path, const host::Sha256Digest& digest);
  // The file of `from` was renamed to `to` (kept as its backup, which may replace an
  // older backup of that name): `to` takes the entry of `from`, or has none when `from`
  // had none; `from` has none until its new copy is recorded.
  void Rename(const std::string& from, const std::string& to);
  // The file of `path` was replaced by bytes that no digest stands for (yet): it has no
  // entry until its copy is recorded.
  void Forget(const std::string& path);
  // The digest recorded for a path; "" when it has none.
  std::string HexOf(const std::string& path) const;

  size_t size() const { return entries_.size(); }
  // The list's bytes: one line per entry, sorted by path, then the lines that named no
  // file in the list read, in their order.
  std::string Bytes() const;
  // The length of Bytes() once `path` has an entry (as it is where it has one already).
  uint64_t ByteCountWith(const std::string& path) const;

 private:
  void Put(const std::string& path, const std::string& hex);
  void Erase(std::map<std::string, std::string>::iterator entry);

  std::map<std::string, std::string> entries_;  // path -> hex
  std::vector<std::string> unread_;
  uint64_t byteCount_ = 0;  // the length of Bytes()
};

// Reads the list of host directory `dir` into *bytes. Returns 0 or an errno value:
// ENOENT when there is none, or when the name is no regular file. Never blocks on a FIFO
// put in its place.
int ReadChecksumList(host::FileSystem& fs, const std::string& dir, std::string* bytes);

// Puts `bytes` in place as the list of host directory `dir`, whole or not at all: the new
// list is written as an unnamed file (a hidden one where it replaces the list there, or
// where the file system has no unnamed files), flushed to the device, given the
// modification time `nowSeconds`, and then named, replacing the old list in one rename.
// After a failure, or a kill at any moment, the directory holds the old list or the new
// one. `held`, when given, is `dir` as the run holds it: the list is named relative to it,
// and only while the path still leads there (ENODEV otherwise, StagedFile::Commit). With
// `room` (a fixed-size volume's bytes left) a list larger than that fails with ENOSPC.
// Returns 0 or an errno value.
int WriteChecksumList(host::FileSystem& fs, const std::string& dir, const std::string& bytes,
                      int64_t nowSeconds,
                      std::shared_ptr<const host::HeldDirectory> held = nullptr,
                      std::optional<uint64_t> room = std::nullopt);

}  // namespace merlox

#endif  // MERLOX_DOS_CHECKSUM_LIST_H_
