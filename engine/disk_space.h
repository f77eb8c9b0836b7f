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
  // A drive onto which copies never go ahead of their turn (a floppy or a fixed-size
  // volume): its free space is measured for every file.
  bool measuredPerFile = false;
  uint64_t capacity = 0;       // measured at the set-up
  // The free space before the file at hand is written: measured, or the last measurement
  // less what the files since took (`takenSince`), as a run one file at a time finds it.
  uint64_t freeSpace = 0;
  bool measured = false;       // freeSpace was measured on this disk
  uint64_t takenSince = 0;     // what the files copied since the measurement took
  int64_t estimatedDisks = 1;  // "Total Disks"
  int64_t diskNumber = 1;      // "Disk No"
  uint64_t bytesUsed = 0;      // "Bytes Used": what the run's files take of the disks
};

// How near the kept free space may get to a file's size before it is measured again: a
// measurement's worth (kMeasureSlack), and a sixty-fourth of what was taken since (what a
// file system spends on its own records beside the files' blocks).
constexpr uint64_t kMeasureSlack = 1u << 20;
// Whether the free space is measured again for a file of `size` bytes: on a drive measured
// for every file, when nothing was measured on this disk yet, and when what is kept of the
// last measurement gets near the size.
bool MeasureAgainFor(const DiskFigures& disk, uint64_t size);
// The block in which a file in flight is counted ahead of its turn: what the common file
// systems allocate a file in (its size rounded up), so that the copies in flight never
// take the room of the file at hand.
constexpr uint64_t kAheadBlock = 4096;
// Whether a copy of `size` bytes may be made ahead of its turn while `staging` copies of
// `bytesInFlight` bytes (their sizes) are in flight: they must all fit the free space kept
// for the file at hand, each in whole blocks.
bool FitsAhead(const DiskFigures& disk, uint64_t size, uint64_t bytesInFlight, int staging);
// A measurement of the free space: `free` bytes, nothing taken since.
void NoteMeasured(DiskFigures& disk, uint64_t free);
// A copy took `spaceTaken` bytes of the medium (less than 0: it gave some back, replacing
// a larger file). A figure the medium does not tell (kSpaceUntold) stays as it is.
void NoteSpaceTaken(DiskFigures& disk, int64_t spaceTaken);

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
