#ifndef MERLOX_ENGINE_RUN_PLACE_H_
#define MERLOX_ENGINE_RUN_PLACE_H_

#include <cstdint>
#include <string>

#include "screen/console.h"

namespace merlox {

// The run's place: row 24 from column 6, right below the file's progress line and as wide,
// where no window of the program draws.
constexpr int kRunPlaceRow = 24;

// The run's place after `filesDone` of its `files` files and `bytesDone` of its `bytes`
// bytes, `elapsedMs` milliseconds after it began: exactly kProgressWidth code page 437
// characters, the bar and the percentage of the bytes done (of the files done for a run
// without bytes), "12 of 300 files done" (digits grouped), and the time left for the whole
// run at its rate so far, rounded up ("0:42 left", "1:02:03 left"; "--:-- left" while
// nothing has moved).
std::string RunPlaceText(int64_t filesDone, int64_t files, uint64_t bytesDone, uint64_t bytes,
                         double elapsedMs);

// The run's place on the screen while the copy run takes its files. Once the run has lasted
// longer than kProgressDelayMs the line shows, drawn afresh right before each flush that
// shows the grid (Terminal::SetBeforeFlush), so that a run of many small files draws it as
// often as the display shows it and does no more per file than count. It is taken away when
// the file loop is over (End); at an early end it stays as it stood, as the rest of the
// screen does. Nothing is drawn when the display is not visible. Only the run's thread
// calls it.
class RunPlace {
 public:
  RunPlace(Console& console, int attr) : console_(console), attr_(attr) {}
  // Lets go of the display's flush; the line stays as it was drawn.
  ~RunPlace();
  RunPlace(const RunPlace&) = delete;
  RunPlace& operator=(const RunPlace&) = delete;

  // The run begins now, with its listed files and their bytes.
  void Begin(int64_t files, uint64_t bytes);
  // The file at hand has `done` bytes of `size` behind it (the most its passes reached
  // counts), at `now` on the console's clock.
  void FileBytes(uint64_t done, uint64_t size, double now);
  // The file at hand is done with (copied, skipped or failed): its listed `size` counts as
  // done.
  void FileDone(uint64_t size);
  // The file loop is over: the line is taken away.
  void End();

 private:
  void Draw();

  Console& console_;
  const int attr_;
  bool following_ = false;  // the display's flush draws the line
  bool shown_ = false;
  int64_t files_ = 0;
  int64_t filesDone_ = 0;
  uint64_t bytes_ = 0;
  uint64_t bytesDone_ = 0;  // of the files done with
  uint64_t fileBytes_ = 0;  // of the file at hand
  double start_ = 0;
  double now_ = 0;  // the last reading of the clock, at the last file's step or end
};

}  // namespace merlox

#endif  // MERLOX_ENGINE_RUN_PLACE_H_
