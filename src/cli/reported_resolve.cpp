#include "cli/reported_resolve.h"

#include <string>
#include <utility>

#include "cli/fetch_failure_words.h"
#include "cli/progress_line.h"
#include "resolve/download_address.h"
#include "runs/lesson_page_run.h"
#include "text/url_password.h"

namespace tavrin {

namespace {

// "line 3: URL: " before what is said of the line numbered `number`; the
// URL without its password.
std::string line_named(LineNoun noun, std::size_t number, const std::string& line) {
    return std::string(noun.one) + " " + std::to_string(number) + ": " + url_without_password(line) + ": ";
}

void report_unresolved(std::FILE* err, LineNoun noun, std::size_t number, const std::string& line,
                       const LineAddress& address, const FetchResult& fetched) {
    if (line.empty()) {
        std::fprintf(err, "tavrin-links-cli: %s %zu: empty line, nothing fetched\n", noun.one, number);
        return;
    }
    write_error_line(err, line_named(noun, number, line) + unresolved_line_words(address, fetched));
}

}  // namespace

std::size_t resolve_reported(const BatchUrls& lines, const BatchOptions& options,
                             std::string_view resource_prefix, LineNoun noun, Console& console,
                             const ResolvedLine& record, const std::vector<std::size_t>& numbers) {
    std::size_t resolved = 0;
    std::size_t unresolved = 0;
    ProgressLine progress(console.err, console.err_is_terminal, lines.size());
    progress.show(0);
    const auto deliver = [&](std::size_t index, const LessonPage& page, const FetchResult& fetched) {
        const std::size_t number = numbers.empty() ? index + 1 : numbers[index];
        for (const std::string& unreadable :
             {unread_declaration_words(page.unread_declaration, page.encoding, "the lesson page"),
              unreadable_bytes_words(page.replaced, page.encoding, "the lesson page")}) {
            if (!unreadable.empty()) {
                progress.clear();
                write_error_line(console.err, line_named(noun, number, lines[index]) + unreadable);
            }
        }
        if (page.line.address.empty()) {
            ++unresolved;
            progress.clear();
            report_unresolved(console.err, noun, number, lines[index], page.line, fetched);
        }
        record(index, page.line, fetched);
        progress.show(++resolved);
    };
    run_lesson_pages(LessonPageRun{lines, options, resource_prefix, {}, deliver});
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
