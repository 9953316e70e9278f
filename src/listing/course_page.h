#pragma once
// Turning a course page's bytes into its lessons.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "listing/lesson_cell_store.h"
#include "listing/lesson_cells.h"
#include "listing/site.h"
#include "text/bytes.h"
#include "text/page_text.h"

namespace tavrin {

// What a read of a course page came to; the window and the command line tell
// the user why no lesson was found.
enum class CoursePageOutcome {
    lessons_found,
    nothing_fetched,  // no bytes arrived
    no_lessons,       // a page without lessons
};

struct CoursePageRead {
    CoursePageOutcome outcome = CoursePageOutcome::nothing_fetched;
    std::size_t lessons = 0;
    bool arrived_whole = true;  // as the response said
    PageEncoding encoding = PageEncoding::utf8;
    Replaced replaced;                    // what of the page could not be read and shows as U+FFFD
    std::string_view unread_declaration;  // as in PageDecision: the encoding it declared and was not read in
};

// Reads a course page from its bytes and from what the response said: its
// text is decided and decoded once (text/page_text.h; no page is refused),
// searched whole with the lesson pattern, and each lesson's cells go to
// `take` as the search finds them, in page order. The page is held once, for
// the call alone.
//
// The text is searched as UTF-8: every piece of the lesson pattern begins
// with "<" or a double quote, bytes that never stand inside a character of
// more than one byte, in UTF-8 or in GB18030, and "." takes every byte, so
// the matches fall on the same characters as in the page's GB18030 form.
CoursePageRead read_course_page_lessons(Bytes page, const PageResponse& response, const LessonTaker& take);

// The lessons of a course page and what its read came to, kept for a caller
// that needs them after the read (to resolve each of them): their cells
// alone, not the page.
class CoursePageLessons {
public:
    CoursePageLessons(LessonCellStore lessons, const CoursePageRead& read)
        : lessons_(std::move(lessons)), read_(read) {}
    // Read from the whole page, as `read_course_page_lessons` reads it.
    CoursePageLessons(Bytes page, const PageResponse& response);

    const CoursePageRead& read() const { return read_; }
    std::size_t size() const { return lessons_.size(); }
    // The cells of lesson `index` (page order), as LessonCellStore::cells
    // gives them: they live until the next call of `cells`, and are empty
    // once `failure()` says why lessons were lost.
    LessonCells cells(std::size_t index) const { return lessons_.cells(index); }
    const std::string& failure() const { return lessons_.failure(); }

private:
    LessonCellStore lessons_;
    CoursePageRead read_;
};

// Why a read found no lesson, as the window and the command line tell it.
enum class NoLessonsCause {
    none,             // lessons were found
    fetch_failed,     // nothing arrived, or only a "not now" answer, and the fetch failed
    empty_page,       // the page arrived, empty
    incomplete_page,  // part of the page arrived, without a lesson
    no_lessons,       // a whole page without lessons
};

// `not_the_page`: the server answered that it could not serve the page now,
// so what came with that answer, if no lesson, is no page and the fetch failed.
NoLessonsCause no_lessons_cause(const CoursePageRead& read, bool not_the_page);

// A lesson as the window keeps it in its list, after the page is gone: its
// own copy of number and title, and the link, which is the site's origin
// followed by the lesson path.
struct LessonRow {
    std::string number;
    std::string title;
    std::string link;
};

LessonRow lesson_row(const LessonCells& cells, const Site& site);

}  // namespace tavrin
