#pragma once
// Turning a fetched course page into lesson rows.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "listing/pattern.h"
#include "listing/site.h"
#include "net/fetcher.h"
#include "text/page_charset.h"
#include "text/values.h"

namespace tavrin {

// A course page is read whole; 64 MiB hold about 250,000 lessons. What a
// server sends beyond these bounds is not read.
inline constexpr std::size_t kCoursePageMaxBytes = std::size_t{64} * 1024 * 1024;
inline constexpr std::chrono::minutes kCoursePageTimeLimit{5};

// The bounds of a course page's fetch.
FetchOptions course_page_fetch_options();

// Three groups: the lesson number, the lesson path (always "/lesson/..."), the title.
inline constexpr std::string_view kLessonPattern =
    R"pattern(<span class="kc_ls">(.*?)</span><a target="_blank" href="(/lesson/.*?)" class="f_l thumbnail">(.*?)<span>)pattern";

// The literal pieces of the lesson pattern, in the order every match holds them.
const std::vector<std::string_view>& lesson_pattern_pieces();

// How the held course page is written.
enum class PageEncoding {
    gb18030,  // the program's own: converted from UTF-8, or served in GBK
    utf8,     // as fetched: a UTF-8 page
};

// The last course page read and what was found on it. Only the read of a
// course page writes it. The page is held once, in the form that was
// searched, since the matches count their offsets in it. Members are released
// in the order the program lets go of them at shut-down: the page, the
// pattern, the matches (C++ destroys members in reverse order of declaration,
// hence the order below).
struct CourseListingState {
    std::vector<MatchRecord> lesson_matches;
    std::unique_ptr<PatternObject> lesson_pattern = pattern_create();
    ByteSet course_page;  // up to its first zero byte, where a text ends
    PageEncoding course_page_encoding = PageEncoding::gb18030;
};

// The cells of a match as they stand in the held page, in the page's own
// encoding (`state.course_page_encoding`), for a front end that shows UTF-8
// and needs no GB18030 on the way. They live as long as the held page.
struct HeldLessonCells {
    std::string_view number;  // group 1
    std::string_view title;   // group 3
    std::string_view path;    // group 2; the link is the site's origin followed by it
    PageEncoding encoding = PageEncoding::gb18030;
};

// What a read of a course page came to; the window and the command line tell
// the user why no lesson was found.
enum class CoursePageOutcome {
    lessons_found,
    nothing_fetched,  // the fetch gave no bytes
    not_convertible,  // neither UTF-8 nor GB18030
    no_lessons,       // a readable page without lessons
};

struct CoursePageRead {
    CoursePageOutcome outcome = CoursePageOutcome::nothing_fetched;
};

// Replaces the page and the matches with those of `fetched` (each new value
// obtained before the old one goes), recompiling the pattern. How the bytes
// are read is decided from them and from `response` (text/page_charset.h). A
// UTF-8 page is searched as it was fetched, with no conversion: every piece of
// the lesson pattern begins with "<" or a double quote, bytes that never stand
// inside a character of more than one byte, in UTF-8 or in GB18030, and "."
// takes every byte, so the matches fall on the same characters as in its
// GB18030 form. A GB18030 page (an older page served in GBK) is searched as
// it stands. A page that is neither gives no lessons and is not kept.
CoursePageRead load_course_page(CourseListingState& state, ByteSet fetched,
                                const PageResponse& response = {});

// The same decision, but a UTF-8 page is converted to GB18030 before the
// search: the longer road, which the one above must equal in every lesson.
CoursePageRead load_course_page_through_gb18030(CourseListingState& state, ByteSet fetched,
                                                const PageResponse& response = {});

// Reads `fetched` as load_course_page does, but hands the cells of each lesson
// to `take` as the search finds them and keeps no matches: a reader that uses
// each lesson once (the command line) is spared a record per lesson. The
// state's page and encoding are set before the first call.
using LessonTaker = std::function<void(const HeldLessonCells&)>;
CoursePageRead read_course_page_lessons(CourseListingState& state, ByteSet fetched, const LessonTaker& take,
                                        const PageResponse& response = {});

// Gives back the page and the matches (the pattern stays), for a reader that
// has cut its rows and needs nothing more of the page: a window that read a
// huge page must not hold it until the next read.
void release_course_page(CourseListingState& state);

// Why a read found no lesson, as the window and the command line tell it.
enum class NoLessonsCause {
    none,             // lessons were found
    fetch_failed,     // nothing arrived; `fetched` says why
    empty_page,       // the page arrived, empty
    not_convertible,  // neither UTF-8 nor GB18030
    incomplete_page,  // part of the page arrived, without a lesson; `fetched` says why
    no_lessons,       // a whole page without lessons
};

NoLessonsCause no_lessons_cause(const CoursePageRead& read, const FetchResult& fetched);

struct LessonRow {
    Text number;  // group 1
    Text title;   // group 3
    Text link;    // the site's origin followed by group 2
};

// The row of one element of `state.lesson_matches` in GB18030, cut out of the
// held page exactly as the page has it: no trimming, no decoding of entities,
// markup and line breaks kept.
LessonRow lesson_row(const CourseListingState& state, const MatchRecord& match, const Site& site);

// The rows of every match, in page order, as `lesson_row` gives them; one
// converter serves them all.
std::vector<LessonRow> lesson_rows(const CourseListingState& state, const Site& site);

HeldLessonCells lesson_cells_as_held(const CourseListingState& state, const MatchRecord& match);

}  // namespace tavrin
