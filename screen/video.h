#ifndef MERLOX_SCREEN_VIDEO_H_
#define MERLOX_SCREEN_VIDEO_H_

#include "screen/console.h"

namespace merlox {

// The display type: 7 (colour VGA) on a colour terminal, 1 (monochrome) on a monochrome
// one. Detected on the first call only.
int DisplayType(Console& console);
// True for the monochrome adapters, display types 1 and 2.
inline bool IsMonochrome(int displayType) { return displayType == 1 || displayType == 2; }
// The geometry of the text mode: mode 3 (7 on monochrome), page 0, page size 4096, and the
// terminal grid's rows and columns (25 x 80).
void VideoInfo(Console& console, int& mode, int& page, int& pageSize, int& rows, int& cols);
// (fg mod 16) + 16 x (bg mod 8), plus 128 for a foreground of 16 to 31.
int MakeAttr(int foreground, int background);
// Every cell whose foreground bits 0-2 are not all zero gets (attr AND 8Fh) OR 07h.
void MonoCells(host::Cell* cells, int count);

}  // namespace merlox

#endif  // MERLOX_SCREEN_VIDEO_H_
