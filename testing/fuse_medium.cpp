#include "testing/fuse_medium.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "testing/tmux_session.h"

namespace merlox::testing {
namespace {

// Whether a FUSE file system is mounted at `path` (its device differs from its parent's).
bool MountedAt(const std::string& path) {
  // A path that cannot be stat'ed counts as not mounted, so the destructor may ask even after an
  // early return.
  struct stat here, parent;
  return ::stat(path.c_str(), &here) == 0 && ::stat((path + "/..").c_str(), &parent) == 0 &&
         here.st_dev != parent.st_dev;
}

// How long a mount or an unmount may take on a loaded machine before it counts as failed.
constexpr double kMountSeconds = 60;

// Whether a process runs whose command line names `source` (the driver of a stick, which
// holds its image or device until it has written everything out).
bool DriverRunning(const std::string& source) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  bool running = false;
  while (struct dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream cmdline(std::string("/proc/") + entry->d_name + "/cmdline");
    std::string argument;
    while (!running && std::getline(cmdline, argument, '\0')) running = argument == source;
    if (running) break;
  }
  ::closedir(proc);
  return running;
}

}  // namespace

const char* KindName(FuseMedium::Kind kind) {
  switch (kind) {
    case FuseMedium::Kind::kFat32: return "FAT32 through fusefat";
    case FuseMedium::Kind::kFat16: return "FAT16 of 4 KiB clusters through fusefat";
    default: return "exFAT through exfat-fuse";
  }
}

FuseMedium::FuseMedium(Kind kind, uint64_t bytes) : kind_(kind) {
  if (!IsRoot()) {
    why_ = "needs root";
    return;
  }
  const std::string image = dir_.Path("medium.img");
  MakeDir(path());
  const std::string quotedImage = ShellQuote(image);
  if (Shell("truncate -s " + std::to_string(bytes) + " " + quotedImage) != 0) {
    why_ = "no image";
    return;
  }
  if (kind != Kind::kExfat) {
    const char* format = kind == Kind::kFat32 ? "mkfs.fat -F 32 " : "mkfs.fat -F 16 -s 8 ";
    if (Shell(format + quotedImage + " >/dev/null 2>&1") != 0) {
      why_ = "mkfs.fat not usable here";
      return;
    }
  } else {
    if (Shell("mkfs.exfat " + quotedImage + " >/dev/null 2>&1") != 0) {
      why_ = "mkfs.exfat not usable here";
      return;
    }
    loop_ = ShellOutput("losetup -f --show " + quotedImage + " 2>/dev/null");
    while (!loop_.empty() && loop_.back() == '\n') loop_.pop_back();
    if (loop_.empty()) {
      why_ = "no loop device here";
      return;
    }
  }
  mounted_ = true;
  if (!MountAt(path())) {
    mounted_ = false;
    why_ = kind == Kind::kExfat ? "exfat-fuse not usable here" : "fusefat not usable here";
  }
}

std::string FuseMedium::Source() const {
  return kind_ == Kind::kExfat ? loop_ : dir_.Path("medium.img");
}

bool FuseMedium::MountAt(const std::string& at) {
  if (!mounted_ || !mountedAt_.empty()) return false;
  // A driver let go lazily may still be writing the image out: the stick is plugged in
  // again only once it is done.
  if (!WaitUntil([&] { return !DriverRunning(Source()); }, kMountSeconds)) return false;
  const std::string driver = kind_ == Kind::kExfat ? "mount.exfat-fuse " : "fusefat -o rw+ ";
  if (Shell(driver + ShellQuote(Source()) + " " + ShellQuote(at) + " >/dev/null 2>&1") != 0 ||
      !WaitUntil([&] { return MountedAt(at); }, kMountSeconds)) {
    return false;
  }
  mountedAt_ = at;
  return true;
}

bool FuseMedium::Unmount() {
  if (mountedAt_.empty()) return true;
  const std::string at = mountedAt_;
  // A directory the program still holds keeps the mount busy: a user pulls the stick
  // all the same, which is a lazy unmount.
  if (MountedAt(at) && Shell("fusermount -u " + ShellQuote(at) + " >/dev/null 2>&1") != 0) {
    Shell("fusermount -u -z " + ShellQuote(at) + " >/dev/null 2>&1");
  }
  if (!WaitUntil([&] { return !MountedAt(at); }, kMountSeconds)) return false;
  mountedAt_.clear();
  return true;
}

FuseMedium::~FuseMedium() {
  if (!mountedAt_.empty() && MountedAt(mountedAt_) && !Unmount()) {
    Shell("umount -l " + ShellQuote(mountedAt_) + " >/dev/null 2>&1");
  }
  // A device still held by the driver going away is let go when it is released.
  if (!loop_.empty()) Shell("losetup -d " + ShellQuote(loop_) + " >/dev/null 2>&1");
}

bool SwapSticksAtTheBox(MerloxRun& run, FuseMedium& full, FuseMedium& fresh,
                        const std::string& mark) {
  constexpr double kSeconds = 300;
  if (!run.WaitFor("Disk full - Please insert new disk", kSeconds)) return false;
  if (!full.Unmount() || !fresh.MountAt(full.path())) return false;
  run.Press("Enter");
  return run.WaitFor(mark, kSeconds);
}

}  // namespace merlox::testing
