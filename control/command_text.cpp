/*
 * Two routes turn a command into a list of elements. The text route picks the tail or MX and cuts
 * it at spaces and slashes; the argument route works on the host's own arguments, so only joins
 * and slashes cut. Both lists have an empty element 0, which lets the help check look at element 2
 * either way.
 */
#include "control/command_text.h"

#include "dos/strings.h"
#include "host/ascii.h"

namespace merlox {

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

// The MX value keeps its leading spaces, unlike the tail: " a:*.* b:" becomes " A:*.* B:", which
// ArgumentList splits with an empty element 1.
CommandSource ChooseCommandText(const std::string& tail,
                                const std::optional<std::string>& mxValue) {
  size_t first = tail.find_first_not_of(' ');
  std::string text = first == std::string::npos ? "" : host::AsciiUpperCase(tail.substr(first));
  if (!IsBlank(text)) return {CommandSource::Kind::kCommandLine, text};
  if (mxValue && !IsBlank(*mxValue)) {
    return {CommandSource::Kind::kEnvironment, host::AsciiUpperCase(*mxValue)};
  }
  return {CommandSource::Kind::kNone, ""};
}

// A character repeated in the set would be counted twice although SplitArguments cuts there once.
int CountSeparators(const std::string& text, const std::string& set) {
  int count = 0;
  for (char separator : set) count += CountPattern(text, std::string(1, separator));
  return count;
}

void SplitArguments(const std::string& text, const std::string& set,
                    std::vector<std::string>& list) {
  size_t start = 0;
  size_t index = 1;
  for (size_t k = 0; k < text.size(); ++k) {
    if (set.find(text[k]) == std::string::npos) continue;
    if (index + 1 >= list.size()) break;  // a list sized too small is never overrun
    list[index++] = text.substr(start, k - start);
    start = k + 1;
  }
  // The text after the last cut has no separator to end it, so it is stored here, even when empty.
  list[index] = text.substr(start);
}

std::vector<std::string> ArgumentList(const std::string& commandText) {
  std::vector<std::string> list(CountSeparators(commandText, kSeparators) + 2);
  SplitArguments(commandText, kSeparators, list);
  return list;
}

std::vector<std::string> ArgumentListOf(const std::vector<std::string>& arguments,
                                        bool asTyped) {
  // The tail as characters, each marked with whether it cuts the text.
  std::string text;
  std::vector<bool> cuts;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) {
      text += ' ';
      cuts.push_back(true);
    }
    for (char c : arguments[i]) {
      text += c;
      cuts.push_back(c == '/');
    }
  }
  const size_t first = text.find_first_not_of(' ');
  // An empty first argument disappears with its joining space: "", "a:" gives the text " a:", read
  // from index 1.
  const size_t start = first == std::string::npos ? text.size() : first;
  const std::string upper = asTyped ? text : host::AsciiUpperCase(text);
  std::vector<std::string> list(1);
  std::string piece;
  // Upper-casing keeps the length, so k indexes both the text and its cut marks.
  for (size_t k = start; k < upper.size(); ++k) {
    if (cuts[k]) {
      list.push_back(piece);
      piece.clear();
    } else {
      piece += upper[k];
    }
  }
  list.push_back(piece);
  return list;
}

bool IsHelpRequest(const std::vector<std::string>& argList) {
  return argList.size() > 2 && (argList[2] == "?" || argList[2] == "H");
}

}  // namespace merlox
