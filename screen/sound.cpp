#include "screen/sound.h"

#include <cmath>

namespace merlox {
namespace {

struct Note {
  int hz;
  int ticks;
};

struct Tune {
  int count;
  Note notes[10];
};

static const Tune kTunes[10] = {
    {1, {{100, 5}}},
    {1, {{200, 5}}},
    {1, {{400, 5}}},
    {1, {{800, 5}}},
    {1, {{1600, 5}}},
    {4, {{659, 1}, {523, 1}, {659, 1}, {523, 1}}},
    {10,
     {{300, 1}, {350, 1}, {400, 1}, {450, 1}, {500, 1}, {550, 1}, {600, 1}, {650, 1},
      {700, 1}, {750, 1}}},
    {8,
     {{1000, 1}, {1100, 1}, {1200, 1}, {1300, 1}, {1400, 1}, {1500, 1}, {1600, 1},
      {1700, 1}}},
    {6, {{200, 1}, {400, 1}, {800, 1}, {1600, 1}, {3200, 1}, {6400, 1}}},
    {7, {{220, 1}, {330, 1}, {440, 1}, {660, 1}, {880, 1}, {1319, 1}, {1760, 1}}},
};

// Waits are real timed waits; the figure only has to be non-zero.
constexpr int32_t kCalibration = 44 * 1024;

void WaitTicks(Console& console, int ticks) {
  if (ticks > 0) console.clock->Sleep(ticks * kTickMilliseconds);
}

// Until the tick counter next changes: up to one tick, a whole one right after a change.
void WaitForTickChange(Console& console) {
  console.clock->Sleep(kTickMilliseconds - std::fmod(console.clock->Now(), kTickMilliseconds));
}

}  // namespace

void PlayTune(Console& console, int tune) {
  // What was drawn must be on the screen while the tune plays.
  console.terminal->Flush(true);
  const bool known = tune >= 1 && tune <= 10;
  host::Speaker& speaker = *console.speaker;
  // Notes that nobody hears are not waited out: the bell stands for the whole tune (and
  // is silent without a terminal).
  if (!speaker.HasTones()) {
    if (known) speaker.Bell();
    return;
  }
  WaitForTickChange(console);
  if (!known) return;
  const Tune& t = kTunes[tune - 1];
  for (int i = 0; i < t.count; ++i) {
    speaker.Tone(t.notes[i].hz);
    WaitTicks(console, t.notes[i].ticks);
  }
  speaker.Silence();
}

int32_t CalibrateDelay(Console&) { return kCalibration; }

void Pause(Console& console, int units, int32_t) {
  if (units <= 0) return;
  console.terminal->Flush(true);
  console.clock->Sleep(units * kTickMilliseconds / 44);
}

}  // namespace merlox
