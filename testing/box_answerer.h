#ifndef MERLOX_TESTING_BOX_ANSWERER_H_
#define MERLOX_TESTING_BOX_ANSWERER_H_

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "testing/memory_terminal.h"

namespace merlox::testing {

// Answers every message box the program waits in on the in-memory terminal: records the
// box's text and presses the next scripted key, or Enter (Esc when `escape` is set) once
// the script is used up. It stays installed from one box to the next.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(host::MemoryTerminal& terminal);
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // The text of every box shown, in order: its first text row inside the frame (row 11),
  // trimmed; on a terminal that is not visible, the text the box reported.
  std::vector<std::string> texts;
  // The keys that answer the boxes to come, one per box.
  std::deque<int> keys;
  bool escape = false;
  // Runs at each box after its text is recorded and before it is answered, with the
  // box's number from 1: what happens while the user looks at the box.
  std::function<void(int box)> atBox;

  // Forgets the boxes shown and the keys not used, and answers again from the next wait
  // on; `escape` and `atBox` stay as they are.
  void Reset();

 private:
  void Install();
  void Answer(host::MemoryTerminal& terminal);

  host::MemoryTerminal& terminal_;
};

// `text` without its leading and trailing blanks.
std::string Trim(const std::string& text);

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_BOX_ANSWERER_H_
