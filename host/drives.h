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
#include "host/drive_settings.h"
#include "host/file_system.h"
#include "host/held_directory.h"
#include "host/listing_cache.h"
#include "host/volume_usage.h"

namespace merlox::host {

// The drive map: drive letters over host directories, current drive and directories, the
// resolution of DOS paths one component at a time (exact case first, then the first entry
// that equals the component without regard to ASCII case), the per-run listing cache, and
// the space figures of fixed-size volumes.
class Drives {
 public:
  // `workingDir` is the process's working directory as a host path.
  // `workingDir` is the process's working directory as a host path. `workingDirError`,
  // when not 0, is why it cannot be found or read (it was removed after the program was
  // started in it): `workingDir` is then the path it had, where the host still tells it.
  Drives(FileSystem* fs, std::map<char, DriveSetting> drives, const std::string& workingDir,
         int workingDirError = 0);

  // One request of the program (a copy, a search, a deletion), or the requests made for
  // one file without a wait for the user between them: within it each directory's status
  // is read at most once, however many lookups in it the requests make, and so is each
  // exact name asked about. The program's own changes read them again. Scopes nest; what
  // they learnt is forgotten when the outermost ends, so nothing outlives the requests.
  class Scope {
   public:
    explicit Scope(Drives& drives) : drives_(drives) { ++drives_.scopes_; }
    ~Scope() { End(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    // Ends the scope before its owner goes; ending it again does nothing.
    void End() {
      if (!open_) return;
      open_ = false;
      if (--drives_.scopes_ == 0) {
        drives_.dirStats_.clear();
        drives_.ForgetEntries();
      }
    }

   private:
    Drives& drives_;
    bool open_ = true;
  };

  bool IsMapped(char letter) const;
  // The current drive's letter: the drive whose directory is the longest prefix of the
  // working directory; C when none is.
  char CurrentDrive() const { return currentDrive_; }
  // "\" followed by the drive's current directory, "\" for its root. REQUIRES: mapped.
  std::string CurrentDir(char letter) const;
  // Why the drive's current directory cannot be given: for the current drive when the
  // working directory cannot be found (path not found) or read; no failure otherwise. A
  // path that starts from such a directory is refused with the same failure.
  DosCode CurrentDirFailure(char letter) const;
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
  // As ResolveParent, but a directory resolved before is taken without asking whether it
  // still exists: for a question that a directory gone since answers with "no".
  DosCode ResolveParentAsKnown(const std::string& dosPath, Location* out);

  // Finds `name` in host directory `dir`: the exact name when it exists, otherwise the
  // first listed entry equal to it without regard to ASCII case. A cached listing whose
  // stamp holds answers without a request; otherwise the exact name costs one stat.
  // Returns no failure and sets *hostName when found; condition 2 when there is none.
  // With `stat`, also gives the entry's FileStat (failures of that stat as for the name).
  DosCode FindEntry(const std::string& dir, const std::string& name, std::string* hostName,
                    FileStat* stat = nullptr);

  // The status of host directory `dir` (links followed): within a scope it is read at most
  // once, so it tells how the directory stood when the scope's requests began.
  int DirectoryStatus(const std::string& dir, FileStat* st) { return StatDir(dir, st); }

  // The status of the entry at host path `path`, exactly as named: an errno value (0 when
  // found). Within a scope it is read at most once.
  int StatEntry(const std::string& path, FileStat* st);

  // Resolves a DOS path to an existing entry's host path (condition 2 when the final
  // component is missing, and the failures of ResolveParent).
  DosCode ResolveExisting(const std::string& dosPath, std::string* hostPath);

  // The listing of a host directory, from the cache when the directory has not changed
  // since it was read. Entries whose names contain "\" are in it, although no lookup
  // finds them. The pointer stays valid until the next call into this object.
  // `generation`, when given, is the listing's: it changes whenever the listing is read
  // again or changed.
  DosCode List(const std::string& dir, const std::vector<DirEntry>** entries,
               uint64_t* generation = nullptr);

  // Keep the cache current after the program's own creations, renames and deletions,
  // and after it replaced the file of a name that stays.
  void NoteCreated(const std::string& dir, const std::string& name);
  void NoteRemoved(const std::string& dir, const std::string& name);
  void NoteReplaced() { ForgetEntries(); }
  // Keeps the use of a fixed-size volume current after the program's own change in host
  // directory `dir`: a file of `addedBytes` came (0: none), one of `removedBytes` went
  // (0: none). Each is rounded as the volume counts its files, so that measuring it
  // again for the next file costs a stat per directory, or nothing where it is counted.
  void NoteSpace(const std::string& dir, uint64_t addedBytes, uint64_t removedBytes);
  // The program made a directory in host directory `dir`: a counted volume holds its
  // clusters from now on.
  void NoteDirectoryMade(const std::string& dir);
  // A fresh disk is in drive `letter` (the user changed or emptied the medium): what its
  // fixed-size volume holds is measured afresh at the next question.
  void BeginDisk(char letter) { usage_.BeginDisk(AsciiUpper(letter)); }

  // Total and free bytes of what a drive text names: its first character is the drive
  // letter (empty text: the current drive). A fixed-size volume reports its capacity and
  // the capacity less what it holds: its regular files, each rounded up to 512 bytes,
  // where its file system tells a size; where it tells none (fusefat), what a walk found
  // on it when its disk began (files and directories in whole clusters) and what the
  // program wrote there since, the free figure in whole clusters. Any other drive
  // reports the file system of the deepest existing directory of the text (both figures
  // kUntoldSpace where it tells no size).
  DosCode Space(const std::string& driveText, uint64_t* total, uint64_t* free);

  // For a write into host directory `dir`: the bytes its fixed-size volume can still
  // take, as Space gives its free figure; nullopt when the directory is on no
  // fixed-size volume.
  std::optional<uint64_t> WriteRoom(const std::string& dir);

  // The directories the run holds for the names it gives in them.
  HeldDirectories& held() { return held_; }

  // A host path as a DOS path under the drive map ("C:\USR\BIN\X" keeps the host bytes:
  // "C:\usr\bin\x"); empty when no drive holds it or a name on the way holds a "\".
  std::string DosPathOf(const std::string& hostPath) const;

 private:
  struct Parsed;
  DosCode Parse(const std::string& dosPath, Parsed* out) const;
  // A directory part of a DOS path ("C:\A\B\") as Parse took it apart, for the paths after
  // it that name the same directory: its drive, its key in resolvedDirs_, and the length
  // of its host form.
  struct RecentDirectory {
    std::string dosDir;
    char drive = 0;
    std::string key;
    size_t hostLength = 0;
  };
  static constexpr int kRecentDirectories = 2;
  void Remember(const std::string& dosDir, const Parsed& parsed);
  // The key of a directory in resolvedDirs_: the drive letter and "\" + each component.
  static std::string DirectoryKey(char drive, const std::vector<std::string>& parts);
  DosCode Resolve(const std::string& dosPath, Location* out, bool revalidate);
  // Resolves the directory of `parts` on `drive` into *hostDir. A walk that fails leaves
  // in *hostDir the deepest directory of the path that it reached, or the drive's own.
  DosCode WalkTo(char drive, const std::vector<std::string>& parts, std::string* hostDir,
                 bool revalidate = true);
  // The directory resolved before under `key` (drive letter and components), when it is
  // still a directory or `revalidate` is false.
  bool KnownDir(const std::string& key, bool revalidate, std::string* hostDir);
  // Where a walk starts: the deepest directory above `key` resolved before that still
  // exists, or the drive's own directory (whose failure it returns); *start is the first
  // component below it and *prefix that directory's key.
  DosCode WalkStart(char drive, const std::vector<std::string>& parts, const std::string& key,
                    std::string* dir, size_t* start, std::string* prefix);
  // Steps down from *dir through parts[start...], noting every directory it resolves.
  DosCode WalkDown(const std::vector<std::string>& parts, size_t start, std::string prefix,
                   std::string* dir);
  // Makes *entry, a directory of host directory `dir` found by its exact spelling, the
  // spelling `dir` lists for it: a file system that folds case finds any spelling, and
  // one may keep attributes per spelling (fusefat keeps a copy's time only through the
  // listed one). Every request of the program goes by the listed spelling.
  void TakeListedSpelling(const std::string& dir, std::string* entry);
  std::string DeepestExisting(char drive, const std::vector<std::string>& parts);
  // The drive whose directory holds a host path (longest prefix), or 0.
  char DriveOf(const std::string& hostPath) const;
  // The status of directory `dir`, read at most once within a scope.
  int StatDir(const std::string& dir, FileStat* st);
  // Forgets the exact names asked about; a map that holds none is left alone, as
  // clearing one touches every bucket it ever had.
  void ForgetEntries() {
    if (!entryStats_.empty()) entryStats_.clear();
  }

  // Reads the status of `dir` again after the program's own change in it; nullptr
  // when it cannot be read.
  const FileStat* Restat(const std::string& dir, FileStat* st);

  // The free bytes of fixed-size drive `drive`; false when its directory is missing.
  bool FreeOnVolume(char drive, uint64_t* free);

  FileSystem* fs_;
  std::map<char, DriveSetting> drives_;
  char currentDrive_ = 'C';
  std::string currentDir_;  // of the current drive, in DOS form ("\" or "\A\B")
  DosCode currentDirFailure_;
  ListingCache listings_;
  HeldDirectories held_;
  VolumeUsage usage_;
  // Directories resolved before, by drive letter and the components as given; an entry
  // is used only while its host directory still exists.
  std::unordered_map<std::string, std::string> resolvedDirs_;
  // The directory parts of the last paths resolved (a run's source and destination).
  RecentDirectory recent_[kRecentDirectories];
  int nextRecent_ = 0;
  int scopes_ = 0;
  std::unordered_map<std::string, FileStat> dirStats_;  // read within the open scope
  // The exact names asked about within the open scope: the stat's errno and result.
  struct EntryStat {
    int err = 0;
    FileStat st;
  };
  std::unordered_map<std::string, EntryStat> entryStats_;
};

// The host path of the running program's own file (/proc/self/exe); "" when the host
// cannot tell.
std::string ExecutablePath();

}  // namespace merlox::host

#endif  // MERLOX_HOST_DRIVES_H_
