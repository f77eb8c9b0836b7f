/*
 * Records every character sent and answers from the front of a queue, accepting each one once the
 * queue is empty.
 */
#include "testing/scripted_printers.h"

namespace merlox::host {

bool ScriptedPrinters::Send(int port, uint8_t ch) {
  lastPort = port;
  handed += static_cast<char>(ch);
  bool accepted = true;
  if (!script.empty()) {
    accepted = script.front();
    script.pop_front();
  }
  if (accepted) taken += static_cast<char>(ch);
  return accepted;
}

}  // namespace merlox::host
