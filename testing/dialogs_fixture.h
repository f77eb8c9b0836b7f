#ifndef MERLOX_TESTING_DIALOGS_FIXTURE_H_
#define MERLOX_TESTING_DIALOGS_FIXTURE_H_

#include "dialogs/copy_log.h"
#include "dialogs/settings.h"
#include "dialogs/windows.h"
#include "testing/box_answerer.h"
#include "testing/dos_fixture.h"
#include "testing/screen_fixture.h"
#include "testing/scripted_printers.h"

namespace merlox::testing {

// What the dialogs and the copy log stand on, over doubles: the console of ScreenTest,
// the colour roles, the option settings, the dialogs over them (which read the settings'
// stopOnError), the DOS services over the real file system, the scripted printers, the
// copy log (which writes nowhere until the options ask for a destination and it is
// opened) and a box answerer that answers Enter.
class DialogsTest : public ScreenTest {
 protected:
  DialogsTest() : dialogs_{&console_, &colors_, &options_} {}

  ColorScheme colors_;
  OptionSettings options_;
  Dialogs dialogs_;
  DosWorld world_;
  host::ScriptedPrinters printers_;
  CopyLog log_{dialogs_, options_, world_.dos, printers_};
  BoxAnswerer boxes_{terminal_};
};

}  // namespace merlox::testing

#endif  // MERLOX_TESTING_DIALOGS_FIXTURE_H_
