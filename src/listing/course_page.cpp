#include "listing/course_page.h"

#include <algorithm>
#include <utility>

#include "listing/lesson_pattern.h"

namespace tavrin {

namespace {

// Makes the page text and begins the read: how the page arrived, in what
// encoding, and what could not be read.
PageText read_text(Bytes page, const PageResponse& response, CoursePageRead& read) {
    read.arrived_whole = response.arrived_whole;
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

namespace {

// Cells are copied into blocks of this size; a longer cell gets a block of
// its own, of its own size.
constexpr std::size_t kCellBlockBytes = 256 * 1024;

}  // namespace

std::string_view LessonCellStore::keep(std::string_view cell) {
    if (cell.empty()) {
        return {};
    }
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < cell.size()) {
        std::string block;
        block.reserve(std::max(cell.size(), kCellBlockBytes));
        blocks_.push_back(std::move(block));
    }
    // Within its capacity a block never moves, so the views into it hold.
    std::string& block = blocks_.back();
    const std::size_t at = block.size();
    block.append(cell);
    return std::string_view(block).substr(at, cell.size());
}

void LessonCellStore::add(const LessonCells& cells) {
    for (const std::string_view cell : {cells.number, cells.title, cells.path}) {
        cells_.push_back(keep(cell));
    }
}

LessonCells LessonCellStore::cells(std::size_t index) const {
    return LessonCells{cells_.at(3 * index), cells_.at(3 * index + 1), cells_.at(3 * index + 2)};
}

CoursePageLessons::CoursePageLessons(Bytes page, const PageResponse& response) {
    read_ = read_course_page_lessons(std::move(page), response,
                                     [this](const LessonCells& cells) { lessons_.add(cells); });
}

NoLessonsCause no_lessons_cause(const CoursePageRead& read, bool not_the_page) {
    const bool fetch_failed = !read.arrived_whole;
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
    return fetch_failed ? NoLessonsCause::incomplete_page : NoLessonsCause::no_lessons;
}

LessonRow lesson_row(const LessonCells& cells, const Site& site) {
    LessonRow row{std::string(cells.number), std::string(cells.title), site.origin};
    row.link += cells.path;
    return row;
}

}  // namespace tavrin
