/*
 * Normalises the source and destination directory text, and runs one CopyRunner per copy so that
 * an early end still reaches that runner.
 */
#include "engine/copy_run.h"

#include "dialogs/end_run.h"
#include "dos/disk_queries.h"
#include "dos/file_queries.h"
#include "engine/copy_runner.h"
#include "host/dos_path.h"

namespace merlox {

std::string SourceDirectory(Dos& dos, const std::string& sourceSpec) {
  const size_t split = host::DirectoryPartLength(sourceSpec);
  if (split > 0) return sourceSpec.substr(0, split);
  std::string dir = std::string(1, static_cast<char>(CurrentDrive(dos))) + ":" +
                    CurrentDir(dos, "");
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

std::string DestinationDirectory(const std::string& destinationPath) {
  if (destinationPath.empty()) return destinationPath;
  const char last = destinationPath.back();
  // "A:" stays as it is: "A:\" would mean the root, not the drive's current directory.
  if (last == '\\' || last == ':') return destinationPath;
  return destinationPath + "\\";
}

CopyOutcome RunCopy(const CopyContext& context, const std::string& sourceSpec,
                    const std::string& destinationPath) {
  // Declared outside the try so that the handler can still call it.
  CopyRunner runner(context, sourceSpec, destinationPath);
  try {
    return runner.Run();
  } catch (const EndOfRun&) {
    // Only EndOfRun comes here; other exceptions pass without EndEarly.
    runner.EndEarly();
    throw;
  }
}

}  // namespace merlox
