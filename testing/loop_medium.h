#ifndef MERLOX_TESTING_LOOP_MEDIUM_H_
#define MERLOX_TESTING_LOOP_MEDIUM_H_

#include <memory>
#include <string>

#include "testing/temp_dir.h"

namespace merlox::testing {

// An image file on a loop device with a file system on it, mounted for the test's life:
// a medium that is written through the page cache as a stick is. Needs root (mounted()
// is false otherwise) and, for the FUSE kinds and xfs, their packages (exfat-fuse,
// fusefat, xfsprogs). The image lies in `imageDir`, a fresh directory when it is empty.
// An xfs medium is 300 MiB, the least its tools make, whatever the size asked (the image
// is sparse).
class LoopMedium {
 public:
  enum class Kind { kExt4, kExfatFuse, kFatFuse, kXfs };
  explicit LoopMedium(const std::string& size, const std::string& imageDir = "",
                      Kind kind = Kind::kExt4);
  ~LoopMedium();
  LoopMedium(const LoopMedium&) = delete;
  LoopMedium& operator=(const LoopMedium&) = delete;

  // What the medium holds when it is pulled now: its image as the backing file has it at
  // this moment, copied, and mounted as when it is plugged in again (an ext4 journal
  // replayed). Null when that fails.
  std::unique_ptr<LoopMedium> PulledNow() const;

  // Pulls the medium as a machine that loses its power does (ext4 and xfs): the file
  // system stops at once, without writing its log (xfs_io -x -c shutdown), and every
  // later request of it fails. True when it stopped.
  bool ShutDown() const;
  // Mounts the medium again, as when it is plugged in again after a pull (its log
  // replayed): what the device holds. True when it is mounted.
  bool MountAgain();

  bool mounted() const { return mounted_; }
  // The mount point.
  const std::string& path() const { return mount_.path(); }
  // The image file that holds the medium: a test writes into it to change what the
  // medium holds under the mounted file system (a block that went bad).
  const std::string& image() const { return image_; }
  // Changes one byte of what the medium holds under its file system, as a block that
  // went bad does: the byte `offset` bytes into `held`, a run of bytes that the image
  // holds exactly once (the first block of a file's noise), becomes `value`, written to
  // the image and flushed. False when `held` is not found once.
  bool ChangeByte(const std::string& held, size_t offset, char value) const;

 private:
  explicit LoopMedium(Kind kind) : kind_(kind) {}
  // Attaches `image_` to a loop device and mounts it.
  bool Attach();

  Kind kind_ = Kind::kExt4;
  TempDir images_;
  TempDir mount_;
  std::string image_;
  std::string device_;
  bool mounted_ = false;
};

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_LOOP_MEDIUM_H_
