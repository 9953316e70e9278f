#pragma once
// A course page fetched and read as it arrives, for 读取(&R), `lessons` and
// `course` alike.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "listing/course_page.h"
#include "net/fetch_page.h"

namespace tavrin {

struct CoursePageFetch {
    FetchResult fetched;  // its failure and detail; the body went to the read
    CoursePageRead read;
    // The lessons of the attempt whose result stands, when they were not
    // handed over as found. A store that spills may have failed to keep
    // them: its `failure()` says why.
    LessonCellStore lessons;
};

// Where the lessons of a course page go, and when.
struct CoursePageLessonTaking {
    // Gets each lesson as soon as it is found, for a caller that shows it at
    // once; a page fetched again after a failed attempt hands over only the
    // lessons after those already handed over. Empty: the lessons of the
    // attempt whose result stands are kept in CoursePageFetch::lessons, for a
    // caller that keeps them anyway.
    LessonTaker as_found;
    // Told the count of lessons found so far in the attempt being read
    // (those that wait for the page's end included), after each piece of the
    // page; may be empty.
    std::function<void(std::size_t found)> counted;
    // Above 0: what has arrived is searched at the first piece after this
    // long since the last search, so that on a slow page a lesson that has
    // arrived whole does not wait long for the next step of the page. 0: the
    // lessons are found in the steps that cost least.
    std::chrono::milliseconds searched_every{0};
    // Set: the lessons kept in CoursePageFetch::lessons keep one block of
    // their text in memory and the rest in an unnamed file in this folder
    // (LessonCellStore::spilling). Empty: all of it in memory.
    std::string spill_folder{};
};

// Fetches the course page at `url` with `fetch` within `options` and reads it
// while it arrives (listing/course_page_reader.h), holding no more of the
// page than an unfinished lesson needs; each lesson's cells go where
// `taking` says, in page order. A body that `fetch` keeps (a "not now" answer, or a
// stand-in that answers from memory) is read once the fetch ends. The read is
// that of the attempt whose result stands (the one that got furthest), and
// `read.lessons` counts the lessons handed over or kept.
CoursePageFetch fetch_course_page(const PageFetch& fetch, std::string_view url, FetchOptions options,
                                  const CoursePageLessonTaking& taking,
                                  const FetchCancellation* cancellation = nullptr,
                                  const RetryNotices& notices = {});

}  // namespace tavrin
