#ifndef MERLOX_DOS_DISK_QUERIES_H_
#define MERLOX_DOS_DISK_QUERIES_H_

#include <cstdint>
#include <string>

#include "dos/dos.h"

namespace merlox {

// The figure DiskFree and DiskTotal give for a drive without a fixed size whose file
// system tells no size (fusefat): larger than any file, and no figure to show.
constexpr uint64_t kSpaceUntold = host::kUntoldSpace;

// Free bytes of the drive named by the text's first character ("" for the current
// drive), measured on the file system of the deepest existing directory of the text
// (kSpaceUntold where it tells none); 0 with error 77 for an unmapped drive, 71 when its
// directory is missing.
uint64_t DiskFree(Dos& dos, const std::string& drive);
// Total bytes, likewise.
uint64_t DiskTotal(Dos& dos, const std::string& drive);
// Whether the drive named by the text's first character is a fixed-size volume (a size
// was given for it). Leaves the error state alone.
bool FixedSizeDrive(Dos& dos, const std::string& drive);
// A fresh disk is in the drive named by the text's first character: what its fixed-size
// volume holds is measured afresh at the next DiskFree, not kept from the disk before.
void BeginDisk(Dos& dos, const std::string& drive);
// The medium a destination directory is on, for the disk-change rules.
struct Medium {
  // The device of the directory (or, where it is missing, of the drive's own directory);
  // 0 when neither can be read.
  uint64_t device = 0;
  // Whether that device is not the one of the directory that holds the drive's own
  // directory: a medium is mounted there (or below it). A mount point whose medium was
  // pulled is on the device of the directory above it.
  bool own = false;
};
// The medium of DOS directory path `dosDir` (its first character the drive letter) as it
// is now, read afresh. Leaves the error state alone.
Medium MediumOf(Dos& dos, const std::string& dosDir);

// The host directory that DOS directory path `dosDir` names (a final "\" may be left
// out); false when it cannot be reached. The error state is not touched.
bool HostDirectoryOf(Dos& dos, std::string dosDir, std::string* hostDir);

// The current drive's letter as a character code (67 for C); clears the error.
int CurrentDrive(Dos& dos);

}  // namespace merlox

#endif  // MERLOX_DOS_DISK_QUERIES_H_
