#ifndef MERLOX_HOST_VOLUME_USAGE_H_
#define MERLOX_HOST_VOLUME_USAGE_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/dir_stamp.h"
#include "host/file_system.h"

namespace merlox::host {

// The space a file of `size` bytes takes on a fixed-size volume: whole 512-byte units.
uint64_t RoundUp512(uint64_t size);

// What the regular files under a fixed-size volume's directory take, each rounded up to
// 512 bytes. Each directory's own files are added up again only when its stamp moved,
// so measuring a large volume for every copied file costs a stat per directory, not one
// per file.
class VolumeUsage {
 public:
  explicit VolumeUsage(FileSystem* fs) : fs_(fs) {}

  // The bytes taken under host directory `root`, measured now. Entries that cannot be
  // read count nothing; links are counted where their targets lie.
  uint64_t UsedBytes(const std::string& root);

  // Keeps the measure of host directory `dir` current after the program's own change of
  // `deltaBytes` (already rounded up to 512 per file) in it. A directory not measured
  // yet, or gone, is measured afresh next time.
  void Note(const std::string& dir, int64_t deltaBytes);

 private:
  struct DirUsage {
    DirStamp stamp;
    uint64_t bytes = 0;
    std::vector<std::string> subdirs;
  };

  FileSystem* fs_;
  std::unordered_map<std::string, DirUsage> usage_;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_VOLUME_USAGE_H_
