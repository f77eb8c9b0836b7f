#ifndef MERLOX_CONTROL_OPTIONS_H_
#define MERLOX_CONTROL_OPTIONS_H_

#include <string>
#include <vector>

#include "dialogs/settings.h"

namespace merlox {

// The refusal of an element that is no option: followed by the whole element.
extern const char kInvalidParameter[];

// The option pass: sets backupLimit to 2, then reads argList[firstOption] to the last
// element in order, each by the rule of its first character; a later element overrides
// an earlier one. Returns true when every element was accepted. Otherwise returns false
// with the refusal text ("Invalid parameter - " + element, or "Invalid filename - " + the
// name after the last "@") in `refusal`, and the refused element's index in
// `refusedElement` when given; later elements are not examined and settings already made
// stay made.
//
// `typed`, when given, is the same list in the case the user typed: a log file name is
// taken from it, so that the file the run creates keeps that case. REQUIRES: it has as
// many elements as argList.
bool ParseOptions(const std::vector<std::string>& argList, int firstOption,
                  OptionSettings& settings, std::string& refusal,
                  const std::vector<std::string>* typed = nullptr,
                  size_t* refusedElement = nullptr);

}  // namespace merlox

#endif  // MERLOX_CONTROL_OPTIONS_H_
