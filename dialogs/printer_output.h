#ifndef MERLOX_DIALOGS_PRINTER_OUTPUT_H_
#define MERLOX_DIALOGS_PRINTER_OUTPUT_H_

#include <string>

#include "dialogs/windows.h"
#include "host/printer.h"

namespace merlox {

// The message of a printer that stops taking characters.
constexpr char kPrinterNotReady[] = "Printer not ready - Please check";

// Sends `text` to printer port `printerNumber` (1 to 3), with CR LF added
// when `lineEnd`. Whenever the printer stops taking characters, shows "Printer not ready
// - Please check" (offering Esc) and, after any other key, resends from the first
// character the printer has not taken; no character it took is sent again. Returns only
// when the text has gone through (`abortFlag` false) or the user gave up with Esc, or
// stopOnError is on (`abortFlag` true; the rest is not sent). Never ends the run and
// never touches the error state.
void PrintWithRetry(Dialogs& dialogs, host::Printers& printers, int printerNumber,
                    const std::string& text, bool& abortFlag, bool lineEnd);

}  // namespace merlox

#endif  // MERLOX_DIALOGS_PRINTER_OUTPUT_H_
