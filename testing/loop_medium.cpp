#include "testing/loop_medium.h"

#include <sys/mount.h>

#include "testing/tmux_session.h"

namespace merlox::testing {

LoopMedium::LoopMedium(const std::string& size, const std::string& imageDir) {
  if (!IsRoot()) return;
  image_ = (imageDir.empty() ? images_.path() : imageDir) + "/medium.img";
  if (Shell("truncate -s " + size + " " + ShellQuote(image_) + " && mkfs.ext4 -q -F " +
            ShellQuote(image_) + " >/dev/null 2>&1") != 0) {
    return;
  }
  mounted_ = Attach();
}

bool LoopMedium::Attach() {
  const std::string deviceFile = images_.Path("device");
  // losetup takes a free device and attaches it in one step, whatever other suites do.
  if (Shell("losetup -f --show " + ShellQuote(image_) + " >" + ShellQuote(deviceFile)) != 0) {
    return false;
  }
  device_ = ReadFile(deviceFile);
  while (!device_.empty() && device_.back() == '\n') device_.pop_back();
  return ::mount(device_.c_str(), mount_.path().c_str(), "ext4", 0, nullptr) == 0;
}

LoopMedium::~LoopMedium() {
  if (mounted_) ::umount2(mount_.path().c_str(), MNT_DETACH);
  if (!device_.empty()) Shell("losetup -d " + ShellQuote(device_) + " 2>/dev/null");
}

std::unique_ptr<LoopMedium> LoopMedium::PulledNow() const {
  if (!mounted_) return nullptr;
  std::unique_ptr<LoopMedium> copy(new LoopMedium);
  copy->image_ = copy->images_.Path("pulled.img");
  if (Shell("cp --sparse=always " + ShellQuote(image_) + " " + ShellQuote(copy->image_)) != 0) {
    return nullptr;
  }
  copy->mounted_ = copy->Attach();
  return copy;
}

}  // namespace merlox::testing
