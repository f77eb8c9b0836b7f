#ifndef MERLOX_HOST_PC_SPEAKER_H_
#define MERLOX_HOST_PC_SPEAKER_H_

#include <memory>

#include "host/terminal.h"

namespace merlox::host {

// The PC speaker input device (/dev/input/by-path/*-pcspkr-event-spkr) when the user may
// write it: tones through EV_SND / SND_TONE. Without one, HasTones() is false and Bell()
// writes BEL to `bellFd` (the terminal; -1 for none).
class PcSpeaker : public Speaker {
 public:
  PcSpeaker(int deviceFd, int bellFd) : deviceFd_(deviceFd), bellFd_(bellFd) {}
  ~PcSpeaker() override;

  void Tone(int hz) override;
  void Silence() override;
  bool HasTones() const override { return deviceFd_ >= 0; }
  void Bell() override;

 private:
  void Send(int hz);

  int deviceFd_;
  int bellFd_;
};

// The speaker for the run: the speaker device when there is one that can be written, and
// the bell on standard output when it is a terminal.
std::unique_ptr<Speaker> OpenSpeaker();

}  // namespace merlox::host

#endif  // MERLOX_HOST_PC_SPEAKER_H_
