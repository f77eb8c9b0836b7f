/*
 * Builds a fixed-width progress line from byte counts and elapsed time, and draws it on one screen
 * row. Pass and WriteOutPass each take a start time and return a hook for the work to call. Pass's
 * hook leads to Show, which works out the step since the last call, tells `run_`, and draws once
 * the delay is over. Either hook sets `shown_`, without which Clear does nothing. The hooks
 * capture `this`, so the FileProgress must outlive them.
 */
#include "engine/file_progress.h"

#include <cmath>
#include <cstdio>

#include "engine/field_text.h"
#include "screen/direct_output.h"
#include "screen/long_step.h"

namespace merlox {
namespace {

// One byte per cell in code page 437, so a string's length is its width on the screen.
constexpr char kFullBlock = '\xDB';
constexpr char kLightShade = '\xB0';
// How often the line is drawn again at most while small steps follow one another: the
// display's own flush limit.
constexpr double kRedrawMs = 30;

}  // namespace

std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value);
  // Working from the right keeps the remaining positions valid: 1048576 becomes 1048,576, then
  // 1,048,576. The signed index ends the loop at once for fewer than four digits.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return digits;
}

// "1.7M/s": bytes per second in the largest 1024-based unit that leaves at least 1.
std::string RateText(double bytesPerSecond) {
  static const char* const kUnits[] = {"B", "K", "M", "G", "T"};
  int unit = 0;
  // Stops at T, so larger rates only get more digits.
  while (unit < 4 && bytesPerSecond >= 1024) {
    bytesPerSecond /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%s/s", bytesPerSecond, kUnits[unit]);
  return text;
}

std::string TimeText(uint64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

std::string BytesOfText(uint64_t done, uint64_t size) {
  const ByteFigure sizeFigure = FitByteFigure(size, 10);
  // The size picks the unit and `done` is shifted to match, dropping the remainder: with K the
  // shift is 10, and 483183821 gives 471,859K.
  const int shift = sizeFigure.unit.empty() ? 0 : 10 * (1 + static_cast<int>(
                        std::string("KMGT").find(sizeFigure.unit)));
  return Grouped(done >> shift) + sizeFigure.unit + " of " + Grouped(sizeFigure.value) +
         sizeFigure.unit;
}

std::string BarText(double fraction) {
  // Rounded down, so the last cell fills only at 1: 0.45 of 15 cells is 6.75, drawn as 6. A
  // fraction outside 0 to 1 would make one of the two counts negative.
  const int full = static_cast<int>(fraction * kProgressBarWidth);
  std::string bar(static_cast<size_t>(full), kFullBlock);
  bar.append(static_cast<size_t>(kProgressBarWidth - full), kLightShade);
  char percent[16];
  std::snprintf(percent, sizeof percent, " %3d%%", static_cast<int>(fraction * 100));
  return bar + percent;
}

std::string TimeLeftText(double left, double rate) {
  if (rate <= 0) return "--:-- left";
  return TimeText(static_cast<uint64_t>(std::ceil(left / rate))) + " left";
}

std::string ProgressLineText(uint64_t done, uint64_t size, double elapsedMs) {
  // Only the bar and percentage use the capped figure; the text still gives the real `done`, as in
  // "9,000 of 8,000".
  const uint64_t shown = size == 0 || done > size ? size : done;
  const double fraction = size == 0 ? 1.0 : static_cast<double>(shown) / size;
  std::string line = BarText(fraction) + "  " + BytesOfText(done, size);
  if (done == 0 || elapsedMs <= 0) {
    line += "  " + TimeLeftText(0, 0);
  } else {
    const double rate = done * 1000.0 / elapsedMs;
    // The figures are unsigned: without the test, a file that grew past its size would wrap to a
    // huge remainder.
    const uint64_t left = done >= size ? 0 : size - done;
    line += "  " + RateText(rate) + "  " + TimeLeftText(static_cast<double>(left), rate);
  }
  // Pads or cuts to the full width, so each drawing covers all of the one before.
  line.resize(kProgressWidth, ' ');
  return line;
}

std::string WriteOutLineText(uint64_t cachedBytes, double bytesPerSecond) {
  const ByteFigure figure = FitByteFigure(cachedBytes, 10);
  std::string line = "Writing to the device  " + Grouped(figure.value) + figure.unit +
                     " still to write  " + RateText(bytesPerSecond < 0 ? 0 : bytesPerSecond);
  line.resize(kProgressWidth, ' ');
  return line;
}

std::function<void()> FileProgress::WriteOutPass(std::function<bool(uint64_t*)> cached) {
  const double start = console_.clock->Now();
  uint64_t first = 0;
  // The baseline for the rate. When no figure can be had here, the hook never draws.
  const bool known = cached(&first);
  return [this, cached, start, first, known] {
    if (!console_.terminal->Visible()) return;
    const double elapsed = console_.clock->Now() - start;
    uint64_t now = 0;
    // The order matters: `cached` is not asked before the delay is over, and past this line
    // `elapsed` is large enough to divide by.
    if (elapsed < kProgressDelayMs || !known || !cached(&now)) return;
    // The figure can also rise above the baseline; that counts as nothing gone.
    const double gone = now < first ? static_cast<double>(first - now) : 0;
    PrintAt(console_, WriteOutLineText(now, gone * 1000.0 / elapsed), kProgressRow,
            kProgressCol, attr_);
    shown_ = true;
    console_.terminal->Flush(false);
  };
}

// A new pass restarts the time and byte count but leaves `shown_` alone, so a line already on the
// screen stays until it is redrawn or cleared.
ProgressHook FileProgress::Pass() {
  start_ = console_.clock->Now();
  lastDone_ = 0;
  return [this](uint64_t done, uint64_t size) { Show(done, size); };
}

void FileProgress::Show(uint64_t done, uint64_t size) {
  // A count that goes backwards is a step of 0, not a wrapped huge one that would pass for a long
  // transfer.
  const uint64_t step = done >= lastDone_ ? done - lastDone_ : 0;
  lastDone_ = done;
  if (!console_.terminal->Visible()) return;
  const double now = console_.clock->Now();
  // Comes before the delay and redraw tests, so the run's place also follows steps that draw
  // nothing.
  if (run_ != nullptr) run_->FileBytes(done, size, now);
  const double elapsed = now - start_;
  if (elapsed < kProgressDelayMs) return;
  // Small steps (a transfer through the buffer) come far faster than the display shows
  // them: the line is drawn again only as often as it can be seen.
  if (step < kLongTransferBytes && shown_ && now - drawnAt_ < kRedrawMs) return;
  drawnAt_ = now;
  PrintAt(console_, ProgressLineText(done, size, elapsed), kProgressRow, kProgressCol, attr_);
  shown_ = true;
  // The next step is as large as this one: after a large step the line must not wait for
  // the flush limit while it runs.
  ShowBeforeTransfer(console_, step);
  console_.terminal->Flush(false);
}

void FileProgress::Clear() {
  // Leaves the row untouched if no hook drew on it. Resetting `shown_` also lets the next line
  // appear without waiting for the redraw limit.
  if (!shown_) return;
  PrintAt(console_, std::string(kProgressWidth, ' '), kProgressRow, kProgressCol, kEmptyRowAttr);
  shown_ = false;
}

}  // namespace merlox
