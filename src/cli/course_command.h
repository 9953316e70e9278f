#pragma once
// `tavrin-links-cli course`: every lesson of a course page with its download
// address, one record a lesson, or handed to a running aria2.

#include <string>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/console.h"
#include "cli/cookie_options.h"
#include "listing/site.h"

namespace tavrin {

class CourseCommand final : public Command {
public:
    // Declares the command and its options on `app`.
    CourseCommand(CLI::App& app, const Site& site);

    // Runs the course as its options say (cli/course_run.h). A mistake in the
    // options that only shows once they are read (a secret file that cannot
    // be read, an aria2 off this machine without a secret) is a usage error.
    int run(Console& console) const override;

private:
    const Site& site_;
    std::string course_url_;
    std::string format_name_ = "tsv";
    int jobs_;
    int timeout_seconds_ = 0;  // 0: each page keeps its own limit
    int retries_;
    std::string output_path_;
    ItemsOption items_;
    CLI::Option* aria2_option_ = nullptr;
    std::string aria2_url_;
    std::string secret_file_;
    std::string aria2_dir_;
    CookieOptions cookies_;
    bool pass_cookies_ = false;
};

}  // namespace tavrin
