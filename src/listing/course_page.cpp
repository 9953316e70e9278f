#include "listing/course_page.h"

#include <utility>

#include "listing/lesson_pattern.h"

namespace tavrin {

CoursePageRead read_course_page_lessons(Bytes page, const PageResponse& response, const LessonTaker& take) {
    CoursePageRead read;
    read.arrived_whole = response.arrived_whole;
    const bool fetched_nothing = page.empty();
    const PageText page_text = read_page_text(std::move(page), response);
    read.encoding = page_text.encoding;
    read.replaced = page_text.replaced;

    const std::string_view text = page_text.text;
    const LessonPattern& pattern = lesson_pattern();
    pattern.expression.for_each_match(text, pattern.pieces, [&](const MatchRecord& match) {
        ++read.lessons;
        take(LessonCells{match_group_view(match, text, 1), match_group_view(match, text, 3),
                         match_group_view(match, text, 2)});
    });
    if (fetched_nothing) {
        read.outcome = CoursePageOutcome::nothing_fetched;
    } else {
        read.outcome = read.lessons == 0 ? CoursePageOutcome::no_lessons : CoursePageOutcome::lessons_found;
    }
    return read;
}

NoLessonsCause no_lessons_cause(const CoursePageRead& read) {
    const bool fetch_failed = !read.arrived_whole;
    switch (read.outcome) {
        case CoursePageOutcome::lessons_found:
            return NoLessonsCause::none;
        case CoursePageOutcome::nothing_fetched:
            return fetch_failed ? NoLessonsCause::fetch_failed : NoLessonsCause::empty_page;
        case CoursePageOutcome::no_lessons:
            break;
    }
    return fetch_failed ? NoLessonsCause::incomplete_page : NoLessonsCause::no_lessons;
}

LessonRow lesson_row(const LessonCells& cells, const Site& site) {
    LessonRow row{std::string(cells.number), std::string(cells.title), site.origin};
    row.link += cells.path;
    return row;
}

}  // namespace tavrin
