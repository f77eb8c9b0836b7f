/*
 * Judges the two directories of a stopped move by reading them back from disk and comparing whole
 * contents. The source directory is checked first; the visible destination files are then read
 * once into a map, on which the checks for lost, foreign and replaced files work. Findings are
 * appended to one string, so a single call can report several kinds of damage.
 */
#include "testing/move_damage.h"

#include <dirent.h>

#include <optional>
#include <vector>

#include "host/own_names.h"
#include "testing/temp_dir.h"

namespace merlox::testing {
namespace {

// A directory that cannot be opened gives an empty list, just like an empty directory.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (struct dirent* entry = ::readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

// Whether `name` is the hidden name a source is renamed to right before its deletion,
// holding one of the sources whole.
bool SetAsideSource(const std::string& name, const std::string& content,
                    const std::map<std::string, std::string>& sources) {
  const std::optional<host::OwnName> own = host::ParseOwnName(name);
  if (!own || own->kind != host::OwnName::Kind::kSetAside) return false;
  for (const auto& [sourceName, sourceContent] : sources) {
    if (content == sourceContent) return true;
  }
  return false;
}

}  // namespace

std::string MoveDamage(const MoveCheck& move) {
  const std::string& srcDir = move.srcDir;
  const std::string& dstDir = move.dstDir;
  const std::map<std::string, std::string>& sources = move.sources;
  std::string damage;
  for (const std::string& name : Names(srcDir)) {
    // A move killed while it deletes a source can leave it set aside under a hidden name.
    if (SetAsideSource(name, ReadFile(srcDir + "/" + name), sources)) continue;
    const auto source = sources.find(name);
    if (source == sources.end() || ReadFile(srcDir + "/" + name) != source->second) {
      damage += " source " + name + " changed;";
    }
  }
  std::map<std::string, std::string> left;  // the visible names of the destination
  for (const std::string& name : Names(dstDir)) {
    if (name[0] != '.') {
      left[name] = ReadFile(dstDir + "/" + name);
    } else if (!move.hiddenAllowed) {
      damage += " temporary " + name + " left;";
    }
  }
  for (const auto& [name, content] : sources) {
    const auto copy = left.find(name);
    // A source still under its name was compared above. One that is gone, set aside included,
    // needs its whole content under the same name in the destination.
    if (!Exists(srcDir + "/" + name) && (copy == left.end() || copy->second != content)) {
      damage += " " + name + " lost;";
    }
  }
  bool oldFound = false;
  for (const auto& [name, content] : left) {
    const auto source = sources.find(name);
    // Tested before the sources, so the old content is accepted under whatever visible name it
    // has, such as a backup's.
    if (content == move.oldContent) {
      oldFound = true;
    } else if (source == sources.end() || content != source->second) {
      damage += " " + name + " in the destination is partial or foreign;";
    }
  }
  const auto replaced = left.find(move.oldName);
  // The order matters: at() throws for an unknown name, and replaced may be dereferenced only
  // after the end() test.
  const bool overwritten = move.overwrite && replaced != left.end() &&
                           replaced->second == sources.at(move.oldName);
  if (!oldFound && !overwritten) damage += " the destination's own file destroyed;";
  return damage;
}

}  // namespace merlox::testing
