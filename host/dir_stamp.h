#ifndef MERLOX_HOST_DIR_STAMP_H_
#define MERLOX_HOST_DIR_STAMP_H_

#include <cstdint>

#include "host/file_system.h"

namespace merlox::host {

// A directory's time stamp and identity, taken before its content is read, so that what
// was read (a listing, a sum of file sizes) can be kept while the directory shows the
// same stamp. File systems stamp directories in clock steps of up to 2 seconds (FAT,
// and the coarse clock of others): a stamp that was that recent when it was taken may
// still see a change that leaves it as it is, so it is not trusted.
class DirStamp {
 public:
  DirStamp() = default;
  // The stamp of a directory whose status is `st`, taken now.
  static DirStamp Taken(const FileStat& st);
  // True when a directory whose status is now `st` still holds what was read under
  // this stamp: a trusted stamp, the same time and the same directory.
  bool Holds(const FileStat& st) const;
  // Takes the stamp again after the program's own change, which is already in what was
  // read: what was read is as good as a fresh read, and trusted.
  void Renew(const FileStat& st);
  // True when the stamp was old enough to be trusted on its own when it was taken. A
  // renewed stamp is not: someone else's change in the same clock step as the program's
  // own would leave it as it is, so what was read serves to find names without regard to
  // case, and a name's absence is still asked of the directory.
  bool Settled() const { return settled_; }

 private:
  int64_t mtimeSec_ = 0;
  int64_t mtimeNsec_ = 0;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  bool trusted_ = false;
  bool settled_ = false;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_DIR_STAMP_H_
