#ifndef MERLOX_HOST_UTF8_H_
#define MERLOX_HOST_UTF8_H_

#include <cstdint>
#include <string>

namespace merlox::host {

// The length of the well-formed UTF-8 character of 2 to 4 bytes at `at` in `text`, with
// its code point in `codePoint`; 0 when the bytes there are not one (an ASCII byte, a
// lone or cut sequence, an overlong form, a surrogate, a code point past U+10FFFF), and
// `codePoint` is then left alone. REQUIRES: at < text.size().
size_t Utf8CharacterAt(const std::string& text, size_t at, uint32_t* codePoint);

}  // namespace merlox::host

#endif  // MERLOX_HOST_UTF8_H_
