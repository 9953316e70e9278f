#pragma once
// The life of the program between start-up and shut-down.

#include "gui/desktop.h"
#include "listing/site.h"

namespace tavrin {

// Creates and shows the main window for `site`, runs the event loop until
// the window is closed (close button, window menu, Alt+F4 or Esc) and
// returns the loop's exit code, 0. The window and its handlers go before the
// program returns. A window that cannot be created, or storage running out,
// is a fatal error: the process ends with -1.
int run_program(const Site& site, Desktop& desktop);

}  // namespace tavrin
