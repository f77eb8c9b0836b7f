#ifndef MERLOX_CONTROL_CONFIRM_WINDOW_H_
#define MERLOX_CONTROL_CONFIRM_WINDOW_H_

#include <string>

#include "control/machine_values.h"
#include "dialogs/windows.h"
#include "screen/cell_text.h"

namespace merlox {

// The longest value the "VARIABLES" window shows whole: its line "  MERLOX " + value +
// "  " then fills the window on an 80-column screen.
constexpr int kLongestShownValue = 64;

// The value's cells as the window shows them: unchanged up to 64 cells; a longer value
// keeps its first 30 and its last 31 cells with "..." between them (64 in all).
CellText ShownValue(const CellText& value);

// Asks whether the value of MX is to be used: tune 10, the "VARIABLES" window with the
// value, the prompt window, and the yes/no question until Enter, Y, Esc or N. The screen
// is put back afterwards. Returns the value to keep it, or "/H" (the help screen) when
// the user declines.
std::string ConfirmEnvironmentValue(Dialogs& dialogs, const MachineValues& machine,
                                    const std::string& value);

}  // namespace merlox

#endif  // MERLOX_CONTROL_CONFIRM_WINDOW_H_
