#ifndef MERLOX_SCREEN_CONSOLE_H_
#define MERLOX_SCREEN_CONSOLE_H_

#include "host/terminal.h"

namespace merlox {

// What was detected of the display, once per run.
struct VideoState {
  int displayType = 0;  // 0 until detected, then 1 to 11
};

// What the screen services work over: the host terminal (screen memory and keys), the
// speaker and the clock, and the video state. The run owns it; the services only write
// cells and wait.
struct Console {
  host::Terminal* terminal;
  host::Speaker* speaker;
  host::Clock* clock;
  VideoState video;
};

}  // namespace merlox

#endif  // MERLOX_SCREEN_CONSOLE_H_
