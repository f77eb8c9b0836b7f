#ifndef MERLOX_TESTING_PROGRESS_LINES_H_
#define MERLOX_TESTING_PROGRESS_LINES_H_

#include <string>

#include "engine/file_progress.h"

namespace merlox::testing {

// The bar of a progress line as it stands in code page 437: `full` full blocks, then light
// shade to kProgressBarWidth cells.
inline std::string Bar(int full) {
  return std::string(full, '\xDB') + std::string(kProgressBarWidth - full, '\xB0');
}

// `text` padded with blanks to the kProgressWidth cells of a progress line.
inline std::string Padded(const std::string& text) {
  return text + std::string(kProgressWidth - text.size(), ' ');
}

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_PROGRESS_LINES_H_
