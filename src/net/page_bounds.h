#pragma once
// The bounds within which the program fetches each kind of page. The front
// ends fetch, and they fetch within these.

#include <chrono>
#include <cstddef>

#include "net/fetch_batch.h"
#include "net/fetch_page.h"

namespace tavrin {

// A course page is read whole; 64 MiB hold about 250,000 lessons. What a
// server sends beyond these bounds is not read.
inline constexpr std::size_t kCoursePageMaxBytes = kDefaultMaxBodyBytes;
inline constexpr std::chrono::minutes kCoursePageTimeLimit{5};

// A lesson page is a few hundred kilobytes; what a server sends beyond these
// bounds is not a lesson page.
inline constexpr std::size_t kLessonPageMaxBytes = std::size_t{8} * 1024 * 1024;
inline constexpr std::chrono::minutes kLessonPageTimeLimit{2};

// Lesson pages fetched at a time: polite to one website, and enough to hide
// the wait for each page.
inline constexpr int kParallelLessonFetches = 6;
// The lesson pages fetched at once hold no more than this together, however
// many run at a time: six pages at their limit.
inline constexpr std::size_t kLessonPagesMaxBytesHeld = 6 * kLessonPageMaxBytes;

inline FetchOptions course_page_fetch_options() {
    FetchOptions options;
    options.max_body_bytes = kCoursePageMaxBytes;
    options.time_limit = kCoursePageTimeLimit;
    return options;
}

inline FetchOptions lesson_page_fetch_options() {
    FetchOptions options;
    options.max_body_bytes = kLessonPageMaxBytes;
    options.time_limit = kLessonPageTimeLimit;
    return options;
}

// A batch of lesson pages within their bounds.
inline BatchOptions lesson_pages_batch_options() {
    return BatchOptions{kParallelLessonFetches, lesson_page_fetch_options(), kLessonPagesMaxBytesHeld};
}

}  // namespace tavrin
