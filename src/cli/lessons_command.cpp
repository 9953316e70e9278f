#include "cli/lessons_command.h"

#include <CLI/CLI.hpp>

#include <utility>

#include "cli/chosen_lessons.h"
#include "cli/course_reading.h"
#include "cli/lesson_lines.h"
#include "net/page_bounds.h"

namespace tavrin {

LessonsCommand::LessonsCommand(CLI::App& app, const Site& site)
    : site_(site),
      course_url_(default_course_url(site)),
      timeout_seconds_(seconds_of(kCoursePageTimeLimit)),
      retries_(FetchOptions{}.retries) {
    command_ = app.add_subcommand(
        "lessons", "Print the lessons of a course page: number, title and link, tab-separated");
    command_->footer(
        "One lesson a line, the three cells separated by tabs, in UTF-8. A line break\n"
        "(CR LF, CR or LF) or a tab inside a cell is printed as one space, so every\n"
        "lesson is one line and the columns hold. --items LIST prints only the lessons\n"
        "at those positions on the page (1-3,7,10-). When no lesson is found, none is\n"
        "chosen, or the page arrived incomplete, the reason goes to standard error and\n"
        "the exit status is 1.");
    command_->add_option("COURSE_URL", course_url_, "The course page")->capture_default_str();
    add_timeout_option(command_, timeout_seconds_, "Give up on the course page after this many seconds")
        ->capture_default_str();
    items_.add_to(command_);
    add_retries_option(command_, retries_);
    cookies_.add_to(command_);
}

int LessonsCommand::run(Console& console) const {
    FetchOptions fetch = course_page_fetch_options();
    fetch.time_limit = std::chrono::seconds(timeout_seconds_);
    fetch.retries = retries_;
    RunCookies cookies = read_run_cookies(cookies_.source(), site_, {course_url_}, console.err);
    if (!cookies.error.empty()) {
        return usage_error(cookies.error);
    }
    fetch.cookie_lines = std::move(cookies.lines);
    const LessonSelection items = items_.chosen();
    // Each line goes out as the search finds its lesson; no lesson is kept.
    LessonLineWriter lines(console.out, site_);
    std::size_t position = 0;
    const CourseReading course(course_url_, fetch, [&](const LessonCells& cells) {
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
