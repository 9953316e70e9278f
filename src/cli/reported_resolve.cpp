#include "cli/reported_resolve.h"

#include <string>
#include <utility>

#include "cli/fetch_failure_words.h"
#include "cli/progress_line.h"
#include "listing/site.h"
#include "resolve/address_watch.h"
#include "resolve/download_address.h"
#include "resolve/queue_order.h"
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

struct LineResult {
    LessonPage page;
    FetchResult fetched;  // without its body

    // What it holds while it waits for the lines before it.
    std::size_t bytes() const {
        return sizeof(LineResult) + page.line.address.capacity() + fetched.detail.capacity() +
               fetched.content_type.capacity();
    }
};

}  // namespace

std::size_t resolve_reported(const std::vector<std::string>& lines, const BatchOptions& options,
                             LineNoun noun, Console& console, const ResolvedLine& record,
                             const std::vector<std::size_t>& numbers) {
    std::size_t resolved = 0;
    std::size_t unresolved = 0;
    ProgressLine progress(console.err, console.err_is_terminal, lines.size());
    progress.show(0);
    const std::string& prefix = kTavrinSite.resource_prefix;
    InQueueOrder<LineResult> order(lines.size(), &LineResult::bytes);
    const auto deliver = [&](std::size_t index, const LineResult& line) {
        const std::size_t number = numbers.empty() ? index + 1 : numbers[index];
        for (const std::string& unreadable :
             {unread_declaration_words(line.page.unread_declaration, line.page.encoding, "the lesson page"),
              unreadable_bytes_words(line.page.replaced, line.page.encoding, "the lesson page")}) {
            if (!unreadable.empty()) {
                progress.clear();
                write_error_line(console.err, line_named(noun, number, lines[index]) + unreadable);
            }
        }
        if (line.page.line.address.empty()) {
            ++unresolved;
            progress.clear();
            report_unresolved(console.err, noun, number, lines[index], line.page.line, line.fetched);
        }
        record(index, line.page.line, line.fetched);
        progress.show(++resolved);
    };

    BatchOptions batch = options;
    // A page's transfer stops as soon as its address is decided.
    batch.fetch.watch_body = [&prefix] {
        return BodyWatch(AddressWatch(prefix));
    };
    batch.fetch.good_enough = [&prefix](const FetchResult& failed) {
        return has_download_address(failed.body, failed.response(), prefix);
    };
    // The results that wait for an earlier line count against the memory of
    // the batch.
    batch.results_held = [&order] {
        return order.held_bytes();
    };
    BatchCallbacks callbacks;
    callbacks.finished = [&](std::size_t index, FetchResult fetched) {
        LessonPage page = read_lesson_page(std::move(fetched.body), fetched.response(), prefix);
        fetched.content_type = std::string();  // read; not needed any more
        order.ready(index, LineResult{std::move(page), std::move(fetched)}, deliver);
    };
    fetch_batch(lines, batch, callbacks);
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
