#include "cli/resolve_command.h"

namespace tavrin {

int resolve_lesson_urls(const std::vector<std::string>& lines, const BatchOptions& options,
                        Console& console) {
    if (lines.empty()) {
        // Most likely the listing before it in a pipeline failed; an empty
        // result must not pass for a resolved course.
        std::fputs("tavrin-links-cli: no lesson URL to resolve\n", console.err);
        return 1;
    }

    std::size_t unresolved = 0;
    {
        Utf8LineWriter out(console.out);
        unresolved = resolve_reported(lines, options, kLineNoun, console,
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
