#ifndef MERLOX_TESTING_MOVE_DAMAGE_H_
#define MERLOX_TESTING_MOVE_DAMAGE_H_

#include <map>
#include <string>

namespace merlox::testing {

// What a move from `srcDir` to `dstDir` that stopped anywhere has lost or damaged; ""
// when nothing. `sources` are the source files by name with their contents, `oldContent`
// what the destination held of one of them before the move. Damage is: a source changed
// or gone without its whole copy in the destination; a visible name of the destination
// that holds neither a whole source nor `oldContent`; `oldContent` found under no name;
// a hidden (temporary) name left in the destination, unless `hiddenAllowed`.
std::string MoveDamage(const std::string& srcDir, const std::string& dstDir,
                       const std::map<std::string, std::string>& sources,
                       const std::string& oldContent, bool hiddenAllowed);

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_MOVE_DAMAGE_H_
