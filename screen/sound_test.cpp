/*
 * Plays tunes and pauses on a manual clock that moves only when something sleeps, with a speaker
 * that records each tone and its time. Whole tunes can so be checked to a fraction of a
 * millisecond without waiting. A tone of 0 Hz in the record is the silence that ends a tune.
 */
#include "screen/sound.h"

#include <vector>

#include "testing/screen_fixture.h"

namespace merlox {
namespace {

class SoundTest : public ScreenTest {};

// Written out here, so a change to the header's figure makes these tests fail.
constexpr double kTick = 54.925;

TEST_F(SoundTest, TuneSixAlternatesAndEndsSilent) {
  PlayTune(console_, 6);
  // At time 0 the wait for the next tick change is a whole tick, so the first note sounds at one
  // tick and the silence comes at five.
  const std::vector<std::pair<int, double>> expected = {
      {659, kTick}, {523, 2 * kTick}, {659, 3 * kTick}, {523, 4 * kTick}, {0, 5 * kTick}};
  ASSERT_EQ(speaker_.events().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(speaker_.events()[i].hz, expected[i].first) << i;
    EXPECT_NEAR(speaker_.events()[i].atMilliseconds, expected[i].second, 1e-9) << i;
  }
  EXPECT_EQ(speaker_.bells(), 0);
  EXPECT_GE(terminal_.forcedFlushes(), 1);
}

TEST_F(SoundTest, EveryTuneHasItsNotesAndLength) {
  struct Case {
    int tune;
    std::vector<int> notes;
    int ticks;
  };
  // Tune 6 has its own test above. `ticks` is the sum over the notes: 5 for one long note, 10 for
  // ten short ones.
  static const Case kCases[] = {
      {1, {100}, 5},  {2, {200}, 5}, {3, {400}, 5}, {4, {800}, 5}, {5, {1600}, 5},
      {7, {300, 350, 400, 450, 500, 550, 600, 650, 700, 750}, 10},
      {8, {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700}, 8},
      {9, {200, 400, 800, 1600, 3200, 6400}, 6},
      {10, {220, 330, 440, 660, 880, 1319, 1760}, 7},
  };
  for (const Case& c : kCases) {
    // A new clock starts each case at time 0, just on a tick change.
    host::ManualClock clock;
    host::MemorySpeaker speaker(&clock);
    Console console{&terminal_, &speaker, &clock, {}};
    PlayTune(console, c.tune);
    std::vector<int> heard;
    for (const auto& e : speaker.events()) heard.push_back(e.hz);
    std::vector<int> expected = c.notes;
    expected.push_back(0);
    EXPECT_EQ(heard, expected) << c.tune;
    // The extra tick is the wait before the first note: tune 1 ends after 6 ticks.
    EXPECT_NEAR(clock.now(), (c.ticks + 1) * kTick, 1e-9) << c.tune;
  }
}

// The first wait lasts until the tick counter changes, not a whole tick.
TEST_F(SoundTest, TheFirstWaitEndsAtTheNextTickChange) {
  // At 20 ms, 34.925 ms of the first tick remain. At 1000 ms 18 ticks have passed, and the 19th
  // ends at 1043.575 ms, 43.575 ms later.
  static const struct {
    double startMs;
    double firstWaitMs;
  } kCases[] = {{0, kTick}, {20, kTick - 20}, {kTick * 3 + 54, 0.925}, {1000, 19 * kTick - 1000}};
  for (const auto& c : kCases) {
    host::ManualClock clock;
    // Recorded as sleep 0 even when it is 0 ms long, so the wait under test is sleep 1.
    clock.Sleep(c.startMs);
    host::MemorySpeaker speaker(&clock);
    Console console{&terminal_, &speaker, &clock, {}};
    PlayTune(console, 9);
    ASSERT_EQ(clock.sleeps().size(), 8u) << c.startMs;  // the start, the first wait, 6 notes
    EXPECT_NEAR(clock.sleeps()[1], c.firstWaitMs, 1e-9) << c.startMs;
    EXPECT_NEAR(speaker.events()[0].atMilliseconds, c.startMs + c.firstWaitMs, 1e-9) << c.startMs;
    EXPECT_NEAR(clock.now(), c.startMs + c.firstWaitMs + 6 * kTick, 1e-9) << c.startMs;
  }
}

TEST_F(SoundTest, OutOfRangeTunesOnlyWaitOneTick) {
  // With tones available, an unknown number still waits for the tick change and only then returns.
  for (int tune : {0, 11, -1, 65535}) {
    host::ManualClock clock;
    host::MemorySpeaker speaker(&clock);
    Console console{&terminal_, &speaker, &clock, {}};
    PlayTune(console, tune);
    EXPECT_TRUE(speaker.events().empty()) << tune;
    EXPECT_NEAR(clock.now(), kTick, 1e-9) << tune;
  }
}

TEST_F(SoundTest, WithoutTonesATuneRingsTheBellOnceAndTakesNoTime) {
  host::MemorySpeaker bellOnly(&clock_, false);
  console_.speaker = &bellOnly;
  // PlayTune flushes before it asks for tones, so each of this test's 13 calls, known tune or not,
  // adds one forced flush.
  for (int tune = 1; tune <= 10; ++tune) PlayTune(console_, tune);
  EXPECT_EQ(bellOnly.bells(), 10);
  // Out of range: nothing to ring, and still no wait.
  for (int tune : {0, 11, -1}) PlayTune(console_, tune);
  EXPECT_EQ(bellOnly.bells(), 10);
  EXPECT_TRUE(bellOnly.events().empty());
  EXPECT_TRUE(clock_.sleeps().empty());
  // What was drawn is on the screen when the bell rings.
  EXPECT_EQ(terminal_.forcedFlushes(), 13);
}

TEST_F(SoundTest, PauseWaitsUnitsOfATickBy44) {
  const int32_t calibration = CalibrateDelay(console_);
  EXPECT_NE(calibration, 0);
  // Zero units return before the flush, so neither the clock nor the display is touched.
  Pause(console_, 0, calibration);
  EXPECT_TRUE(clock_.sleeps().empty());
  EXPECT_EQ(terminal_.flushes(), 0);
  Pause(console_, 44, calibration);
  ASSERT_EQ(clock_.sleeps().size(), 1u);
  EXPECT_NEAR(clock_.sleeps()[0], kTick, 1e-9);
  EXPECT_EQ(terminal_.forcedFlushes(), 1);
  // One unit is 54.925 / 44, about 1.248 ms; the division must not be rounded to whole
  // milliseconds.
  Pause(console_, 1, calibration);
  EXPECT_NEAR(clock_.sleeps()[1], kTick / 44, 1e-9);
}

}  // namespace
}  // namespace merlox
