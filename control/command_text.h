#ifndef MERLOX_CONTROL_COMMAND_TEXT_H_
#define MERLOX_CONTROL_COMMAND_TEXT_H_

#include <optional>
#include <string>
#include <vector>

namespace merlox {

// The characters that cut the command text into elements.
constexpr char kSeparators[] = " /";

// The command-line tail as a host passes it: the program's arguments (without the
// program's own name) joined by single spaces.
std::string CommandTail(const std::vector<std::string>& arguments);

// Where the run's command text came from.
struct CommandSource {
  enum class Kind {
    kCommandLine,  // the tail was not blank
    kEnvironment,  // the tail was blank and MX was not: confirm it before use
    kNone,         // both blank or MX missing: the help screen
  };
  Kind kind = Kind::kNone;
  std::string text;  // upper-cased; empty for kNone
};

// The command text: the tail without its leading spaces, upper-cased; when that is blank
// (IsBlank), the value of MX upper-cased and otherwise exactly as stored.
CommandSource ChooseCommandText(const std::string& tail,
                                const std::optional<std::string>& mxValue);

// The number of characters of `text` that equal one of the characters of `set`.
int CountSeparators(const std::string& text, const std::string& set);

// Fills list[1] to list[n + 1] with the pieces of `text` between separators (two
// separators in a row give an empty piece). list[0] is left alone.
// REQUIRES: list.size() == CountSeparators(text, set) + 2.
void SplitArguments(const std::string& text, const std::string& set,
                    std::vector<std::string>& list);

// The argument list of a command text: element 0 empty, elements 1 to n + 1 the pieces.
std::vector<std::string> ArgumentList(const std::string& commandText);

// The argument list of a command line that the host has already split into arguments
// (without the program's name): each argument is one element, split further at "/"
// only, so a space inside an argument belongs to its element. The text is taken as
// ChooseCommandText takes the tail (leading spaces dropped, upper-cased), and the pieces
// joined again by their separators give exactly that command text: CommandTail's spaces
// between arguments cut, the spaces inside an argument do not. Element 0 is empty. With
// `asTyped` the elements keep the case the user typed.
std::vector<std::string> ArgumentListOf(const std::vector<std::string>& arguments,
                                        bool asTyped = false);

// True when the text held a separator and element 2 is exactly "?" or "H".
bool IsHelpRequest(const std::vector<std::string>& argList);

}  // namespace merlox

#endif  // MERLOX_CONTROL_COMMAND_TEXT_H_
