#ifndef MERLOX_HOST_DRIVES_H_
#define MERLOX_HOST_DRIVES_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/ascii.h"
#include "host/dos_code.h"
#include "host/file_system.h"

namespace merlox::host {

// One drive letter's host directory, and its capacity when it is a fixed-size volume.
struct DriveSetting {
  std::string root;                 // host directory, without a trailing "/" (but "/" itself)
  std::optional<uint64_t> capacity; // bytes; set for a fixed-size volume
};

// Reads the drive map from the environment: MERLOX_DRIVE_A ... MERLOX_DRIVE_Z name the
// host directories, MERLOX_DRIVE_x_SIZE (a number of bytes, or with K, M, G, 1024-based)
// makes a drive a fixed-size volume. Drive C is "/" unless it is set. A size that cannot
// be read is ignored.
std::map<char, DriveSetting> DriveSettingsFromEnvironment();

// Parses a capacity text such as "1440K"; nullopt when it is not one.
std::optional<uint64_t> ParseCapacity(const std::string& text);

// The drive map: drive letters over host directories, current drive and directories, the
// resolution of DOS paths one component at a time (exact case first, then the first entry
// that equals the component without regard to ASCII case), the per-run listing cache, and
// the space figures of fixed-size volumes.
class Drives {
 public:
  // `workingDir` is the process's working directory as a host path.
  Drives(FileSystem* fs, std::map<char, DriveSetting> drives, const std::string& workingDir);

  FileSystem& fs() { return *fs_; }

  bool IsMapped(char letter) const;
  // The current drive's letter: the drive whose directory is the longest prefix of the
  // working directory; C when none is.
  char CurrentDrive() const { return currentDrive_; }
  // "\" followed by the drive's current directory, "\" for its root. REQUIRES: mapped.
  std::string CurrentDir(char letter) const;
  const DriveSetting* Setting(char letter) const;

  // A DOS path taken apart: its drive, the host directory of its directory part (which
  // exists), and its final component as given (empty when the path ends in "\" or ":").
  struct Location {
    char drive = 0;
    std::string dir;
    std::string name;
    // dir + "/" + name
    std::string HostPath(const std::string& entry) const;
  };

  // Resolves everything but the final component. Failures: condition 19 for an empty
  // path, a NUL byte, a host form longer than PATH_MAX or a component longer than
  // NAME_MAX; 15 for a drive that is not mapped; 3 when a directory of the path is
  // missing (or is not a directory); device 2 when the drive's own directory is missing.
  DosCode ResolveParent(const std::string& dosPath, Location* out);

  // Finds `name` in host directory `dir`: the exact name when it exists (one stat),
  // otherwise the first listed entry equal to it without regard to ASCII case.
  // Returns no failure and sets *hostName when found; condition 2 when there is none.
  // With `stat`, also gives the entry's FileStat (failures of that stat as for the name).
  DosCode FindEntry(const std::string& dir, const std::string& name, std::string* hostName,
                    FileStat* stat = nullptr);

  // Resolves a DOS path to an existing entry's host path (condition 2 when the final
  // component is missing, and the failures of ResolveParent).
  DosCode ResolveExisting(const std::string& dosPath, std::string* hostPath);

  // The listing of a host directory, from the cache when the directory has not changed
  // since it was read. Entries whose names contain "\" are left out. The pointer stays
  // valid until the next call into this object.
  DosCode List(const std::string& dir, const std::vector<DirEntry>** entries);

  // Keep the cache current after the program's own creations, renames and deletions.
  void NoteCreated(const std::string& dir, const std::string& name);
  void NoteRemoved(const std::string& dir, const std::string& name);
  // Keeps the measured use of a fixed-size volume current after the program's own change
  // of `deltaBytes` (already rounded up to 512 per file) in host directory `dir`, so that
  // measuring it again for the next file costs a stat per directory.
  void NoteSpace(const std::string& dir, int64_t deltaBytes);

  // Total and free bytes of what a drive text names: its first character is the drive
  // letter (empty text: the current drive). A fixed-size volume reports its capacity and
  // the capacity less its regular files, each rounded up to 512 bytes; any other drive
  // the file system of the deepest existing directory of the text.
  DosCode Space(const std::string& driveText, uint64_t* total, uint64_t* free);

  // For a write into host directory `dir`: the bytes its fixed-size volume can still
  // take, measured now; nullopt when the directory is on no fixed-size volume.
  std::optional<uint64_t> WriteRoom(const std::string& dir);

  // A host path as a DOS path under the drive map ("C:\USR\BIN\X" keeps the host bytes:
  // "C:\usr\bin\x"); empty when no drive holds it or a name on the way holds a "\".
  std::string DosPathOf(const std::string& hostPath) const;

 private:
  struct CachedDir {
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    // Read while the directory's time stamp was still the current time: an entry made
    // later in the same clock step leaves the stamp as it was, so the listing is read
    // again on its next use.
    bool racy = false;
    std::vector<DirEntry> entries;
    std::unordered_map<std::string, std::vector<std::string>> byFoldedName;
  };
  struct Parsed;
  DosCode Parse(const std::string& dosPath, Parsed* out) const;
  DosCode WalkTo(char drive, const std::vector<std::string>& parts, std::string* hostDir);
  CachedDir* Cached(const std::string& dir, DosCode* status);
  std::string DeepestExisting(char drive, const std::vector<std::string>& parts);
  void Restamp(const std::string& dir, CachedDir* cached);
  // The drive whose directory holds a host path (longest prefix), or 0.
  char DriveOf(const std::string& hostPath) const;
  uint64_t UsedBytes(const std::string& root);

  FileSystem* fs_;
  std::map<char, DriveSetting> drives_;
  char currentDrive_ = 'C';
  std::string currentDir_;  // of the current drive, in DOS form ("\" or "\A\B")
  std::unordered_map<std::string, CachedDir> cache_;
  // Directories resolved before, by drive letter and the components as given; an entry
  // is used only while its host directory still exists.
  std::unordered_map<std::string, std::string> resolvedDirs_;
  // What the regular files directly in a directory of a fixed-size volume take, as of the
  // directory's time stamp.
  struct DirUsage {
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;
    uint64_t inode = 0;
    bool racy = false;  // stamped too recently to be trusted
    uint64_t bytes = 0;
    std::vector<std::string> subdirs;
  };
  std::unordered_map<std::string, DirUsage> usage_;
};

// The space a file of `size` bytes takes on a fixed-size volume: whole 512-byte units.
uint64_t RoundUp512(uint64_t size);

// The host path of the running program's own file (/proc/self/exe); "" when the host
// cannot tell.
std::string ExecutablePath();

}  // namespace merlox::host

#endif  // MERLOX_HOST_DRIVES_H_
