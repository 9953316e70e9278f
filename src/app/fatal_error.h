#pragma once
// The error that stops the program: storage running out, or a window that
// cannot be made.

#include <string>

namespace tavrin {

// Stops the program: reports `message` (UTF-8) through the installed
// reporter (the window shows an error box), then ends the process with exit
// code -1.
[[noreturn]] void fatal_value_error(const std::string& message);

// How a fatal error is shown; without one the message goes to standard
// error. The reporter must return; the process ends after it.
using FatalErrorReporter = void (*)(const std::string& message);
void set_fatal_error_reporter(FatalErrorReporter reporter);

}  // namespace tavrin
