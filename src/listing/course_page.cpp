/*
 * Reads a course page's bytes into its lessons and says why none were found. read_text decodes the
 * page, records how it arrived and sets a provisional outcome from whether any bytes came.
 * search_lessons runs the lesson pattern over the decoded text, counts the matches, hands each
 * match's cells on and then settles the outcome. CoursePageLessons keeps those cells in a store,
 * and no_lessons_cause and lesson_row turn a read or a lesson into what the window shows.
 */
#include "listing/course_page.h"

#include <utility>

#include "listing/lesson_pattern.h"

namespace tavrin {

namespace {

// Makes the page text and begins the read: how the page arrived, in what
// encoding, and what could not be read.
PageText read_text(Bytes page, const PageResponse& response, CoursePageRead& read) {
    read.arrived_whole = response.arrived_whole;
    // This outcome is provisional: search_lessons turns no_lessons into lessons_found when matches
    // turn up, but leaves nothing_fetched as it is.
    read.outcome = page.empty() ? CoursePageOutcome::nothing_fetched : CoursePageOutcome::no_lessons;
    PageText page_text = read_page_text(std::move(page), response);
    read.encoding = page_text.encoding;
    read.replaced = page_text.replaced;
    read.unread_declaration = page_text.unread_declaration;
    return page_text;
}

// Searches the page text for its lessons, handing each one's cells to `take`
// in page order, and ends the read.
void search_lessons(std::string_view text, CoursePageRead& read, const LessonTaker& take) {
    lesson_pattern().for_each_match(text, [&](const MatchRecord& match) {
        ++read.lessons;
        take(LessonCells{match_group_view(match, text, 1), match_group_view(match, text, 3),
                         match_group_view(match, text, 2)});
    });
    if (read.outcome != CoursePageOutcome::nothing_fetched) {
        read.outcome = read.lessons == 0 ? CoursePageOutcome::no_lessons : CoursePageOutcome::lessons_found;
    }
}

}  // namespace

CoursePageRead read_course_page_lessons(Bytes page, const PageResponse& response, const LessonTaker& take) {
    CoursePageRead read;
    const PageText page_text = read_text(std::move(page), response, read);
    search_lessons(page_text.text, read, take);
    return read;
}

CoursePageLessons::CoursePageLessons(Bytes page, const PageResponse& response) {
    read_ = read_course_page_lessons(std::move(page), response,
                                     [this](const LessonCells& cells) { lessons_.add(cells); });
}

NoLessonsCause no_lessons_cause(const CoursePageRead& read, bool not_the_page) {
    const bool fetch_failed = !read.arrived_whole;
    // A "not now" answer that brings no lessons counts as a failed fetch whatever arrived, before
    // the outcome itself is looked at.
    if (read.outcome != CoursePageOutcome::lessons_found && not_the_page) {
        return NoLessonsCause::fetch_failed;
    }
    switch (read.outcome) {
        case CoursePageOutcome::lessons_found:
            return NoLessonsCause::none;
        case CoursePageOutcome::nothing_fetched:
            return fetch_failed ? NoLessonsCause::fetch_failed : NoLessonsCause::empty_page;
        case CoursePageOutcome::no_lessons:
            break;
    }
    // For no_lessons, a page that was cut short is reported as incomplete rather than as having no
    // lessons.
    return fetch_failed ? NoLessonsCause::incomplete_page : NoLessonsCause::no_lessons;
}

LessonRow lesson_row(const LessonCells& cells, const Site& site) {
    LessonRow row{std::string(cells.number), std::string(cells.title), site.origin};
    row.link += cells.path;
    return row;
}

}  // namespace tavrin
