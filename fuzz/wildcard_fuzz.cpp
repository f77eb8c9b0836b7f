// Wildcard matching of any pattern against any name: "*.*" matches every name, and a
// name without wildcard characters matches itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/file_queries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The pattern up to the first NUL, the name after it.
  const size_t cut = input.find('\0');
  const std::string pattern = input.substr(0, cut);
  const std::string name = cut == std::string::npos ? input : input.substr(cut + 1);
  (void)merlox::MatchesWildcard(pattern, name);
  if (!merlox::MatchesWildcard("*.*", name)) __builtin_trap();
  if (name.find_first_of("*?") == std::string::npos && !merlox::MatchesWildcard(name, name)) {
    __builtin_trap();
  }
  return 0;
}
