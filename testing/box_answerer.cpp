/*
 * Plays the user at message boxes through the terminal's wait hook: each wait reads the screen,
 * stores a text, lets the test act, pushes one key and installs the hook again.
 */
#include "testing/box_answerer.h"

namespace merlox::testing {

BoxAnswerer::BoxAnswerer(host::MemoryTerminal& terminal) : terminal_(terminal) { Install(); }

void BoxAnswerer::Reset() {
  texts.clear();
  keys.clear();
  Install();
}

void BoxAnswerer::Install() {
  terminal_.OnWait([this](host::MemoryTerminal& terminal) { Answer(terminal); });
}

void BoxAnswerer::Answer(host::MemoryTerminal& terminal) {
  // The box's top corners on row 9 bound its text on row 11.
  const std::string top = host::RowText(terminal, 9);
  const size_t left = top.find('\xDA');
  const size_t right = top.find('\xBF', left == std::string::npos ? 0 : left);
  if (!terminal.Visible() && !terminal.reports().empty()) {
    texts.push_back(terminal.reports().back());
  } else if (left != std::string::npos && right != std::string::npos) {
    // Corners at 10 and 20 leave the 9 characters from index 11.
    texts.push_back(Trim(host::RowText(terminal, 11).substr(left + 1, right - left - 1)));
  } else {
    texts.push_back("");
  }
  // Runs before the key is chosen, so the callback can still set `keys` or `escape` for this very
  // box.
  if (atBox) atBox(static_cast<int>(texts.size()));
  int key = escape ? 27 : 13;
  if (!keys.empty()) {
    key = keys.front();
    keys.pop_front();
  }
  terminal.PushKey(key);
  Install();
}

std::string Trim(const std::string& text) {
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

}  // namespace merlox::testing
