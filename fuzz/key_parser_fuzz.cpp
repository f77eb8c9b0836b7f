// The key decoder fed any bytes in bursts at any times: every byte ends up in a key or
// is dropped, and every key is a character code or a known key without one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/key_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  merlox::host::KeyParser parser;
  double now = 0;
  size_t at = 0;
  size_t keys = 0;
  // Each burst: a byte that says how long after the last one it comes and how many
  // bytes it holds, then those bytes.
  while (at < size) {
    const uint8_t head = data[at++];
    now += (head >> 4) * 10.0;
    const size_t length = std::min<size_t>(head & 0x0F, size - at);
    parser.Feed(std::string(reinterpret_cast<const char*>(data) + at, length), now);
    at += length;
    int key = 0;
    while (parser.Next(key, now)) {
      if (key < -255 || key > 255) __builtin_trap();
      ++keys;
    }
  }
  parser.EndOfInput();
  int key = 0;
  while (parser.Next(key, now + 1000)) {
    if (key < -255 || key > 255) __builtin_trap();
    ++keys;
  }
  if (parser.Pending()) __builtin_trap();
  if (keys > size) __builtin_trap();
  return 0;
}
