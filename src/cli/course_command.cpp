#include "cli/course_command.h"

#include <optional>
#include <vector>

#include "cli/course_reading.h"
#include "cli/replacing_file.h"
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

    std::vector<LessonRow> lessons;
    std::vector<std::string> links;
    const CourseReading course(request.course_url, request.course_fetch, [&](const LessonCells& cells) {
        lessons.push_back(lesson_row(cells, kTavrinSite));
        links.push_back(lessons.back().link);
    });
    course.report_unreadable_bytes(console.err);
    if (lessons.empty()) {
        course.report_shortfall(console.err);
        if (replaced) {
            write_error_line(console.err, destination + " left as it was");
        }
        return 1;
    }

    std::size_t unresolved = 0;
    {
        Utf8LineWriter out(to_file ? file->stream() : console.out);
        CourseRecordWriter records(request.format, lessons.size(), out);
        unresolved =
            resolve_reported(links, request.lessons, kLessonNoun, console,
                             [&](std::size_t index, const std::string& address, const FetchResult& fetched) {
                                 records.write(index, lessons[index], address, fetched);
                                 // Each record goes out at once, so that a reader
                                 // further down a pipeline can start on it.
                                 out.flush();
                             });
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
        if (replaced) {
            write_error_line(console.err, destination + " left as it was");
        }
        return 1;
    }
    if (to_file) {
        std::string error;
        if (!file->commit(error)) {
            write_error_line(console.err, "could not write " + destination + ": " + error);
            return 1;
        }
    }
    return report_unresolved_count(unresolved, lessons.size(), kLessonNoun, console) ? 1 : 0;
}

}  // namespace tavrin
