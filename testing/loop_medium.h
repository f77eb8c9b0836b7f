#ifndef MERLOX_TESTING_LOOP_MEDIUM_H_
#define MERLOX_TESTING_LOOP_MEDIUM_H_

#include <memory>
#include <string>

#include "testing/temp_dir.h"

namespace merlox::testing {

// An ext4 file system in an image file on a loop device, mounted for the test's life: a
// medium that is written through the page cache as a stick is. Needs root (mounted() is
// false otherwise). The image lies in `imageDir`, a fresh directory when it is empty.
class LoopMedium {
 public:
  explicit LoopMedium(const std::string& size, const std::string& imageDir = "");
  ~LoopMedium();
  LoopMedium(const LoopMedium&) = delete;
  LoopMedium& operator=(const LoopMedium&) = delete;

  // What the medium holds when it is pulled now: its image as the backing file has it at
  // this moment, copied, and mounted as when it is plugged in again (the journal
  // replayed). Null when that fails.
  std::unique_ptr<LoopMedium> PulledNow() const;

  bool mounted() const { return mounted_; }
  // The mount point.
  const std::string& path() const { return mount_.path(); }

 private:
  LoopMedium() = default;
  // Attaches `image_` to a loop device and mounts it.
  bool Attach();

  TempDir images_;
  TempDir mount_;
  std::string image_;
  std::string device_;
  bool mounted_ = false;
};

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_LOOP_MEDIUM_H_
