#ifndef MERLOX_TESTING_FUSE_MEDIUM_H_
#define MERLOX_TESTING_FUSE_MEDIUM_H_

#include <cstdint>
#include <string>

#include "testing/merlox_run.h"
#include "testing/temp_dir.h"

namespace merlox::testing {

// A stick as users plug it in, for the test's life: a FAT32 image mounted through fusefat,
// or an exFAT image through exfat-fuse (over a loop device of its own). The image is sparse,
// so a large one costs only what is written to it. Needs root and the two FUSE drivers;
// mounted() is false otherwise, and the test says so and skips.
// fusefat tells no size of a FAT32 stick of 512-byte clusters (every small one); kFat16 is
// a stick of 4 KiB clusters, whose size it tells.
class FuseMedium {
 public:
  enum class Kind { kFat32, kExfat, kFat16 };
  FuseMedium(Kind kind, uint64_t bytes);
  ~FuseMedium();
  FuseMedium(const FuseMedium&) = delete;
  FuseMedium& operator=(const FuseMedium&) = delete;

  // Whether the stick could be made and mounted (at its own mount point, at first).
  bool mounted() const { return mounted_; }
  // Why it is not mounted ("" when it is).
  const std::string& why() const { return why_; }
  // Its own mount point.
  std::string path() const { return dir_.Path("mnt"); }
  std::string Path(const std::string& relative) const { return path() + "/" + relative; }

  // The stick pulled: its driver unmounts it (and has written everything out); true once
  // the mount is gone.
  bool Unmount();
  // The stick plugged in at directory `at` (another stick's mount point, for a user who
  // swaps sticks); true once it is mounted there. REQUIRES: mounted() and unmounted now.
  bool MountAt(const std::string& at);
  // Pulled and plugged in again at its own mount point: what it shows then is what its
  // image holds.
  bool Remount() { return Unmount() && MountAt(path()); }

 private:
  // What the driver mounts: the image of a FAT32 stick, the loop device of an exFAT one.
  std::string Source() const;

  TempDir dir_;
  Kind kind_;
  std::string loop_;  // the loop device of an exFAT image
  bool mounted_ = false;
  std::string mountedAt_;  // where it is mounted now; empty when it is not
  std::string why_;
};

const char* KindName(FuseMedium::Kind kind);

// A run that spans two sticks, `full` mounted at drive A and `fresh` unmounted: waits for
// the disk-change box of `run`, swaps the sticks at `full`'s mount point (as a user does
// while the box waits), answers the box and waits for `mark` (what the run's `after`
// prints once it ended). False at the first step that fails.
bool SwapSticksAtTheBox(MerloxRun& run, FuseMedium& full, FuseMedium& fresh,
                        const std::string& mark);

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_FUSE_MEDIUM_H_
