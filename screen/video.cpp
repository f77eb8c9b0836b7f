#include "screen/video.h"

namespace merlox {
namespace {

constexpr int kColourVga = 7;
constexpr int kMonochrome = 1;

}  // namespace

int DisplayType(Console& console) {
  // A terminal has no adapter to probe: it is a colour VGA unless it can only show
  // monochrome, and the answer holds for the whole run.
  if (console.video.displayType == 0) {
    console.video.displayType = console.terminal->Monochrome() ? kMonochrome : kColourVga;
  }
  return console.video.displayType;
}

void VideoInfo(Console& console, int& mode, int& page, int& pageSize, int& rows, int& cols) {
  mode = IsMonochrome(DisplayType(console)) ? 7 : 3;
  page = 0;
  pageSize = 4096;
  rows = console.terminal->Rows();
  cols = console.terminal->Cols();
}

int MakeAttr(int foreground, int background) {
  int attr = (foreground & 0x0F) | ((background & 0x07) << 4);
  if (foreground & 0x10) attr |= host::kBlinkBit;
  return attr;
}

void MonoCells(host::Cell* cells, int count) {
  for (int i = 0; i < count; ++i) {
    const int attr = cells[i].attr;
    if ((attr & 0x07) == 0) continue;
    cells[i].attr = static_cast<uint8_t>((attr & 0x8F) | 0x07);
  }
}

}  // namespace merlox
