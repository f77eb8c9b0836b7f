#ifndef MERLOX_HOST_KEY_CODES_H_
#define MERLOX_HOST_KEY_CODES_H_

namespace merlox::host {

// Key codes the program names: the character code for keys with a character, minus the PC
// scan code for keys without one.
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;
constexpr int kKeyF1 = -59;

}  // namespace merlox::host

#endif  // MERLOX_HOST_KEY_CODES_H_
