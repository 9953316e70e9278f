#include "cli/lessons_command.h"

#include "cli/course_reading.h"

namespace tavrin {

int list_course_lessons(const std::string& course_url, const FetchOptions& fetch, Console& console) {
    const CourseReading course(course_url, fetch);
    {
        Utf8LineWriter out(console.out);
        for (std::size_t i = 0; i < course.lesson_count(); ++i) {
            const LessonRow row = course.lesson(i);
            out.append_cell(row.number);
            out.append("\t");
            out.append_cell(row.title);
            out.append("\t");
            out.append_cell(row.link);
            out.end_line();
        }
        out.flush();
        if (out.failed()) {
            std::fputs("tavrin-links-cli: could not write the lessons to standard output\n", console.err);
            return 1;
        }
    }
    return course.report_shortfall(console.err) ? 1 : 0;
}

}  // namespace tavrin
