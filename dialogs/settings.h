#ifndef MERLOX_DIALOGS_SETTINGS_H_
#define MERLOX_DIALOGS_SETTINGS_H_

#include <string>

namespace merlox {

// The product title in the program's own texts: the panel, the log and the version line.
constexpr char kProductTitle[] = "Tandro 2.02";

// The colour roles, set once at start-up from the display type (ColorSchemeFor). The
// defaults are the roles of a colour display.
struct ColorScheme {
  int highlightColor = 0x5E;  // status words and figures on magenta fields
  int windowColor = 0x3F;     // window frames, interiors and the values in them
  int labelColor = 0x30;      // field labels inside windows
  int altLabelColor = 0x50;   // field labels of the disk panel
  int shadowColor = 0x07;     // cells under a window's shadow
  int answerColor = 0x0E;     // the pending answer of a yes/no prompt
  int alertColor = 0x4F;      // message boxes and the text of a yes/no prompt
};

// The colour roles of a display type: the monochrome roles (black on grey for fields and
// windows, grey on black for shadows, answers and alerts) for the monochrome adapters,
// types 1 and 2; the defaults for every other type.
ColorScheme ColorSchemeFor(int displayType);

// The option settings, written only by the option pass and read-only afterwards.
struct OptionSettings {
  bool logEnabled = false;
  bool newLog = false;
  std::string logFileName = "MX.LOG";
  bool moveFiles = false;
  bool quickMove = false;
  bool overwriteExisting = false;
  bool updateOnly = false;
  bool verifyCopies = false;
  // Record the SHA-256 of every copy that passes its verification in the destination's
  // checksum list; turns verifyCopies on.
  bool checksums = false;
  bool stopOnError = false;      // every message box answers abort
  bool stopOnVerifyFail = false;
  bool printerLog = false;
  int printerNumber = 0;         // 1 to 3, read only with printerLog
  int backupLimit = 2;           // 1 to 9
  bool includeAllFiles = false;
  bool includeSubdirectories = false;  // the whole tree below the source directory
};

}  // namespace merlox

#endif  // MERLOX_DIALOGS_SETTINGS_H_
