#ifndef MERLOX_DIALOGS_HELD_OUTPUT_H_
#define MERLOX_DIALOGS_HELD_OUTPUT_H_

#include <functional>
#include <vector>

namespace merlox {

// The run's record held back behind a step that is not finished yet: the deletions of a
// group of moved sources wait for one flush of their copies, and the log lines and the
// lines for the end of the run of the files after them wait with them, so that the
// record keeps the order of a run one file at a time. What is held is a list of steps,
// run in their order by Release: the message boxes release first, so that a box comes
// after everything before it, and the run releases before its end.
class HeldOutput {
 public:
  // Whether output is held now: something waits and no release is running.
  bool holding() const { return !steps_.empty() && !releasing_; }
  // Puts `step` behind what waits.
  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // Runs what waits, in its order, then `afterRelease`; what the steps write goes out at
  // once. A release from inside a release does nothing. When a step ends the run, the
  // steps after it are dropped.
  void Release();
  // Told at the end of every release that ran steps.
  std::function<void()> afterRelease;

 private:
  std::vector<std::function<void()>> steps_;
  bool releasing_ = false;
};

}  // namespace merlox

#endif  // MERLOX_DIALOGS_HELD_OUTPUT_H_
