#include "cli/course_command.h"

#include <optional>
#include <vector>

#include "cli/chosen_lessons.h"
#include "cli/course_reading.h"
#include "cli/replacing_file.h"
#include "handoff/lesson_file_names.h"
#include "listing/site.h"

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

    // Asked before any fetch: an aria2 that is not running or does not take
    // the secret would otherwise be found out after the whole course.
    if (request.aria2 && !aria2_answers(*request.aria2, console)) {
        return 1;
    }

    std::vector<LessonRow> lessons;
    const CourseReading course(request.course_url, request.course_fetch, [&](const LessonCells& cells) {
        lessons.push_back(lesson_row(cells, kTavrinSite));
    });
    course.report_unreadable_bytes(console.err);
    const auto leave_as_it_was = [&] {
        if (replaced) {
            write_error_line(console.err, destination + " left as it was");
        }
        if (request.aria2) {
            std::fputs("tavrin-links-cli: nothing sent to aria2\n", console.err);
        }
    };
    if (lessons.empty()) {
        course.report_shortfall(console.err);
        leave_as_it_was();
        return 1;
    }
    if (!report_chosen_lessons(request.items, lessons.size(), console.err)) {
        course.report_shortfall(console.err);
        leave_as_it_was();
        return 1;
    }
    // The chosen lessons: their positions on the page (1-based) and links.
    std::vector<std::size_t> positions;
    std::vector<std::string> links;
    for (std::size_t position = 1; position <= lessons.size(); ++position) {
        if (request.items.contains(position)) {
            positions.push_back(position);
            links.push_back(lessons[position - 1].link);
        }
    }

    std::size_t unresolved = 0;
    std::vector<Aria2Lesson> for_aria2;
    {
        Utf8LineWriter out(to_file ? file->stream() : console.out);
        // Names and numbers are those of the whole course, whichever lessons
        // are chosen, so that files fetched on different days sort together.
        std::optional<CourseRecordWriter> records;
        if (!request.aria2) {
            records.emplace(request.format, lessons.size(), out);
        }
        LessonFileNames file_names(lessons.size());
        const auto record = [&](std::size_t index, const std::string& address, const FetchResult& fetched) {
            const std::size_t position = positions[index];
            const LessonRow& lesson = lessons[position - 1];
            if (request.aria2) {
                if (!address.empty()) {
                    for_aria2.push_back(
                        {position,
                         {address, file_names.name(position, lesson.number, lesson.title, address)}});
                }
                return;
            }
            records->write(position - 1, lesson, address, fetched);
            // Each record goes out at once, so that a reader further down a
            // pipeline can start on it.
            out.flush();
        };
        unresolved = resolve_reported(links, request.lessons, kLessonNoun, console, record, positions);
        out.flush();
        if (out.failed()) {
            write_error_line(console.err,
                             "could not write the records to " + destination + ": " + out.failure());
            return 1;
        }
    }
    if (course.report_shortfall(console.err)) {
        // Lessons after the break are missing; a download manager must not
        // take the records for the whole course.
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
