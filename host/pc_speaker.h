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

// The speaker for a run drawn on `terminalFd` (standard output): the speaker device when
// there is one the user may write, and the bell on `terminalFd`. When `terminalFd` is not a
// terminal, a speaker that is silent: no tones (HasTones false) and a Bell that does
// nothing.
std::unique_ptr<Speaker> OpenSpeaker(int terminalFd);

}  // namespace merlox::host

#endif  // MERLOX_HOST_PC_SPEAKER_H_
