#include "cli/lessons_command.h"

#include "cli/chosen_lessons.h"
#include "cli/course_reading.h"
#include "cli/lesson_lines.h"
#include "listing/site.h"

namespace tavrin {

int list_course_lessons(const std::string& course_url, const FetchOptions& fetch, Console& console,
                        const LessonSelection& items) {
    // Each line goes out as the search finds its lesson; no lesson is kept.
    LessonLineWriter lines(console.out, kTavrinSite);
    std::size_t position = 0;
    const CourseReading course(course_url, fetch, [&](const LessonCells& cells) {
        if (items.contains(++position)) {
            lines.write(cells);
        }
    });
    course.report_unreadable_bytes(console.err);
    if (!lines.finish()) {
        write_error_line(console.err, "could not write the lessons to standard output: " + lines.failure());
        return 1;
    }
    const bool chosen = position == 0 || report_chosen_lessons(items, position, console.err);
    return course.report_shortfall(console.err) || !chosen ? 1 : 0;
}

}  // namespace tavrin
