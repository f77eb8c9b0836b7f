#ifndef MERLOX_ENGINE_COPY_RUN_H_
#define MERLOX_ENGINE_COPY_RUN_H_

#include <cstdint>
#include <string>

#include "dos/dos.h"
#include "engine/copy_services.h"

namespace merlox {

// Copies every file that matches `sourceSpec` (wildcards allowed, a directory part
// optional) into the directory `destinationPath`, in directory order, drawing the progress
// panel and writing the copy log's file events and total. Returns what it came to: the
// files copied, the matching entries that are not files, and the path that the error it
// leaves is about. That error is left in the error state:
//  - 53 ("File not found") when nothing matches, and the error of a failed count; in
//    both cases nothing has been drawn;
//  - the error of the transfer that ended the file loop (the completion display and the
//    total have been shown and written);
//  - no error after a run that went through every file.
// With includeSubdirectories the run takes the whole tree below the source directory
// (ReadTree: hidden directories only with includeAllFiles, no link followed, the
// destination and everything below it left out): a file SUB\DIR\name goes to
// destinationPath + SUB\DIR\name, whose directories are made when its first file is
// about to be copied (DestinationTree), and again on every fresh disk. The count, the
// totals and the file number cover the whole tree; the panel's paths show the current
// file's directory. A directory that cannot be read is reported (a log line and a
// message box, after which only stopOnError ends the run), marks the run as not done,
// and the run goes on with the next one; with such a directory, a tree in which nothing matched is
// run (and reported) rather than refused with 53. The copy fails, and the loop ends,
// when a destination directory cannot be made.
// A file skipped as larger than the
// whole disk, and every file that failed, mark the run as not done (MarkNotDone).
// A file's own failure (a source that may not be read, a name or size the destination
// refuses) and the skips only a host gives (a name holding "\", a case twin of a file the
// run wrote, a file that cannot be examined) are no box of their own: each is shown
// skipped, logged, counted and told as a line (TellLine: standard error at once without
// a terminal, after the run at one), and the run goes on; stop mode shows its box and
// ends the run there. When such a file came, one box at a terminal sums up after the last
// file, before the completion, every file not copied (those larger than the disk too):
// NotCopiedText.
// Ends the run at once (EndRun, which throws EndOfRun) when the user aborts at the
// disk-change request, when a file is larger than the destination's free space on a
// fixed drive, larger than its whole capacity with stopOnError, or when the user
// abandons the printer output of a log event. The transfer buffer and the file lists
// are released by the unwinding.
CopyOutcome RunCopy(const CopyContext& context, const std::string& sourceSpec,
                    const std::string& destinationPath);

// The box that sums up the files not copied, "N files could not be copied - listed after
// the run" (a count worded as the program's other counted lines, also for 1).
std::string NotCopiedText(int64_t files);

// The directory part of a source file pattern, up to its last "\" or ":"; without
// either, the current drive and directory followed by "\" ("C:\" for the root of C).
std::string SourceDirectory(Dos& dos, const std::string& sourceSpec);
// The destination as the copy run uses it: with a final "\" unless it already ends in
// "\" or ":" (or is empty).
std::string DestinationDirectory(const std::string& destinationPath);

}  // namespace merlox

#endif  // MERLOX_ENGINE_COPY_RUN_H_
