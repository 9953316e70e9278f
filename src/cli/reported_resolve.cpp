#include "cli/reported_resolve.h"

#include <string>

#include "cli/fetch_failure_words.h"
#include "cli/progress_line.h"
#include "cli/shown_text.h"
#include "listing/site.h"

namespace tavrin {

namespace {

void report_unresolved(std::FILE* err, LineNoun noun, std::size_t index, const Text& line,
                       const LineResolution& resolution) {
    if (line.empty()) {
        std::fprintf(err, "tavrin-links-cli: %s %zu: empty line, nothing fetched\n", noun.one, index + 1);
        return;
    }
    write_error_line(err, std::string(noun.one) + " " + std::to_string(index + 1) + ": " + shown_text(line) +
                              ": " + unresolved_line_words(resolution));
}

}  // namespace

std::size_t resolve_reported(const std::vector<Text>& lines, const ResolveOptions& options, LineNoun noun,
                             Console& console, const ResolvedLine& record) {
    std::size_t resolved = 0;
    std::size_t unresolved = 0;
    ProgressLine progress(console.err, console.err_is_terminal, lines.size());
    progress.show(0);
    ResolveCallbacks callbacks;
    callbacks.resolved = [&](std::size_t index, LineResolution resolution) {
        if (resolution.address.empty()) {
            ++unresolved;
            progress.clear();
            report_unresolved(console.err, noun, index, lines[index], resolution);
        }
        record(index, resolution);
        progress.show(++resolved);
    };
    resolve_lines(lines, kTavrinSite.resource_prefix, options, callbacks);
    progress.clear();
    return unresolved;
}

bool report_unresolved_count(std::size_t unresolved, std::size_t total, LineNoun noun, Console& console) {
    if (unresolved == 0) {
        return false;
    }
    std::fprintf(console.err, "tavrin-links-cli: %zu of %zu %s gave no download address\n", unresolved, total,
                 noun.many);
    return true;
}

}  // namespace tavrin
