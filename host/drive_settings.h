#ifndef MERLOX_HOST_DRIVE_SETTINGS_H_
#define MERLOX_HOST_DRIVE_SETTINGS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace merlox::host {

// One drive letter's host directory, and its capacity when it is a fixed-size volume.
struct DriveSetting {
  std::string root;                 // host directory, without a trailing "/" (but "/" itself)
  std::optional<uint64_t> capacity; // bytes; set for a fixed-size volume
};

// Reads the drive map from the environment: MERLOX_DRIVE_A ... MERLOX_DRIVE_Z name the
// host directories, MERLOX_DRIVE_x_SIZE (a number of bytes, or with K, M, G, 1024-based)
// makes a drive a fixed-size volume. Drive C is "/" unless it is set. A size that cannot
// be read leaves its drive unsized, and the first such one gives *refusal (when asked
// for) its line: "MERLOX_DRIVE_A_SIZE is not a size - 2.5K".
std::map<char, DriveSetting> DriveSettingsFromEnvironment(std::string* refusal = nullptr);

// A host directory in the form the drive map keeps it: without trailing "/" ("/" stays).
std::string WithoutTrailingSlash(std::string path);

// The process's working directory as a host path. When it cannot be found (it was
// removed after the program was started in it) or read, *error is why (an errno value)
// and the path is the one it had where the host still tells it, else "". *error is 0
// otherwise.
std::string WorkingDirectory(int* error);

// Parses a capacity text such as "1440K": digits, then nothing or one of K, M, G (in
// either case, 1024-based), at most 2^63 bytes; nullopt for anything else (a sign, a
// fraction, another suffix, a blank, a larger figure).
std::optional<uint64_t> ParseCapacity(const std::string& text);

}  // namespace merlox::host

#endif  // MERLOX_HOST_DRIVE_SETTINGS_H_
