/*
 * Works out how much room a volume of fixed capacity has left, by one of two measures. CountOf
 * asks the file system once per disk: if it tells no size, a single walk starts a running total,
 * which NoteFile and NoteDirectoryMade then adjust. Otherwise UsedBytes adds up cached sums per
 * directory, and NoteFile hands its change to Note, which corrects that cache. A running total
 * exists only once Free has asked about the drive.
 */
#include "host/volume_usage.h"

#include "host/dos_path.h"

namespace merlox::host {

uint64_t RoundUp512(uint64_t size) { return RoundUpTo(size, 512); }

// Adding unit - 1 carries a remainder into the next unit: 2,049 in units of 2,048 gives 4,096 /
// 2,048 * 2,048 = 4,096, while 2,048 stays as it is.
uint64_t RoundUpTo(uint64_t size, uint64_t unit) { return (size + unit - 1) / unit * unit; }

uint64_t WalkAllocation(FileSystem* fs, const std::string& root, uint64_t cluster) {
  uint64_t used = 0;
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    const std::string dir = pending.back();
    pending.pop_back();
    std::vector<DirEntry> entries;
    // The directory's own cluster was added when its parent was read, so an unreadable one still
    // counts that much.
    if (fs->ReadDir(dir, &entries) != 0) continue;
    for (const DirEntry& entry : entries) {
      if (entry.type == DirEntry::Type::kLink) continue;
      const std::string path = JoinHostPath(dir, entry.name);
      FileStat st;
      if (fs->Stat(path, &st) != 0) continue;
      if (st.type == FileStat::Type::kRegular) used += RoundUpTo(st.size, cluster);
      if (st.type != FileStat::Type::kDirectory) continue;
      // A FAT directory takes a cluster at least; through fusefat its size reads 0, so
      // one is what can be counted.
      used += cluster;
      pending.push_back(path);
    }
  }
  return used;
}

uint64_t VolumeUsage::Free(char drive, const std::string& root, uint64_t capacity,
                           const FileStat& rootStat) {
  const DiskCount& disk = CountOf(drive, root, rootStat);
  const uint64_t used = disk.counted ? disk.used : UsedBytes(root);
  const uint64_t free = used >= capacity ? 0 : capacity - used;
  // With a capacity of 100,000, 18,432 used and clusters of 2,048, 81,568 bytes are left, of which
  // 79,872 (39 clusters) are reported.
  return disk.counted ? free - free % disk.cluster : free;
}

VolumeUsage::DiskCount& VolumeUsage::CountOf(char drive, const std::string& root,
                                             const FileStat& rootStat) {
  auto known = disks_.find(drive);
  if (known != disks_.end() && known->second.device == rootStat.device) return known->second;
  DiskCount disk;
  disk.device = rootStat.device;
  uint64_t total = 0;
  uint64_t free = 0;
  disk.counted = fs_->Space(root, &total, &free) == 0 && total == kUntoldSpace;
  if (disk.counted) {
    // A medium that tells no size tells its cluster as the block of its files (fusefat);
    // a figure that is no power of two from 512 bytes to 1 MiB is no cluster.
    const uint64_t block = rootStat.blockSize;
    if (block >= 512 && block <= (1u << 20) && (block & (block - 1)) == 0) disk.cluster = block;
    disk.used = WalkAllocation(fs_, root, disk.cluster);
  }
  return disks_.insert_or_assign(drive, disk).first->second;
}

void VolumeUsage::NoteFile(char drive, const std::string& dir, uint64_t addedBytes,
                           uint64_t removedBytes) {
  auto count = disks_.find(drive);
  if (count == disks_.end() || !count->second.counted) {
    // Each size is rounded before the subtraction: 3,000 bytes replacing 1 byte change the sum by
    // 3,072 - 512 = 2,560.
    Note(dir, static_cast<int64_t>(RoundUp512(addedBytes)) -
                  static_cast<int64_t>(RoundUp512(removedBytes)));
    return;
  }
  DiskCount& disk = count->second;
  const uint64_t removed = RoundUpTo(removedBytes, disk.cluster);
  // The removed file comes off first and the result stops at 0, since an unsigned total would wrap
  // if more went than was counted.
  disk.used = (disk.used > removed ? disk.used - removed : 0) + RoundUpTo(addedBytes, disk.cluster);
}

void VolumeUsage::NoteDirectoryMade(char drive) {
  auto count = disks_.find(drive);
  if (count != disks_.end() && count->second.counted) count->second.used += count->second.cluster;
}

void VolumeUsage::Note(const std::string& dir, int64_t deltaBytes) {
  auto known = usage_.find(dir);
  if (known == usage_.end()) return;
  DirUsage& usage = known->second;
  FileStat st;
  // A sum that would fall below zero no longer matches the directory, so the entry is dropped and
  // UsedBytes reads the directory again.
  if (fs_->Stat(dir, &st) != 0 ||
      (deltaBytes < 0 && usage.bytes < static_cast<uint64_t>(-deltaBytes))) {
    usage_.erase(known);
    return;
  }
  usage.bytes = static_cast<uint64_t>(static_cast<int64_t>(usage.bytes) + deltaBytes);
  usage.stamp.Renew(st);
}

uint64_t VolumeUsage::UsedBytes(const std::string& root) {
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
    if (known == usage_.end() || !known->second.stamp.Holds(dirStat)) {
      DirUsage fresh;
      // The stamp comes from the status read before the listing, so a change made during the
      // listing is not hidden behind a newer stamp.
      fresh.stamp = DirStamp::Taken(dirStat);
      std::vector<DirEntry> entries;
      if (fs_->ReadDir(dir, &entries) != 0) continue;
      for (const DirEntry& entry : entries) {
        std::string path = JoinHostPath(dir, entry.name);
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
    // Subdirectories are visited even when this directory's entry was still good, because each one
    // is checked against its own stamp.
    pending.insert(pending.end(), known->second.subdirs.begin(), known->second.subdirs.end());
  }
  return used;
}

}  // namespace merlox::host
