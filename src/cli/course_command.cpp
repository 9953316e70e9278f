#include "cli/course_command.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/course_reading.h"
#include "cli/replacing_file.h"
#include "listing/course_page.h"
#include "listing/site.h"

namespace tavrin {

int print_course(const CourseRequest& request, Console& console) {
    const bool to_file = !request.output_path.empty();
    const char* destination = to_file ? request.output_path.c_str() : "standard output";
    // Made first: a file that cannot be written is known before any fetch.
    std::optional<ReplacingFile> file;
    if (to_file) {
        file.emplace(request.output_path);
        if (!file->is_open()) {
            std::fprintf(console.err, "tavrin-links-cli: %s: %s\n", destination, file->open_error().c_str());
            return 1;
        }
    }

    const auto keep_the_file = [&] {
        if (to_file) {
            std::fprintf(console.err, "tavrin-links-cli: %s left as it was\n", destination);
        }
    };

    FetchResult course_fetched = fetch_page(request.course_url, request.course_fetch);
    if (course_fetched.failure != FetchFailure::none) {
        // The lessons of a part of the page would pass for the whole course:
        // none of them is resolved.
        write_error_line(console.err, request.course_url + ": " + course_page_failure_reason(course_fetched) +
                                          ", so no lesson is resolved");
        keep_the_file();
        return 1;
    }
    // The page is held once, as its text, for the whole run: each record
    // takes its cells from it.
    const CoursePageLessons page(std::move(course_fetched.body), course_fetched.response());
    if (page.size() == 0) {
        write_error_line(console.err,
                         request.course_url + ": " + no_lessons_reason(page.read(), course_fetched));
        keep_the_file();
        return 1;
    }
    std::vector<std::string> links;
    links.reserve(page.size());
    for (std::size_t index = 0; index < page.size(); ++index) {
        links.push_back(kTavrinSite.origin + std::string(page.cells(index).path));
    }

    std::size_t unresolved = 0;
    {
        Utf8LineWriter out(to_file ? file->stream() : console.out);
        CourseRecordWriter records(request.format, page.size(), out);
        unresolved = resolve_reported(
            links, request.lessons, kLessonNoun, console,
            [&](std::size_t index, const LineAddress& line, const FetchResult& fetched) {
                const LessonCells cells = page.cells(index);
                records.write(index, LessonRecord{cells.number, cells.title, links[index]}, line, fetched);
                // Each record goes out at once, so that a reader further down
                // a pipeline can start on it.
                out.flush();
            });
        out.flush();
        if (out.failed()) {
            std::fprintf(console.err, "tavrin-links-cli: could not write the records to %s\n", destination);
            return 1;
        }
    }
    if (to_file && unresolved == page.size()) {
        // A list without a single address is no reason to lose the one there was.
        report_unresolved_count(unresolved, page.size(), kLessonNoun, console);
        keep_the_file();
        return 1;
    }
    if (to_file) {
        std::string error;
        if (!file->commit(error)) {
            std::fprintf(console.err, "tavrin-links-cli: could not write %s: %s\n", destination,
                         error.c_str());
            return 1;
        }
    }
    return report_unresolved_count(unresolved, page.size(), kLessonNoun, console) ? 1 : 0;
}

}  // namespace tavrin
