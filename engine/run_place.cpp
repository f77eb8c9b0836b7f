/*
 * Keeps a line on the screen telling how far the whole run is. Begin hooks Draw to the terminal's
 * flush when the terminal is visible. FileBytes and FileDone only update the figures, which the
 * next flush draws, until End unhooks Draw and blanks the line.
 */
#include "engine/run_place.h"

#include <algorithm>

#include "engine/file_progress.h"
#include "screen/direct_output.h"

namespace merlox {

std::string RunPlaceText(int64_t filesDone, int64_t files, uint64_t bytesDone, uint64_t bytes,
                         double elapsedMs) {
  // A run of empty files moves no bytes: its files tell how far it is.
  const bool byBytes = bytes > 0;
  const double total = byBytes ? static_cast<double>(bytes) : static_cast<double>(files);
  const double done = std::min(
      total, byBytes ? static_cast<double>(bytesDone) : static_cast<double>(filesDone));
  const double fraction = total > 0 ? done / total : 1.0;
  // Units per second: 500 of 2,000 bytes done in 2,000 ms give 250, with 1,500 left.
  const double rate = elapsedMs > 0 ? done * 1000.0 / elapsedMs : 0;
  std::string line = BarText(fraction) + "  " + Grouped(static_cast<uint64_t>(filesDone)) +
                     " of " + Grouped(static_cast<uint64_t>(files)) + " files done  " +
                     TimeLeftText(total - done, rate);
  line.resize(kProgressWidth, ' ');
  return line;
}

RunPlace::~RunPlace() {
  // The hook captures `this`, so it must not outlive the object.
  if (following_) console_.terminal->SetBeforeFlush({});
}

void RunPlace::Begin(int64_t files, uint64_t bytes) {
  files_ = files;
  bytes_ = bytes;
  if (!console_.terminal->Visible()) return;
  start_ = now_ = console_.clock->Now();
  following_ = true;
  console_.terminal->SetBeforeFlush([this] { Draw(); });
}

void RunPlace::FileBytes(uint64_t done, uint64_t size, double now) {
  // A lower `done` does not move the line back within a file.
  fileBytes_ = std::max(fileBytes_, std::min(done, size));
  now_ = now;
}

void RunPlace::FileDone(uint64_t size) {
  ++filesDone_;
  bytesDone_ += size;
  // bytesDone_ now holds the whole file; keeping its partial count would add it twice.
  fileBytes_ = 0;
  if (following_) now_ = console_.clock->Now();
}

void RunPlace::End() {
  if (following_) console_.terminal->SetBeforeFlush({});
  following_ = false;
  if (!shown_) return;
  PrintAt(console_, std::string(kProgressWidth, ' '), kRunPlaceRow, kProgressCol, kEmptyRowAttr);
  shown_ = false;
}

void RunPlace::Draw() {
  // Measured to the last reported time, not to the flush.
  if (now_ - start_ < kProgressDelayMs) return;
  PrintAt(console_, RunPlaceText(filesDone_, files_, bytesDone_ + fileBytes_, bytes_, now_ - start_),
          kRunPlaceRow, kProgressCol, attr_);
  shown_ = true;
}

}  // namespace merlox
