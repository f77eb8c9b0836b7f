#ifndef MERLOX_HOST_KEY_PARSER_H_
#define MERLOX_HOST_KEY_PARSER_H_

#include <deque>
#include <string>

namespace merlox::host {

// Turns the bytes a terminal sends into the program's key codes: the code page 437
// character code for characters (Enter 13 for CR or LF, Backspace 8 for BS or DEL,
// Esc 27), minus the PC scan code for function and cursor keys (F1 -59 ... F10 -68,
// F11 -133, F12 -134, Home -71, Up -72, PgUp -73, Left -75, Right -77, End -79,
// Down -80, PgDn -81, Ins -82, Del -83).
//
// A pure parser fed bytes and the time they came: an Esc is a key of its own when nothing
// follows it within kEscTimeoutMs, otherwise it starts an escape sequence (CSI "ESC [",
// SS3 "ESC O", the Linux console's "ESC [ [") or is Alt and the character after it. Alt
// and a key gives the PC's Alt code, a key without a character (Alt+A -30 ... Alt+M -50
// as the letters lie, either case; Alt+1 -120 ... Alt+0 -129, Alt+- -130, Alt+= -131;
// Alt+Enter -28, Alt+Backspace -14, Alt+Tab -165, Alt+[ ] ; ' ` \ , . / -26 ... -53);
// Alt and a key the PC has no code for gives no key. Esc Esc is two Esc keys. Modifiers
// of a sequence are ignored; unknown sequences give no key. UTF-8 characters become their code page 437 byte and
// are dropped when the code page has none.
class KeyParser {
 public:
  static constexpr double kEscTimeoutMs = 50;

  // Bytes received at time `now` (milliseconds on any steady scale).
  void Feed(const std::string& bytes, double now);
  // The input has ended: whatever is held back is decoded as it stands.
  void EndOfInput();
  // Takes the next key; false when none is complete at time `now`.
  bool Next(int& key, double now);
  // True when a key can be taken at time `now`.
  bool Ready(double now);
  // True when bytes are held back for the rest of a sequence; Deadline() is when they
  // will be decoded as they stand.
  bool Pending() const { return !buffer_.empty(); }
  double Deadline() const { return lastByte_ + kEscTimeoutMs; }

 private:
  // Decodes what the buffer holds; `final` decodes incomplete input as it stands.
  void Decode(bool final);
  // Length of the escape sequence at the buffer's start, 0 when it is incomplete, and
  // its key in `key` (0 for none).
  size_t Sequence(int& key) const;
  // Takes Esc and the character after it from the buffer as one Alt key.
  void DecodeAltKey();

  std::string buffer_;
  std::deque<int> keys_;
  double lastByte_ = 0;
  bool lastWasCr_ = false;
};

}  // namespace merlox::host

#endif  // MERLOX_HOST_KEY_PARSER_H_
