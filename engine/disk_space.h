#ifndef MERLOX_ENGINE_DISK_SPACE_H_
#define MERLOX_ENGINE_DISK_SPACE_H_

#include <cstdint>
#include <string>

namespace merlox {

// The transfer buffer's largest size; the figure every run gets on a host, where memory
// is plentiful.
constexpr int kFullBufferSize = 12288;
// The free memory figure of a host: enough for the full buffer.
constexpr int64_t kPlentifulMemory = int64_t{1} << 30;

// The destination's figures as a copy run keeps them from its set-up on.
struct DiskFigures {
  bool floppy = false;         // a floppy-class drive, whose full disk is changed
  uint64_t capacity = 0;       // measured at the set-up
  uint64_t freeSpace = 0;      // measured for the file at hand
  bool freeMeasured = false;   // whether freeSpace has been measured on this run
  int64_t estimatedDisks = 1;  // "Total Disks"
  int64_t diskNumber = 1;      // "Disk No"
  uint64_t bytesUsed = 0;      // "Bytes Used": what the run's files take of the disks
};

// The transfer buffer's size for `freeMemory` bytes still free: 12,288 above 12,288;
// 4,096 above 4,096; otherwise (freeMemory - 612) rounded down to a multiple of 512, and
// 0 where that is below 512 (100 bytes or less included, where the rule would go
// negative). A buffer of 64 bytes or less makes every transfer fail with "Buffer too
// small".
int BufferSize(int64_t freeMemory);

// The "Total Disks" figure: the number of volumes of diskCapacity that totalBytes need
// (totalBytes / diskCapacity rounded up) for a floppy destination whose capacity the
// files exceed, otherwise 1. A capacity of 0 (the drive could not be measured) gives 1.
int64_t EstimateDisks(uint64_t totalBytes, uint64_t diskCapacity, bool floppy);

// True for a destination on a floppy-class drive: its first character is "A" or "B"
// (upper case only, as the resolved destination always is).
bool IsFloppyDestination(const std::string& destinationPath);

}  // namespace merlox

#endif  // MERLOX_ENGINE_DISK_SPACE_H_
