#ifndef MERLOX_TESTING_OWN_FILES_H_
#define MERLOX_TESTING_OWN_FILES_H_

#include <cstdint>
#include <string>

namespace merlox::testing {

// This boot's id as the program's hidden names carry it (host/own_names.h): the
// kernel's, without its dashes.
std::string ThisBootId();
// A process id that no process has: past the largest the kernel gives.
int64_t EndedProcessId();
// The part all hidden names of the program's own begin with, for a maker of process id
// `pid` on this boot: ".~mx", `letters`, the process id and the boot id.
std::string OwnStem(int64_t pid, const std::string& letters = "0a1b2c3d");

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_OWN_FILES_H_
