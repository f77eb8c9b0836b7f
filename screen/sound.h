#ifndef MERLOX_SCREEN_SOUND_H_
#define MERLOX_SCREEN_SOUND_H_

#include <cstdint>

#include "screen/console.h"

namespace merlox {

// One clock tick, 54.925 ms; a pause unit is 1/44 of it.
constexpr double kTickMilliseconds = 54.925;

// Plays tune 1 to 10 through a speaker that is heard: after waiting until the tick counter
// changes (as every call does), each note for its ticks. Other numbers play nothing.
// Without tones (HasTones false) a tune is one Bell and takes no time.
void PlayTune(Console& console, int tune);
// Any non-zero figure: waits are real timed waits.
int32_t CalibrateDelay(Console& console);
// Waits `units` x 1/44 of a tick; 0 returns at once.
void Pause(Console& console, int units, int32_t calibration);

}  // namespace merlox

#endif  // MERLOX_SCREEN_SOUND_H_
