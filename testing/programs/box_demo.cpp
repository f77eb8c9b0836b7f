// A small program for the terminal's end-to-end test: a framed, shadowed box with code
// page 437 glyphs and a blinking line, one key, then the terminal put back. Prints
// "key=CODE" afterwards. Arguments: "keep" prints the final grid into the normal screen;
// "pid=PATH" writes the process id to PATH once the box is drawn; "temp=PATH" creates
// PATH and registers it as the file a fatal signal removes.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/ansi_terminal.h"
#include "host/exit_hooks.h"
#include "host/pc_speaker.h"
#include "host/real_clock.h"
#include "screen/direct_output.h"
#include "screen/keyboard.h"
#include "screen/video.h"

int main(int argc, char** argv) {
  bool keep = false;
  const char* pidPath = nullptr;
  const char* tempPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "keep") == 0) keep = true;
    if (std::strncmp(argv[i], "pid=", 4) == 0) pidPath = argv[i] + 4;
    if (std::strncmp(argv[i], "temp=", 5) == 0) tempPath = argv[i] + 5;
  }

  std::unique_ptr<merlox::host::Terminal> terminal = merlox::host::OpenTerminal();
  std::unique_ptr<merlox::host::Speaker> speaker = merlox::host::OpenSpeaker(STDOUT_FILENO);
  merlox::host::RealClock clock;
  merlox::Console console{terminal.get(), speaker.get(), &clock, {}};

  const int window = merlox::MakeAttr(15, 1);
  const int shadow = merlox::MakeAttr(8, 0);
  merlox::FillRect(console, 8, 20, 14, 60, window, ' ');
  merlox::DrawBox(console, 8, 20, 14, 60, merlox::kFrameDouble, window);
  merlox::PaintRect(console, 15, 22, 15, 62, shadow);
  merlox::PaintRect(console, 9, 61, 14, 62, shadow);
  merlox::PrintAt(console, "Glyphs \x01\x03\x0E \xB0\xB1\xB2\xDB \x82t\x82", 10, 23,
                  merlox::MakeAttr(14, 1));
  merlox::PrintAt(console, "Press any key", 12, 23, merlox::MakeAttr(30, 1));
  terminal->Flush(true);
  if (tempPath != nullptr) {
    if (FILE* f = std::fopen(tempPath, "w")) std::fclose(f);
    merlox::host::SetCrashCleanupPath(tempPath);
  }
  if (pidPath != nullptr) {
    if (FILE* f = std::fopen(pidPath, "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(::getpid()));
      std::fclose(f);
    }
  }

  const int key = merlox::WaitKey(console);
  terminal->Restore(keep);
  std::printf("key=%d\n", key);
  return 0;
}
