#pragma once
// `tavrin-links-cli lessons`: the lessons of a course page, one a line.

#include <string>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/console.h"
#include "cli/cookie_options.h"
#include "listing/site.h"

namespace tavrin {

class LessonsCommand final : public Command {
public:
    // Declares the command and its options on `app`.
    LessonsCommand(CLI::App& app, const Site& site);

    // Reads the course page as 读取(&R) reads it and prints one line per
    // lesson that `--items` chooses: number, title and link, separated by
    // tabs, in UTF-8. Returns the exit status: 0 when the whole page arrived
    // and gave lessons, of which some were chosen; 1 otherwise, with the
    // reason on standard error.
    int run(Console& console) const override;

private:
    const Site& site_;
    std::string course_url_;
    int timeout_seconds_;
    int retries_;
    ItemsOption items_;
    CookieOptions cookies_;
};

}  // namespace tavrin
