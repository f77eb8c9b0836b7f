#ifndef MERLOX_HOST_VOLUME_USAGE_H_
#define MERLOX_HOST_VOLUME_USAGE_H_

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/dir_stamp.h"
#include "host/file_system.h"

namespace merlox::host {

// The space a file of `size` bytes takes on a fixed-size volume: whole 512-byte units.
uint64_t RoundUp512(uint64_t size);
// `size` in whole units of `unit` bytes (0 stays 0). REQUIRES: unit > 0.
uint64_t RoundUpTo(uint64_t size, uint64_t unit);

// What the medium holds below host directory `root`, read in one walk, for a medium that
// tells no size: each regular file in whole clusters of `cluster` bytes, each directory
// below the root one cluster. Entries that cannot be read count
// nothing; links are not followed (what they name is counted where it lies).
// REQUIRES: cluster > 0.
uint64_t WalkAllocation(FileSystem* fs, const std::string& root, uint64_t cluster);

// What the fixed-size volumes of the drive map hold. Where the file system tells its size,
// the regular files under a volume's directory, each rounded up to 512 bytes: each
// directory's own files are added up again only when its stamp moved, so measuring a
// large volume for every copied file costs a stat per directory, not one per file. Where
// it tells none (fusefat), directory stamps do not move either: what a walk found on the
// disk when it began (WalkAllocation, in the medium's clusters) and what the program
// noted since.
class VolumeUsage {
 public:
  explicit VolumeUsage(FileSystem* fs) : fs_(fs) {}

  // The free bytes of drive `drive`, a volume of `capacity` bytes over host directory
  // `root`, whose status is `rootStat`. A disk that tells no size is measured when it is
  // first asked about, after BeginDisk, and when `root` is on another device than it was
  // (another medium); its free figure is in whole clusters, so a file fits exactly when
  // its clusters do.
  uint64_t Free(char drive, const std::string& root, uint64_t capacity, const FileStat& rootStat);

  // The bytes taken under host directory `root` as the files' sizes tell, measured now.
  // Entries that cannot be read count nothing; links are counted where their targets lie.
  uint64_t UsedBytes(const std::string& root);

  // Keeps the measure current after the program's own change in host directory `dir` of
  // drive `drive` (0 for none): a file of `addedBytes` came (0: none), one of
  // `removedBytes` went (0: none).
  void NoteFile(char drive, const std::string& dir, uint64_t addedBytes, uint64_t removedBytes);
  // The program made a directory on drive `drive`: a counted disk holds a cluster more.
  void NoteDirectoryMade(char drive);
  // A fresh disk is in drive `drive`: it is measured afresh when next asked about.
  void BeginDisk(char drive) { disks_.erase(drive); }

 private:
  struct DirUsage {
    DirStamp stamp;
    uint64_t bytes = 0;
    std::vector<std::string> subdirs;
  };
  // What a drive's disk held when it began.
  struct DiskCount {
    uint64_t device = 0;     // of the drive's directory when the disk began
    bool counted = false;    // its file system tells no size: the program counts
    uint64_t cluster = 512;  // the unit in which it counts
    uint64_t used = 0;       // counted: held at the start, and written since
  };

  // The count of drive `drive`, measured afresh where it is not known for this disk.
  DiskCount& CountOf(char drive, const std::string& root, const FileStat& rootStat);
  // Keeps the measure of host directory `dir` current after a change of `deltaBytes`
  // (rounded up to 512 per file) in it. A directory not measured yet, or gone, is
  // measured afresh next time.
  void Note(const std::string& dir, int64_t deltaBytes);

  FileSystem* fs_;
  std::unordered_map<std::string, DirUsage> usage_;
  std::map<char, DiskCount> disks_;  // by drive letter
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_VOLUME_USAGE_H_
