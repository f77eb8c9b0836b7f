// The command text and its split into elements, from a tail, an MX value or the host's
// arguments: the pieces and their separators always give the text back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/command_text.h"

namespace {

// The elements 1 to n + 1 joined again by the separators they were cut at in `text`.
std::string Rejoined(const std::vector<std::string>& list, const std::string& text) {
  std::string joined;
  size_t at = 0;
  for (size_t i = 1; i < list.size(); ++i) {
    joined += list[i];
    at += list[i].size();
    if (i + 1 < list.size()) {
      if (at >= text.size()) __builtin_trap();
      joined += text[at++];
    }
  }
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Up to the first NUL the tail; after it the value of MX; NULs further on split the
  // host's arguments.
  const size_t cut = input.find('\0');
  const std::string tail = input.substr(0, cut);
  const std::optional<std::string> mx =
      cut == std::string::npos ? std::nullopt : std::optional<std::string>(input.substr(cut + 1));
  const merlox::CommandSource source = merlox::ChooseCommandText(tail, mx);
  (void)source;

  const std::vector<std::string> list = merlox::ArgumentList(tail);
  if (list.size() != static_cast<size_t>(merlox::CountSeparators(tail, merlox::kSeparators)) + 2) {
    __builtin_trap();
  }
  if (!list[0].empty() || Rejoined(list, tail) != tail) __builtin_trap();
  (void)merlox::IsHelpRequest(list);

  std::vector<std::string> arguments;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\0', start);
    if (end == std::string::npos) end = input.size();
    arguments.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  const std::vector<std::string> hostList = merlox::ArgumentListOf(arguments);
  const std::vector<std::string> typed = merlox::ArgumentListOf(arguments, true);
  if (hostList.size() != typed.size() || hostList.empty() || !hostList[0].empty()) {
    __builtin_trap();
  }
  (void)merlox::CommandTail(arguments);
  return 0;
}
