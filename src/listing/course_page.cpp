#include "listing/course_page.h"

#include <utility>

#include "listing/lesson_pattern.h"

namespace tavrin {

namespace {

CoursePageOutcome outcome_of(bool fetched_nothing, bool readable, std::size_t lessons) {
    if (fetched_nothing) {
        return CoursePageOutcome::nothing_fetched;
    }
    if (!readable) {
        return CoursePageOutcome::not_convertible;
    }
    return lessons == 0 ? CoursePageOutcome::no_lessons : CoursePageOutcome::lessons_found;
}

}  // namespace

CoursePageRead read_course_page_lessons(Bytes page, const PageResponse& response, const LessonTaker& take) {
    CoursePageRead read;
    read.arrived_whole = response.arrived_whole;
    const bool fetched_nothing = page.empty();
    const PageCharsetDecision decision = decide_page_charset(page.view(), response);
    const PageText decoded = decode_page(std::move(page), decision);
    const bool readable = decoded.charset != PageCharset::neither;

    // A text ends at its first zero byte; nothing after it is searched.
    std::string_view text = decoded.text;
    text = text.substr(0, text.find('\0'));
    const LessonPattern& pattern = lesson_pattern();
    pattern.expression.for_each_match(text, pattern.pieces, [&](const MatchRecord& match) {
        ++read.lessons;
        take(LessonCells{match_group_view(match, text, 1), match_group_view(match, text, 3),
                         match_group_view(match, text, 2)});
    });
    read.outcome = outcome_of(fetched_nothing, readable, read.lessons);
    return read;
}

NoLessonsCause no_lessons_cause(const CoursePageRead& read) {
    const bool fetch_failed = !read.arrived_whole;
    switch (read.outcome) {
        case CoursePageOutcome::lessons_found:
            return NoLessonsCause::none;
        case CoursePageOutcome::nothing_fetched:
            return fetch_failed ? NoLessonsCause::fetch_failed : NoLessonsCause::empty_page;
        case CoursePageOutcome::not_convertible:
            return NoLessonsCause::not_convertible;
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
