#include "host/pc_speaker.h"

#include <fcntl.h>
#include <glob.h>
#include <linux/input.h>
#include <unistd.h>

namespace merlox::host {

PcSpeaker::~PcSpeaker() {
  if (deviceFd_ >= 0) {
    Send(0);
    ::close(deviceFd_);
  }
}

void PcSpeaker::Send(int hz) {
  struct input_event event = {};
  event.type = EV_SND;
  event.code = SND_TONE;
  event.value = hz;
  if (::write(deviceFd_, &event, sizeof event) < 0) {
    // A speaker that fails is silent; the tune keeps its time all the same.
  }
}

void PcSpeaker::Tone(int hz) {
  if (deviceFd_ >= 0) Send(hz);
}

void PcSpeaker::Silence() {
  if (deviceFd_ >= 0) Send(0);
}

void PcSpeaker::Bell() {
  if (bellFd_ >= 0 && ::write(bellFd_, "\a", 1) < 0) {
    // Nothing more to do without a terminal to ring.
  }
}

std::unique_ptr<Speaker> OpenSpeaker(int terminalFd) {
  // Without a terminal nobody sits at the machine to hear anything.
  if (!::isatty(terminalFd)) return std::make_unique<PcSpeaker>(-1, -1);
  int deviceFd = -1;
  glob_t found;
  if (::glob("/dev/input/by-path/*-pcspkr-event-spkr", 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc && deviceFd < 0; ++i) {
      deviceFd = ::open(found.gl_pathv[i], O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    }
  }
  ::globfree(&found);
  return std::make_unique<PcSpeaker>(deviceFd, terminalFd);
}

}  // namespace merlox::host
