#pragma once
// Reading a course page while it arrives: its lessons are found piece by
// piece, and only what an unfinished lesson needs is kept.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "listing/course_page.h"

namespace tavrin {

// Reads a course page fed in pieces, cut anywhere, exactly as
// `read_course_page_lessons` reads the whole page: the same lessons, cells,
// order, encoding and count of what could not be read.
//
// The lesson pattern is searched in the page's bytes, not in its text: each
// of its pieces is ASCII and begins with "<" or a double quote, bytes that
// never stand inside a character of UTF-8 or GB18030 nor are taken into one,
// so the lessons stand on the same bytes as on the same characters of the
// text. Only each lesson's cells are decoded, each alone with the byte that
// ends it, and the rest of the page only counted.
//
// The encoding is decided once the page's first bytes allow (a byte order
// mark, the Content-Type, a <meta> within kDeclarationWindow bytes). A page
// that declares none is guessed from the whole page: until it has ended, each
// lesson is read both ways, and one whose cells read alike both ways (ASCII)
// is handed over at once; from the first that does not, lessons wait, both
// ways, until the end decides. A page in UTF-16 is kept whole and read at the
// end.
class CoursePageReader {
public:
    // `content_type`: the Content-Type of the response the page comes with,
    // empty when none. `take` gets each lesson's cells in page order; they
    // live as long as the call.
    CoursePageReader(std::string_view content_type, LessonTaker take);
    ~CoursePageReader();
    CoursePageReader(const CoursePageReader&) = delete;
    CoursePageReader& operator=(const CoursePageReader&) = delete;

    // The next bytes of the page.
    void feed(std::string_view bytes);

    // The page ended; `arrived_whole` is false when its transfer broke off.
    // Hands over the lessons still waiting and says what the read came to.
    // Once; nothing is fed after it.
    CoursePageRead finish(bool arrived_whole);

    // Searches what has arrived now instead of when the next step of the
    // page has (a search goes over what waits for an unfinished lesson, so it
    // is not done for every small piece): every lesson that has arrived whole
    // is handed over, unless it waits for the end of a page whose encoding is
    // not known yet. For a caller that shows lessons while a slow page still
    // arrives, now and then.
    void search_now();

    // Lessons found so far, handed over or waiting.
    std::size_t lessons_found() const;
    // Bytes fed so far.
    std::size_t bytes_fed() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tavrin
