#ifndef MERLOX_TESTING_MOVE_DAMAGE_H_
#define MERLOX_TESTING_MOVE_DAMAGE_H_

#include <map>
#include <string>

namespace merlox::testing {

// A move from `srcDir` to `dstDir`: the source files by name with their contents, and
// what the destination held before under `oldName` (one of the sources' names).
struct MoveCheck {
  std::string srcDir, dstDir;
  std::map<std::string, std::string> sources;
  std::string oldName, oldContent;
  bool overwrite = false;      // the old file may go once its name holds the whole copy
  bool hiddenAllowed = false;  // a hidden (temporary) name may stay in the destination
};

// What the move, stopped anywhere, has lost or damaged; "" when nothing. Damage is: a
// source changed or gone without its whole copy in the destination; a visible name of
// the destination that holds neither a whole source nor the old content; the old content
// found under no name (unless overwritten by the whole copy); a hidden name left in the
// destination, unless allowed.
std::string MoveDamage(const MoveCheck& move);

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_MOVE_DAMAGE_H_
