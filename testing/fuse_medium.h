#ifndef MERLOX_TESTING_FUSE_MEDIUM_H_
#define MERLOX_TESTING_FUSE_MEDIUM_H_

#include <cstdint>
#include <string>

#include "testing/temp_dir.h"

namespace merlox::testing {

// A stick as users plug it in, for the test's life: a FAT32 image mounted through fusefat,
// or an exFAT image through exfat-fuse (over a loop device of its own). The image is sparse,
// so a large one costs only what is written to it. Needs root and the two FUSE drivers;
// mounted() is false otherwise, and the test says so and skips.
class FuseMedium {
 public:
  enum class Kind { kFat32, kExfat };
  FuseMedium(Kind kind, uint64_t bytes);
  ~FuseMedium();
  FuseMedium(const FuseMedium&) = delete;
  FuseMedium& operator=(const FuseMedium&) = delete;

  bool mounted() const { return mounted_; }
  // Why it is not mounted ("" when it is).
  const std::string& why() const { return why_; }
  // The mount point.
  std::string path() const { return dir_.Path("mnt"); }
  std::string Path(const std::string& relative) const { return path() + "/" + relative; }

 private:
  TempDir dir_;
  std::string loop_;  // the loop device of an exFAT image
  bool mounted_ = false;
  std::string why_;
};

const char* KindName(FuseMedium::Kind kind);

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_FUSE_MEDIUM_H_
