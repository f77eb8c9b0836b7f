#include "testing/fuse_medium.h"

#include <sys/stat.h>
#include <unistd.h>

#include "testing/tmux_session.h"

namespace merlox::testing {
namespace {

// Whether a FUSE file system is mounted at `path` (its device differs from its parent's).
bool MountedAt(const std::string& path) {
  struct stat here, parent;
  return ::stat(path.c_str(), &here) == 0 && ::stat((path + "/..").c_str(), &parent) == 0 &&
         here.st_dev != parent.st_dev;
}

}  // namespace

const char* KindName(FuseMedium::Kind kind) {
  return kind == FuseMedium::Kind::kFat32 ? "FAT32 through fusefat" : "exFAT through exfat-fuse";
}

FuseMedium::FuseMedium(Kind kind, uint64_t bytes) {
  if (!IsRoot()) {
    why_ = "needs root";
    return;
  }
  const std::string image = dir_.Path("medium.img");
  MakeDir(path());
  const std::string quotedImage = ShellQuote(image);
  const std::string quotedMount = ShellQuote(path());
  if (Shell("truncate -s " + std::to_string(bytes) + " " + quotedImage) != 0) {
    why_ = "no image";
    return;
  }
  if (kind == Kind::kFat32) {
    if (Shell("mkfs.fat -F 32 " + quotedImage + " >/dev/null 2>&1") != 0 ||
        Shell("fusefat -o rw+ " + quotedImage + " " + quotedMount + " >/dev/null 2>&1") != 0) {
      why_ = "fusefat (and mkfs.fat) not usable here";
      return;
    }
  } else {
    if (Shell("mkfs.exfat " + quotedImage + " >/dev/null 2>&1") != 0) {
      why_ = "mkfs.exfat not usable here";
      return;
    }
    loop_ = ShellOutput("losetup -f --show " + quotedImage + " 2>/dev/null");
    while (!loop_.empty() && loop_.back() == '\n') loop_.pop_back();
    if (loop_.empty() ||
        Shell("mount.exfat-fuse " + ShellQuote(loop_) + " " + quotedMount + " >/dev/null 2>&1") != 0) {
      why_ = "exfat-fuse (or a loop device) not usable here";
      return;
    }
  }
  mounted_ = WaitUntil([&] { return MountedAt(path()); });
  if (!mounted_) why_ = "the mount did not appear";
}

FuseMedium::~FuseMedium() {
  if (MountedAt(path())) {
    Shell("fusermount -u " + ShellQuote(path()) + " >/dev/null 2>&1 || umount -l " +
          ShellQuote(path()) + " >/dev/null 2>&1");
    WaitUntil([&] { return !MountedAt(path()); });
  }
  // A device still held by the driver going away is let go when it is released.
  if (!loop_.empty()) Shell("losetup -d " + ShellQuote(loop_) + " >/dev/null 2>&1");
}

}  // namespace merlox::testing
