#ifndef MERLOX_HOST_OWN_NAMES_H_
#define MERLOX_HOST_OWN_NAMES_H_

#include <cstdint>
#include <optional>
#include <string>

namespace merlox::host {

// The hidden names of the program's own files in a directory, unlike any name a user
// picks: ".~mx", eight letters or digits drawn afresh on every call, then the process id
// and the boot id of the program that made the file, so that a later run can tell a file
// whose maker is gone (killed, or the machine restarted) from one that a run still works
// on:
//   ".~mx<8>.<pid>.<boot id>.tmp"          a copy being written (where no unnamed file
//                                          can be made, or a file is replaced)
//   ".~mx<8>.<pid>.<boot id>.del.<name>"   a source set aside for its deletion, with
//                                          its own name
//   ".~mx<8>.<pid>.<boot id>.del"          the same, for a name too long to go inside;
//   ".~mx<8>.<pid>.<boot id>.nam"          beside it, a file that holds that name
// The boot id is the kernel's (/proc/sys/kernel/random/boot_id) without its dashes. The
// names that earlier builds gave (".~mx<8>.tmp") are the program's own too; they tell no
// maker. Safe to call from any thread.

// The name of a copy being written.
std::string TemporaryName(unsigned serial);

// The names under which a source called `name` is set aside: `aside`, and `record`, the
// file that holds the name where it does not fit into `aside` (more than NAME_MAX bytes),
// or where `record` is asked for; empty when it is not needed.
struct SetAsideNames {
  std::string aside;
  std::string record;
};
SetAsideNames SetAsideNamesFor(unsigned serial, const std::string& name, bool record = false);

// What one of the names above tells.
struct OwnName {
  enum class Kind { kTemporary, kSetAside, kNameRecord };
  Kind kind = Kind::kTemporary;
  // Of a set-aside source: its own name; empty when it is recorded beside it.
  std::string keptName;
  // The name without its last part (".tmp", ".del...", ".nam"): a set-aside source
  // and the record of its name share it.
  std::string stem;
  // False for the names of earlier builds, which tell no maker.
  bool makerKnown = false;
  int64_t pid = 0;
  std::string bootId;
};
// The name parsed; nothing for a name that is not one of the program's own.
std::optional<OwnName> ParseOwnName(const std::string& name);
inline bool IsOwnName(const std::string& name) {
  return name.size() > 4 && name.compare(0, 4, ".~mx") == 0 && ParseOwnName(name).has_value();
}

// Whether the program that made a file of this name has ended: its boot id is not this
// boot's, or no process of its id runs now. A name that tells no maker, or whose process
// id belongs to a running process (perhaps another one by now), counts as not ended.
bool MakerGone(const OwnName& name);

}  // namespace merlox::host

#endif  // MERLOX_HOST_OWN_NAMES_H_
