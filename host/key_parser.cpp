#include "host/key_parser.h"

#include <algorithm>
#include <cstdint>

#include "host/ascii.h"
#include "host/cp437.h"
#include "host/key_codes.h"

namespace merlox::host {
namespace {

// A CSI sequence "ESC [ number ~" or "ESC [ 1 ; modifier letter", or an SS3 "ESC O letter".
struct SequenceKey {
  char final;   // the final byte
  int number;   // the first parameter, 0 when there is none
  int key;
};

static const SequenceKey kCsiKeys[] = {
    {'A', 0, -72}, {'B', 0, -80}, {'C', 0, -77}, {'D', 0, -75}, {'H', 0, -71},
    {'F', 0, -79}, {'E', 0, 0},   {'P', 0, -59}, {'Q', 0, -60}, {'R', 0, -61},
    {'S', 0, -62}, {'~', 1, -71}, {'~', 2, -82}, {'~', 3, -83}, {'~', 4, -79},
    {'~', 5, -73}, {'~', 6, -81}, {'~', 7, -71}, {'~', 8, -79}, {'~', 11, -59},
    {'~', 12, -60}, {'~', 13, -61}, {'~', 14, -62}, {'~', 15, -63}, {'~', 17, -64},
    {'~', 18, -65}, {'~', 19, -66}, {'~', 20, -67}, {'~', 21, -68}, {'~', 23, -133},
    {'~', 24, -134},
};

// SS3 forms and the Linux console's F1-F5 ("ESC [ [ A" to "ESC [ [ E").
static const SequenceKey kSs3Keys[] = {
    {'A', 0, -72}, {'B', 0, -80}, {'C', 0, -77}, {'D', 0, -75}, {'H', 0, -71},
    {'F', 0, -79}, {'P', 0, -59}, {'Q', 0, -60}, {'R', 0, -61}, {'S', 0, -62},
    {'M', 0, 13},
};

static const SequenceKey kConsoleKeys[] = {
    {'A', 0, -59}, {'B', 0, -60}, {'C', 0, -61}, {'D', 0, -62}, {'E', 0, -63},
};

// Alt and a key with a character: the terminal sends Esc and the character at once. The PC
// gives such a key no character, only its scan code.
struct AltKey {
  char ch;
  int key;
};

static const AltKey kAltKeys[] = {
    {'q', -16}, {'w', -17}, {'e', -18}, {'r', -19}, {'t', -20}, {'y', -21}, {'u', -22},
    {'i', -23}, {'o', -24}, {'p', -25}, {'[', -26}, {']', -27}, {'a', -30}, {'s', -31},
    {'d', -32}, {'f', -33}, {'g', -34}, {'h', -35}, {'j', -36}, {'k', -37}, {'l', -38},
    {';', -39}, {'\'', -40}, {'`', -41}, {'\\', -43}, {'z', -44}, {'x', -45}, {'c', -46},
    {'v', -47}, {'b', -48}, {'n', -49}, {'m', -50}, {',', -51}, {'.', -52}, {'/', -53},
    {'1', -120}, {'2', -121}, {'3', -122}, {'4', -123}, {'5', -124}, {'6', -125},
    {'7', -126}, {'8', -127}, {'9', -128}, {'0', -129}, {'-', -130}, {'=', -131},
    {'\r', -28}, {'\n', -28}, {'\x08', -14}, {'\x7F', -14}, {'\t', -165},
};

// The Alt code of `c`; 0 when the PC has none (such a key is dropped).
int AltKeyOf(unsigned char c) {
  const char lower = AsciiLower(static_cast<char>(c));
  for (const AltKey& k : kAltKeys) {
    if (k.ch == lower) return k.key;
  }
  return 0;
}

template <size_t N>
int Lookup(const SequenceKey (&table)[N], char final, int number) {
  for (const SequenceKey& k : table) {
    if (k.final == final && (k.number == number || (k.number == 0 && number == 1))) return k.key;
  }
  return 0;
}

// The length of a UTF-8 sequence by its lead byte; 0 for a byte that cannot lead.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

void KeyParser::Feed(const std::string& bytes, double now) {
  if (bytes.empty()) return;
  buffer_ += bytes;
  lastByte_ = now;
  Decode(false);
}

void KeyParser::EndOfInput() { Decode(true); }

bool KeyParser::Next(int& key, double now) {
  if (!Ready(now)) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

bool KeyParser::Ready(double now) {
  if (keys_.empty() && !buffer_.empty() && now >= Deadline()) Decode(true);
  return !keys_.empty();
}

size_t KeyParser::Sequence(int& key) const {
  key = 0;
  if (buffer_.size() < 2) return 0;
  const char introducer = buffer_[1];
  if (introducer == 'O') {
    if (buffer_.size() < 3) return 0;
    key = Lookup(kSs3Keys, buffer_[2], 0);
    return 3;
  }
  if (introducer == '[' && buffer_.size() >= 3 && buffer_[2] == '[') {
    if (buffer_.size() < 4) return 0;
    key = Lookup(kConsoleKeys, buffer_[3], 0);
    return 4;
  }
  // CSI: parameter and intermediate bytes up to a final byte 0x40-0x7E.
  int number = 0;
  bool firstParameter = true;
  for (size_t i = 2; i < buffer_.size(); ++i) {
    const unsigned char c = buffer_[i];
    if (c >= 0x40 && c <= 0x7E) {
      key = Lookup(kCsiKeys, static_cast<char>(c), number);
      return i + 1;
    }
    if (c < 0x20 || c > 0x3F) {
      return i;  // not a sequence after all: it ends before this byte, without a key
    }
    if (c == ';') firstParameter = false;
    // Digits past any key's number stop counting, so that a long parameter can neither
    // overflow nor wrap round to a key's number.
    if (firstParameter && c >= '0' && c <= '9' && number < 100000) {
      number = number * 10 + (c - '0');
    }
  }
  return 0;
}

void KeyParser::DecodeAltKey() {
  const unsigned char c = buffer_[1];
  // A character of several UTF-8 bytes goes whole: the PC has no Alt code for it.
  const size_t length = std::min(buffer_.size(), 1 + std::max<size_t>(1, Utf8Length(c)));
  const int key = AltKeyOf(c);
  if (key != 0) keys_.push_back(key);
  buffer_.erase(0, length);
  lastWasCr_ = false;
}

void KeyParser::Decode(bool final) {
  while (!buffer_.empty()) {
    const unsigned char c = buffer_[0];
    if (c == kKeyEsc) {
      if (buffer_.size() == 1 || buffer_[1] == kKeyEsc) {
        // A lone Esc at the end of what came waits for the timeout, since the rest of a
        // sequence or an Alt key may follow.
        if (buffer_.size() == 1 && !final) return;
        keys_.push_back(kKeyEsc);
        buffer_.erase(0, 1);
        lastWasCr_ = false;
        continue;
      }
      if (buffer_[1] != '[' && buffer_[1] != 'O') {
        DecodeAltKey();
        continue;
      }
      int key = 0;
      size_t length = Sequence(key);
      if (length == 0) {
        if (!final) return;
        // Incomplete at the timeout: Esc and "[" or "O" came alone, which is Alt and that
        // key.
        DecodeAltKey();
        continue;
      }
      if (key != 0) keys_.push_back(key);
      buffer_.erase(0, length);
      lastWasCr_ = false;
      continue;
    }
    if (c >= 0x80) {
      const size_t length = Utf8Length(c);
      if (length == 0 || buffer_.size() < length) {
        if (length != 0 && !final) return;
        keys_.push_back(c);  // not UTF-8: the byte stands for itself
        buffer_.erase(0, 1);
        continue;
      }
      uint32_t codePoint = c & (0x7F >> length);
      bool valid = true;
      for (size_t i = 1; i < length; ++i) {
        const unsigned char next = buffer_[i];
        if ((next & 0xC0) != 0x80) valid = false;
        codePoint = (codePoint << 6) | (next & 0x3F);
      }
      if (!valid) {
        keys_.push_back(c);
        buffer_.erase(0, 1);
        continue;
      }
      const int code = Cp437FromCodePoint(codePoint);
      if (code > 0) keys_.push_back(code);
      buffer_.erase(0, length);
      lastWasCr_ = false;
      continue;
    }
    buffer_.erase(0, 1);
    if (c == '\n' && lastWasCr_) {
      lastWasCr_ = false;  // the LF of a CR LF pair: one Enter
      continue;
    }
    lastWasCr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      keys_.push_back(13);
    } else if (c == 0x7F || c == 0x08) {
      keys_.push_back(8);
    } else if (c != 0) {
      keys_.push_back(c);
    }
  }
}

}  // namespace merlox::host
