#include "cli/course_command.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/chosen_lessons.h"
#include "cli/course_reading.h"
#include "cli/replacing_file.h"
#include "handoff/lesson_file_names.h"
#include "listing/course_page.h"
#include "listing/site.h"
#include "text/url_password.h"

namespace tavrin {

int print_course(const CourseRequest& request, Console& console) {
    const bool to_file = !request.output_path.empty();
    const std::string destination = to_file ? request.output_path : "standard output";
    // Made first: a file that cannot be written is known before any fetch.
    std::optional<ReplacingFile> file;
    if (to_file) {
        file.emplace(request.output_path);
        if (!file->is_open()) {
            write_error_line(console.err, destination + ": " + file->open_error());
            return 1;
        }
    }
    // A file that is replaced keeps what it had until the end; a FIFO or a
    // device has had the records as they came, as standard output has.
    const bool replaced = to_file && !file->writes_through();
    const auto leave_as_it_was = [&] {
        if (replaced) {
            write_error_line(console.err, destination + " left as it was");
        }
        if (request.aria2) {
            std::fputs("tavrin-links-cli: nothing sent to aria2\n", console.err);
        }
    };

    // Asked before any fetch: an aria2 that is not running or does not take
    // the secret would otherwise be found out after the whole course.
    if (request.aria2 && !aria2_answers(*request.aria2, console)) {
        return 1;
    }

    const std::string shown_url = url_without_password(request.course_url);
    FetchResult course_fetched = fetch_page(request.course_url, request.course_fetch);
    if (course_fetched.failure != FetchFailure::none) {
        // The lessons of a part of the page would pass for the whole course:
        // none of them is resolved.
        write_error_line(console.err, shown_url + ": " + course_page_failure_reason(course_fetched) +
                                          ", so no lesson is resolved");
        leave_as_it_was();
        return 1;
    }
    // The page is held once, as its text, for the whole run: each record
    // takes its cells from it.
    const CoursePageLessons page(std::move(course_fetched.body), course_fetched.response());
    report_unreadable_bytes(request.course_url, page.read(), console.err);
    if (page.size() == 0) {
        write_error_line(console.err, shown_url + ": " + no_lessons_reason(page.read(), course_fetched));
        leave_as_it_was();
        return 1;
    }
    if (!report_chosen_lessons(request.items, page.size(), console.err)) {
        leave_as_it_was();
        return 1;
    }
    // The chosen lessons: their positions on the page (1-based) and links.
    std::vector<std::size_t> positions;
    std::vector<std::string> links;
    for (std::size_t position = 1; position <= page.size(); ++position) {
        if (request.items.contains(position)) {
            positions.push_back(position);
            links.push_back(kTavrinSite.origin + std::string(page.cells(position - 1).path));
        }
    }

    std::size_t unresolved = 0;
    std::vector<Aria2Lesson> for_aria2;
    {
        Utf8LineWriter out(to_file ? file->stream() : console.out);
        // Names and numbers are those of the whole course, whichever lessons
        // are chosen, so that files fetched on different days sort together.
        if (request.aria2) {
            LessonFileNames file_names(page.size());
            const auto take = [&](std::size_t index, const LineAddress& line, const FetchResult&) {
                if (line.address.empty()) {
                    return;
                }
                const std::size_t position = positions[index];
                const LessonCells cells = page.cells(position - 1);
                for_aria2.push_back(
                    {position,
                     {line.address, file_names.name(position, cells.number, cells.title, line.address)}});
            };
            unresolved = resolve_reported(links, request.lessons, kLessonNoun, console, take, positions);
        } else {
            CourseRecordWriter records(request.format, page.size(), out);
            const auto write = [&](std::size_t index, const LineAddress& line, const FetchResult& fetched) {
                const std::size_t position = positions[index];
                const LessonCells cells = page.cells(position - 1);
                records.write(position - 1, LessonRecord{cells.number, cells.title, links[index]}, line,
                              fetched);
                // Each record goes out at once, so that a reader further down a
                // pipeline can start on it.
                out.flush();
            };
            unresolved = resolve_reported(links, request.lessons, kLessonNoun, console, write, positions);
        }
        out.flush();
        if (out.failed()) {
            write_error_line(console.err,
                             "could not write the records to " + destination + ": " + out.failure());
            return 1;
        }
    }
    if (replaced && unresolved == links.size()) {
        // A list without a single address is no reason to lose the one there was.
        report_unresolved_count(unresolved, links.size(), kLessonNoun, console);
        leave_as_it_was();
        return 1;
    }
    if (to_file) {
        std::string error;
        if (!file->commit(error)) {
            write_error_line(console.err, "could not write " + destination + ": " + error);
            return 1;
        }
    }
    const std::size_t not_added = request.aria2 ? send_to_aria2(*request.aria2, for_aria2, console) : 0;
    const bool some_unresolved = report_unresolved_count(unresolved, links.size(), kLessonNoun, console);
    return some_unresolved || not_added > 0 ? 1 : 0;
}

}  // namespace tavrin
