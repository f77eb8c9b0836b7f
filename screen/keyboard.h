#ifndef MERLOX_SCREEN_KEYBOARD_H_
#define MERLOX_SCREEN_KEYBOARD_H_

#include <string>

#include "host/key_codes.h"
#include "screen/console.h"

namespace merlox {

using host::kKeyEnter;
using host::kKeyEsc;
using host::kKeyF1;

// Discards keys typed ahead, then waits for one key and returns its code.
int WaitKey(Console& console);
// Shows the prompt at (row, col) in promptAttr and the answer's first character just
// after it in answerAttr with an underline cursor there; reads one key (a-z reported as
// A-Z) into `key`; a Y or N replaces the answer's first character; the answer cell is
// rewritten in promptAttr and the cursor put back as it was.
void AskYesNo(Console& console, std::string& answer, const std::string& prompt, int& key,
              int promptAttr, int answerAttr, int row, int col);

}  // namespace merlox

#endif  // MERLOX_SCREEN_KEYBOARD_H_
