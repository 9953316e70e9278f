#pragma once
// A course page fetched and read as it arrives, for 读取(&R), `lessons` and
// `course` alike.

#include <string_view>

#include "listing/course_page.h"
#include "net/fetch_page.h"

namespace tavrin {

struct CoursePageFetch {
    FetchResult fetched;  // its failure and detail; the body went to the read
    CoursePageRead read;
};

// Fetches the course page at `url` with `fetch` within `options` and reads it
// while it arrives (listing/course_page_reader.h): each lesson's cells go to
// `take` as they are found, in page order, and no more of the page is held
// than an unfinished lesson needs. A page fetched again after a failed
// attempt is read again from its start, and of its lessons only those after
// the ones already handed over go to `take`, so that no lesson is handed over
// twice. A body that `fetch` keeps (a "not now" answer, or a stand-in that
// answers from memory) is read once the fetch ends. `read.lessons` counts
// every lesson handed over.
CoursePageFetch fetch_course_page(const PageFetch& fetch, std::string_view url, FetchOptions options,
                                  const LessonTaker& take, const FetchCancellation* cancellation = nullptr,
                                  const RetryNotices& notices = {});

}  // namespace tavrin
