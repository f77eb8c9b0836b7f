/*
 * Works on DOS and host paths purely as text. NormalizeDosPath cuts a path with Split and feeds
 * the directory pieces to StepInto, which applies them to a growing list, while the last piece is
 * set aside as the name. The host-side functions join, cut and make absolute the "/" paths that
 * those directories become.
 */
#include "host/dos_path.h"

namespace merlox::host {
namespace {

// The text after the last "\" is pushed even when it is empty, so the result has at least one
// piece: "A\" gives "A" and "", and "" gives "". NormalizeDosPath needs this to take back().
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) {
      pieces.push_back(path.substr(start));
      return pieces;
    }
    pieces.push_back(path.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

void StepInto(std::vector<std::string>* dirs, const std::string& component) {
  if (component.empty() || component == ".") return;
  if (component == "..") {
    if (!dirs->empty()) dirs->pop_back();
    return;
  }
  dirs->push_back(component);
}

std::string JoinHostPath(const std::string& dir, const std::string& name) {
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

std::string DirectoryOfHostPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string AbsoluteHostPath(const std::string& path, const std::string& workingDir) {
  const std::string whole = path[0] == '/' ? path : workingDir + "/" + path;
  std::vector<std::string> parts;
  size_t start = 0;
  // The "<=" lets a trailing "/" yield one last empty part, which is dropped.
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string absolute;
  for (const std::string& part : parts) absolute += "/" + part;
  return absolute.empty() ? "/" : absolute;
}

DosPath NormalizeDosPath(const std::string& currentDir, const std::string& path) {
  DosPath out;
  if (path.empty() || path[0] != '\\') {
    // The leading "\" of currentDir gives an empty first piece, which StepInto ignores.
    for (const std::string& part : Split(currentDir)) StepInto(&out.dirs, part);
  }
  std::vector<std::string> pieces = Split(path);
  out.name = pieces.back();
  pieces.pop_back();
  for (const std::string& piece : pieces) StepInto(&out.dirs, piece);
  return out;
}

size_t DirectoryPartLength(const std::string& dosPath) {
  const size_t last = dosPath.find_last_of("\\:");
  return last == std::string::npos ? 0 : last + 1;
}

}  // namespace merlox::host
