#ifndef MERLOX_ENGINE_FILE_PROGRESS_H_
#define MERLOX_ENGINE_FILE_PROGRESS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "dos/copy_file.h"
#include "engine/run_place.h"
#include "screen/console.h"

namespace merlox {

// The progress line's place: row 23 from column 6, below the copy panel and its shadow
// (rows 3 to 21), where no window of the program draws.
constexpr int kProgressRow = 23;
constexpr int kProgressCol = 6;
constexpr int kProgressWidth = 69;
// The cells of its bar.
constexpr int kProgressBarWidth = 15;
// How long a pass over one file runs before the line shows.
constexpr double kProgressDelayMs = 500;
// The attribute of the empty screen that the line's cells go back to.
constexpr int kEmptyRowAttr = 0x07;

// The figures of a progress line: `value` with its digits grouped by three with commas
// ("1,048,576"); a rate in the largest 1024-based unit that leaves at least 1, with one
// decimal ("85.3M/s", "512.0B/s"); a time as "m:ss", or "h:mm:ss" from an hour on.
std::string Grouped(uint64_t value);
std::string RateText(double bytesPerSecond);
std::string TimeText(uint64_t seconds);
// `done` bytes of `size` in the unit in which the size fits a panel field:
// "1,048,576 of 8,388,608", "471,859K of 1,048,576K".
std::string BytesOfText(uint64_t done, uint64_t size);
// The bar and the percentage of a line for the part `fraction` (0 to 1) done, 20 code page
// 437 characters: kProgressBarWidth cells of full blocks for the part done and light shade
// for the rest, then the whole percent right-aligned ("  45%").
std::string BarText(double fraction);
// The time left for `left` units at `rate` units per second, rounded up to the second:
// "0:07 left", "1:02:03 left"; "--:-- left" while nothing has moved (a rate of 0).
std::string TimeLeftText(double left, double rate);

// The progress line for `done` bytes of `size` after `elapsedMs` milliseconds, exactly
// kProgressWidth code page 437 characters: the bar (full blocks for the part done,
// light shade for the rest), the percentage, the bytes done and the size in the unit in
// which the size fits a panel field ("1,048,576 of 8,388,608", "471,859K of 1,048,576K"),
// the rate per second in 1024-based units with one decimal ("85.3M/s"), and the time
// left, rounded up to the second ("0:07 left", "1:02:03 left"; "--:-- left" while
// nothing has moved). A size of 0 counts as done.
std::string ProgressLineText(uint64_t done, uint64_t size, double elapsedMs);

// The progress line while what the run wrote goes to the device, exactly kProgressWidth
// characters: "Writing to the device", the bytes the kernel still holds to write in the
// unit in which they fit a panel field ("47,104K still to write"), and the rate at which
// they went since the flush began ("85.3M/s").
std::string WriteOutLineText(uint64_t cachedBytes, double bytesPerSecond);

// The progress line of the work on one file. A pass (the transfer, or the comparison of
// the copy) that runs longer than kProgressDelayMs shows the line, brought up to date
// after each step of the pass (after small steps at most every 30 ms); Clear takes it
// away again. Nothing is drawn when the display is not visible. Each step of a pass also
// tells `run`, when given, how far the file at hand is (the run's place, RunPlace).
class FileProgress {
 public:
  FileProgress(Console& console, int attr, RunPlace* run = nullptr)
      : console_(console), attr_(attr), run_(run) {}

  // The hook for one pass, which begins now.
  ProgressHook Pass();
  // The wait hook of a flush to the device, which begins now: once it has run longer
  // than kProgressDelayMs, each call shows WriteOutLineText with the figure `cached`
  // gives (nothing when it gives none). Clear takes the line away.
  std::function<void()> WriteOutPass(std::function<bool(uint64_t*)> cached);
  // Blanks the line when a pass showed it, so that the final screen is the panel alone.
  void Clear();

 private:
  void Show(uint64_t done, uint64_t size);

  Console& console_;
  const int attr_;
  RunPlace* const run_;
  double start_ = 0;
  uint64_t lastDone_ = 0;  // where the pass stood at the step before
  double drawnAt_ = 0;     // when the line was last drawn
  bool shown_ = false;
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_FILE_PROGRESS_H_
