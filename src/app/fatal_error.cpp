#include "app/fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace tavrin {

namespace {
FatalErrorReporter g_reporter = nullptr;
}

void set_fatal_error_reporter(FatalErrorReporter reporter) {
    g_reporter = reporter;
}

void fatal_value_error(const std::string& message) {
    if (g_reporter != nullptr) {
        g_reporter(message);
    } else {
        std::fprintf(stderr, "tavrin-links: fatal error: %s\n", message.c_str());
    }
    // Nothing of the program's is released on this road: the process ends here.
    std::_Exit(-1);
}

}  // namespace tavrin
