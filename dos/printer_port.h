#ifndef MERLOX_DOS_PRINTER_PORT_H_
#define MERLOX_DOS_PRINTER_PORT_H_

#include <string>

#include "host/printer.h"

namespace merlox {

// The parallel printer ports, one character at a time. Printer numbers are 1 (LPT1) to
// 3 (LPT3). Neither operation touches the error state.

// True when a status byte, taken as the printer's answer to a character, means the
// character was accepted: with "not busy" set and "acknowledge" cleared it is exactly
// 90h (selected; no time-out, I/O error or paper out; reserved bits 1 and 2 clear).
bool CharacterAccepted(int status);

// Hands a space and then a backspace to the printer; true (ready) when both are
// accepted. A refused character is not tried again; a ready printer has received both.
bool PrinterReady(host::Printers& printers, int printerNumber);

// Sends `text` character by character, each refused character handed over once more.
// `sent` is -1 when every character was accepted (an empty text contacts nothing);
// otherwise it is the number accepted before the first character refused twice, so the
// caller can resend from the character after them.
void PrinterSend(host::Printers& printers, int printerNumber, const std::string& text,
                 int& sent);

}  // namespace merlox

#endif  // MERLOX_DOS_PRINTER_PORT_H_
