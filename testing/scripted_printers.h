#ifndef MERLOX_TESTING_SCRIPTED_PRINTERS_H_
#define MERLOX_TESTING_SCRIPTED_PRINTERS_H_

#include <cstdint>
#include <deque>
#include <string>

#include "host/printer.h"

namespace merlox::host {

// The test double: every port reports `status`; each character handed over takes the
// next answer of `script` (taken or not), and every character is taken once the script
// is used up. Records every character handed over and the ones taken.
class ScriptedPrinters : public Printers {
 public:
  int status = kPrinterSelected | kPrinterNotBusy;
  std::deque<bool> script;
  std::string handed;  // every character handed over, refused ones too
  std::string taken;   // the characters the printer took, in order
  int lastPort = 0;

  int Status(int port) override {
    lastPort = port;
    return status;
  }
  bool Send(int port, uint8_t ch) override;
  // Makes the next `n` characters be refused.
  void Refuse(int n) { script.insert(script.end(), n, false); }
  // Makes the next `n` characters be taken.
  void Take(int n) { script.insert(script.end(), n, true); }
};

}  // namespace merlox::host

#endif  // MERLOX_TESTING_SCRIPTED_PRINTERS_H_
