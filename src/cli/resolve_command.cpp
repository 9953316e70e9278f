#include "cli/resolve_command.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "cli/command_options.h"
#include "cli/input_lines.h"
#include "cli/reported_resolve.h"
#include "net/page_bounds.h"
#include "text/utf8.h"

namespace tavrin {

namespace {

std::string read_all(std::FILE* stream) {
    std::string data;
    char buffer[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        data.append(buffer, got);
    }
    return data;
}

}  // namespace

ResolveCommand::ResolveCommand(CLI::App& app, const Site& site)
    : site_(site),
      jobs_(kDefaultJobs),
      timeout_seconds_(seconds_of(kLessonPageTimeLimit)),
      retries_(FetchOptions{}.retries) {
    command_ =
        app.add_subcommand("resolve", "Print the download address of each lesson page, in the order given");
    command_->footer(
        "Without LESSON_URL, reads one URL a line from standard input (UTF-8; spaces\n"
        "at the two ends of the whole input are dropped). Prints one address a line in\n"
        "UTF-8, and an empty line where a lesson gave none; why goes to standard\n"
        "error. Only http and https URLs are fetched; any other line is refused.\n"
        "A line break or tab inside an address is printed as one space.\n"
        "Exit status 0 when every line gave an address, 1 when some did not.");
    command_->add_option("LESSON_URL", lesson_urls_, "Lesson pages to resolve");
    add_jobs_option(command_, jobs_);
    add_timeout_option(command_, timeout_seconds_, "Give up on a lesson page after this many seconds")
        ->capture_default_str();
    add_retries_option(command_, retries_);
    cookies_.add_to(command_);
}

std::vector<std::string> ResolveCommand::lines_to_resolve(Console& console) const {
    if (lesson_urls_.empty()) {
        if (isatty(fileno(stdin)) == 1 && console.err_is_terminal) {
            std::fputs("Reading lesson URLs, one a line; end with Ctrl-D.\n", console.err);
        }
        return lesson_urls_from_input(read_all(stdin));
    }
    // Each argument is one line, taken as it stands.
    std::vector<std::string> lines;
    lines.reserve(lesson_urls_.size());
    for (const std::string& url : lesson_urls_) {
        lines.push_back(utf8_lossy(url));
    }
    return lines;
}

int ResolveCommand::run(Console& console) const {
    const std::vector<std::string> lines = lines_to_resolve(console);
    if (lines.empty()) {
        // Most likely the listing before it in a pipeline failed; an empty
        // result must not pass for a resolved course.
        std::fputs("tavrin-links-cli: no lesson URL to resolve\n", console.err);
        return 1;
    }
    BatchOptions options = lesson_pages_batch_options();
    options.max_parallel = jobs_;
    options.fetch.time_limit = std::chrono::seconds(timeout_seconds_);
    options.fetch.retries = retries_;
    RunCookies cookies = read_run_cookies(cookies_.source(), site_, lines, console.err);
    if (!cookies.error.empty()) {
        return usage_error(cookies.error);
    }
    options.fetch.cookie_lines = std::move(cookies.lines);

    std::size_t unresolved = 0;
    {
        Utf8LineWriter out(console.out);
        unresolved = resolve_reported(lines, options, site_.resource_prefix, kLineNoun, console,
                                      [&](std::size_t, const LineAddress& line, const FetchResult&) {
                                          // One address is one line, like a lesson; an address
                                          // that runs over a line break would shift every
                                          // address after it.
                                          out.append_cell(line.address);
                                          out.end_line();
                                          // Each address goes out at once, so that a downloader
                                          // further down the pipeline can start on it.
                                          out.flush();
                                      });
        if (out.failed()) {
            write_error_line(console.err,
                             "could not write the addresses to standard output: " + out.failure());
            return 1;
        }
    }
    return report_unresolved_count(unresolved, lines.size(), kLineNoun, console) ? 1 : 0;
}

}  // namespace tavrin
