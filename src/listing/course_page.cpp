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

// Searches a decoded page's text for its lessons, handing each one's cells to
// `take` in page order.
void search_lessons(std::string_view text, CoursePageRead& read, const LessonTaker& take) {
    // A text ends at its first zero byte; nothing after it is searched.
    text = text.substr(0, text.find('\0'));
    const LessonPattern& pattern = lesson_pattern();
    pattern.expression.for_each_match(text, pattern.pieces, [&](const MatchRecord& match) {
        ++read.lessons;
        take(LessonCells{match_group_view(match, text, 1), match_group_view(match, text, 3),
                         match_group_view(match, text, 2)});
    });
}

// The page's text, once its bytes are read, and how the read begins.
PageText decode_course_page(Bytes page, const PageResponse& response, CoursePageRead& read) {
    read.arrived_whole = response.arrived_whole;
    read.outcome = page.empty() ? CoursePageOutcome::nothing_fetched : CoursePageOutcome::no_lessons;
    const PageCharsetDecision decision = decide_page_charset(page.view(), response);
    return decode_page(std::move(page), decision);
}

void finish_read(CoursePageRead& read, PageCharset charset) {
    read.outcome = outcome_of(read.outcome == CoursePageOutcome::nothing_fetched,
                              charset != PageCharset::neither, read.lessons);
}

}  // namespace

CoursePageRead read_course_page_lessons(Bytes page, const PageResponse& response, const LessonTaker& take) {
    CoursePageRead read;
    const PageText decoded = decode_course_page(std::move(page), response, read);
    search_lessons(decoded.text, read, take);
    finish_read(read, decoded.charset);
    return read;
}

CoursePageLessons::CoursePageLessons(Bytes page, const PageResponse& response) {
    PageText decoded = decode_course_page(std::move(page), response, read_);
    text_ = std::move(decoded.text);
    search_lessons(text_, read_, [this](const LessonCells& cells) {
        spans_.push_back(LessonSpans{span_of(cells.number), span_of(cells.title), span_of(cells.path)});
    });
    finish_read(read_, decoded.charset);
}

CoursePageLessons::Span CoursePageLessons::span_of(std::string_view cell) const {
    if (cell.empty()) {
        return {};
    }
    return Span{static_cast<std::size_t>(cell.data() - text_.data()), cell.size()};
}

std::string_view CoursePageLessons::view_of(const Span& span) const {
    return std::string_view(text_).substr(span.at, span.length);
}

LessonCells CoursePageLessons::cells(std::size_t index) const {
    const LessonSpans& lesson = spans_.at(index);
    return LessonCells{view_of(lesson.number), view_of(lesson.title), view_of(lesson.path)};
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
