/*
 * Keeps a running figure of a disk's free space, so that not every file needs a measurement, and
 * works out the buffer size and disk count. NoteMeasured sets the figure and NoteSpaceTaken
 * adjusts it after a copy; MeasureAgainFor and FitsAhead decide from it, and neither relies on it
 * before a first measurement.
 */
#include "engine/disk_space.h"

#include <algorithm>

#include "dos/disk_queries.h"

namespace merlox {

bool MeasureAgainFor(const DiskFigures& disk, uint64_t size) {
  if (disk.measuredPerFile || !disk.measured) return true;
  const uint64_t near = size + kMeasureSlack + disk.takenSince / 64;
  return near > disk.freeSpace;
}

bool FitsAhead(const DiskFigures& disk, uint64_t size, uint64_t bytesInFlight, int staging) {
  if (disk.measuredPerFile || !disk.measured) return false;
  const uint64_t blocks = (size + kAheadBlock - 1) / kAheadBlock * kAheadBlock;
  // bytesInFlight sums unrounded sizes; rounding adds less than a block to each, so one block per
  // staged copy covers it: 60 + 180 + 3 * 4 = 252 KiB.
  return blocks + bytesInFlight + kAheadBlock * static_cast<uint64_t>(std::max(staging, 0)) <=
         disk.freeSpace;
}

void NoteMeasured(DiskFigures& disk, uint64_t free) {
  disk.freeSpace = free;
  disk.measured = true;
  disk.takenSince = 0;
}

void NoteSpaceTaken(DiskFigures& disk, int64_t spaceTaken) {
  if (disk.freeSpace == kSpaceUntold) return;
  if (spaceTaken >= 0) {
    const uint64_t taken = static_cast<uint64_t>(spaceTaken);
    // Stops at 0, as the unsigned difference would wrap to a huge free space.
    disk.freeSpace = taken >= disk.freeSpace ? 0 : disk.freeSpace - taken;
    disk.takenSince += taken;
  } else {
    // takenSince stays, so space given back never narrows the margin for measuring again.
    disk.freeSpace += static_cast<uint64_t>(-spaceTaken);
  }
}

int BufferSize(int64_t freeMemory) {
  if (freeMemory > 12288) return kFullBufferSize;
  if (freeMemory > 4096) return 4096;
  // Below 613 bytes the rule's quotient is 0 or negative: no buffer at all.
  if (freeMemory < 612) return 0;
  // For example, 2000 leaves 1388, which holds two whole 512s: 1024.
  return static_cast<int>((freeMemory - 612) / 512 * 512);
}

int64_t EstimateDisks(uint64_t totalBytes, uint64_t diskCapacity, bool floppy) {
  if (floppy && diskCapacity > 0 && totalBytes > diskCapacity) {
    // Every started volume is one more disk to have ready.
    return static_cast<int64_t>(totalBytes / diskCapacity +
                                (totalBytes % diskCapacity != 0 ? 1 : 0));
  }
  return 1;
}

bool IsFloppyDestination(const std::string& destinationPath) {
  return !destinationPath.empty() && (destinationPath[0] == 'A' || destinationPath[0] == 'B');
}

}  // namespace merlox
