/*
 * Builds a small disk out of an image file by running the system's tools through the shell. The
 * constructor makes the image and its file system, then Attach ties it to a loop device and mounts
 * that; mounted_ becomes true only when the whole chain worked. PulledNow sends a copy of the
 * image through the same Attach, while MountAgain keeps the device and renews only the mount. The
 * destructor undoes the steps in reverse.
 */
#include "testing/loop_medium.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "testing/tmux_session.h"

namespace merlox::testing {
namespace {

struct KindCommands {
  LoopMedium::Kind kind;
  const char* make;   // makes the file system in the image named after it
  const char* mount;  // mounts the device named after it at the directory after that
  // Lazy in each kind, so a file still open does not keep the mount point busy when the test ends.
  const char* unmount;
};
const KindCommands kKinds[] = {
    {LoopMedium::Kind::kExt4, "mkfs.ext4 -q -F", "mount -t ext4", "umount -l"},
    {LoopMedium::Kind::kExfatFuse, "mkfs.exfat", "mount.exfat-fuse", "umount -l"},
    {LoopMedium::Kind::kFatFuse, "mkfs.vfat", "fusefat -o rw+", "fusermount -u -z"},
    {LoopMedium::Kind::kXfs, "mkfs.xfs -q -f", "mount -t xfs", "umount -l"},
};

// The least size mkfs.xfs makes a file system of.
constexpr const char* kLeastXfsSize = "300M";

const KindCommands& CommandsOf(LoopMedium::Kind kind) {
  for (const KindCommands& k : kKinds) {
    if (k.kind == kind) return k;
  }
  return kKinds[0];
}

}  // namespace

LoopMedium::LoopMedium(const std::string& size, const std::string& imageDir, Kind kind)
    : kind_(kind) {
  if (!IsRoot()) return;
  image_ = (imageDir.empty() ? images_.path() : imageDir) + "/medium.img";
  const std::string made = kind == Kind::kXfs ? kLeastXfsSize : size;
  if (Shell("truncate -s " + made + " " + ShellQuote(image_) + " && " +
            CommandsOf(kind_).make + " " + ShellQuote(image_) + " >/dev/null 2>&1") != 0) {
    return;
  }
  mounted_ = Attach();
}

bool LoopMedium::Attach() {
  // losetup takes a free device and attaches it in one step, whatever other suites do.
  device_ = ShellOutput("losetup -f --show " + ShellQuote(image_));
  while (!device_.empty() && device_.back() == '\n') device_.pop_back();
  if (device_.empty()) return false;
  return Shell(std::string(CommandsOf(kind_).mount) + " " + ShellQuote(device_) + " " +
               ShellQuote(mount_.path()) + " >/dev/null 2>&1") == 0;
}

LoopMedium::~LoopMedium() {
  if (mounted_) {
    Shell(std::string(CommandsOf(kind_).unmount) + " " + ShellQuote(mount_.path()) +
          " >/dev/null 2>&1");
  }
  // Checked apart from mounted_, because a mount that failed still leaves its device attached.
  if (!device_.empty()) Shell("losetup -d " + ShellQuote(device_) + " 2>/dev/null");
}

bool LoopMedium::ShutDown() const {
  return mounted_ && Shell("xfs_io -x -c shutdown " + ShellQuote(mount_.path()) +
                           " >/dev/null 2>&1") == 0;
}

bool LoopMedium::MountAgain() {
  if (device_.empty()) return false;
  // Not lazily: the medium is mounted again only once nothing holds the old mount.
  if (mounted_ && Shell("umount " + ShellQuote(mount_.path()) + " >/dev/null 2>&1") != 0) {
    return false;
  }
  mounted_ = Shell(std::string(CommandsOf(kind_).mount) + " " + ShellQuote(device_) + " " +
                   ShellQuote(mount_.path()) + " >/dev/null 2>&1") == 0;
  return mounted_;
}

bool LoopMedium::ChangeByte(const std::string& held, size_t offset, char value) const {
  const std::string image = ReadFile(image_);
  const size_t at = image.find(held);
  // The second search starts one byte on, so overlapping matches count too: "aa" in "aaa" is found
  // at 0 and at 1, and is refused.
  if (at == std::string::npos || image.find(held, at + 1) != std::string::npos) return false;
  const int fd = ::open(image_.c_str(), O_WRONLY);
  if (fd < 0) return false;
  // With `held` at 4096 and an offset of 10, byte 4106 of the image changes; success needs both
  // the write and the fsync.
  const bool changed =
      ::pwrite(fd, &value, 1, static_cast<off_t>(at + offset)) == 1 && ::fsync(fd) == 0;
  ::close(fd);
  return changed;
}

std::unique_ptr<LoopMedium> LoopMedium::PulledNow() const {
  if (!mounted_) return nullptr;
  // The private constructor only records the kind, so no fresh image is made; std::make_unique
  // could not reach it.
  std::unique_ptr<LoopMedium> copy(new LoopMedium(kind_));
  copy->image_ = copy->images_.Path("pulled.img");
  // Runs of zeros become holes, which keeps the copy of a mostly empty image small.
  if (Shell("cp --sparse=always " + ShellQuote(image_) + " " + ShellQuote(copy->image_)) != 0) {
    return nullptr;
  }
  copy->mounted_ = copy->Attach();
  return copy;
}

}  // namespace merlox::testing
