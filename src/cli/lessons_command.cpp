#include "cli/lessons_command.h"

#include "cli/course_reading.h"
#include "cli/lesson_lines.h"
#include "listing/site.h"

namespace tavrin {

int list_course_lessons(const std::string& course_url, const FetchOptions& fetch, Console& console) {
    // Each line goes out as the search finds its lesson; no lesson is kept.
    LessonLineWriter lines(console.out, kTavrinSite);
    const CourseReading course(course_url, fetch, [&lines](const LessonCells& cells) { lines.write(cells); });
    course.report_unreadable_bytes(console.err);
    if (!lines.finish()) {
        write_error_line(console.err, "could not write the lessons to standard output: " + lines.failure());
        return 1;
    }
    return course.report_shortfall(console.err) ? 1 : 0;
}

}  // namespace tavrin
