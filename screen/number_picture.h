#ifndef MERLOX_SCREEN_NUMBER_PICTURE_H_
#define MERLOX_SCREEN_NUMBER_PICTURE_H_

#include <cstdint>
#include <string>

#include "screen/console.h"

namespace merlox {

// The number text of an integer: a sign position ("-" or a space), then the digits.
std::string NumberText(int64_t value);

// Writes the mask's label text in labelAttr and the number formatted by the mask's field
// in numberAttr, the mask's first character at (row, col). `page` -1 is the active page
// (always 0). A mask without a field writes nothing.
void PrintNumberAt(Console& console, const std::string& numberText, const std::string& mask,
                   int labelAttr, int numberAttr, int page, int row, int col);

}  // namespace merlox

#endif  // MERLOX_SCREEN_NUMBER_PICTURE_H_
