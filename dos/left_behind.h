#ifndef MERLOX_DOS_LEFT_BEHIND_H_
#define MERLOX_DOS_LEFT_BEHIND_H_

#include <functional>
#include <string>

#include "dos/dos.h"

namespace merlox {

// What a run ended at the wrong moment (killed, or the machine stopped) can leave in a
// directory, under hidden names of the program's own (host/own_names.h): a source set
// aside for its deletion, which carries its own name (or has a record of it beside), and
// a copy's hidden temporary file, where no unnamed file could be made.
//
// Takes back what is left in host directory `hostDir`, where the program that left it
// has ended (host::MakerGone; a run that still works on a file keeps it): each set-aside
// file gets its name back where that name is free, and temporaries and records that lost
// their file are removed. Each file that stays under a hidden name is told to `note`, in
// the order of the hidden names, as one line for standard error, with the DOS path it
// stays under: "Source kept under a hidden name, its name is taken - <path>" (or "its
// name is lost", or " - <error text>" when the rename is refused). A directory that
// cannot be listed is left as it is. Leaves the error state alone. With `keepListing` the
// directory's listing is read through the drive map and kept there (a source directory,
// which the run lists next); otherwise it is read afresh and not kept, so that the run
// keeps no listing of a directory it only writes in.
void ReturnLeftBehind(Dos& dos, const std::string& hostDir,
                      const std::function<void(const std::string& line)>& note,
                      bool keepListing = false);

}  // namespace merlox

#endif  // MERLOX_DOS_LEFT_BEHIND_H_
