/*
 * Adds up the space taken by a directory tree, caching each directory's own byte count and
 * subdirectories under its path. UsedBytes walks the tree and lists a directory again only when
 * its stamp no longer holds; Note adjusts a cached count between walks.
 */
#include "host/volume_usage.h"

#include "host/dos_path.h"

namespace merlox::host {

// 0 stays 0, 1 becomes 512, 512 stays and 513 becomes 1024.
uint64_t RoundUp512(uint64_t size) { return (size + 511) / 512 * 512; }

void VolumeUsage::Note(const std::string& dir, int64_t deltaBytes) {
  auto known = usage_.find(dir);
  if (known == usage_.end()) return;
  DirUsage& usage = known->second;
  FileStat st;
  // A count that would fall below zero cannot be right and would wrap, so the record is dropped
  // and the next walk reads the directory again.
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
      fresh.stamp = DirStamp::Taken(dirStat);
      std::vector<DirEntry> entries;
      // An unreadable directory adds nothing, nor do its subdirectories; an older record stays but
      // is not counted.
      if (fs_->ReadDir(dir, &entries) != 0) continue;
      for (const DirEntry& entry : entries) {
        std::string path = JoinHostPath(dir, entry.name);
        if (entry.type == DirEntry::Type::kDirectory) {
          fresh.subdirs.push_back(path);
          continue;
        }
        // Following links could also lead the walk round in a circle.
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

}  // namespace merlox::host
