#pragma once
// `tavrin-links-cli resolve`: lesson URLs in, download addresses out.

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/console.h"
#include "cli/cookie_options.h"
#include "listing/site.h"
namespace tavrin {

class ResolveCommand final : public Command {
public:
    // Declares the command and its options on `app`.
    ResolveCommand(CLI::App& app, const Site& site);

    // Resolves each lesson URL given, or each line of standard input (taken
    // unchanged as a URL), as 解析(&P) does, and prints one address a line
    // in the order of the lines; a line that gave no address prints an
    // empty line and its reason goes to standard error. Returns the exit
    // status: 0 when every line gave an address, 1 otherwise (no line at all
    // included).
    int run(Console& console) const override;

private:
    std::vector<std::string> lines_to_resolve(Console& console) const;

    const Site& site_;
    std::vector<std::string> lesson_urls_;
    int jobs_;
    int timeout_seconds_;
    int retries_;
    CookieOptions cookies_;
};

}  // namespace tavrin
